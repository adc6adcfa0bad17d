// The registry of the program's open windows in activation order.
#include "shell/cOpenWindows.h"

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
    if (!m_stale)
        return;
    m_stale = false;
    // One pass: drops destroyed and forgotten windows, and the older place of one listed again.
    QSet<const QObject *> seen;
    seen.reserve(m_windows.size());
    m_windows.removeIf([this, &seen](const QPointer<QWidget> &window) {
        const QObject *object = window.data();
        if (!object || !m_listed.contains(object))
            return true;
        if (seen.contains(object))
            return true;
        seen.insert(object);
        return false;
    });
}

void cOpenWindows::bringForward(QWidget *window)
{
    // Thousands of note windows show at start-up: a new one goes in front without a walk of the list.
    if (!m_listed.contains(window)) {
        m_listed.insert(window);
        m_windows.prepend(window);
        connect(window, &QObject::destroyed, this, &cOpenWindows::forget, Qt::UniqueConnection);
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
    // Thousands of windows go at quit: the list is tidied when next read, not walked for each one.
    m_closing.remove(window);
    if (!m_listed.remove(window))
        return;
    m_stale = true;
    emit changed();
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
