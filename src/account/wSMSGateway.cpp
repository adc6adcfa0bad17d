/*
 * Shows and edits the SMS settings on three stacked pages chosen from a toolbar. The constructor
 * builds and wires the controls, then Event_Open() fills them from the preferences with
 * DoGlobal2Value() and shows the window. From then on the handlers end in DoValue2Global(), which
 * compares the controls with m_seen and copies the differences into the preferences in memory.
 * InitOK holds that back during the fill, and m_formatting stops the number field from calling
 * itself. Event_Close() saves the preferences and undoes the registrations made on opening.
 */
#include "account/wSMSGateway.h"

#include "account/gAccountDialogs.h"
#include "account/wSMSVoucherActivate.h"
#include "common/cPreferences.h"
#include "common/gAppBase.h"
#include "common/gGraph.h"
#include "common/gPreferences.h"
#include "common/gWindow.h"
#include "controls/WindowToolbar.h"
#include "info/InfoWidgets.h"
#include "send/cPictureCanvas.h"
#include "send/zOrovGSMNumber.h"
#include "shell/ConnectionPoints.h"
#include "shell/MenuEN.h"
#include "shell/Shell.h"

#include <QAction>
#include <QActionGroup>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QStackedWidget>
#include <QUrl>

using gApp::loc;

namespace {

// Size of the page stack in pixels. The window's own size follows from it through the layout, so a
// control placed beyond these limits would be cut off.
constexpr int kWidth = 380;
constexpr int kHeight = 420;

// These names do three jobs: they name the toolbar items, give the text for loc(), and are what
// doToolbarAction() compares with. Changing one changes the key of its translation too.
const char *const kPageCellphone = "My cellphone number";
const char *const kPageServer = "QuilletServer";
const char *const kPageGateway = "Clickatell";

// Counts ASCII digits and skips everything else: "+49 171" gives 5. efGSMNumber_TextChange() uses
// it to place the caret.
int digitCount(QStringView text)
{
    int n = 0;
    for (const QChar c : text)
        n += (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ? 1 : 0;
    return n;
}

} // namespace

void wSMSGateway::wSMSGatewayConnectPoints()
{
    ConnectionPoints::Points &points = ConnectionPoints::points();
    // The lambda captures nothing, so the connection point can be set before a window exists and
    // stays valid after one has closed.
    points.showSMSGateway = [] {
        showWindow();
    };
}

wSMSGateway *wSMSGateway::instance()
{
    return openOrMake([] { return new wSMSGateway; }, [](wSMSGateway *window) { window->Event_Open(); });
}

void wSMSGateway::showWindow()
{
    toFront(instance());
}

wSMSGateway::wSMSGateway()
    : QMainWindow(nullptr,
                  Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint)
{
    // Qt deletes the window after an accepted close, so whatever needs the controls has to be done
    // in closeEvent().
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("wSMSGateway"));
    setWindowTitle(QStringLiteral("Short Messaging Service"));
    setMenuBar(MenuEN::instance()->newMenuBar(this));
    // The controls must exist before wireControls() connects them. Building them unwired also
    // means that the starting texts and checks set in CreateControls() reach no handler.
    CreateControls();
    wireControls();
    Shell::instance()->bindWindowHandler(this, QStringLiteral("miCloseWindow"),
                                         [this] { return _miCloseWindow_Action(); });
}

