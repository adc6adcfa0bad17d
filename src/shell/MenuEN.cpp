// The shared menu bar built in code, its keys on frameless windows, and its re-captioning.
#include "shell/MenuEN.h"

#include "shell/gApp.h"

#include <QAction>
#include <QDialog>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// Menus scroll where they are taller than the screen. The Window menu holds an entry for every
// note: in columns, a few hundred notes run past the screen's right edge and out of reach.
class ScrollingMenuStyle final : public QProxyStyle
{
public:
    // Answers one hint itself and passes every other one to the wrapped style, so the menus
    // otherwise look like the rest of the program.
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        // A nonzero answer makes QMenu keep one column and scroll, instead of wrapping into
        // further columns.
        if (hint == SH_Menu_Scrollable)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// A style set on a widget does not reach its child widgets, so buildMenu calls this for each
// submenu as well as for each top menu. setStyle takes no ownership, which lets all the menus
// share one instance.
void letScroll(QMenu *menu)
{
    static ScrollingMenuStyle *style = new ScrollingMenuStyle; // lives as long as the program
    menu->setStyle(style);
}

// The template and every category entry share this object name; only their "Index" property tells
// them apart.
const QString kCategories = QStringLiteral("miCategoriesMenu");

// Row order matters. A row without a parent opens a top menu that lasts until the next such row,
// and a submenu row must stand before the rows that name it as parent, because buildMenu looks the
// parent up while it walks. A caption of "-" makes a separator.
QList<MenuEN::Row> buildRows()
{
    using R = MenuEN::Row;
    auto row = [](const char *name, const char *caption, const char *shortcut, const char *parent,
                  bool autoEnable = true, bool submenu = false) {
        // The fields follow the order of Row, where autoEnable comes before parent, unlike the
        // parameters of this lambda.
        return R{QString::fromLatin1(name),     QString::fromLatin1(caption),
                 QString::fromLatin1(shortcut), autoEnable,
                 QString::fromLatin1(parent),   submenu};
    };
    return {
        // File
        row("FileMenu", "File", "", "", true, true),
        row("miNewNote", "New note...", "Cmd+N", "FileMenu"),
        row("miNewNoteDesktop", "New desktop note...", "Cmd+M", "FileMenu"),
        row("UntitledSeparator0", "-", "", "FileMenu"),
        row("miCheck", "Check server", "Cmd+K", "FileMenu"),
        row("miSynchronize", "Synchronize with server...", "", "FileMenu"),
        row("miiPodSynch", "Synchronize with iPod...", "", "FileMenu"),
        row("miiPhoneSynch", "Synchronize with iPhone...", "", "FileMenu"),
        row("UntitledMenu11", "-", "", "FileMenu"),
        row("miCloseWindow", "Close window", "Cmd+W", "FileMenu", false),
        row("UntitledMenu10", "-", "", "FileMenu"),
        row("miNewFile", "New file...", "", "FileMenu"),
        row("miOpenFile", "Open file...", "", "FileMenu"),
        row("UntitledMenu9", "-", "", "FileMenu"),
        row("miPageSetup", "Page Setup...", "", "FileMenu"),
        row("miPrint", "Print...", "Cmd+P", "FileMenu"),
        row("UntitledSeparator", "-", "", "FileMenu"),
        row("menuAbout", "About", "", "FileMenu"),
        row("menuHelp", "Help", "", "FileMenu"),
        row("menuInfo", "Info", "", "FileMenu", true, true),
        row("miLinksWebsite", "Website...", "", "menuInfo"),
        row("miLinksMail", "Mail...", "", "menuInfo"),
        row("UntitledItem", "-", "", "FileMenu"),
        row("menuPrefs", "Preferences...", "Cmd+,", "FileMenu"),
        row("FileQuit", "Quit", "Cmd+Q", "FileMenu"),
        // Edit
        row("EditMenu", "Edit", "", "", true, true),
        row("EditUndo", "Undo", "Cmd+Z", "EditMenu"),
        row("UntitledMenu8", "-", "", "EditMenu"),
        row("EditCut", "Cut", "Cmd+X", "EditMenu"),
        row("EditCopy", "Copy", "Cmd+C", "EditMenu"),
        row("EditPaste", "Paste", "Cmd+V", "EditMenu"),
        row("EditClear", "Clear", "", "EditMenu"),
        row("UntitledMenu7", "-", "", "EditMenu"),
        row("miSelectAll", "Select All", "Cmd+A", "EditMenu", false),
        row("UntitledMenu6", "-", "", "EditMenu", false),
        row("miSearch", "Search", "", "EditMenu", true, true),
        row("miSearchSearch", "Search...", "", "miSearch"),
        row("miSearchNext", "Search next", "", "miSearch"),
        // Note
        row("menuNote", "Note", "", "", true, true),
        row("miNoteShow", "Show", "", "menuNote", true, true),
        row("miShowNotesAll", "All", "Cmd+1", "miNoteShow"),
        row("miShowNotesNone", "None", "Cmd+2", "miNoteShow"),
        row("miShowNotesNew", "New", "Cmd+3", "miNoteShow"),
        row("miShowNotesAlarm", "Alarm", "Cmd+4", "miNoteShow"),
        row("UntitledMenu4", "-", "", "miNoteShow"),
        row("miCategoriesMenu", "NoName", "", "miNoteShow"),
        row("UntitledMenu3", "-", "", "menuNote"),
        row("miMarkRead", "Mark all as read", "", "menuNote"),
        row("miNoteCollapseAll", "Collapse All", "", "menuNote"),
        row("miNoteExpandAll", "Expand All", "", "menuNote"),
        row("miNoteResetAll", "Reset All", "", "menuNote"),
        // Options
        row("menuOptions", "Options", "", "", true, true),
        row("miOptions", "Options...", "Cmd+L", "menuOptions"),
        row("miArchivedNotes", "Note archive...", "", "menuOptions"),
        row("UntitledItem", "-", "", "menuOptions"),
        row("miServerConfig", "Server...", "", "menuOptions"),
        row("miSMSGateway", "SMS Gateway...", "", "menuOptions"),
        // Window
        row("WindowMenu", "Window", "", "", true, true),
        row("miMinimize", "Minimize", "Cmd+M", "WindowMenu"),
        row("miBringToFront", "Bring all to front", "", "WindowMenu"),
        row("UntitledMenu14", "-", "", "WindowMenu"),
    };
}

// Tells whether localize may replace the text. Category items are excluded by name, which covers
// the template and all entries.
bool isCaptioned(const QAction *action)
{
    return !action->isSeparator() && action->objectName() != kCategories &&
           !action->property("Caption").toString().isEmpty();
}

} // namespace

