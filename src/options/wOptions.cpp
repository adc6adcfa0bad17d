/*
 * Builds the options window and drives its six list pages, from the choice of a page and a row to
 * what Add, Remove and a double-click do with it. The constructor makes the controls and wires
 * them, then Event_Open places the window, loads the Layers page and shows it. Toolbar choices
 * pass through doToolbarAction, which loads a page's rows before turning to it. Clicks and arrow
 * keys record the chosen row in selectedRow or m_selectedDesc, on which later edits and removals
 * depend. Entries are edited in sheets opened by openSheetEditor, except groups, which are named
 * in place.
 */
#include "options/wOptions.h"

#include "common/cItems.h"
#include "common/gAlert.h"
#include "common/gGraph.h"
#include "common/gLBox.h"
#include "common/gLBoxDelegate.h"
#include "common/gWindow.h"
#include "contacts/gContactsSheets.h"
#include "contacts/stores/cContactsNotifier.h"
#include "controls/WindowToolbar.h"
#include "controls/cAquaBevelButton.h"
#include "notes/stores/CategoriesGlobals.h"
#include "notes/window/cOverlayWindow.h"
#include "options/cGroupNameDelegate.h"
#include "options/cOptionsSheet.h"
#include "options/wCategoryMod.h"
#include "options/wLayerMod.h"
#include "platform/Screens.h"
#include "shell/ConnectionPoints.h"
#include "shell/MenuEN.h"
#include "shell/Shell.h"
#include "shell/gApp.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCollator>
#include <QDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTreeWidget>

#include <algorithm>

namespace {

// Smallest page area. It sets the minimum window size, and layoutPages falls back on it for a page
// without a usable size.
constexpr int kWidth = 400;
constexpr int kHeight = 300;

// One toolbar page. The name serves three ends: key for the translated caption, data of the
// toolbar button, and the word doToolbarAction compares, so it stays untranslated here.
struct PageInfo
{
    const char *name;
    const char *icon;
};

// Indexed by wOptions::Page, so the entries must keep the order of that enum.
constexpr PageInfo kPageInfo[wOptions::PageCount] = {
    {"Layers", "tbiconlayersx.png"},     {"Categories", "tbiconcategoriesx.png"},
    {"Themes", "tbiconthemesx.png"},     {"Abbreviations", "tbiconabbreviationsx.png"},
    {"Contacts", "tbiconcontactsx.png"}, {"Groups", "tbicongroupsx.png"},
};

// Each name becomes one "Restore default themes" menu item and also that item's data.
constexpr const char *kThemeSets[] = {"Aqua", "Bevel", "Border", "Candy", "Color"};

// Returns a reference to a function-local static, so callers can both test and replace the opener,
// and it exists from the first use whatever the start-up order. Empty means there is no theme
// editor.
wOptions::ThemeEditorOpener &themeEditorOpener()
{
    static wOptions::ThemeEditorOpener opener;
    return opener;
}

std::function<void()> &beepHook()
{
    static std::function<void()> beep;
    return beep;
}

// Builds the tag passed to gAppGuard with each handler; tagFor("Close") gives "wOptions/E/Close".
QString tagFor(const char *handler)
{
    return QStringLiteral("wOptions/E/") + QLatin1String(handler);
}

} // namespace

// ---- accessor and start-up ----

wOptions *wOptions::instance()
{
    return openOrMake([] { return new wOptions; }, [](wOptions *window) { window->Event_Open(); });
}

void wOptions::showWindow()
{
    toFront(instance());
}

void wOptions::wOptionsConnectPoints()
{
    ConnectionPoints::Points &points = ConnectionPoints::points();
    // Only stores a callable; the window is looked up or made when the point is called.
    points.showOptions = [] {
        wOptions::showWindow();
    };
}

void wOptions::wOptionsInit()
{
    wOptionsConnectPoints();
    CategoriesGlobals::CategoriesSetOptionsRefresh([] {
        // Uses openInstance rather than instance, so a category arriving while the window is
        // closed does not open it.
        wOptions *window = openInstance();
        if (!window)
            return;
        const QStringList &names = CategoriesGlobals::CategoriesName();
        // The store appends the category it took; that last name is the new one.
        window->categoryArrived(names.isEmpty() ? QString() : names.last());
    });
}

void wOptions::setThemeEditorOpener(ThemeEditorOpener opener)
{
    // The Add button of an open Themes page is switched at once, while Duplicate asks
    // hasThemeEditor again at the next doSetRemoveButton.
    themeEditorOpener() = std::move(opener);
    if (wOptions *window = openInstance())
        window->abbAdd(PageThemes)->setEnabled(bool(themeEditorOpener()));
}

void wOptions::setBeep(std::function<void()> beep)
{
    beepHook() = std::move(beep);
}

