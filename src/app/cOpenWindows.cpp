#include "app/cOpenWindows.h"

#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QTimer>
#include <QWidget>

cOpenWindows::cOpenWindows(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("cOpenWindows"));
    qApp->installEventFilter(this);
    // Windows shown before the list existed.
    const auto widgets = QApplication::topLevelWidgets();
    for (QWidget *widget : widgets) {
        if (isProgramWindow(widget) && widget->isVisible())
            bringForward(widget);
    }
}

bool cOpenWindows::isProgramWindow(const QWidget *widget)
{
    if (!widget || !widget->isWindow() || qobject_cast<const QMenu *>(widget))
        return false;
    switch (widget->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Drawer:
    case Qt::Tool: return true;
    default: return false;
    }
}

bool cOpenWindows::isNoteWindow(const QWidget *widget)
{
    return widget && (widget->inherits("NoteWindowBase") || widget->inherits("wNote"));
}

QList<QWidget *> cOpenWindows::windows() const
{
    prune();
    QList<QWidget *> result;
    for (const QPointer<QWidget> &window : m_windows)
        result << window.data();
    return result;
}

QWidget *cOpenWindows::front() const
{
    prune();
    for (const QPointer<QWidget> &window : m_windows) {
        if (window->isVisible())
            return window;
    }
    return nullptr;
}

int cOpenWindows::count() const
{
    prune();
    return int(m_windows.size());
}

void cOpenWindows::prune() const
{
    m_windows.removeAll(QPointer<QWidget>());
}

void cOpenWindows::bringForward(QWidget *window)
{
    // Thousands of note windows show at start-up: a new one goes in front without a walk of the list.
    if (!m_listed.contains(window)) {
        m_listed.insert(window);
        m_windows.prepend(window);
        connect(window, &QObject::destroyed, this, &cOpenWindows::forget);
        emit changed();
        return;
    }
    prune();
    const qsizetype at = m_windows.indexOf(window);
    if (at <= 0)
        return;
    m_windows.move(at, 0);
    emit changed();
}

void cOpenWindows::forget(QObject *window)
{
    m_closing.remove(window);
    // A window never listed (a menu, a tool tip, an overlay) costs no walk of the list.
    if (!m_listed.remove(window))
        return;
    // A destroyed window's entry reads null already. Windows shown last stand in front, so the
    // walk is short for the short-lived ones.
    for (qsizetype i = 0; i < m_windows.size(); ++i) {
        if (m_windows.at(i).isNull() || m_windows.at(i).data() == window) {
            m_windows.removeAt(i);
            emit changed();
            return;
        }
    }
}

bool cOpenWindows::eventFilter(QObject *watched, QEvent *event)
{
    if (!watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::WindowActivate:
        if (isProgramWindow(widget)) {
            m_closing.remove(widget);
            bringForward(widget);
        }
        break;
    case QEvent::Close:
        if (isProgramWindow(widget)) {
            // A close that the window accepts is followed by its hide; an ignored one is not.
            m_closing.insert(widget);
            QPointer<QWidget> guard(widget);
            QTimer::singleShot(0, this, [this, guard] {
                if (guard && guard->isVisible())
                    m_closing.remove(guard.data());
            });
        }
        break;
    case QEvent::Hide:
        if (m_closing.contains(widget))
            forget(widget);
        break;
    default: break;
    }
    return false;
}