// The QPointer turns null if the bar is deleted, and the next call then builds a new one. The
// localize hook asks instance() again instead of capturing the pointer, so it never holds a dead
// bar.
MenuEN *MenuEN::instance()
{
    static QPointer<MenuEN> bar;
    if (!bar) {
        bar = new MenuEN;
        gApp::gAppSetLocalizeMenu([] {
            if (MenuEN *m = MenuEN::instance())
                m->localize();
        });
    }
    return bar;
}

const QList<MenuEN::Row> &MenuEN::rows()
{
    static const QList<Row> table = buildRows();
    return table;
}

// The order of these calls is the order of m_topMenus, and so the left-to-right order in every
// menu bar and in the F10 menu.
MenuEN::MenuEN()
{
    setObjectName(QStringLiteral("MenuEN"));
    Untitled0();
    Untitled2();
    Untitled3();
    Untitled4();
    Untitled5();
}

void MenuEN::Untitled0()
{
    buildMenu(QStringLiteral("FileMenu"));
}
void MenuEN::Untitled2()
{
    buildMenu(QStringLiteral("EditMenu"));
}
void MenuEN::Untitled3()
{
    buildMenu(QStringLiteral("menuNote"));
}
void MenuEN::Untitled4()
{
    buildMenu(QStringLiteral("menuOptions"));
}
void MenuEN::Untitled5()
{
    buildMenu(QStringLiteral("WindowMenu"));
}

// Returns an empty sequence, meaning no shortcut, for text without the "Cmd+" prefix. "Cmd+N"
// loses its first four characters and becomes "Ctrl+N".
QKeySequence MenuEN::shortcutFromText(const QString &text)
{
    if (!text.startsWith(QLatin1String("Cmd+")))
        return {};
    // Cmd is the Command key: Ctrl here, Command on macOS (Qt maps CTRL there).
    return QKeySequence(QStringLiteral("Ctrl+") + text.mid(4));
}