// Builds the three pages with fixed coordinates, then the toolbar. The order of the pages in pp is
// the order of the table in doToolbarAction(), so the two must change together.
void wSMSGateway::CreateControls()
{
    pp = new QStackedWidget(this);
    pp->setObjectName(QStringLiteral("pp"));
    pp->setFixedSize(kWidth, kHeight);
    setCentralWidget(pp);
    // Ties the window to its size hint, so the user cannot resize it and the fixed coordinates
    // keep fitting.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    QWidget *page[3];
    for (int i = 0; i < 3; ++i) {
        page[i] = new QWidget(pp);
        // Object names count from 1 while the stack counts from 0: page[0] is "page1".
        page[i]->setObjectName(QStringLiteral("page%1").arg(i + 1));
        pp->addWidget(page[i]);
    }

    // Sets the plain 11 pixel font too, so a control that needs another font must get it after
    // this call.
    auto place = [](QWidget *w, const QString &name, int left, int top, int width, int height) {
        gWindow::placeControl(w, name, QRect(left, top, width, height));
        w->setFont(gInfo::pixelFont(11));
    };
    auto label = [&](QWidget *parent, const QString &name, const QString &text, int l, int t, int w, int h) {
        auto *lbl = new QLabel(text, parent);
        place(lbl, name, l, t, w, h);
        lbl->setTextFormat(Qt::PlainText);
        lbl->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return lbl;
    };
    auto bevel = [&](QWidget *parent, const QString &name, const char *caption, int l, int t, int w, int h) {
        auto *b = new QPushButton(loc(caption), parent);
        place(b, name, l, t, w, h);
        b->setAutoDefault(false);
        // Reached with Tab but not by a click, so clicking a button leaves the focus in the field
        // being edited.
        b->setFocusPolicy(Qt::TabFocus);
        return b;
    };
    auto field = [&](QWidget *parent, const QString &name, int l, int t, int w, int h) {
        auto *f = new QLineEdit(parent);
        place(f, name, l, t, w, h);
        return f;
    };
    auto grey = [](QLabel *lbl) {
        QPalette p = lbl->palette();
        p.setColor(QPalette::WindowText, QColor(127, 127, 127));
        lbl->setPalette(p);
    };
    auto wrap = [](QLabel *lbl) {
        lbl->setWordWrap(true);
    };
    auto right = [](QLabel *lbl) {
        lbl->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    };

    // Group boxes first, so the controls drawn over them lie in front.
    gb[0] = new QGroupBox(loc("Credits"), page[1]);
    place(gb[0], QStringLiteral("gb0"), 40, 125, 320, 143);
    gb[1] = new QGroupBox(loc("Clickatell account"), page[2]);
    place(gb[1], QStringLiteral("gb1"), 40, 125, 320, 275);
    // Set after place(), which has just given both boxes the plain font.
    for (QGroupBox *box : gb)
        box->setFont(gInfo::pixelFont(11, true));

    rbSMSviaServer = new QRadioButton(loc("Send SMS using QuilletServer"), page[1]);
    place(rbSMSviaServer, QStringLiteral("rbSMSviaServer"), 20, 14, 340, 20);
    rbSMSviaSelf = new QRadioButton(loc("Send SMS using private account"), page[2]);
    place(rbSMSviaSelf, QStringLiteral("rbSMSviaSelf"), 20, 14, 340, 20);
    // The route pair lies on two pages: the window keeps it exclusive itself.
    rbSMSviaServer->setAutoExclusive(false);
    rbSMSviaSelf->setAutoExclusive(false);
    // A starting state that holds until DoGlobal2Value() sets both route buttons from the
    // preferences.
    rbSMSviaServer->setChecked(true);

    efGSMNumber = field(page[0], QStringLiteral("efGSMNumber"), 20, 34, 148, 22);
    efGSMNumber->setFont(gInfo::pixelFont(13));
    // Sample text that stCountry is first worked out from below; DoGlobal2Value() replaces it
    // before the window is shown.
    efGSMNumber->setText(QStringLiteral("123456"));

    cbSMSReturnDelivery = new QCheckBox(loc("Return delivery report"), page[1]);
    place(cbSMSReturnDelivery, QStringLiteral("cbSMSReturnDelivery"), 40, 283, 320, 40);
    cbSMSReturnDelivery->setChecked(true);

    st[1] = label(page[0], QStringLiteral("st1"), loc("My cellphone number"), 20, 14, 155, 20);
    // Starts with the bare text key. tb_Action() puts in the real text with the number of credits
    // when a toolbar button is clicked, which is also how the user gets to this page.
    stLeftCredits =
        label(page[1], QStringLiteral("stLeftCredits"), QStringLiteral("@@0302"), 57, 152, 311, 40);
    wrap(stLeftCredits);
    st[2] =
        label(page[1], QStringLiteral("st2"),
              loc("Sending a SMS using QuilletServer has almost the same costs as a private Clickatell "
                  "account. Choosing QuilletServer will inform you better of sent and delivered messages."),
              40, 40, 320, 70);
    st[3] = label(page[2], QStringLiteral("st3"),
                  loc("The XML Api communicates like webbrowsers. The SMTP Api sends the message to your "
                      "mailserver, therefore you have to provide valid data in the SMTP preferencepanel."),
                  40, 40, 320, 70);
    for (QLabel *lbl : {st[2], st[3]}) {
        wrap(lbl);
        grey(lbl);
    }
    stCountry =
        label(page[0], QStringLiteral("stCountry"),
              zOrovGlobals::zOrovGSMNumberCountry(zOrovGlobals::zOrovGSMNumberFormat(efGSMNumber->text())),
              175, 38, 185, 43);
    wrap(stCountry);
    cvAttention = new cPictureCanvas(QStringLiteral("iconattention64.png"), page[0]);
    place(cvAttention, QStringLiteral("cvAttention"), 20, 93, 64, 64);
    stHelp =
        label(page[0], QStringLiteral("stHelp"),
              loc("@@0303") + QLatin1String("\n\n") + loc("@@0304") + QLatin1String("\n\n") + loc("@@0305"),
              96, 93, 264, 307);
    wrap(stHelp);
    bbActivate = bevel(page[1], QStringLiteral("bbActivate"), "Activate SMS Voucher", 83, 224, 235, 22);
    bbBuyCredits = bevel(page[1], QStringLiteral("bbBuyCredits"), "Buy credits", 83, 195, 235, 22);
    rbClickatellXML = new QRadioButton(QStringLiteral("XML Api"), page[2]);
    place(rbClickatellXML, QStringLiteral("rbClickatellXML"), 222, 239, 91, 20);
    rbClickatellSMTP = new QRadioButton(QStringLiteral("SMTP Api"), page[2]);
    place(rbClickatellSMTP, QStringLiteral("rbClickatellSMTP"), 222, 260, 91, 20);
    // A group of their own keeps these two apart from rbSMSviaSelf, which lies on the same page:
    // choosing an interface must not change the route.
    m_interface = new QButtonGroup(this);
    m_interface->addButton(rbClickatellXML);
    m_interface->addButton(rbClickatellSMTP);
    m_interface->setExclusive(true);

    st[4] = label(page[2], QStringLiteral("st4"), loc("Username"), 68, 287, 150, 20);
    st[5] = label(page[2], QStringLiteral("st5"), loc("Password"), 68, 311, 150, 20);
    st[6] = label(page[2], QStringLiteral("st6"), loc("Api ID"), 68, 335, 150, 20);
    st[7] = label(page[2], QStringLiteral("st7"), loc("Client ID"), 68, 359, 150, 20);
    efSMSUsername = field(page[2], QStringLiteral("efSMSUsername"), 223, 287, 90, 20);
    efSMSPassword = field(page[2], QStringLiteral("efSMSPassword"), 223, 311, 90, 20);
    efSMSPassword->setEchoMode(QLineEdit::Password);
    efSMSApiID = field(page[2], QStringLiteral("efSMSApiID"), 223, 335, 90, 20);
    efSMSClientID = field(page[2], QStringLiteral("efSMSClientID"), 223, 359, 90, 20);
    bbClickatellHome = bevel(page[2], QStringLiteral("bbClickatellHome"), "Home", 223, 157, 110, 18);
    bbClickatellAccount = bevel(page[2], QStringLiteral("bbClickatellAccount"), "Create", 223, 179, 110, 18);
    bbClickatellBuyCredits =
        bevel(page[2], QStringLiteral("bbClickatellBuyCredits"), "Buy", 223, 201, 110, 18);
    cvClickatell = new cPictureCanvas(QStringLiteral("clickatell.png"), page[2]);
    place(cvClickatell, QStringLiteral("cvClickatell"), 84, 168, 128, 42);
    st[0] = label(page[2], QStringLiteral("st0"), loc("Type of account"), 67, 239, 150, 20);
    // label() aligns to the top left, so these captions are turned to the right afterwards, once
    // st[0] exists as well.
    for (int i : {0, 4, 5, 6, 7})
        right(st[i]);
    for (QWidget *canvas : {static_cast<QWidget *>(cvAttention), static_cast<QWidget *>(cvClickatell)})
        canvas->setFocusPolicy(Qt::NoFocus);

    tb = new WindowToolbar(this);
    tb->setObjectName(QStringLiteral("tb"));
    tb->setIconSize(QSize(32, 32));
    addToolBar(Qt::TopToolBarArea, tb);
    tb_Open();
}

