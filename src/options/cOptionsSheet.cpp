#include "options/cOptionsSheet.h"

#include "shell/gApp.h"
#include "common/gWindow.h"

#include <QCloseEvent>
#include <QShortcut>
#include <QTreeWidget>

cOptionsSheet::cOptionsSheet(const QString &name, const QSize &size) : QDialog(nullptr), m_name(name)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(name);
    setWindowTitle(QString());
    setFixedSize(size);
    auto *closeWindow = new QShortcut(QKeySequence::Close, this);
    connect(closeWindow, &QShortcut::activated, this, [this] {
        gApp::gAppGuard(m_name + QStringLiteral("/E/_miCloseWindow_Action"), [this] { _miCloseWindow_Action(); });
    });
    gWindow::gWinInfoAppend(m_name);
}

cOptionsSheet::~cOptionsSheet() = default;

bool cOptionsSheet::_miCloseWindow_Action()
{
    reject();
    return true;
}

QTreeWidgetItem *cOptionsSheet::appendRow(QTreeWidget *list, int rowHeight)
{
    auto *item = new QTreeWidgetItem(QStringList(QString()));
    item->setSizeHint(0, QSize(1, rowHeight));
    list->addTopLevelItem(item);
    return item;
}

void cOptionsSheet::Event_Close()
{
    if (m_closed)
        return;
    m_closed = true;
    sheetClosing();
    gWindow::gWinInfoRemove(m_name);
}

void cOptionsSheet::closeEvent(QCloseEvent *event)
{
    gApp::gAppGuard(m_name + QStringLiteral("/E/Close"), [this] { Event_Close(); });
    QDialog::closeEvent(event);
}

void cOptionsSheet::done(int result)
{
    gApp::gAppGuard(m_name + QStringLiteral("/E/Close"), [this] { Event_Close(); });
    QDialog::done(result);
    deleteLater();
}