// Walks the whole table but builds only the section under topName. For "EditMenu" the File rows
// are skipped, the EditMenu row sets inMenu, and the menuNote row clears it again.
void MenuEN::buildMenu(const QString &topName)
{
    bool inMenu = false;
    for (const Row &row : rows()) {
        if (row.parent.isEmpty()) {
            inMenu = row.name == topName;
            if (!inMenu)
                continue;
            // The menu gets no parent because it belongs to no single window: newMenuBar hangs the
            // same menu in several bars.
            auto *menu = new QMenu(row.caption);
            // The action in the bar carries the plain row name, so the menu object takes a suffix
            // to keep the two apart.
            menu->setObjectName(row.name + QStringLiteral("_menu"));
            letScroll(menu);
            QAction *title = menu->menuAction();
            title->setObjectName(row.name);
            title->setProperty("Caption", row.caption);
            title->setProperty("AutoEnable", row.autoEnable);
            m_menus.insert(row.name, menu);
            m_topMenus << menu;
            connect(menu, &QMenu::aboutToShow, this, [this, menu] { emit aboutToShowMenu(menu); });
            continue;
        }
        if (!inMenu)
            continue;
        // Null if the parent row comes later in the table or is not marked as a submenu; the
        // assert catches this in debug builds only.
        QMenu *parent = m_menus.value(row.parent);
        Q_ASSERT(parent);
        if (row.submenu) {
            QMenu *sub = parent->addMenu(row.caption);
            sub->setObjectName(row.name + QStringLiteral("_menu"));
            letScroll(sub);
            QAction *title = sub->menuAction();
            title->setObjectName(row.name);
            title->setProperty("Caption", row.caption);
            title->setProperty("AutoEnable", row.autoEnable);
            m_menus.insert(row.name, sub);
            connect(sub, &QMenu::aboutToShow, this, [this, sub] { emit aboutToShowMenu(sub); });
            continue;
        }
        QAction *action = makeItem(row);
        // addAction takes no ownership, so the item is moved from this object to the menu that
        // shows it and is deleted with that menu.
        action->setParent(parent);
        parent->addAction(action);
        // The table's one category row is the template. It takes position 0 and Index 0, and
        // newCategoryItem counts on from there.
        if (row.name == kCategories) {
            action->setProperty("Index", 0);
            m_categoryItems << action;
        }
    }
}

// Makes an item that is not yet in a menu; the caller must re-parent and add it. Every item,
// separators included, is entered in m_items, the list that itemForKey searches.
QAction *MenuEN::makeItem(const Row &row)
{
    auto *action = new QAction(this);
    m_items << action;
    action->setObjectName(row.name);
    action->setProperty("AutoEnable", row.autoEnable);
    // A separator gets no caption, shortcut or trigger connection.
    if (row.caption == QLatin1String("-")) {
        action->setSeparator(true);
    } else {
        action->setText(row.caption);
        action->setProperty("Caption", row.caption);
        action->setShortcut(shortcutFromText(row.shortcut));
        // Such a shortcut works in windows whose menu bar holds the item. Windows without a bar
        // get the same keys through eventFilter.
        action->setShortcutContext(Qt::WindowShortcut);
        // An item with auto-enable off stays disabled until the program's enabling turns it on.
        action->setEnabled(row.autoEnable);
        // The show-notes filter items carry check marks.
        if (row.parent == QLatin1String("miNoteShow"))
            action->setCheckable(true);
        wireItem(action);
    }
    return action;
}

void MenuEN::wireItem(QAction *action)
{
    connect(action, &QAction::triggered, this, [this, action] {
        // Name and Index are read at the trigger, not at connection time, because the callers set
        // Index only after makeItem has returned. Items other than categories report -1, the
        // template 0.
        const QString name = action->objectName();
        const int index = name == kCategories ? action->property("Index").toInt() : -1;
        // The handler flips a category's mark itself (as a dispatch by name must); the flip Qt
        // already made at the trigger is undone, or the two would cancel out.
        if (index > 0 && action->isCheckable())
            action->setChecked(!action->isChecked());
        // For a checked entry 3, Qt has cleared the mark and the lines above have set it again, so
        // the receiver sees the state from before the click.
        emit itemChosen(name, index);
    });
}