// Buttons are wired to clicked, which Qt sends for the user's clicks but not for setChecked(). The
// text fields are wired to textChanged, which setText() sends too, so filling them needs the
// InitOK guard.
void wSMSGateway::wireControls()
{
    connect(efGSMNumber, &QLineEdit::textChanged, this, [this] { efGSMNumber_TextChange(); });
    connect(rbSMSviaServer, &QRadioButton::clicked, this,
            [this] { routeClicked(rbSMSviaServer, rbSMSviaSelf); });
    connect(rbSMSviaSelf, &QRadioButton::clicked, this,
            [this] { routeClicked(rbSMSviaSelf, rbSMSviaServer); });
    connect(cbSMSReturnDelivery, &QCheckBox::clicked, this, [this] { DoValue2Global(); });
    connect(m_interface, &QButtonGroup::buttonClicked, this, [this] { DoValue2Global(); });
    for (QLineEdit *f : {efSMSUsername, efSMSPassword, efSMSApiID, efSMSClientID})
        connect(f, &QLineEdit::textChanged, this, [this] { DoValue2Global(); });
    connect(bbActivate, &QPushButton::clicked, this, [this] { bbActivate_Action(); });
    // Takes the function and not its result, so the address is worked out at the moment of the
    // click.
    const auto web = [this](QPushButton *button, QString (*address)()) {
        connect(button, &QPushButton::clicked, this,
                [address] { QDesktopServices::openUrl(QUrl(address())); });
    };
    web(bbBuyCredits, gAccountDialogs::shopAddress);
    web(bbClickatellHome, gAccountDialogs::gatewayHomeAddress);
    web(bbClickatellAccount, gAccountDialogs::gatewayAccountAddress);
    web(bbClickatellBuyCredits, gAccountDialogs::gatewayBuyAddress);
    connect(tb, &WindowToolbar::Action, this, [this](QAction *item) { tb_Action(item); });
}