bool wOptions::hasThemeEditor()
{
    return bool(themeEditorOpener());
}

void wOptions::themeEditorOpenerCall(int row, bool duplicate)
{
    if (themeEditorOpener())
        themeEditorOpener()(this, row, duplicate);
}

// ---- make-up ----

wOptions::wOptions() : QMainWindow(nullptr)
{
    // Closing destroys the window, so a pointer to it must not be kept past a close.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("wOptions"));
    // The order matters: CreateControls measures the menu bar that Layout installs, and
    // wireControls connects controls that must exist by then. Connecting last also keeps the state
    // changes made while building, such as checking the first toolbar button, from reaching the
    // handlers.
    Layout();
    CreateControls();
    wireControls();
}

wOptions::~wOptions()
{
    // The areas go with the window.
    for (cOverlayWindow *overlay : LayersOverlay)
        delete overlay;
    LayersOverlay.clear();
}

void wOptions::Layout()
{
    setMenuBar(MenuEN::instance()->newMenuBar(this));
    setWindowTitle(gApp::gAppLocalizeGet(QStringLiteral("Options")));
    Shell::instance()->bindWindowHandler(this, QStringLiteral("miCloseWindow"),
                                         [this] { return _miCloseWindow_Action(); });
}

// Makes a list with the settings common to all pages; CreateControls then changes what differs,
// such as the second visible column of Abbreviations and the delegate of Groups.
QTreeWidget *wOptions::makeList(QWidget *page, const char *name, int columns, int rowHeight)
{
    auto *list = new QTreeWidget(page);
    list->setObjectName(QLatin1String(name));
    list->setColumnCount(columns);
    list->setHeaderHidden(true);
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With no edit triggers an edit begins only by an explicit editItem call, as the Groups page
    // makes.
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->setDragDropMode(QAbstractItemView::NoDragDrop);
    list->setAllColumnsShowFocus(true);
    list->setItemDelegate(new gLBoxDelegate(list));
    list->setFont(gWindow::pixelFont(QFont(gWindow::gPrefScreenFont()), 11));
    list->setProperty("rowHeight", rowHeight);
    // Only column 0 shows. The others carry further values of the row, so they must be filled and
    // moved along with it although nobody sees them.
    for (int c = 1; c < columns; ++c)
        list->setColumnHidden(c, true);
    list->header()->setStretchLastSection(false);
    list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    // Both filters are needed: key presses arrive at the list itself, mouse presses at its
    // viewport.
    list->installEventFilter(this);
    list->viewport()->installEventFilter(this);
    gLBox::LBoxSetHeader(list, 0, gApp::gAppLocalizeGet(QStringLiteral("Description")), gLBox::AlignLeft, 2);
    return list;
}

