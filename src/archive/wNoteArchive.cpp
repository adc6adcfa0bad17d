/*
 * Builds and runs the note archive window: a list of one folder's records on the left, the chosen
 * record's fields and text on the right. The constructor makes and wires the controls, then
 * Event_Open restores place, font and folder and starts a timer for the first load. That timer and
 * the toolbar buttons meet in doToolbarAction, which writes the folder to the ArchiveType
 * preference before the list is loaded. Closing stops the timers and the running fill before the
 * window is deleted.
 */
#include "archive/wNoteArchive.h"

#include "archive/cArchiveListModel.h"
#include "archive/cArchiveRowDelegate.h"
#include "common/cItems.h"
#include "common/cPreferences.h"
#include "common/gGraph.h"
#include "common/gPreferences.h"
#include "common/gWindow.h"
#include "controls/HISearchField.h"
#include "controls/MacMenu.h"
#include "controls/WindowToolbar.h"
#include "controls/cAquaBevelButton.h"
#include "shell/ConnectionPoints.h"
#include "shell/MenuEN.h"
#include "shell/Shell.h"
#include "shell/gApp.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The built size of the content area; controls keep their distances to the edges they follow.
constexpr int kContentWidth = 690;
constexpr int kContentHeight = 480;

// The menu shows these texts, abbSize_MenuChanged turns them into numbers and doSetting compares
// them with the preference written as text. They must stay plain decimals: "9" matches a size of
// 9, "09" would not.
const char *const kSizes[] = {"8", "9", "10", "11", "13", "15", "18"};

// Ties a toolbar button to the preference value of its folder. The name doubles as the action's
// data, by which doToolbarAction finds the row again.
struct Folder
{
    const char *name; // the toolbar button's name and caption key
    const char *picture;
    const char *type; // the value kept in ArchiveType
};
// The order is shared with the button arrays in tb_Open and doToolbarAction, which use the same
// index: 0 is local, 1 received, 2 sent. A row moved here has to move in both.
const Folder kFolders[] = {{"Local notes", "tbicondesktopx.png", "Local"},
                           {"Received notes", "tbiconreceivednotesx.png", "Received"},
                           {"Sent notes", "tbiconsentnotesx.png", "Sent"}};

} // namespace

// Gives openOrMake two separate steps, making the window and opening it, because Event_Open works
// on controls the constructor must have finished. The pointer is not to be kept past the window's
// closing, as the window deletes itself then.
wNoteArchive *wNoteArchive::instance()
{
    return openOrMake([] { return new wNoteArchive; }, [](wNoteArchive *window) { window->Event_Open(); });
}

void wNoteArchive::showWindow()
{
    toFront(instance());
}

// Puts a function into the shared connection points so that other code can show the window without
// including its class. The lambda captures nothing, so it works while no archive window exists.
void wNoteArchive::wNoteArchiveConnectPoints()
{
    ConnectionPoints::Points &points = ConnectionPoints::points();
    points.showArchive = [] {
        showWindow();
    };
}

wNoteArchive::wNoteArchive() : QWidget(nullptr, Qt::Window)
{
    // The window frees itself once closed, so it has to be made with new, as instance() does.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("wNoteArchive"));
    // This is the untranslated key; Event_Open reads it back from the title and replaces it with
    // the localized text.
    setWindowTitle(QStringLiteral("Note archive"));
    CreateControls();
}

// Defined in this file, where MacMenu is a complete type, which the unique_ptr holding the search
// menu needs in order to delete it.
wNoteArchive::~wNoteArchive() = default;

