#pragma once

#include <QAction>
#include <QPointer>

// One entry of the Window menu standing for one open window: choosing it brings the window to the
// front. A note window's entry marks the activation as coming from the menu, so the note is
// highlighted even when highlighting is off.
class cWindowMenuItem final : public QAction
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(cWindowMenuItem)
    // The menu enabling turns every entry on; declared, not set per entry.
    Q_PROPERTY(bool AutoEnable READ autoEnable CONSTANT)

public:
    // Binds the entry to the window; its text is the window's title.
    explicit cWindowMenuItem(QWidget *window, QObject *parent = nullptr);

    // True when the entry stands for this very window (identity, not title).
    bool IsWindow(const QWidget *window) const;
    QWidget *window() const { return mWnd; }
    bool autoEnable() const { return true; }

    // What choosing the entry does; always answers false.
    bool Event_Action();

    // Set when a note window's entry was chosen, until the note's activation has read it (the note
    // manager's zOrovActivationViaMenu).
    static bool &ActivationViaMenu();

private:
    QPointer<QWidget> mWnd;
};