void wOptions::CreateControls()
{
    tb = new WindowToolbar(this);
    tb->setObjectName(QStringLiteral("tb"));
    addToolBar(tb);

    pp = new QStackedWidget(this);
    pp->setObjectName(QStringLiteral("pp"));
    setCentralWidget(pp);
    for (int i = 0; i < PageCount; ++i) {
        m_pages[i] = new QWidget(pp);
        m_pages[i]->setObjectName(QStringLiteral("page") + QString::number(i));
        m_pages[i]->installEventFilter(this);
        pp->addWidget(m_pages[i]);
    }

    const auto pictureButton = [](QWidget *page, const char *name, int index, int type, bool enabled) {
        auto *button = new cAquaBevelButton(page);
        button->setObjectName(QLatin1String(name));
        button->setProperty("index", index);
        button->Type = type;
        // The button keeps its own IsEnabled flag beside Qt's enabled state; the two are set
        // together here and in doSetRemoveButton.
        button->IsEnabled = enabled;
        button->setEnabled(enabled);
        button->setFocusPolicy(Qt::NoFocus);
        return button;
    };
    for (int i = 0; i < PageCount; ++i) {
        m_abbAdd[i] = pictureButton(m_pages[i], "abbAdd", i, 20, true);
        m_abbRemove[i] = pictureButton(m_pages[i], "abbRemove", i, 21, false);
        m_stItems[i] = new cItems(m_pages[i]);
        m_stItems[i]->setObjectName(QStringLiteral("stItems"));
        m_stItems[i]->setProperty("index", i);
        m_stItems[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_stItems[i]->setFont(gWindow::pixelFont(m_stItems[i]->font(), 9));
    }

    lbListLayers = makeList(m_pages[PageLayers], "lbListLayers", 11, 18);
    cbShowLayerRects = new QCheckBox(gApp::gAppLocalizeGet(QStringLiteral("Show")), m_pages[PageLayers]);
    cbShowLayerRects->setObjectName(QStringLiteral("cbShowLayerRects"));
    const QFont eleven = gWindow::pixelFont(cbShowLayerRects->font(), 11);
    cbShowLayerRects->setFont(eleven);

    lbListCategories = makeList(m_pages[PageCategories], "lbListCategories", 3, 18);

    lbListThemes = makeList(m_pages[PageThemes], "lbListThemes", 1, 18);
    abbDuplicate = pictureButton(m_pages[PageThemes], "abbDuplicate", 0, 26, false);
    abbAction = pictureButton(m_pages[PageThemes], "abbAction", 0, 23, true);
    abbAction->HasMenu = true;

    lbListAbbreviations = makeList(m_pages[PageAbbreviations], "lbListAbbreviations", 3, 20);
    lbListAbbreviations->setColumnHidden(1, false);
    // makeList left column 0 stretching, and a stretched section ignores resizeSection, so the
    // mode must become Fixed before the box column can be given its 30 pixels. The description in
    // column 1 then takes the rest of the width.
    lbListAbbreviations->header()->setSectionResizeMode(0, QHeaderView::Fixed);
    lbListAbbreviations->header()->resizeSection(0, 30);
    lbListAbbreviations->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    // Replaces the "Description" heading that makeList put on column 0, which is the box column on
    // this page.
    gLBox::LBoxSetHeader(lbListAbbreviations, 0, QStringLiteral(" "), gLBox::AlignLeft, 0);
    gLBox::LBoxSetHeader(lbListAbbreviations, 1, gApp::gAppLocalizeGet(QStringLiteral("Description")),
                         gLBox::AlignLeft, 2);

    lbListContacts = makeList(m_pages[PageContacts], "lbListContacts", 13, 18);
    gLBox::LBoxSetHeader(lbListContacts, 0, gApp::gAppLocalizeGet(QStringLiteral("Name")), gLBox::AlignLeft,
                         2);
    bbDefault = new QPushButton(gApp::gAppLocalizeGet(QStringLiteral("Default")), m_pages[PageContacts]);
    bbDefault->setObjectName(QStringLiteral("bbDefault"));
    bbDefault->setFocusPolicy(Qt::NoFocus);
    bbDefault->setFont(eleven);

    lbListGroups = makeList(m_pages[PageGroups], "lbListGroups", 1, 18);
    auto *groupDelegate = new cGroupNameDelegate(lbListGroups);
    lbListGroups->setItemDelegate(groupDelegate);
    // The row being named grows to its editor's height, so the editor covers no other row.
    lbListGroups->setUniformRowHeights(false);

    // Again in Page order, since each count label is tied to the list of the same index.
    const QTreeWidget *lists[PageCount] = {lbListLayers,        lbListCategories, lbListThemes,
                                           lbListAbbreviations, lbListContacts,   lbListGroups};
    for (int i = 0; i < PageCount; ++i)
        m_stItems[i]->ConnectedWith = const_cast<QTreeWidget *>(lists[i]);

    // Only the lists and the check box take the keyboard focus; the list comes first.
    setTabOrder(lbListLayers, cbShowLayerRects);

    // The toolbar must have its buttons before its size hint is read below, or the window could
    // come out narrower than the buttons.
    tb_Open();
    abbAction_Open();
    abbAdd(PageThemes)->setEnabled(hasThemeEditor());

    // The built size is the page area's; the menu bar and the toolbar come on top of it.
    const int chrome = menuBar()->sizeHint().height() + tb->sizeHint().height();
    const int buttonsWidth = tb->sizeHint().width();
    // The wider of the two wins: a toolbar asking for 460 pixels gives a 460-pixel minimum, one
    // asking for 350 leaves it at 400.
    const int width = std::max(kWidth, buttonsWidth);
    setMinimumSize(width, kHeight + chrome);
    setMaximumSize(32000, 32000);
    resize(width, kHeight + chrome);
    // A first pass; eventFilter runs it again whenever a page is resized.
    layoutPages();
}

// Places the controls by hand from each page's size. On a 400 by 300 page the list takes 360 by
// 236 at (20, 14) and so ends at y 250, the buttons stand at y 258, and the count label spans x
// 280 to 380, flush with the list's right edge.
void wOptions::layoutPages()
{
    for (int i = 0; i < PageCount; ++i) {
        const QSize size = m_pages[i]->size().isValid() && m_pages[i]->width() > 0 ? m_pages[i]->size()
                                                                                   : QSize(kWidth, kHeight);
        const int w = size.width();
        const int h = size.height();
        list(i)->setGeometry(20, 14, w - 40, h - 64);
        m_abbAdd[i]->setGeometry(20, h - 42, 23, 22);
        // Starts at 43, where the 23-pixel Add button at 20 ends. Duplicate follows at 65 in the
        // same way, so a changed width means moving the neighbours too.
        m_abbRemove[i]->setGeometry(43, h - 42, 22, 22);
        m_stItems[i]->setGeometry(w - 120, h - 46, 100, 11);
    }
    const int h = m_pages[PageLayers]->height() > 0 ? m_pages[PageLayers]->height() : kHeight;
    cbShowLayerRects->setGeometry(70, h - 42, 125, 21);
    const int ht = m_pages[PageThemes]->height() > 0 ? m_pages[PageThemes]->height() : kHeight;
    abbDuplicate->setGeometry(65, ht - 42, 22, 22);
    abbAction->setGeometry(93, ht - 42, 29, 22);
    const int hc = m_pages[PageContacts]->height() > 0 ? m_pages[PageContacts]->height() : kHeight;
    bbDefault->setGeometry(77, hc - 42, 86, 22);
}

void wOptions::tb_Open()
{
    // Pointers to the members, so the loop can fill the six named buttons by page index.
    QAction **buttons[PageCount] = {&tbLayersButton,        &tbCategoriesButton, &tbThemesButton,
                                    &tbAbbreviationsButton, &tbContactsButton,   &tbGroupsButton};
    m_pageButtons = new QActionGroup(this);
    m_pageButtons->setExclusive(true);
    for (int i = 0; i < PageCount; ++i) {
        const QString name = QLatin1String(kPageInfo[i].name);
        QAction *button = tb->Append(
            name, gApp::gAppLocalizeGet(name),
            QIcon(QPixmap::fromImage(gGraph::gGraphBundlePNG2Picture(QLatin1String(kPageInfo[i].icon), 0))),
            WindowToolbar::StyleToggleButton);
        // tb_Action reads this data back to find the page, which keeps the choice independent of
        // the translated caption.
        button->setData(name);
        // doToolbarAction finds a button by its position in this group, so the buttons must be
        // added in page order.
        m_pageButtons->addAction(button);
        *buttons[i] = button;
    }
    tb->Append(QString(), QString(), QIcon(), WindowToolbar::StyleFlexibleSpace);
    // Only marks the button; the rows are loaded later, when Event_Open calls doToolbarAction.
    tbLayersButton->setChecked(true);
}

void wOptions::abbAction_Open()
{
    QMenu *menu = abbAction->Menu;
    if (!menu)
        return;
    const QString caption = gApp::gAppLocalizeGet(QStringLiteral("Restore default themes"));
    for (const char *set : kThemeSets) {
        QAction *item =
            gApp::gAppNewMenuItem(caption + QStringLiteral(": ") + QLatin1String(set), QString(), menu);
        // The set is told by the item's data, never by its (translated) text.
        item->setData(QLatin1String(set));
        menu->addAction(item);
    }
}

void wOptions::wireControls()
{
    connect(tb, &WindowToolbar::Action, this,
            [this](QAction *item) { gApp::gAppGuard(tagFor("tb_Action"), [&] { tb_Action(item); }); });
    connect(pp, &QStackedWidget::currentChanged, this,
            [this] { gApp::gAppGuard(tagFor("pp_Change"), [this] { pp_Change(); }); });
    for (int i = 0; i < PageCount; ++i) {
        // The page index is captured by value, because the loop variable is gone by the time the
        // signal fires.
        connect(m_abbAdd[i], &cAquaBevelButton::Pressed, this,
                [this, i] { gApp::gAppGuard(tagFor("abbAdd_Pressed"), [&] { abbAdd_Pressed(i); }); });
        connect(m_abbRemove[i], &cAquaBevelButton::Pressed, this,
                [this, i] { gApp::gAppGuard(tagFor("abbRemove_Pressed"), [&] { abbRemove_Pressed(i); }); });
        QTreeWidget *l = list(i);
        // Reacts to the press, not to the release, so the row is already recorded when a
        // double-click handler runs. An item that is not top-level gives row -1, which
        // listCellClick turns away.
        connect(l, &QTreeWidget::itemPressed, this, [this, i, l](QTreeWidgetItem *item, int column) {
            gApp::gAppGuard(tagFor("CellClick"),
                            [&] { listCellClick(i, l->indexOfTopLevelItem(item), column); });
        });
        connect(l, &QTreeWidget::itemDoubleClicked, this,
                [this, i] { gApp::gAppGuard(tagFor("DoubleClick"), [&] { listDoubleClick(i); }); });
    }
    connect(cbShowLayerRects, &QCheckBox::toggled, this, [this] {
        gApp::gAppGuard(tagFor("cbShowLayerRects_Action"), [this] { cbShowLayerRects_Action(); });
    });
    connect(bbDefault, &QPushButton::clicked, this,
            [this] { gApp::gAppGuard(tagFor("bbDefault_Action"), [this] { bbDefault_Action(); }); });
    connect(abbDuplicate, &cAquaBevelButton::Pressed, this,
            [this] { gApp::gAppGuard(tagFor("abbDuplicate_Pressed"), [this] { abbDuplicate_Pressed(); }); });
    connect(abbAction, &cAquaBevelButton::MenuChanged, this, [this](QAction *item) {
        gApp::gAppGuard(tagFor("abbAction_MenuChanged"), [&] { abbAction_MenuChanged(item); });
    });
    // The cast relies on CreateControls having set a cGroupNameDelegate on this list; another
    // delegate type there would make it invalid.
    auto *groupDelegate = static_cast<cGroupNameDelegate *>(lbListGroups->itemDelegate());
    connect(groupDelegate, &cGroupNameDelegate::editStarted, this, [this](int row) {
        gApp::gAppGuard(tagFor("lbListGroups_CellGotFocus"), [&] { groupsEditStarted(row); });
    });
    // The end of an edit saves once the list has let its editor go (the save reorders the rows).
    connect(
        groupDelegate, &QAbstractItemDelegate::closeEditor, this,
        [this](QWidget *, QAbstractItemDelegate::EndEditHint hint) {
            // Qt's delegates send RevertModelCache when an edit is abandoned, as with Escape; the
            // other hints count as a finished edit.
            const bool cancelled = hint == QAbstractItemDelegate::RevertModelCache;
            gApp::gAppGuard(tagFor("lbListGroups_CellLostFocus"), [&] { groupsEditEnded(cancelled); });
        },
        Qt::QueuedConnection);
    // With the window as receiver, Qt drops the connection when the window is destroyed, so a
    // later change does not call into a dead window.
    connect(gContacts::ContactsNotifier(), &cContactsNotifier::changed, this,
            [this] { gApp::gAppGuard(tagFor("contactsChanged"), [this] { contactsChangedElsewhere(); }); });
}

// ---- opening and closing ----

void wOptions::Event_Open()
{
    Shell::instance()->doWindowsMenuAppend(this);
    gWindow::gWinInfoAppend(QStringLiteral("wOptions"));
    gWindow::gWinCoordGet(QStringLiteral("options"), this);

    // Keep the window reachable: the rule applies to the screen that holds its top-left corner.
    QRect g = geometry();
    const QRect screen = Screens::geometry(Screens::screenAt(g.topLeft()));
    // Measured from the screen's own corner, so the limits also hold on a second screen. With a
    // 1920 by 1080 screen starting at x 1920, a window at (3800, 50) has left 1880 and top 50;
    // both break the limits, and it moves to (2030, 110).
    const int top = g.top() - screen.top();
    const int left = g.left() - screen.left();
    if (top < 110 || top > screen.height() - 110)
        g.moveTop(screen.top() + 110);
    if (left < 0 || left > screen.width() - 110)
        g.moveLeft(screen.left() + 110);
    setGeometry(g);

    // Loads the rows before the window shows. The stack already stands on page 0, so
    // setCurrentIndex emits no currentChanged and pp_Change does not run for this first page.
    doToolbarAction(QStringLiteral("Layers"));
    show();
}

void wOptions::closeEvent(QCloseEvent *event)
{
    // The flag lets the clean-up run once even if another close event arrives, since saving the
    // place and leaving the Windows menu belong to a single closing.
    if (!m_closing) {
        m_closing = true;
        gApp::gAppGuard(tagFor("Close"), [this] { Event_Close(); });
    }
    QMainWindow::closeEvent(event);
}

void wOptions::Event_Close()
{
    // Open sheets go first, without writing (they write only on OK).
    for (QDialog *sheet : findChildren<QDialog *>(QString(), Qt::FindDirectChildrenOnly))
        sheet->close();
    // Stored under the same "options" key that Event_Open reads, while the window still has its
    // final geometry.
    gWindow::gWinCoordSet(QStringLiteral("options"), this);
    gWindow::gWinInfoRemove(QStringLiteral("wOptions"));
    Shell::instance()->doWindowsMenuRemove(this);
}

bool wOptions::_miCloseWindow_Action()
{
    close();
    return true;
}

// ---- pages ----

QTreeWidget *wOptions::list(int page) const
{
    switch (page) {
    case PageLayers: return lbListLayers;
    case PageCategories: return lbListCategories;
    case PageThemes: return lbListThemes;
    case PageAbbreviations: return lbListAbbreviations;
    case PageContacts: return lbListContacts;
    case PageGroups: return lbListGroups;
    default: return nullptr;
    }
}

cItems *wOptions::stItems(int page) const
{
    return page >= 0 && page < PageCount ? m_stItems[page] : nullptr;
}

cAquaBevelButton *wOptions::abbAdd(int page) const
{
    return page >= 0 && page < PageCount ? m_abbAdd[page] : nullptr;
}

cAquaBevelButton *wOptions::abbRemove(int page) const
{
    return page >= 0 && page < PageCount ? m_abbRemove[page] : nullptr;
}

// Answers -1 when nothing is selected. The lists allow a single selection, so the first item is
// the only one.
int wOptions::selectedIndex(const QTreeWidget *list)
{
    const QList<QTreeWidgetItem *> items = list->selectedItems();
    return items.isEmpty() ? -1 : list->indexOfTopLevelItem(items.first());
}

void wOptions::tb_Action(QAction *item)
{
    if (item)
        doToolbarAction(item->data().toString());
}

// Finds the page by its untranslated name, ignoring case; an unknown name changes nothing. The
// rows are loaded before the stack turns, so pp_Change finds them in place. Choosing the page
// already shown reloads its rows but emits no currentChanged.
void wOptions::doToolbarAction(const QString &name)
{
    for (int i = 0; i < PageCount; ++i) {
        if (name.compare(QLatin1String(kPageInfo[i].name), Qt::CaseInsensitive) != 0)
            continue;
        switch (i) {
        case PageLayers: doLayersLoad(); break;
        case PageCategories: doCategoriesLoad(); break;
        case PageThemes: doThemesLoad(); break;
        case PageAbbreviations: doAbbreviationsLoad(); break;
        case PageContacts: doContactsLoad(); break;
        case PageGroups: doGroupsLoad(); break;
        default: break;
        }
        // The group is exclusive, so checking this button unchecks the previous one; this matters
        // when the page is chosen by name rather than by a click.
        if (QAction *button = m_pageButtons->actions().value(i))
            button->setChecked(true);
        pp->setCurrentIndex(i);
        return;
    }
}

void wOptions::updateItems(int page)
{
    if (cItems *items = stItems(page))
        items->Update();
}

// Switches Remove for one page. Qt's state and the button's own flag must agree, and update() asks
// for the repaint, as assigning the flag is a plain write.
void wOptions::doSetRemoveButton(int page, bool enabled)
{
    if (cAquaBevelButton *remove = abbRemove(page)) {
        remove->setEnabled(enabled);
        remove->IsEnabled = enabled;
        remove->update();
    }
    // Duplicate needs the theme editor as well.
    const bool duplicate = enabled && hasThemeEditor();
    abbDuplicate->setEnabled(duplicate);
    abbDuplicate->IsEnabled = duplicate;
    abbDuplicate->update();
}

// Reorders whole items, so their hidden columns travel with them, but row numbers taken before the
// call no longer hold. Case is ignored and digits compare as text, which puts "Item 10" before
// "Item 2"; names that compare equal keep their earlier order.
void wOptions::sortList(QTreeWidget *list) const
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(false);
    QList<QTreeWidgetItem *> items;
    items.reserve(list->topLevelItemCount());
    // Taking an item passes its ownership to this function, so each one must go back through
    // addTopLevelItems below.
    while (list->topLevelItemCount() > 0)
        items.append(list->takeTopLevelItem(0));
    std::stable_sort(items.begin(), items.end(),
                     [&collator](const QTreeWidgetItem *a, const QTreeWidgetItem *b) {
                         return collator.compare(a->text(0), b->text(0)) < 0;
                     });
    list->addTopLevelItems(items);
}