// Works in a fixed order: controls with their built rectangles, then the signal connections, then
// the controls' own opening steps, and last the window size, which depends on what those steps put
// into the toolbar.
void wNoteArchive::CreateControls()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("content"));
    // The content may shrink 10 pixels below its built width of 690 but not below its built
    // height, so the width difference given to the anchors can be as low as -10 while the height
    // difference starts at 0.
    m_content->setMinimumSize(680, kContentHeight);
    m_content->installEventFilter(this);
    // Sets a control's built rectangle and records it with the edges it follows: left, top, right,
    // bottom. Following two opposite edges makes a control stretch, following one makes it move or
    // stay. A control that bypasses this function is not adjusted when the window is resized.
    const auto place = [this](QWidget *widget, const char *name, QRect rect, bool left, bool top, bool right,
                              bool bottom) {
        gWindow::placeControl(widget, QLatin1String(name), rect);
        m_anchors.append({widget, rect, left, top, right, bottom});
    };

    // tp frames the right-hand pane; it is made first so the pane's controls lie above it.
    tp = new QFrame(m_content);
    tp->setFrameShape(QFrame::StyledPanel);
    // The width comes to 690 - 223 - 8 = 459 and the height to 480 - 8 = 472, which leaves 8
    // pixels free at the right and 4 at the top and bottom.
    place(tp, "tp", QRect(223, 4, kContentWidth - 223 - 8, kContentHeight - 8), true, true, true, true);

    m_model = new cArchiveListModel(this);
    m_delegate = new cArchiveRowDelegate(this);
    lbList = new QListView(m_content);
    lbList->setModel(m_model);
    lbList->setItemDelegate(m_delegate);
    lbList->setFont(gWindow::pixelFont(11));
    lbList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The view measures one row and takes its size for the rest, which keeps long lists quick. The
    // delegate must therefore give all rows the same height.
    lbList->setUniformItemSizes(true);
    // Laid out in batches between passes of the event loop: a whole relayout after each slice of a
    // fill grows with the list (about 30 ms at 100,000 rows) and would pause the window.
    lbList->setLayoutMode(QListView::Batched);
    // A list of 100,000 rows is laid out in 50 batches, with events handled between them.
    lbList->setBatchSize(2000);
    lbList->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    lbList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lbList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lbList->setDragEnabled(false);
    lbList->setAttribute(Qt::WA_MacShowFocusRect, false);
    place(lbList, "lbList", QRect(19, 68, 200, 361), true, true, false, true);
    // The heading row of the list: the folder's name.
    m_heading = new QLabel(m_content);
    m_heading->setFont(gWindow::pixelFont(11, true));
    m_heading->setIndent(5);
    m_heading->setFrameShape(QFrame::StyledPanel);
    // The heading ends at 48 + 21 = 69 while the list begins at 68, so the two frames share one
    // pixel line instead of showing a double border.
    place(m_heading, "lbListHeading", QRect(19, 48, 200, 21), true, true, false, false);

    // Makes a bevel button that holds its place at the left and bottom edges. Without NoFocus a
    // click would take the keyboard focus away from the list or the search field. The font and
    // size buttons are made here too, so they stay at the left of their pane while the send
    // buttons follow the right edge.
    const auto pictureButton = [&](const char *name, int type, bool enabled, QRect rect) {
        auto *button = new cAquaBevelButton(m_content);
        button->Type = type;
        button->IsEnabled = enabled;
        button->setFocusPolicy(Qt::NoFocus);
        place(button, name, rect, true, false, false, true);
        return button;
    };
    // abbAdd is drawn disabled and does nothing.
    abbAdd = pictureButton("abbAdd", 20, false, QRect(48, 438, 23, 22));
    abbDelete = pictureButton("abbDelete", 21, true, QRect(71, 438, 23, 22));
    abbReload = pictureButton("abbReload", 22, true, QRect(19, 438, 23, 22));

    // Delays the first load. It is single-shot, so it fires once for the start in Event_Open and
    // does not reload the list by itself later.
    tmLoadFolder = new QTimer(this);
    tmLoadFolder->setObjectName(QStringLiteral("tmLoadFolder"));
    tmLoadFolder->setInterval(1000);
    tmLoadFolder->setSingleShot(true);

    stItems = new cItems(m_content);
    stItems->ConnectedWith = lbList;
    stItems->setFont(gWindow::pixelFont(9));
    stItems->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    place(stItems, "stItems", QRect(131, 432, 86, 11), true, false, false, true);

    caDB = new QProgressBar(m_content);
    // An empty range makes the bar a busy indicator, as no total is given for it to measure
    // progress against.
    caDB->setRange(0, 0);
    caDB->setTextVisible(false);
    caDB->hide();
    place(caDB, "caDB", QRect(103, 441, 16, 16), true, false, false, true);

    hisSearch = new HISearchField(m_content);
    place(hisSearch, "hisSearch", QRect(19, 14, 199, 22), true, true, false, false);

    tb = new WindowToolbar(this);
    tb->setObjectName(QStringLiteral("tb"));
    tb->setIconSize(QSize(32, 32));

    const auto label = [&](const char *name, const char *text, QRect rect, bool bold,
                           Qt::Alignment alignment) {
        auto *l = new QLabel(QLatin1String(text), m_content);
        l->setFont(gWindow::pixelFont(11, bold));
        l->setAlignment(alignment | Qt::AlignVCenter);
        place(l, name, rect, true, true, false, false);
        return l;
    };
    // The captions end at about 416 and the values start at 427, which leaves a gap of some 11
    // pixels. The rows are 18 pixels apart from 14 to 104; the "To" row, made last, takes the
    // second place at 32.
    StaticText1 = label("StaticText1", "From", QRect(277, 14, 139, 20), false, Qt::AlignRight);
    StaticText2 = label("StaticText2", "Category", QRect(277, 86, 138, 20), false, Qt::AlignRight);
    StaticText3 = label("StaticText3", "Date created", QRect(277, 50, 139, 20), false, Qt::AlignRight);
    StaticText4 = label("StaticText4", "Date modified", QRect(277, 68, 139, 20), false, Qt::AlignRight);
    StaticText5 = label("StaticText5", "Origin", QRect(277, 104, 138, 20), false, Qt::AlignRight);
    stFrom = label("stFrom", "-", QRect(427, 14, 234, 20), true, Qt::AlignLeft);
    stCategory = label("stCategory", "-", QRect(427, 86, 234, 20), true, Qt::AlignLeft);
    stDateCreated = label("stDateCreated", "-", QRect(427, 50, 234, 20), true, Qt::AlignLeft);
    stDateModified = label("stDateModified", "-", QRect(427, 68, 234, 20), true, Qt::AlignLeft);
    stOrigin = label("stOrigin", "-", QRect(427, 104, 234, 20), true, Qt::AlignLeft);
    StaticText6 = label("StaticText6", "To", QRect(277, 32, 139, 20), false, Qt::AlignRight);
    stTo = label("stTo", "-", QRect(427, 32, 234, 20), true, Qt::AlignLeft);

    efNote = new QPlainTextEdit(m_content);
    efNote->setReadOnly(true);
    efNote->setFont(gWindow::pixelFont(11));
    efNote->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    efNote->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves on to the next control; the text is read-only, so it has no use for the key.
    efNote->setTabChangesFocus(true);
    efNote->setAttribute(Qt::WA_MacShowFocusRect, false);
    // Fixes black text on white, so the note looks the same whatever colours the system's
    // appearance gives to text fields.
    QPalette palette = efNote->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    efNote->setPalette(palette);
    place(efNote, "efNote", QRect(257, 136, 404, 261), true, true, true, true);

    abbSize = pictureButton("abbSize", 2, true, QRect(296, 409, 40, 20));
    abbSize->HasMenu = true;
    abbFont = pictureButton("abbFont", 1, true, QRect(257, 409, 40, 20));
    abbFont->HasMenu = true;

    // Makes a button that follows the right and bottom edges. It starts disabled because a new
    // window has no record selected that could be sent.
    const auto sendButton = [&](const char *name, const char *caption, QRect rect) {
        auto *button = new QPushButton(gApp::gAppLocalizeGet(QLatin1String(caption)), m_content);
        button->setFont(gWindow::pixelFont(11));
        button->setEnabled(false);
        place(button, name, rect, false, false, true, true);
        return button;
    };
    pbSend2Local = sendButton("pbSend2Local", "To desktop", QRect(526, 409, 135, 20));
    pbSend2iPod = sendButton("pbSend2iPod", "To iPod", QRect(379, 409, 135, 20));

    // Starting the timer again while it runs begins the 500 ms anew, so it fires only after half a
    // second without a restart.
    tmDoSearch = new QTimer(this);
    tmDoSearch->setObjectName(QStringLiteral("tmDoSearch"));
    tmDoSearch->setInterval(500);
    tmDoSearch->setSingleShot(true);

    layout->addWidget(tb);
    layout->addWidget(m_content, 1);

    m_fill = new cArchiveFill(m_model, this);

    // ---- events, in the order of the controls ----
    connect(lbList->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        gApp::gAppGuard(QStringLiteral("wNoteArchive/E/lbList_Change"), [this] { lbList_Change(); });
    });
    // Both signals are needed for the count: a fill adds its rows in slices, and a reset empties
    // or replaces the list without announcing any insertion.
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this] { updateItems(); });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { updateItems(); });
    connect(abbDelete, &cAquaBevelButton::Pressed, this, [this] {
        gApp::gAppGuard(QStringLiteral("wNoteArchive/E/abbDelete_Pressed"), [this] { abbDelete_Pressed(); });
    });
    connect(abbReload, &cAquaBevelButton::Pressed, this, [this] {
        gApp::gAppGuard(QStringLiteral("wNoteArchive/E/abbReload_Pressed"), [this] { abbReload_Pressed(); });
    });
    connect(tmLoadFolder, &QTimer::timeout, this, [this] {
        gApp::gAppGuard(QStringLiteral("wNoteArchive/E/tmLoadFolder_Action"),
                        [this] { tmLoadFolder_Action(); });
    });
    connect(hisSearch, &HISearchField::Cancel, this, [this] {
        gApp::gAppGuard(QStringLiteral("wNoteArchive/E/hisSearch_Cancel"), [this] { hisSearch_Cancel(); });
    });
    // The menu items' enabled states are brought up to date before the search menu shows.
    connect(hisSearch, &HISearchField::MenuAboutToShow, this, [] { Shell::instance()->doSetMenus(); });
    connect(hisSearch, &HISearchField::MenuItemSelected, this, [this](MacMenu *, int index) {
        gApp::gAppGuard(QStringLiteral("wNoteArchive/E/hisSearch_MenuItemSelected"),
                        [&] { hisSearch_MenuItemSelected(index); });
    });
    connect(hisSearch, &HISearchField::TextAccepted, this, [this] {
        gApp::gAppGuard(QStringLiteral("wNoteArchive/E/hisSearch_TextAccepted"),
                        [this] { hisSearch_TextAccepted(); });
    });
    connect(hisSearch, &HISearchField::TextChanged, this, [this] {
        gApp::gAppGuard(QStringLiteral("wNoteArchive/E/hisSearch_TextChanged"),
                        [this] { hisSearch_TextChanged(); });
    });
    hisSearch->setKeyDownHandler([this](const QString &key) {
        // The handler writes its answer here by reference, so gAppGuard has to run it before
        // returning. Starting from false means a key counts as refused only when the handler says
        // so.
        bool refused = false;
        gApp::gAppGuard(QStringLiteral("wNoteArchive/E/hisSearch_KeyDown"),
                        [&] { refused = hisSearch_KeyDown(key); });
        return refused;
    });
    connect(tb, &WindowToolbar::Action, this, [this](QAction *item) {
        gApp::gAppGuard(QStringLiteral("wNoteArchive/E/tb_Action"), [&] { tb_Action(item); });
    });
    connect(abbSize, &cAquaBevelButton::MenuChanged, this, [this](QAction *item) {
        gApp::gAppGuard(QStringLiteral("wNoteArchive/E/abbSize_MenuChanged"),
                        [&] { abbSize_MenuChanged(item); });
    });
    connect(abbFont, &cAquaBevelButton::MenuChanged, this, [this](QAction *item) {
        gApp::gAppGuard(QStringLiteral("wNoteArchive/E/abbFont_MenuChanged"),
                        [&] { abbFont_MenuChanged(item); });
    });
    // The buttons make their (empty) menus when they open; the window fills them then.
    connect(abbFont, &cAquaBevelButton::Open, this, [this] {
        gApp::gAppGuard(QStringLiteral("wNoteArchive/E/abbFont_Open"), [this] { fillFontMenu(); });
    });
    connect(abbSize, &cAquaBevelButton::Open, this, [this] {
        gApp::gAppGuard(QStringLiteral("wNoteArchive/E/abbSize_Open"), [this] { fillSizeMenu(); });
    });
    connect(pbSend2Local, &QPushButton::clicked, this, [this] {
        gApp::gAppGuard(QStringLiteral("wNoteArchive/E/pbSend2Local_Action"),
                        [this] { pbSend2Local_Action(); });
    });
    connect(pbSend2iPod, &QPushButton::clicked, this, [this] {
        gApp::gAppGuard(QStringLiteral("wNoteArchive/E/pbSend2iPod_Action"),
                        [this] { pbSend2iPod_Action(); });
    });
    connect(tmDoSearch, &QTimer::timeout, this, [this] {
        gApp::gAppGuard(QStringLiteral("wNoteArchive/E/tmDoSearch_Action"), [this] { tmDoSearch_Action(); });
    });
    connect(m_fill, &cArchiveFill::finished, this,
            [this](quint64 generation, bool ok, const QString &error, bool stopped) {
                gApp::gAppGuard(QStringLiteral("wNoteArchive/E/fillFinished"),
                                [&] { fillFinishedHandler(generation, ok, error, stopped); });
            });

    // The shared menu bar; of its commands this window handles only Close window (Command-W),
    // which also closes it with Shift held.
    layout->setMenuBar(MenuEN::instance()->newMenuBar(this));
    Shell::instance()->bindWindowHandler(this, QStringLiteral("miCloseWindow"),
                                         [this] { return _miCloseWindow_Action(); });
    // A shortcut matches its exact modifiers, so the menu's Command-W does not cover Shift and
    // needs this second action. Qt::CTRL stands for the Command key on macOS.
    auto *closeWithShift = new QAction(this);
    closeWithShift->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W));
    closeWithShift->setShortcutContext(Qt::WindowShortcut);
    connect(closeWithShift, &QAction::triggered, this, [this] { _miCloseWindow_Action(); });
    addAction(closeWithShift);

    // The controls' own opening, before the window's.
    lbList_Open();
    // Has to run before the window size is worked out, since the toolbar's size hint depends on
    // the buttons added here.
    tb_Open();
    stItems_Open();
    hisSearch_Open();

    // The built size is the content area's; the menu bar and the toolbar come on top of it.
    const int chrome = layout->menuBar()->sizeHint().height() + tb->sizeHint().height();
    resize(kContentWidth, kContentHeight + chrome);
    setMinimumSize(680, kContentHeight + chrome);
    setMaximumSize(32000, 32000);
}