// Adds one toggle button per page. The exclusive group keeps one of them down, so the toolbar
// shows which page is open.
void wSMSGateway::tb_Open()
{
    m_pages = new QActionGroup(this);
    m_pages->setExclusive(true);
    const auto item = [this](const char *name, const char *picture) {
        const QIcon icon(
            QPixmap::fromImage(gGraph::gGraphBundlePNG2Picture(QString::fromLatin1(picture), 0)));
        QAction *action =
            tb->Append(QString::fromLatin1(name), loc(name), icon, WindowToolbar::StyleToggleButton);
        m_pages->addAction(action);
        return action;
    };
    tbCellphoneButton = item(kPageCellphone, "tbiconsmsx.png");
    tbQLSButton = item(kPageServer, "tbiconserverx.png");
    tbClickatellButton = item(kPageGateway, "tbiconclickatellx.png");
    // Stays out of m_pages, as it stands for no page.
    tb->Append(QStringLiteral("space"), QString(), QIcon(), WindowToolbar::StyleFlexibleSpace);
    tbCellphoneButton->setChecked(true);
}

// Takes a toolbar click to its page by way of the item's object name, which therefore has to be
// one of the kPage names.
void wSMSGateway::tb_Action(QAction *item)
{
    if (!item || item->objectName().isEmpty())
        return;
    // Read from the preferences at each click, so credits added while the window is open show up
    // the next time the user changes page.
    stLeftCredits->setText(gApp::fillIn(loc("@@0302"), {QString::number(gPreferences::gPref().SMSCredits)}));
    doToolbarAction(item->objectName());
}

// Shows the page with this name, ignoring case: "clickatell" matches the third entry, so the stack
// goes to index 2. An unknown name leaves page and buttons as they are.
void wSMSGateway::doToolbarAction(const QString &name)
{
    const std::pair<const char *, QAction *> pages[] = {
        {kPageCellphone, tbCellphoneButton}, {kPageServer, tbQLSButton}, {kPageGateway, tbClickatellButton}};
    for (int i = 0; i < 3; ++i) {
        if (name.compare(QLatin1String(pages[i].first), Qt::CaseInsensitive) == 0) {
            pp->setCurrentIndex(i);
            // Needed for calls that do not come from a click, such as the one in Event_Open();
            // after a click the button is already down.
            pages[i].second->setChecked(true);
            return;
        }
    }
}

