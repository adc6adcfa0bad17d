/*
 * Keeps a strip along the bottom of a window and paints it from a picture. Init() loads the
 * picture, starts watching the window and docks the bar; each later resize of the window docks it
 * again. Until Init() has run, nothing is painted.
 */
#include "controls/cWindowBottomBar.h"

#include "common/gGraph.h"

#include <QEvent>
#include <QPainter>

cWindowBottomBar::cWindowBottomBar(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setContextMenuPolicy(Qt::NoContextMenu);
}

void cWindowBottomBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_opened) {
        m_opened = true;
        emit Open();
    }
}

void cWindowBottomBar::Init(QWidget *window)
{
    if (!window)
        return;
    // One footer for every system version.
    Footer = gGraph::gGraphBundlePNG2Picture(QStringLiteral("footersnowleopard.png"), 0);
    // Init() may be called again with another window; the old one must then stop triggering
    // dock().
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    window->installEventFilter(this);
    dock();
}

void cWindowBottomBar::dock()
{
    if (!m_window)
        return;
    QWidget *window = m_window;
    // The window's content area, in the coordinates of the bar's parent.
    QRect area = window->rect();
    // mapFrom() needs the window to be an ancestor of the bar's parent.
    if (parentWidget() && parentWidget() != window)
        area.moveTopLeft(parentWidget()->mapFrom(window, QPoint(0, 0)));
    setGeometry(area.left(), area.top() + area.height() - Footer.height(), area.width(), Footer.height());
}

bool cWindowBottomBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Resize)
        dock();
    return QWidget::eventFilter(watched, event);
}

void cWindowBottomBar::paintEvent(QPaintEvent *)
{
    if (Footer.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(QRect(0, 0, width(), 42), Footer, QRect(0, 0, 1, 42));
}
