/*
 * Shows the row count of a connected item view in a label that is passive to input. The first show
 * emits Open, whose handler can still set ConnectedWith, and then counts. Later changes in the
 * list reach the text only through Update, since no model signal is connected.
 */
#include "common/cItems.h"

#include "common/Exceptions.h"
#include "common/gAppBase.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

cItems::cItems(QWidget *parent) : QLabel(parent)
{
    setTextInteractionFlags(Qt::NoTextInteraction);
    setFocusPolicy(Qt::NoFocus);
    setContextMenuPolicy(Qt::PreventContextMenu);
    setAcceptDrops(false);
}

void cItems::Update()
{
    clear();
    if (!ConnectedWith)
        throw NilObjectException(QStringLiteral("cItems.Update: no list is connected."));
    const QAbstractItemModel *model = ConnectedWith->model();
    // Only rows directly under the view's root index count, not the children of those rows.
    const int count = model ? model->rowCount(ConnectedWith->rootIndex()) : 0;
    if (count == 0) {
        setText(gApp::gAppLocalizeGet(QStringLiteral("No items")));
        return;
    }
    setText(gApp::fillIn(
        gApp::gAppLocalizeGet(count == 1 ? QStringLiteral("^0 item") : QStringLiteral("^0 items")),
        {QString::number(count)}));
}

void cItems::showEvent(QShowEvent *event)
{
    QLabel::showEvent(event);
    if (m_opened)
        return;
    // Set before the signal, so a show that a handler of Open causes does not run the first-show
    // step again.
    m_opened = true;
    emit Open();
    gApp::gAppGuard(QStringLiteral("cItems/E/Open"), [this] { Update(); });
}

// The label answers nothing itself and passes nothing on.
void cItems::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void cItems::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void cItems::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
}

void cItems::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
}

void cItems::wheelEvent(QWheelEvent *event)
{
    event->accept();
}

void cItems::keyPressEvent(QKeyEvent *event)
{
    event->accept();
}

void cItems::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
}