// Watches the content area, not the window, because the anchors are measured against the content.
// The event is passed on, so the content still handles its own resize.
bool wNoteArchive::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_content && event->type() == QEvent::Resize)
        layoutContent();
    return QWidget::eventFilter(watched, event);
}

QString wNoteArchive::heading() const
{
    return m_heading->text();
}

void wNoteArchive::layoutContent()
{
    // The differences are counted from the built size, not from the previous one, so repeated
    // resizing adds up no error. At a content size of 790 by 530 they are 100 and 50: the list
    // keeps its width of 200 and grows from 361 to 411 high, and the note text grows from 404 to
    // 504 wide.
    cAnchorLayout(m_anchors, m_content->width() - kContentWidth, m_content->height() - kContentHeight);
}

// Runs once for a window, after the constructor. A second run would look up the already translated
// title and add the window to the Windows menu again.
void wNoteArchive::Event_Open()
{
    // Done before the window is added to the Windows menu, so that it is already titled in the
    // user's language there.
    setWindowTitle(gApp::gAppLocalizeGet(windowTitle()));
    Shell::instance()->doWindowsMenuAppend(this);
    gWindow::gWinInfoAppend(QStringLiteral("wNoteArchive"));
    gWindow::gWinCoordGet(QStringLiteral("notearchive"), this);

    // Must follow gWinCoordGet, because it corrects the geometry just restored, and come before
    // show(), so that the window does not appear in one place and jump to another.
    setGeometry(gWindow::WinOnMainScreen(geometry()));

    snapbackpic = gGraph::gGraphBundlePNG2Picture(QStringLiteral("snapback.png"), 0);
    m_delegate->setSnapback(snapbackpic);

    // A font that is not installed, or a size not on the menu, is still used.
    QFont noteFont = efNote->font();
    // An empty name or a size of 0 means nothing was chosen: the editor then keeps the font, or
    // the 11 pixels, that CreateControls gave it.
    if (!gPreferences::gPref().ArchiveFont.isEmpty())
        noteFont.setFamily(gPreferences::gPref().ArchiveFont);
    if (gPreferences::gPref().ArchiveFontSize > 0)
        noteFont.setPixelSize(gPreferences::gPref().ArchiveFontSize);
    efNote->setFont(noteFont);

    // Without this default an empty preference would end in the last branch of tmLoadFolder_Action
    // and open the received notes.
    if (gPreferences::gPref().ArchiveType.isEmpty())
        gPreferences::gPref().ArchiveType = QStringLiteral("Local");
    setDeleteEnabled(false);
    updateItems();
    // The timer fires from the event loop a second later, so the window is on screen before the
    // list begins to load.
    tmLoadFolder->start();
    // The font and size buttons make their menus as they show; the window fills them then.
    show();
    // Must come after show(), since it walks both buttons' menus and these do not exist before.
    doSetting();
}