bool wOptions::listCellClick(int page, int row, int column)
{
    QTreeWidget *l = list(page);
    if (!l || row < 0)
        return false;
    switch (page) {
    case PageLayers: {
        doSetRemoveButton(PageLayers, true);
        const QString name = l->topLevelItem(row)->text(0);
        // Pressing the layer that is already chosen skips the redraw of the overlays.
        const bool changed = m_selectedDesc.compare(name, Qt::CaseInsensitive) != 0;
        m_selectedDesc = name;
        if (cbShowLayerRects->isChecked() && changed)
            doLayersVisualDraw();
        return false;
    }
    case PageAbbreviations:
        // A mouse press in the box column is consumed by eventFilter before the list can emit
        // itemPressed, so this branch serves direct calls of the handler. Both ways end in
        // toggleAbbreviation.
        if (column == 0) {
            toggleAbbreviation(row);
            return true;
        }
        doSetRemoveButton(PageAbbreviations, true);
        selectedRow = row;
        return false;
    case PageCategories:
    case PageGroups:
        selectedRow = row;
        // Removing a group requires this name to be set, so it is recorded together with the row.
        m_selectedDesc = l->topLevelItem(row)->text(0);
        doSetRemoveButton(page, true);
        return false;
    default:
        doSetRemoveButton(page, true);
        selectedRow = row;
        return false;
    }
}