// Finds an item or a submenu's title action by row name; nullptr when there is none. For the
// category name the result is the template, never an entry.
QAction *MenuEN::item(const QString &name) const
{
    if (name.isEmpty())
        return nullptr;
    if (name == kCategories)
        return categoryItem(0);
    for (QMenu *menu : m_menus) {
        if (menu->menuAction()->objectName() == name)
            return menu->menuAction();
        const auto actions = menu->actions();
        for (QAction *action : actions) {
            // Submenu actions are passed over here because each submenu built from the table has
            // its own entry in m_menus and is matched by its title action above.
            if (action->objectName() == name && !action->menu())
                return action;
        }
    }
    return nullptr;
}

QAction *MenuEN::categoryItem(int index) const
{
    // Entry i sits at position i of the list (removeCategoryItems keeps only the template), so
    // thousands of categories cost no search per entry.
    if (index < 0 || index >= m_categoryItems.size())
        return nullptr;
    // The pointer is null if the action was deleted elsewhere, and the Index check rejects an item
    // that no longer sits at its own position.
    QAction *action = m_categoryItems.at(index);
    return action && action->property("Index").toInt() == index ? action : nullptr;
}

// Appends an entry at the end of the Show menu. The list size gives its Index: with the template
// and two entries the size is 3, so the new entry gets 3. It reads "NoName" until the caller sets
// a text.
QAction *MenuEN::newCategoryItem()
{
    QMenu *show = m_menus.value(QStringLiteral("miNoteShow"));
    const int next = int(m_categoryItems.size());
    Row row{kCategories, QStringLiteral("NoName"), QString(), true, QStringLiteral("miNoteShow"), false};
    QAction *action = makeItem(row);
    action->setParent(show);
    // An invalid QVariant removes the property that makeItem set, so the entry has no caption to
    // translate.
    action->setProperty("Caption", QVariant());
    action->setProperty("Index", next);
    show->addAction(action);
    m_categoryItems << action;
    return action;
}

// Deletes every entry at once and keeps the template, so pointers to entries held elsewhere become
// invalid. The next new entry starts again at Index 1.
void MenuEN::removeCategoryItems()
{
    QMenu *show = m_menus.value(QStringLiteral("miNoteShow"));
    QList<QPointer<QAction>> kept;
    for (const QPointer<QAction> &action : m_categoryItems) {
        if (!action)
            continue;
        if (action->property("Index").toInt() == 0) {
            kept << action;
            continue;
        }
        show->removeAction(action);
        delete action.data();
    }
    m_categoryItems = kept;
    // The deletions above turned the matching pointers in m_items to null; dropping them keeps the
    // list from growing with each rebuild of the categories.
    m_items.removeIf([](const QPointer<QAction> &action) { return action.isNull(); });
}

// The template is not counted; the lower bound covers an empty list.
int MenuEN::categoryItemCount() const
{
    return std::max(0, int(m_categoryItems.size()) - 1);
}

// Takes the row name, without the "_menu" suffix; nullptr for an unknown name.
QMenu *MenuEN::menu(const QString &name) const
{
    return m_menus.value(name);
}

QList<QMenu *> MenuEN::menus() const
{
    return m_topMenus;
}

// Depth first, each menu's title action before its contents. Separators and category items are
// included, so callers must filter, as localize does.
QList<QAction *> MenuEN::allItems() const
{
    QList<QAction *> result;
    std::function<void(QMenu *)> walk = [&](QMenu *menu) {
        result << menu->menuAction();
        const auto actions = menu->actions();
        for (QAction *action : actions) {
            if (action->menu())
                walk(action->menu());
            else
                result << action;
        }
    };
    for (QMenu *menu : m_topMenus)
        walk(menu);
    return result;
}

