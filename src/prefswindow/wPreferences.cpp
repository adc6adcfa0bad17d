// The preferences window: its one instance, frame, toolbar and pages, opening and closing.
#include "prefswindow/wPreferences.h"

#include "common/BundleResources.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "common/gWindow.h"
#include "controls/cAquaBevelButton.h"
#include "net/cBonjourEvents.h"
#include "net/gBonjour.h"
#include "shell/CocoaStatusGlobals.h"
#include "shell/ConnectionPoints.h"
#include "shell/MenuEN.h"
#include "shell/Shell.h"
#include "shell/gApp.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QHelpEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QStackedWidget>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

namespace {

const QString kTag = QStringLiteral("App/E/UnhandledException");
// Event_Open and Event_Close must use the same two names, or the entry made on opening is not the
// one removed and the frame is saved under another key than it is read from.
const QString kRegistryName = QStringLiteral("wPreferences");
const QString kFrameKey = QStringLiteral("preferences");

QIcon bundleIcon(const QString &name)
{
    return QIcon(QPixmap::fromImage(BundleResources::picture(name)));
}

// The desktop's icon of that name, else the style's; drawn at the toolbar's 32 pixels even where
// only a smaller picture exists, so every caption sits on one line.
QIcon systemIcon(const QString &themeName, QStyle::StandardPixmap fallback)
{
    const QIcon icon = QIcon::fromTheme(themeName, QApplication::style()->standardIcon(fallback));
    const QSize size(32, 32);
    const QPixmap pixmap = icon.pixmap(size);
    // The size is taken without the screen's scale: a 64 pixel picture at ratio 2 counts as 32 and
    // is kept, while a 22 pixel one is scaled up to 32. A null pixmap leaves nothing to scale.
    if (pixmap.isNull() || pixmap.deviceIndependentSize().toSize() == size)
        return icon;
    return QIcon(pixmap.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

} // namespace

// Building and filling are separate steps handed to openOrMake: the constructor makes and wires
// the controls, and Event_Open then places the window and loads the values.
wPreferences *wPreferences::instance()
{
    return openOrMake(
        [] { return new wPreferences; },
        [](wPreferences *window) { gApp::gAppGuard(kTag, [window] { window->Event_Open(); }); });
}

void wPreferences::showWindow()
{
    toFront(instance());
}

void wPreferences::noteFileChanged(const QString &path)
{
    // openInstance() and not instance(), so that switching the notes file never brings up a window
    // by itself.
    wPreferences *window = openInstance();
    if (!window)
        return;
    gApp::gAppGuard(kTag, [window, &path] {
        window->stLocalPath->setText(path);
        window->DoValue2Global();
    });
}

void wPreferences::wPreferencesConnectPoints()
{
    ConnectionPoints::Points &points = ConnectionPoints::points();
    points.showPreferences = [] {
        showWindow();
    };
    points.showPreferencesPage = [](int page) {
        // The window comes first, since openInstance() has to find it before the page can be
        // turned.
        showWindow();
        if (wPreferences *window = openInstance())
            window->tbi_Action(page);
    };
    points.preferencesNotesFileChanged = [] {
        noteFileChanged(gPreferences::gPref().LocalPath);
    };
}

int wPreferences::pageHeight(int page)
{
    // The index is the page's place in the toolbar, so both must keep one order. Page 3 is 350
    // high; -1 or 10 falls back to the first height, 190.
    static constexpr std::array<int, kPageCount> heights{190, 190, 230, 350, 120, 220, 220, 160, 120, 260};
    return page >= 0 && page < kPageCount ? heights.at(size_t(page)) : heights.front();
}

wPreferences::wPreferences() : QMainWindow(nullptr)
{
    // The window deletes itself after closing, so a pointer to it must not be kept; callers ask
    // openInstance() or instance() again.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("wPreferences"));
    setWindowTitle(QStringLiteral("Preferences"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinimizeButtonHint);

    setMenuBar(MenuEN::instance()->newMenuBar(this));

    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(QStringLiteral("toolbar"));
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    // With this action disabled and the context menu prevented, the user cannot hide the toolbar,
    // which is the way to the other pages.
    m_toolbar->toggleViewAction()->setEnabled(false);
    m_toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    m_toolbar->setIconSize(QSize(32, 32));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    gWindow::setPixelSize(m_toolbar, 11);
    addToolBar(Qt::TopToolBarArea, m_toolbar);
    m_pages = new QActionGroup(this);
    m_pages->setExclusive(true);

    // The content below the toolbar is exactly the page's height; the page panel beneath is cut off.
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("content"));
    setCentralWidget(m_content);
    // The window takes the size its layout asks for, so fixing the content's size in GoToPagePanel
    // is enough to resize the whole window.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    // Must run before the width loop and wireControls(): until then the control pointers are null
    // and the action group is empty.
    CreateControls();
    // All ten items share the toolbar's 600 pixels.
    const QList<QAction *> items = m_pages->actions();
    for (QAction *item : items) {
        // Ten buttons of 56 pixels take 560 and leave 40 for the spacing and margins.
        if (QWidget *button = m_toolbar->widgetForAction(item))
            button->setFixedWidth(56);
    }
    Shell::instance()->bindWindowHandler(this, QStringLiteral("miCloseWindow"),
                                         [this] { return _miCloseWindow_Action(); });
    wireControls();

    connect(gBonjour::events(), &cBonjourEvents::registrationStarted, this,
            [this] { gApp::gAppGuard(kTag, [this] { doBonjourRegistered(); }); });
}

wPreferences::~wPreferences() = default;

void wPreferences::wireControls()
{
    // Turns a handler without arguments into a slot that drops whatever the signal carries and
    // runs the handler under the guard.
    auto run = [this](void (wPreferences::*handler)()) {
        return [this, handler] {
            gApp::gAppGuard(kTag, [this, handler] { (this->*handler)(); });
        };
    };
    // The place in this list is the page number given to tbi_Action. It must match the order of
    // the actions in m_pages, which GoToPagePanel indexes with the same number, and the order of
    // the pages in pp.
    const QList<QAction *> items{tbiGeneral, tbiBonjour, tbiSave,   tbiWindow, tbiiPod,
                                 tbiFinder,  tbiSMTP,    tbiHotKey, tbiPrint,  tbiAlarm};
    for (int page = 0; page < items.size(); ++page) {
        connect(items.at(page), &QAction::triggered, this,
                [this, page] { gApp::gAppGuard(kTag, [this, page] { tbi_Action(page); }); });
    }
    connect(pp, &QStackedWidget::currentChanged, this, run(&wPreferences::pp_Change));

    // Check boxes: a user's click only, so filling them changes nothing.
    const QList<QCheckBox *> copying{cbCheckUpdates,      cbSendStayOpen,
                                     cbWindowDrop,        cbWindowDropNew,
                                     cbWindowDeletePoof,  cbOpenSyncWiniPod,
                                     cbWindowAutoFront,   cbWindowCommandDrag,
                                     cbNewNotesCollapsed, cbBackupNoteFileBeforeUse,
                                     cbVisualNoteMarking, cbFinderSelectionChecker,
                                     cbNotifyNewBonjour,  cbArchiveSentNote,
                                     cbAlarmSendToFront,  cbSMTPUseSSL,
                                     cbMagnetic,          cbPaletteTabShow};
    for (QCheckBox *box : copying)
        connect(box, &QCheckBox::clicked, this, run(&wPreferences::doCopy));
    connect(cbStartup, &QCheckBox::clicked, this, run(&wPreferences::cbStartup_Action));
    connect(cbMenubarIconShow, &QCheckBox::clicked, this, run(&wPreferences::cbMenubarIconShow_Action));
    connect(cbMenubarIconColor, &QCheckBox::clicked, this, run(&wPreferences::cbMenubarIconColor_Action));
    connect(cbBonjourActive, &QCheckBox::clicked, this, run(&wPreferences::cbBonjourActive_Action));
    connect(cbHotKeyActive, &QCheckBox::clicked, this, run(&wPreferences::cbHotKeyActive_Action));
    for (QRadioButton *button : {rbPower3, rbPower4, rbPower5, rbPower10, rbPower20})
        connect(button, &QRadioButton::clicked, this, run(&wPreferences::doCopy));

    // Unlike clicked, textChanged is also sent when the program sets the text, so doCopy can run
    // from here while Event_Open is still filling the fields and InitOK is false.
    for (QLineEdit *field : {efSMTPUsername, efSMTPPassword, efSMTPServer, efSMTPServerPort, efPrintFontSize})
        connect(field, &QLineEdit::textChanged, this, run(&wPreferences::doCopy));

    // activated comes only from a user's choice, so filling a pop-up or selecting a row in code
    // does not run these handlers.
    connect(pmNotifySound, &QComboBox::activated, this, run(&wPreferences::pmNotifySound_Change));
    connect(pmPrintFont, &QComboBox::activated, this, run(&wPreferences::pmPrintFont_Change));
    connect(pmAlarmSound, &QComboBox::activated, this, run(&wPreferences::pmAlarmSound_Change));
    for (QComboBox *popup : {pmAlarmCategory, pmAlarmTheme, pmAlarmAnimation})
        connect(popup, &QComboBox::activated, this, run(&wPreferences::doCopy));

    // Sent for every step of a drag and for values set in code. The copy at the end of an
    // adjustment comes from eventFilter, when the mouse or the focus leaves the slider.
    connect(slFinderSelectionCheckerMSeconds, &QSlider::valueChanged, this,
            run(&wPreferences::slFinderSelectionCheckerMSeconds_ValueChanged));
    connect(slAlarmNoteTime, &QSlider::valueChanged, this, run(&wPreferences::slAlarmNoteTime_ValueChanged));

    connect(bbFolder, &QPushButton::clicked, this, run(&wPreferences::bbFolder_Action));
    // A press that lowers a modifier and one that raises it both take effect at once.
    for (cAquaBevelButton *button : {abbShiftKey, abbControlKey, abbOptionKey, abbCommandKey}) {
        connect(button, &cAquaBevelButton::Pressed, this, run(&wPreferences::abbModifier_Pressed));
        connect(button, &cAquaBevelButton::PressingCancel, this, run(&wPreferences::abbModifier_Pressed));
    }
    connect(m_arrowUp, &QToolButton::clicked, this, run(&wPreferences::laPrintFont_Up));
    connect(m_arrowDown, &QToolButton::clicked, this, run(&wPreferences::laPrintFont_Down));

    // eventFilter sees only the widgets listed here; a control that needs a lost-focus, tool tip
    // or key rule there has to be added to this list too.
    for (QWidget *watched :
         std::initializer_list<QWidget *>{efBonjourName, efHotKeyStroke, efPrintFontSize,
                                          slFinderSelectionCheckerMSeconds, slAlarmNoteTime, pmPrintFont})
        watched->installEventFilter(this);
}

// Returning true keeps an event from the widget. The focus-out and leave cases break out to the
// base class instead, so the widget still handles them itself.
bool wPreferences::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::FocusOut: {
        // Another program or a menu taking the focus does not leave the field.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            runLostFocus(watched);
        break;
    }
    case QEvent::ToolTip:
        // The box keeps its designed width, too narrow for longer family names: the whole name
        // shows as its tool tip. (The open list is as wide as its longest row already.)
        if (watched == pmPrintFont && !pmPrintFont->currentText().isEmpty()) {
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), pmPrintFont->currentText(),
                               pmPrintFont);
            return true;
        }
        break;
    case QEvent::Leave:
        // A slider can be moved by the wheel or dragged and left while it keeps the focus, so the
        // mouse leaving it is a moment to copy as well.
        if (watched == slFinderSelectionCheckerMSeconds || watched == slAlarmNoteTime)
            gApp::gAppGuard(kTag, [this] { doCopy(); });
        break;
    case QEvent::KeyPress:
        if (watched == efHotKeyStroke) {
            const auto *key = static_cast<QKeyEvent *>(event);
            // Tab and Shift+Tab move the focus on; the focus-out takes the key.
            if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
                return false;
            // Starts as true: if the guarded call ends without an answer, the key press is
            // swallowed and not typed into the field.
            bool handled = true;
            gApp::gAppGuard(kTag, [this, key, &handled] { handled = efHotKeyStroke_KeyDown(key->text()); });
            return handled;
        }
        break;
    default: break;
    }
    return QMainWindow::eventFilter(watched, event);
}