void wOptions::listArrowKey(int page, bool up)
{
    QTreeWidget *l = list(page);
    if (!l)
        return;
    // Runs before the list has moved its selection, so the coming row is worked out here: Down
    // from row 2 gives 3. With nothing selected the start is -1, so Down gives 0 and Up gives -2,
    // raised to 0 below.
    selectedRow = selectedIndex(l) + (up ? -1 : 1);
    if (selectedRow < 0)
        selectedRow = 0;
    // Comes after the lower limit on purpose: in an empty list the last row is -1, so selectedRow
    // ends at -1 and the check below keeps topLevelItem from being asked for a row. In a list of
    // five, Down on row 4 gives 5 and comes back to 4.
    if (selectedRow > l->topLevelItemCount() - 1)
        selectedRow = l->topLevelItemCount() - 1;
    doSetRemoveButton(page, true);
    if (page == PageLayers && selectedRow >= 0) {
        const QString name = l->topLevelItem(selectedRow)->text(0);
        const bool changed = m_selectedDesc.compare(name, Qt::CaseInsensitive) != 0;
        m_selectedDesc = name;
        if (cbShowLayerRects->isChecked() && changed)
            doLayersVisualDraw();
    }
}

// Row -1 asks for a new entry. The layer and category editors get their row, then Init, then
// showSheet; the theme opener and gContactsSheets take the row as an argument and are left to show
// their own sheets. Groups have no sheet and fall to the default.
void wOptions::openSheetEditor(int page, int row)
{
    // Each sheet is filled before it shows.
    switch (page) {
    case PageLayers: {
        wLayerMod *editor = wLayerMod::accessor();
        editor->selectedRow = row;
        editor->Init();
        showSheet(editor);
        break;
    }
    case PageCategories: {
        wCategoryMod *editor = wCategoryMod::accessor();
        editor->selectedRow = row;
        editor->Init();
        showSheet(editor);
        break;
    }
    case PageThemes: themeEditorOpenerCall(row, false); break;
    case PageAbbreviations:
        gContactsSheets::editAbbreviation(this, static_cast<cContactsOptionsHost *>(this), row);
        break;
    case PageContacts:
        gContactsSheets::editContact(this, static_cast<cContactsOptionsHost *>(this), row);
        break;
    default: break;
    }
}