// Adds one toggle button for each row of kFolders. The exclusive group keeps a single one of them
// down, so checking a button releases the one before.
void wNoteArchive::tb_Open()
{
    // Pointers to the member pointers, so that the loop can fill the three members by index.
    QAction **buttons[] = {&tbLocalButton, &tbReceivedButton, &tbSentButton};
    m_folders = new QActionGroup(this);
    m_folders->setExclusive(true);
    for (int i = 0; i < 3; ++i) {
        const QString name = QLatin1String(kFolders[i].name);
        QAction *button = tb->Append(
            name, gApp::gAppLocalizeGet(name),
            QIcon(QPixmap::fromImage(gGraph::gGraphBundlePNG2Picture(QLatin1String(kFolders[i].picture), 0))),
            WindowToolbar::StyleToggleButton);
        // Keeps the untranslated name with the button. tb_Action reads this and not the caption,
        // so the folder is found in any language.
        button->setData(name);
        m_folders->addAction(button);
        *buttons[i] = button;
    }
    tb->Append(QString(), QString(), QIcon(), WindowToolbar::StyleFlexibleSpace);
}

void wNoteArchive::stItems_Open()
{
    stItems->ConnectedWith = lbList;
}

void wNoteArchive::hisSearch_Open()
{
    hisSearch->SetCancelButton(true);
    hisSearch->SetDescriptiveText(gApp::gAppLocalizeGet(QStringLiteral("Search")));
    hisSearch->SetSearchIcon(true);
    // The window owns the menu and the search field gets a plain pointer, so the menu must not be
    // replaced while the field still uses it.
    m_searchMenu = std::make_unique<MacMenu>();
    m_searchMenu->SetTextSize(11);
    for (const char *field : {"Text", "Addressee", "Recipient", "Category", "Date"})
        m_searchMenu->Append(gApp::gAppLocalizeGet(QLatin1String(field)));
    hisSearch->SetMenu(m_searchMenu.get());
    m_searchMenu->SetChecked(1, true);
    // The search type is kept as the translated caption, so code that compares it has to translate
    // its own side as well.
    m_searchType = gApp::gAppLocalizeGet(QStringLiteral("Text"));
}