// Called for a real focus-out and by Event_Close. The font pop-up is watched only for its tool tip
// and matches no branch here.
void wPreferences::runLostFocus(QObject *watched)
{
    gApp::gAppGuard(kTag, [this, watched] {
        if (watched == efBonjourName)
            efBonjourName_LostFocus();
        else if (watched == efHotKeyStroke)
            efHotKeyStroke_LostFocus();
        else if (watched == efPrintFontSize)
            efPrintFontSize_LostFocus();
        else if (watched == slFinderSelectionCheckerMSeconds || watched == slAlarmNoteTime)
            doCopy();
    });
}

void wPreferences::GoToPagePanel(bool /*animate: the platform resizes at once*/)
{
    cPreferences &pref = gPreferences::gPref();
    // A page number out of range, such as -1 or 10, becomes 0 in the record itself, so the
    // indexing below stays within the ten actions and the corrected number is what gets saved.
    if (pref.LastPrefWin < 0 || pref.LastPrefWin >= kPageCount)
        pref.LastPrefWin = 0;
    const int page = pref.LastPrefWin;
    m_content->setFixedSize(kWidth, pageHeight(page));
    pp->setCurrentIndex(page);
    const QList<QAction *> items = m_pages->actions();
    // Checking an action in code sends toggled but not triggered, so this marks the button without
    // running tbi_Action again.
    items.at(page)->setChecked(true);
    update();
}