// Fills, places and shows a new window. Showing comes last, so the user does not see the sample
// values or the window jumping to its place.
void wSMSGateway::Event_Open()
{
    setWindowTitle(loc("Short Messaging Service"));
    Shell::instance()->doWindowsMenuAppend(this);
    gWindow::gWinInfoAppend(QStringLiteral("wSMSGateway"));
    gWindow::gWinCoordGet(QStringLiteral("smsgateway"), this);
    // Only the remembered place counts: the size is fixed.
    resize(sizeHint());
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect main = screen->geometry();
        QPoint at = geometry().topLeft();
        // Brings a remembered place back onto the primary screen. On a screen 1920 wide the limit
        // for x is 1810, so x = 1850 becomes 110, while x = 1800 stays. The same is done for y
        // with the height, except that y must also be at least 110.
        if (at.y() < 110 || at.y() > main.height() - 110)
            at.setY(110);
        if (at.x() < 0 || at.x() > main.width() - 110)
            at.setX(110);
        setGeometry(QRect(at, geometry().size()));
    }
    gGraph::gGraphGrayGradientWindowSurface(
        pp, false, gGraph::gGraphBundlePNG2Picture(QStringLiteral("quillet512-15.png"), 0), 40, 200);
    // While this is false DoValue2Global() does nothing. Otherwise the first setText() of the fill
    // would compare the fields not yet filled with the new m_seen and write their old contents
    // into the preferences.
    InitOK = false;
    DoGlobal2Value();
    InitOK = true;
    pp->setCurrentIndex(0);
    doToolbarAction(QString::fromLatin1(kPageCellphone));
    show();
}

// Copies the preferences into m_seen and from there into the controls. Both steps are needed:
// DoValue2Global() later takes a difference between control and m_seen for an edit by the user.
void wSMSGateway::DoGlobal2Value()
{
    const cPreferences &prefs = gPreferences::gPref();
    // The values go in by position, so they must keep the order in which Seen declares them: the
    // client ID comes before the password and the Api ID. Two texts swapped here would still
    // compile.
    m_seen = {prefs.GSMNumber,
              prefs.SMSSendServer,
              prefs.ActivateDeliveryReport,
              prefs.SMSSendSelf,
              prefs.SMSClickatellUsername,
              prefs.SMSClickatellClientID,
              prefs.SMSClickatellPassword,
              prefs.SMSClickatellApiID,
              prefs.SMSSendHttp,
              prefs.SMSSendMail};
    // The fill works from a copy, so a handler that changed m_seen on the way could not alter what
    // the later controls get.
    const Seen values = m_seen;
    // This runs efGSMNumber_TextChange(), which may reformat the number. The field then differs
    // from m_seen, and the next edit of any wired control stores the formatted number as well.
    efGSMNumber->setText(values.GSMNumber);
    rbSMSviaServer->setChecked(values.SMSSendServer);
    cbSMSReturnDelivery->setChecked(values.ActivateDeliveryReport);
    rbSMSviaSelf->setChecked(values.SMSSendSelf);
    efSMSUsername->setText(values.SMSClickatellUsername);
    efSMSPassword->setText(values.SMSClickatellPassword);
    efSMSApiID->setText(values.SMSClickatellApiID);
    efSMSClientID->setText(values.SMSClickatellClientID);
    // Both interface buttons may start off.
    m_interface->setExclusive(false);
    // In an exclusive group Qt ignores setChecked(false) on the button that is checked, so turning
    // both off works only while the group is released.
    rbClickatellXML->setChecked(values.SMSSendHttp);
    rbClickatellSMTP->setChecked(values.SMSSendMail);
    m_interface->setExclusive(true);
}