// Adds one item for each installed family and does not clear the menu first, so it relies on
// getting an empty one: a second call on the same menu would list the fonts twice. The ticks are
// set by doSetting.
void wNoteArchive::fillFontMenu()
{
    QMenu *fonts = abbFont->Menu;
    for (const QString &family : QFontDatabase::families()) {
        QAction *item = gApp::gAppNewMenuItem(family, QString(), fonts);
        item->setCheckable(true);
        fonts->addAction(item);
    }
}

// Also expects an empty menu. The item's text is the only carrier of the size, as no number is
// stored with it.
void wNoteArchive::fillSizeMenu()
{
    QMenu *sizes = abbSize->Menu;
    for (const char *size : kSizes) {
        QAction *item = gApp::gAppNewMenuItem(QLatin1String(size), QString(), sizes);
        item->setCheckable(true);
        sizes->addAction(item);
    }
}

// A second close event can arrive before the deferred deletion, for instance when close() is
// called again. The flag keeps Event_Close from saving and unregistering twice.
void wNoteArchive::closeEvent(QCloseEvent *event)
{
    if (!m_closing) {
        m_closing = true;
        gApp::gAppGuard(QStringLiteral("wNoteArchive/E/Close"), [this] { Event_Close(); });
    }
    QWidget::closeEvent(event);
}

