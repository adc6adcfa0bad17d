// The services' object: menu handlers and their dispatch, the menu refresh and the enabling rule,
// bringing the program forward, and what the services ask of the floors above them.
#include "shell/Shell.h"

#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "common/gWindow.h"
#include "platform/WindowHints.h"
#include "shell/ConnectionPoints.h"
#include "shell/MenuEN.h"
#include "shell/cMenuEnabling.h"
#include "shell/cOpenWindows.h"
#include "shell/gApp.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

// Turns a chosen menu item into a call of the handler that fits the window in front, and keeps the
// items' enabled states in step with the program's state. The constructor ties both to the menu
// bar's signals and puts an event filter on the application, which refreshes the states before a
// Ctrl shortcut is matched. Needs from higher layers go through the callbacks in above(), where an
// unset one yields a default. The maker among them has to be set before the first call of
// instance(), since it is consulted only when the object is created.
const char *const Shell::kWebsiteAddress = "https://www.quillet.org/";
const char *const Shell::kMailAddress = "support@quillet.org";

Shell::Above &Shell::above()
{
    static Above a;
    return a;
}

Shell *Shell::instance()
{
    // The pointer is filled only after the maker or constructor has returned, so neither may call
    // instance() itself: it would still see null and start a second object. Being a QPointer, it
    // turns null when the application object deletes its child.
    static QPointer<Shell> shell;
    if (!shell) {
        const auto &make = above().make;
        shell = make ? make() : new Shell;
        shell->setParent(QCoreApplication::instance());
    }
    return shell;
}

Shell::Shell()
{
    m_openWindows = new cOpenWindows(this);
    MenuEN *bar = MenuEN::instance();
    connect(bar, &MenuEN::itemChosen, this, [this](const QString &name, int index) {
        gApp::gAppGuard(QStringLiteral("App/E/UnhandledException"), [&] { dispatchMenuItem(name, index); });
    });
    connect(bar, &MenuEN::aboutToShowMenu, this, [this] {
        gApp::gAppGuard(QStringLiteral("App/E/UnhandledException"), [this] { Event_EnableMenuItems(); });
    });
    // Needs an existing QApplication. Installed there, the filter sees the events of every object
    // in the GUI thread, so eventFilter tests the event type before anything else.
    qApp->installEventFilter(this);
    m_skipTaskbar = gApp::gAppSkipTaskbar();
}

// Without the application object above (nothing registered a maker) there is no start-up to
// pause and nothing to quit but the flag.
void Shell::doQuit()
{
    GoingToQuit = true;
}

void Shell::doUserQuit()
{
    // The call is virtual, so a derived class that overrides only doQuit also changes what the
    // user's quit does.
    doQuit();
}

bool Shell::quitAsked() const
{
    return false;
}

bool Shell::startUpStopping()
{
    return false;
}

bool Shell::suspendStartUp()
{
    return false;
}

void Shell::resumeStartUp() {}

void Shell::doBuildCategoriesMenu() {}

bool Shell::makeDesktopNote(int mode, const QString &text)
{
    const auto &make = above().makeDesktopNote;
    return make && make(mode, text);
}

bool Shell::makeDesktopNoteAvailable()
{
    const auto &available = above().makeDesktopNoteAvailable;
    return available && available();
}

int Shell::unreadCount()
{
    const auto &count = above().unreadCount;
    return count ? count() : 0;
}

bool Shell::isRegisteredWindowOpen(const QString &name)
{
    return gWindow::gWinInfoIsWindowOpen(name);
}

void Shell::readAccount(bool &hasAccount, QString &userName)
{
    hasAccount = gPreferences::gPrefHasAccount();
    userName = gPreferences::gPref().UserName;
}

void Shell::bindWindowHandler(QWidget *window, const QString &itemName, std::function<bool()> handler)
{
    if (!window)
        return;
    // This test has to come before the insertion below, which creates the window's table; it
    // limits the cleanup connection to one per window, however many items are bound. The cleanup
    // uses the pointer only as a key, since the widget part is already gone when destroyed is
    // emitted.
    if (!m_windowHandlers.contains(window)) {
        connect(window, &QObject::destroyed, this, [this, window] { m_windowHandlers.remove(window); });
    }
    m_windowHandlers[window].insert(itemName, std::move(handler));
}

void Shell::bindClassHandler(const QMetaObject &type, const QString &itemName,
                             std::function<bool(QWidget *)> handler)
{
    // The key is the address of the meta-object, so a handler belongs to exactly that class and is
    // not inherited by subclasses with a meta-object of their own. Binding the same item again
    // replaces the earlier handler.
    m_classHandlers[&type].insert(itemName, std::move(handler));
}