void wOptions::listDoubleClick(int page)
{
    QTreeWidget *l = list(page);
    if (page == PageGroups) {
        // The row comes from the press that listCellClick recorded, so it is checked against the
        // list as it is now.
        if (selectedRow < 0 || selectedRow >= l->topLevelItemCount())
            return;
        QTreeWidgetItem *item = l->topLevelItem(selectedRow);
        m_selectedDesc = item->text(0);
        // Qt refuses to edit an item without this flag, so it must be set before editItem.
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        l->editItem(item, 0);
        // Remove stays off while the name is being edited.
        doSetRemoveButton(PageGroups, false);
        return;
    }
    const int row = selectedIndex(l);
    if (row < 0)
        return;
    if (page == PageThemes && !hasThemeEditor())
        return;
    // The sheet opens without blocking, so Remove goes off while the sheet is still up.
    openSheetEditor(page, row);
    doSetRemoveButton(page, false);
}

void wOptions::abbAdd_Pressed(int page)
{
    if (page == PageGroups) {
        QTreeWidgetItem *item = cOptionsSheet::appendRow(lbListGroups, 18);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        // Marks the row as new until its first edit ends, so it must be set before the editor
        // opens.
        m_groupAdded = item;
        lbListGroups->scrollToItem(item);
        lbListGroups->editItem(item, 0);
        updateItems(PageGroups);
        return;
    }
    if (page == PageThemes && !hasThemeEditor())
        return;
    openSheetEditor(page, -1);
    updateItems(page);
}