void wNoteArchive::Event_Close()
{
    // A running fill ends here, with its statement, before the window goes.
    tmLoadFolder->stop();
    tmDoSearch->stop();
    // Signals are blocked before the stop, so that the end of the fill does not call
    // fillFinishedHandler on a window that is closing.
    m_fill->blockSignals(true);
    m_fill->stop();
    gWindow::gWinCoordSet(QStringLiteral("notearchive"), this);
    gWindow::gWinInfoRemove(QStringLiteral("wNoteArchive"));
    Shell::instance()->doWindowsMenuRemove(this);
}

// Serves both the menu command and the shortcut with Shift. Returning after close() is possible
// because the deletion waits for the event loop; true tells the shell that the command was
// handled.
bool wNoteArchive::_miCloseWindow_Action()
{
    close();
    return true;
}

// A null item gives an empty name, which matches no folder, so the current folder is simply loaded
// again.
void wNoteArchive::tb_Action(QAction *item)
{
    doToolbarAction(item ? item->data().toString() : QString());
}

// Takes a button name, not a preference value: "Sent notes" finds row 2, stores "Sent" and checks
// tbSentButton. An unmatched name leaves the preference and the buttons as they are. The list is
// loaded in either case, even when the folder has not changed.
void wNoteArchive::doToolbarAction(const QString &name)
{
    for (int i = 0; i < 3; ++i) {
        if (name.compare(QLatin1String(kFolders[i].name), Qt::CaseInsensitive) == 0) {
            gPreferences::gPref().ArchiveType = QLatin1String(kFolders[i].type);
            QAction *buttons[] = {tbLocalButton, tbReceivedButton, tbSentButton};
            // Needed when the call comes from the load timer, where no click has put the button
            // down.
            buttons[i]->setChecked(true);
            break;
        }
    }
    doLoadList();
    doSetting();
}