bool Shell::hasClassHandlers(const QMetaObject &type) const
{
    return m_classHandlers.contains(&type);
}

namespace {

// The Edit commands that no handler takes act on the focused text field.
bool editFocusedText(const QString &name)
{
    // May be null when nothing has the focus; the casts below then give null too and the function
    // returns false.
    QWidget *focus = QApplication::focusWidget();
    if (auto *line = qobject_cast<QLineEdit *>(focus)) {
        if (name == QLatin1String("EditCut"))
            line->cut();
        else if (name == QLatin1String("EditCopy"))
            line->copy();
        else if (name == QLatin1String("EditPaste"))
            line->paste();
        else if (name == QLatin1String("EditClear"))
            line->del();
        else if (name == QLatin1String("EditUndo"))
            line->undo();
        else if (name == QLatin1String("miSelectAll"))
            line->selectAll();
        else
            return false;
        return true;
    }
    // QTextEdit and QPlainTextEdit have these editing calls in common but no shared base class
    // that declares them, so a generic lambda is instantiated for each.
    auto apply = [&name](auto *edit) {
        if (name == QLatin1String("EditCut"))
            edit->cut();
        else if (name == QLatin1String("EditCopy"))
            edit->copy();
        else if (name == QLatin1String("EditPaste"))
            edit->paste();
        else if (name == QLatin1String("EditClear"))
            edit->textCursor().removeSelectedText();
        else if (name == QLatin1String("EditUndo"))
            edit->undo();
        else if (name == QLatin1String("miSelectAll"))
            edit->selectAll();
        else
            return false;
        return true;
    };
    if (auto *text = qobject_cast<QTextEdit *>(focus))
        return apply(text);
    if (auto *plain = qobject_cast<QPlainTextEdit *>(focus))
        return apply(plain);
    return false;
}

} // namespace

bool Shell::dispatchMenuItem(const QString &name, int index)
{
    // With no window in front, both window-related steps are skipped and the application's handler
    // is next. A window handler that returns false passes the item on to the class handler, and
    // that one in turn to the application.
    if (QWidget *front = m_openWindows->front()) {
        const auto handlers = m_windowHandlers.constFind(front);
        if (handlers != m_windowHandlers.cend()) {
            const auto handler = handlers->constFind(name);
            if (handler != handlers->cend() && (*handler)())
                return true;
        }
        const auto forClass = m_classHandlers.constFind(front->metaObject());
        if (forClass != m_classHandlers.cend()) {
            const auto handler = forClass->constFind(name);
            if (handler != forClass->cend() && (*handler)(front))
                return true;
        }
    }
    // An application handler's answer is final, false included: the focused text field is tried
    // only for names without an entry here.
    const auto handler = m_appHandlers.constFind(name);
    if (handler != m_appHandlers.cend())
        return (*handler)(index);
    return editFocusedText(name);
}

void Shell::Event_EnableMenuItems()
{
    // During start-up and once quitting has begun the menus keep their states.
    if (!ProgramStarted || GoingToQuit)
        return;
    MenuEN *bar = MenuEN::instance();
    // Reset first, restrict afterwards: doSetMenus touches only the items the rule names, so
    // without this loop an item the rule stopped naming would stay disabled. Items without
    // AutoEnable keep their state unless the rule names them.
    for (QAction *action : bar->allItems()) {
        if (action->property("AutoEnable").toBool())
            action->setEnabled(true);
    }
    doSetMenus();
    doBuildCategoriesMenu();
}

