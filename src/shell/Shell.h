#pragma once

#include <functional>

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include "shell/cMenuEnabling.h"

class cCocoaColorPanel;
class cOpenWindows;
class QWidget;

// The program's services that windows and features call: the Window menu and the window registry,
// the menu handlers of windows and their dispatch, the menu enabling, the program's state flags and
// the pause of a long start-up step. One object per run, reached through Shell::instance(); the
// application object above it is that object and carries out the start-up and shut-down.
class Shell : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Shell)

public:
    // The one object of this run, made on first use by the maker the top floor registered.
    static Shell *instance();

    // What the services ask of the floors above them. The top floor fills it as the program is
    // loaded, so it is never empty while anything runs; an empty entry answers "not available".
    struct Above
    {
        std::function<Shell *()> make;
        // The note manager: its count of unread notes, and the desktop-note maker.
        std::function<int()> unreadCount;
        std::function<bool(int mode, const QString &text)> makeDesktopNote;
        std::function<bool()> makeDesktopNoteAvailable;
        // The contacts shown in the status item, and a call whenever they changed (in context).
        struct StatusContact
        {
            QString name;
            int type = 0;
            QString address;
        };
        std::function<QList<StatusContact>()> statusContacts;
        std::function<void(QObject *context, std::function<void()> changed)> followContacts;
    };
    static Above &above();

    QString ErrorText;
    bool GoingToQuit = false;
    bool ProgramStarted = false;
    // The one shared colour panel, made near the end of start-up.
    QPointer<cCocoaColorPanel> ColorPanel;

    // Asks the program to quit; see App.
    virtual void doQuit();
    // The user's own quit (the menu bar's Quit, the tray's); see App, which asks first where it
    // would lose what the user typed. A quit nobody can answer calls doQuit itself.
    virtual void doUserQuit();
    // True from a quit request until the next start-up.
    virtual bool quitAsked() const;
    // Asked between the items of a long start-up step: true says the start-up ends.
    virtual bool startUpStopping();
    // A long start-up step may go on in parts from the event loop (true), then calls resumeStartUp().
    virtual bool suspendStartUp();
    virtual void resumeStartUp();

    // ---- menu binding and dispatch ----
    // A window's own handler for an item name; it runs first when that window is in front, and
    // the application's handler follows when it returns false. Dropped with the window.
    void bindWindowHandler(QWidget *window, const QString &itemName, std::function<bool()> handler);
    // The same for every window of one class, bound once (a thousand notes bind nothing each); it
    // gets the front window. A window's own handler for the item comes first.
    void bindClassHandler(const QMetaObject &type, const QString &itemName,
                          std::function<bool(QWidget *)> handler);
    bool hasClassHandlers(const QMetaObject &type) const;
    // Delivers a chosen item: front window's handler, then the application's; an Edit command that
    // no handler takes goes to the focused text field. True when a handler took it.
    bool dispatchMenuItem(const QString &name, int index = -1);

    // ---- menu refresh and enabling ----
    void Event_EnableMenuItems();
    void doSetMenus();
    virtual void doBuildCategoriesMenu();

    // ---- Window menu ----
    void doWindowsMenuAppend(QWidget *window);
    // The same for windows that open by the thousand (notes): the entry is made when the menu is
    // about to show, or before the next window's entry that is made at once, in the order the
    // windows were appended and with the title they have then.
    void doWindowsMenuAppendLater(QWidget *window);
    void doWindowsMenuRemove(QWidget *window);
    void doWindowsMenuUpdate(QWidget *window);

    // Brings the program forward: option 1 the front window only, option 0 every visible window
    // (the front one last).
    void bringToFront(int option);
    // The user calls for the program (the hot key, a second start, a scripting Activate): every
    // visible window comes forward, and where nothing of the program shows, the program above
    // shows something first.
    virtual void bringBack();
    // The note manager's desktop-note maker; false while it is not available.
    static bool makeDesktopNote(int mode, const QString &text);
    static bool makeDesktopNoteAvailable();
    // The note manager's count of unread notes (0 while it is not available).
    static int unreadCount();

    // The program's windows in activation order; the front window is the latest activated visible one.
    cOpenWindows *openWindows() const { return m_openWindows; }

    // The addresses "Website..." and "Mail..." open.
    static const char *const kWebsiteAddress;
    static const char *const kMailAddress;

signals:
    void quitRequested();

protected:
    Shell();
    // The application's handlers by item name (the index is a category entry's).
    QHash<QString, std::function<bool(int)>> m_appHandlers;

private:
    cMenuEnabling::State menuState() const;
    // What the shell reads of the preferences and the window registry.
    static bool isRegisteredWindowOpen(const QString &name);
    static void readAccount(bool &hasAccount, QString &userName);
    bool eventFilter(QObject *watched, QEvent *event) override;

    cOpenWindows *m_openWindows = nullptr;
    QHash<QWidget *, QHash<QString, std::function<bool()>>> m_windowHandlers;
    QHash<const QMetaObject *, QHash<QString, std::function<bool(QWidget *)>>> m_classHandlers;
    bool m_skipTaskbar = false; // a launcher switch asks to stay out of the task bar
};