// Turns the stored preference back into a button name. The comparison is case-sensitive and any
// other value means the received folder; doToolbarAction then stores "Received", so an unknown
// value does not outlast the first load.
void wNoteArchive::tmLoadFolder_Action()
{
    const QString type = gPreferences::gPref().ArchiveType;
    if (type == QLatin1String("Local"))
        doToolbarAction(QStringLiteral("Local notes"));
    else if (type == QLatin1String("Sent"))
        doToolbarAction(QStringLiteral("Sent notes"));
    else
        doToolbarAction(QStringLiteral("Received notes"));
}

// Applies the family to the shown note and stores it for the next opening, keeping the size.
// Unlike tb_Action it needs a real item, since it reads the text without a null check.
void wNoteArchive::abbFont_MenuChanged(QAction *item)
{
    QFont font = efNote->font();
    font.setFamily(item->text());
    efNote->setFont(font);
    gPreferences::gPref().ArchiveFont = item->text();
    doSetting();
}

void wNoteArchive::abbSize_MenuChanged(QAction *item)
{
    // A text that is not a number gives 0. The editor then keeps its size, and the stored 0 makes
    // Event_Open use the built size next time.
    const int size = item->text().toInt();
    QFont font = efNote->font();
    if (size > 0)
        font.setPixelSize(size);
    efNote->setFont(font);
    gPreferences::gPref().ArchiveFontSize = size;
    doSetting();
}

// Brings the ticks in both menus in line with the preferences, so it has to run after each change
// of them and needs both menus to exist. A value not on the menu leaves it without a tick: 13
// ticks "13", while 12 ticks nothing.
void wNoteArchive::doSetting()
{
    const QString font = gPreferences::gPref().ArchiveFont;
    for (QAction *item : abbFont->Menu->actions())
        item->setChecked(item->text().compare(font, Qt::CaseInsensitive) == 0);
    const QString size = QString::number(gPreferences::gPref().ArchiveFontSize);
    for (QAction *item : abbSize->Menu->actions())
        item->setChecked(item->text() == size);
}