void wPreferences::tbi_Action(int page)
{
    // Stored first, because GoToPagePanel takes the page from the record and not from an argument.
    // This is also how the next opening finds the same page.
    gPreferences::gPref().LastPrefWin = page;
    GoToPagePanel(true);
}

void wPreferences::pp_Change()
{
    update();
}

void wPreferences::Event_Open()
{
    // The page comes before the placing below, since it decides the size that adjustSize() and
    // setGeometry() work with.
    GoToPagePanel(false);
    setWindowTitle(gApp::gAppLocalizeGet(QStringLiteral("Preferences")));
    Shell::instance()->doWindowsMenuAppend(this);
    gWindow::gWinInfoAppend(kRegistryName);
    // The fixed size holds; only the place is taken from the remembered frame, and a place too
    // near an edge of the main screen comes back to 110.
    adjustSize();
    gWindow::gWinCoordGet(kFrameKey, this);
    adjustSize();
    QPoint place = geometry().topLeft();
    const QStringList names = gWindow::gWinCoordName();
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (names.at(i).compare(kFrameKey, Qt::CaseInsensitive) != 0)
            continue;
        // The names and the frames are parallel lists. A frame "200,300,600,190" gives the place
        // (200, 300) and the rest is ignored. A missing frame reads as an empty string, which has
        // a single field, and leaves the place as it was.
        const QStringList fields = gWindow::gWinCoord().value(i).split(QLatin1Char(','));
        if (fields.size() >= 2)
            place = QPoint(fields.at(0).trimmed().toInt(), fields.at(1).trimmed().toInt());
        break;
    }
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // On a 1920 by 1080 screen y may be 110 to 970 and x 0 to 1810; a y of 1000 becomes 110
        // while a good x is kept. Text that is no number reads as 0, so such a y ends at 110 too.
        if (place.y() < 110 || place.y() > area.height() - 110)
            place.setY(110);
        if (place.x() < 0 || place.x() > area.width() - 110)
            place.setX(110);
    }
    setGeometry(QRect(place, size()));
    // Stays false until the last line, which tells loading apart from a user's changes for whoever
    // asks initOK().
    InitOK = false;

    tbiGeneral->setIcon(bundleIcon(QStringLiteral("tbiconbiggeneralprefs.png")));
    tbiBonjour->setIcon(bundleIcon(QStringLiteral("tbiconbigbonjour.png")));
    tbiSave->setIcon(systemIcon(QStringLiteral("drive-harddisk"), QStyle::SP_DriveHDIcon));
    tbiWindow->setIcon(systemIcon(QStringLiteral("user-desktop"), QStyle::SP_DesktopIcon));
    tbiiPod->setIcon(bundleIcon(QStringLiteral("tbiconbigipod.png")));
    tbiFinder->setIcon(systemIcon(QStringLiteral("system-file-manager"), QStyle::SP_DirIcon));
    tbiSMTP->setIcon(bundleIcon(QStringLiteral("tbiconbigsmtp.png")));
    tbiHotKey->setIcon(bundleIcon(QStringLiteral("tbiconbighotkey.png")));
    tbiPrint->setIcon(bundleIcon(QStringLiteral("tbiconbigprint.png")));
    tbiAlarm->setIcon(bundleIcon(QStringLiteral("tbicondateandtime.png")));

    writeFinderLabel();
    writeAlarmLabel();
    // The pop-ups get their rows before the values are loaded, because a row can be selected only
    // once it exists.
    fillAlarmPopups();
    fillPrintFonts();
    DoGlobal2Value();
    InitOK = true;
}