// Goes through all ten values whichever control called, so a handler need not say what changed.
// This reaches the preferences in memory; Event_Close() saves them.
void wSMSGateway::DoValue2Global()
{
    if (!InitOK)
        return;
    cPreferences &prefs = gPreferences::gPref();
    // Compares with m_seen and not with the preference. If the field and m_seen hold "A" while
    // another window has stored "B", nothing is written and "B" stays; once the user types "C",
    // both m_seen and the preference become "C".
    const auto text = [](QLineEdit *f, QString &seen, QString &pref) {
        if (f->text() != seen) {
            seen = f->text();
            pref = seen;
        }
    };
    const auto flag = [](const QAbstractButton *b, bool &seen, bool &pref) {
        if (b->isChecked() != seen) {
            seen = b->isChecked();
            pref = seen;
        }
    };
    text(efGSMNumber, m_seen.GSMNumber, prefs.GSMNumber);
    // A change of route alters two flags, this one and SMSSendSelf, and both are written in the
    // same pass.
    flag(rbSMSviaServer, m_seen.SMSSendServer, prefs.SMSSendServer);
    flag(cbSMSReturnDelivery, m_seen.ActivateDeliveryReport, prefs.ActivateDeliveryReport);
    flag(rbSMSviaSelf, m_seen.SMSSendSelf, prefs.SMSSendSelf);
    text(efSMSUsername, m_seen.SMSClickatellUsername, prefs.SMSClickatellUsername);
    text(efSMSClientID, m_seen.SMSClickatellClientID, prefs.SMSClickatellClientID);
    text(efSMSPassword, m_seen.SMSClickatellPassword, prefs.SMSClickatellPassword);
    text(efSMSApiID, m_seen.SMSClickatellApiID, prefs.SMSClickatellApiID);
    flag(rbClickatellXML, m_seen.SMSSendHttp, prefs.SMSSendHttp);
    flag(rbClickatellSMTP, m_seen.SMSSendMail, prefs.SMSSendMail);
}

// Keeps the number in its standard form while the user types, then updates the country and the
// preferences.
void wSMSGateway::efGSMNumber_TextChange()
{
    // Setting the formatted text calls back here; one pass does the whole work.
    if (m_formatting)
        return;
    // Puts the flag back on leaving the function, whichever way that happens, so later edits are
    // not ignored.
    const QScopedValueRollback guard(m_formatting, true);
    const QString text = efGSMNumber->text();
    const QString formatted = zOrovGlobals::zOrovGSMNumberFormat(text);
    if (formatted != text) {
        // The caret stays behind the digit the user typed after: the digits left of it, less any
        // leading zeros the format removed.
        const int digitsLeft = digitCount(QStringView(text).left(efGSMNumber->cursorPosition()));
        // Counts on the formatted text being digits only. If "00491" becomes "491", this is 5 - 3
        // = 2; with the caret after the fourth character digitsLeft is 4, so the caret lands at 2,
        // still behind the "9".
        const int removedFront = digitCount(text) - int(formatted.size());
        // Without the clamp a caret among the removed zeros would get a negative place: one digit
        // on the left less two removed gives -1, which becomes 0.
        const int caret = std::clamp(digitsLeft - removedFront, 0, int(formatted.size()));
        efGSMNumber->setText(formatted);
        // Has to follow setText(), which moves the caret to the end.
        efGSMNumber->setCursorPosition(caret);
    }
    stCountry->setText(zOrovGlobals::zOrovGSMNumberCountry(formatted));
    // The nested call returned early without storing anything, so the formatted number is stored
    // here, once.
    DoValue2Global();
}

// Makes the two route buttons act as a pair. As they are not auto-exclusive, Qt turns a checked
// one off when it is clicked, and the other one has to be cleared by hand. setChecked() sends no
// clicked signal, so this does not call itself.
void wSMSGateway::routeClicked(QRadioButton *own, QRadioButton *other)
{
    // A click on the route already chosen leaves it on.
    own->setChecked(true);
    other->setChecked(false);
    DoValue2Global();
}

void wSMSGateway::bbActivate_Action()
{
    wSMSVoucherActivate::showWindow();
}

bool wSMSGateway::_miCloseWindow_Action()
{
    close();
    return true;
}

void wSMSGateway::closeEvent(QCloseEvent *event)
{
    // A window can get more than one close event; the flag lets the saving and unregistering in
    // Event_Close() run once.
    if (!m_closed) {
        m_closed = true;
        Event_Close();
    }
    QMainWindow::closeEvent(event);
}

void wSMSGateway::Event_Close()
{
    // An edit in progress ends before the save.
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    // Writes what DoValue2Global() has gathered in memory since the window opened.
    gPreferences::gPrefSave();
    gWindow::gWinCoordSet(QStringLiteral("smsgateway"), this);
    // This and the next line take back the two registrations of Event_Open(), while the window
    // still exists.
    gWindow::gWinInfoRemove(QStringLiteral("wSMSGateway"));
    Shell::instance()->doWindowsMenuRemove(this);
}