void wOptions::abbRemove_Pressed(int page)
{
    QTreeWidget *l = list(page);
    if (!l)
        return;
    const int row = selectedIndex(l);
    if (page == PageGroups) {
        // Both are needed: a recorded name and a row still selected. Otherwise the press merely
        // switches the button off.
        if (!m_selectedDesc.isEmpty() && row >= 0) {
            // takeTopLevelItem hands the item over to the caller, so it has to be deleted here.
            delete l->takeTopLevelItem(row);
            m_selectedDesc.clear();
            doGroupsSave();
            doSetRemoveButton(PageGroups, false);
            updateItems(PageGroups);
        } else {
            doSetRemoveButton(PageGroups, false);
        }
        return;
    }
    if (row < 0)
        return;
    const bool protectedPage = page == PageLayers || page == PageCategories || page == PageThemes;
    // Copied before the row is deleted, because the theme removal and the check below need the
    // text.
    const QString name = l->topLevelItem(row)->text(0);
    // Layers, Categories and Themes keep their "Default" row: the translated word is compared
    // without regard to case, and a match beeps and leaves the list alone. An abbreviation or
    // contact of that name can be removed.
    if (protectedPage &&
        name.compare(gApp::gAppLocalizeGet(QStringLiteral("Default")), Qt::CaseInsensitive) == 0) {
        if (beepHook())
            beepHook()();
        else
            QApplication::beep();
        return;
    }
    switch (page) {
    case PageLayers:
        // The row must go before the save, which hands the remaining rows to the store. Themes
        // differ: doThemesRemove works from the name, not from the rows.
        delete l->takeTopLevelItem(row);
        doLayersSave();
        break;
    case PageCategories:
        delete l->takeTopLevelItem(row);
        doCategoriesSave();
        break;
    case PageThemes:
        doThemesRemove(name);
        delete l->takeTopLevelItem(row);
        break;
    case PageAbbreviations:
        delete l->takeTopLevelItem(row);
        doAbbreviationsSave();
        break;
    case PageContacts:
        delete l->takeTopLevelItem(row);
        doContactsSave();
        break;
    default: break;
    }
    doSetRemoveButton(page, false);
    updateItems(page);
}