cMenuEnabling::State Shell::menuState() const
{
    cMenuEnabling::State state;
    state.windowCount = m_openWindows->count();
    QWidget *front = m_openWindows->front();
    state.frontIsNote = cOpenWindows::isNoteWindow(front);
    state.frontTitle = front ? front->windowTitle() : QString();
    state.noteWord = gApp::gAppLocalizeGet(QStringLiteral("Note"));
    state.applyValidOpen = isRegisteredWindowOpen(QStringLiteral("wApplyValid"));
    const ConnectionPoints::Points &p = ConnectionPoints::points();
    state.iPodVolumes = p.iPodVolumes ? p.iPodVolumes() : 0;
    readAccount(state.hasAccount, state.userName);
    // Pairs an item name with whether something is there to carry it out; a std::function converts
    // to true when it is set. With showSearch set and pageSetup unset, miSearchSearch and
    // miSearchNext enter the set and miPageSetup stays out.
    const std::pair<const char *, bool> connected[] = {
        {"menuAbout", bool(p.showAbout)},
        {"menuPrefs", bool(p.showPreferences)},
        {"miNewNote", gApp::gAppSendWindowAvailable()},
        {"miPageSetup", bool(p.pageSetup)},
        {"miSearchSearch", bool(p.showSearch)},
        {"miSearchNext", bool(p.showSearch)},
        {"miArchivedNotes", bool(p.showArchive)},
        {"miiPodSynch", bool(p.showiPodSync)},
        {"miiPhoneSynch", bool(p.showiPhoneSync)},
        {"miOptions", bool(p.showOptions)},
        {"miCheck", gApp::gAppCheckServerAvailable()},
        {"miServerConfig", bool(p.showServerConfig)},
        {"miSynchronize", bool(p.iServerSynchronize)},
        {"miSMSGateway", bool(p.showSMSGateway)},
    };
    for (const auto &[name, on] : connected) {
        if (on)
            state.connected.insert(QString::fromLatin1(name));
    }
    return state;
}

void Shell::doSetMenus()
{
    MenuEN *bar = MenuEN::instance();
    const QHash<QString, bool> enabled = cMenuEnabling::enabledItems(menuState());
    for (auto it = enabled.cbegin(); it != enabled.cend(); ++it) {
        QAction *action = bar->item(it.key());
        // A submenu's title runs no command of its own, so it is inert already; disabling it
        // would grey out every item under it.
        if (action && !action->menu())
            action->setEnabled(it.value());
    }
    // Collapse All and Expand All get their shortcuts from the first application of the rule on.
    if (QAction *collapse = bar->item(QStringLiteral("miNoteCollapseAll")))
        collapse->setShortcut(MenuEN::shortcutFromText(QStringLiteral("Cmd+-")));
    if (QAction *expand = bar->item(QStringLiteral("miNoteExpandAll")))
        expand->setShortcut(MenuEN::shortcutFromText(QStringLiteral("Cmd+=")));
}

bool Shell::eventFilter(QObject *watched, QEvent *event)
{
    // The launcher switches, read once at start, keep every window out of the task bar.
    if (event->type() == QEvent::Show && m_skipTaskbar && watched->isWidgetType()) {
        auto *window = static_cast<QWidget *>(watched);
        // A window gets a Show event each time it is shown again; the property marks it as done,
        // so the hint is set once per window.
        if (cOpenWindows::isProgramWindow(window) && !window->property("quilletSkipTaskbar").toBool()) {
            window->setProperty("quilletSkipTaskbar", true);
            WindowHints::setSkipTaskbar(window);
        }
    }
    // A Command-key shortcut is matched against the current enabling: refresh first.
    if (event->type() == QEvent::ShortcutOverride && watched->isWidgetType()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // An override that a widget does not accept travels on to its parents, and the filter sees
        // each delivery. Comparing with the focus widget keeps it to one refresh per key press;
        // without a focus widget, the window itself stands in. Auto-repeats of a held key are left
        // out here because the first press has already refreshed the states.
        if ((key->modifiers() & Qt::ControlModifier) && !key->isAutoRepeat() &&
            watched == QApplication::focusWidget())
            gApp::gAppGuard(QStringLiteral("App/E/UnhandledException"), [this] { Event_EnableMenuItems(); });
        else if ((key->modifiers() & Qt::ControlModifier) && !QApplication::focusWidget() &&
                 watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow())
            gApp::gAppGuard(QStringLiteral("App/E/UnhandledException"), [this] { Event_EnableMenuItems(); });
    }
    // The base implementation returns false, so the filter only observes and each event still
    // reaches its receiver.
    return QObject::eventFilter(watched, event);
}

void Shell::bringBack()
{
    bringToFront(0);
}

void Shell::bringToFront(int option)
{
    QWidget *front = m_openWindows->front();
    if (option == 0) {
        // Every visible window, the front one last so it ends on top.
        const QList<QWidget *> windows = m_openWindows->windows();
        // Each raise puts a window above those raised before it, so walking backwards keeps the
        // list's order on screen. For A, B, C with A in front, C is raised, then B, and A follows
        // below.
        for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
            if ((*it)->isVisible() && *it != front)
                (*it)->raise();
        }
    }
    // Runs for either option, and only this window is activated, so the others come up without
    // taking the keyboard focus. With no front window, nothing is activated.
    if (front) {
        front->raise();
        front->activateWindow();
    }
}
