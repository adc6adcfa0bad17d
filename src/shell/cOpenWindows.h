#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>

class QWidget;

// The program's open top-level windows in activation order, the latest activated first. A window
// joins when it is shown and leaves when it is closed or destroyed; a window merely hidden (a note
// hidden by the show filter) stays open. The front window is the latest activated visible one.
class cOpenWindows final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(cOpenWindows)

public:
    explicit cOpenWindows(QObject *parent = nullptr);

    QList<QWidget *> windows() const;
    QWidget *front() const;
    int count() const;
    // Whether a widget counts as one of the program's windows at all.
    static bool isProgramWindow(const QWidget *widget);
    static bool isNoteWindow(const QWidget *widget);

signals:
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void bringForward(QWidget *window);
    void forget(QObject *window);
    void prune() const;

    mutable QList<QPointer<QWidget>> m_windows;
    QSet<const QObject *> m_listed; // the windows in m_windows, so a new one is known without a search
    QSet<QObject *> m_closing;
    mutable bool m_stale = false; // m_windows may hold destroyed or forgotten windows
};