void wOptions::bbDefault_Action()
{
    gContactsSheets::editNewSenderDefaults(this);
}

// Makes the sheet a direct child of the window, which is also how Event_Close finds open sheets.
// It needs its final size beforehand, since the centring uses it.
void wOptions::showSheet(QWidget *sheet)
{
    // setParent hides a widget, so it is called only when the parent really changes.
    if (sheet->parentWidget() != this)
        sheet->setParent(this, Qt::Sheet);
    sheet->setWindowModality(Qt::WindowModal);
    // Top-centred under the toolbar, kept on the screen.
    const QRect frame = geometry();
    const QSize size = sheet->size();
    // A sheet is a window of its own, so the position is in screen coordinates: a 300-pixel sheet
    // over a 400-pixel window at x 100 starts at x 150.
    QPoint at(frame.left() + (frame.width() - size.width()) / 2, frame.top() + tb->geometry().bottom() + 1);
    const QRect screen = Screens::available(Screens::screenAt(frame.topLeft()));
    // QRect::right() is the last pixel inside, hence the + 1: on a screen from 0 to 1919 a
    // 500-pixel sheet may start at 1420 at most. The inner max keeps the upper limit from falling
    // below the lower one, which std::clamp does not allow; a sheet wider than the screen starts
    // at its left edge.
    at.setX(std::clamp(at.x(), screen.left(), std::max(screen.left(), screen.right() - size.width() + 1)));
    at.setY(std::clamp(at.y(), screen.top(), std::max(screen.top(), screen.bottom() - size.height() + 1)));
    sheet->move(at);
    // open() returns at once instead of waiting for the dialog, so callers go on while the sheet
    // is up.
    if (auto *dialog = qobject_cast<QDialog *>(sheet))
        dialog->open();
    else
        sheet->show();
}

// ---- key and mouse filters of the lists ----

bool wOptions::eventFilter(QObject *watched, QEvent *event)
{
    // A resized page has its controls placed anew, and the event then goes on as usual.
    if (event->type() == QEvent::Resize) {
        for (QWidget *page : m_pages) {
            if (watched == page) {
                layoutPages();
                break;
            }
        }
        return QMainWindow::eventFilter(watched, event);
    }
    for (int i = 0; i < PageCount; ++i) {
        QTreeWidget *l = list(i);
        // makeList installs this filter while the lists are still being made, so those of later
        // pages can be null here.
        if (!l)
            continue;
        if (watched == l && event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
                gApp::gAppGuard(tagFor("KeyDown"), [&] { listArrowKey(i, key->key() == Qt::Key_Up); });
            } else if (i == PageAbbreviations && key->key() == Qt::Key_Space) {
                // Space switches the current entry, as a click on its box does.
                const int row = selectedIndex(l);
                if (row >= 0)
                    gApp::gAppGuard(tagFor("KeyDown"), [&] { toggleAbbreviation(row); });
                // Consumed even with no row selected, so the list does not use Space for its own
                // selection.
                return true;
            }
            return false; // the list moves its own selection
        }
        if (i == PageAbbreviations && watched == l->viewport() &&
            (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            // The event was sent to the viewport, so its position is already in the coordinates
            // indexAt expects.
            const QModelIndex index = l->indexAt(mouse->position().toPoint());
            if (index.isValid() && index.column() == 0) {
                // The box column: switches the entry, keeps the selection.
                if (event->type() == QEvent::MouseButtonPress)
                    gApp::gAppGuard(tagFor("lbListAbbreviations_CellClick"),
                                    [&] { toggleAbbreviation(index.row()); });
                // The double-click event is consumed too, without a toggle. Qt sends it in place
                // of the second press, so a quick double click switches the entry once and does
                // not open the editor.
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