void wPreferences::closeEvent(QCloseEvent *event)
{
    // A close event can come more than once before the window is gone; the flag lets the saving
    // and the removal from the Windows menu run just once.
    if (!m_closing) {
        m_closing = true;
        gApp::gAppGuard(kTag, [this] { Event_Close(); });
    }
    QMainWindow::closeEvent(event);
}

void wPreferences::Event_Close()
{
    // A field being edited commits its value first.
    if (QWidget *focused = focusWidget()) {
        if (focused->hasFocus())
            focused->clearFocus();
        else
            runLostFocus(focused);
    }
    // Has to follow the commit above, or the last edit would be missing from the saved record.
    gPreferences::gPrefSave();
    gWindow::gWinCoordSet(kFrameKey, this);
    gWindow::gWinInfoRemove(kRegistryName);
    if (gPreferences::gPref().MenubarIconShow)
        CocoaStatusGlobals::CocoaStatusMenuUpdate();
    Shell::instance()->doWindowsMenuRemove(this);
}

bool wPreferences::_miCloseWindow_Action()
{
    // Goes through closeEvent like the title bar's button, so Event_Close runs either way. The
    // deletion waits for the event loop, which makes returning from here sound.
    close();
    return true;
}

void wPreferences::fillPrintFonts()
{
    // Emptied first, so that filling again does not list each family twice.
    pmPrintFont->clear();
    pmPrintFont->addItems(QFontDatabase::families());
}