// The window owns the bar, but addMenu leaves the menus with this object's lists. All bars
// therefore share the same items, and a check mark or disabled state changes in every window
// together.
QMenuBar *MenuEN::newMenuBar(QWidget *window)
{
    auto *bar = new QMenuBar(window);
    bar->setObjectName(QStringLiteral("MenuEN"));
    for (QMenu *menu : std::as_const(m_topMenus))
        bar->addMenu(menu);
    return bar;
}

// Adds a menu bar to a dialog whose controls are placed by hand. They move into a content widget
// of the old size below the bar, so a 400 by 300 dialog with a bar 22 high becomes 400 by 322. The
// dialog must already have its final size and must not have a layout.
QMenuBar *MenuEN::installOnFixedDialog(QWidget *dialog)
{
    auto *content = new QWidget(dialog);
    content->setObjectName(QStringLiteral("content"));
    content->setFixedSize(dialog->size());
    // In creation order; within one window the keyboard focus order stays as it was.
    const QList<QWidget *> controls = dialog->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *control : controls) {
        // The content widget is itself a direct child by now. Child windows stay put, since
        // setParent would strip their window flags and embed them.
        if (control == content || control->isWindow())
            continue;
        // setParent hides a widget and moves it, so both states are saved first. isHidden is used
        // because a control in a dialog not yet shown is never visible, even when nobody hid it.
        const bool hidden = control->isHidden();
        const QRect place = control->geometry();
        control->setParent(content);
        control->setGeometry(place);
        control->setVisible(!hidden);
    }
    QMenuBar *bar = newMenuBar(dialog);
    auto *layout = new QVBoxLayout(dialog);
    // Without margins the content's origin is the dialog's old origin, so the saved positions
    // still fit.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(bar);
    layout->addWidget(content);
    // Locks the dialog to the layout's size hint; activate applies it now, before the dialog is
    // shown.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->activate();
    return bar;
}

void MenuEN::attachToFramelessWindow(QWidget *window)
{
    if (window)
        window->installEventFilter(this);
}

// Returns an item only when exactly one enabled item has the key. If two share it the result is
// nullptr, and disabling one of them makes the other the match.
QAction *MenuEN::itemForKey(const QKeyCombination &key) const
{
    const QKeySequence pressed(key);
    QAction *found = nullptr;
    for (const QPointer<QAction> &action : m_items) {
        if (!action || !action->isEnabled() || action->shortcut() != pressed)
            continue;
        if (found)
            return nullptr; // ambiguous, as a shortcut map would treat it
        found = action;
    }
    return found;
}

// Gives windows without a menu bar the menu's keys. Returning true consumes the key; false lets
// the window handle it.
bool MenuEN::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    auto *window = static_cast<QWidget *>(watched);
    const auto *key = static_cast<QKeyEvent *>(event);
    // Keys of the numeric pad carry an extra modifier; without it, Ctrl and 1 on the pad match
    // "Cmd+1" too.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (key->key() == Qt::Key_F10 && modifiers == Qt::NoModifier) {
        // A temporary menu that holds the top menus as submenus. popup returns at once, so it
        // lives on the heap and deletes itself on closing; the shared menus are not its own and
        // survive.
        auto *bar = new QMenu(window);
        bar->setAttribute(Qt::WA_DeleteOnClose);
        for (QMenu *menu : std::as_const(m_topMenus))
            bar->addMenu(menu);
        bar->popup(window->mapToGlobal(QPoint(0, 0)));
        return true;
    }
    // A key code of 0 without modifiers would make an empty sequence, equal to the shortcut of
    // every item that has none.
    if (key->key() == 0 || key->key() == Qt::Key_unknown)
        return false;
    if (QAction *action = itemForKey(QKeyCombination(modifiers, Qt::Key(key->key())))) {
        // Goes through the triggered signal, so a key press ends in itemChosen just like a click.
        action->trigger();
        return true;
    }
    return false;
}

// Looks the text up by the stored caption, not by the text now shown, so it can run again after
// each language change. The menus are shared, so all bars change together.
void MenuEN::localize()
{
    for (QAction *action : allItems()) {
        if (!isCaptioned(action))
            continue;
        const QString key = action->property("Caption").toString();
        const QString text = gApp::gAppLocalizeGet(key, QStringLiteral("menu"));
        if (action->menu())
            action->menu()->setTitle(text);
        else
            action->setText(text);
    }
}
