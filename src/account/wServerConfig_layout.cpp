// The make-up of the server settings window: every control at its place, with its caption, state,
// limit and tab order. Positions are in content coordinates, also inside the group boxes.
#include "account/wServerConfig.h"

#include "account/cFieldFilter.h"
#include "account/cLockCanvas.h"
#include "common/gAppBase.h"
#include "common/gWindow.h"
#include "controls/WindowToolbar.h"
#include "info/InfoWidgets.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>

using gApp::loc;

namespace {

// Builds the controls of the window. CreateControls makes the content widget, the toolbar and the
// three stacked pages, then one method fills each page and createOutside adds the controls beyond
// the right edge. The small helpers create a widget with its caption and font and pass it to
// place, which converts content coordinates into those of the parent. They share s_content, which
// is set only while CreateControls runs, so they must not be used outside it.
const QColor kBlack(0, 0, 0);
const QColor kGrey(76, 76, 76);

// What the user name and password fields keep of what is typed or pasted.
const char *const kAlphabetRule =
    "User name and password: letters and digits only; other characters are left out.";

// The content widget every position is measured from.
QWidget *s_content = nullptr;

// Subtracts the parent's position within the content. Example: efCheckMinutes is given as (132,
// 191) inside gb1, which stands at (20, 14), so it lands at (112, 177) in the box. The parent must
// have its final position before its children are placed, and must be the content or lie inside
// it.
void place(QWidget *w, const QString &name, int x, int y, int width, int height)
{
    QWidget *parent = w->parentWidget();
    const QPoint origin =
        parent && parent != s_content ? parent->mapTo(s_content, QPoint(0, 0)) : QPoint(0, 0);
    gWindow::placeControl(w, name, QRect(x - origin.x(), y - origin.y(), width, height));
}

// A one-line caption is centred in its height, so it lines up with a field of the same y and
// height, as st[3] does with efNetworkID at 104. Wrapped text starts at the top instead.
QLabel *label(QWidget *parent, const QString &name, const char *key, int x, int y, int w, int h,
              bool right = false, bool multiline = false, const QColor &colour = kBlack, int size = 11)
{
    auto *l = new cInfoLabel(parent, name, loc(key), size, false, colour, QRect(), multiline);
    place(l, name, x, y, w, h);
    l->setAlignment((right ? Qt::AlignRight : Qt::AlignLeft) | (multiline ? Qt::AlignTop : Qt::AlignVCenter));
    return l;
}

// A limit of 0 leaves the default maximum length of QLineEdit in force. A password field only
// masks what is drawn; text() still returns the real characters.
QLineEdit *field(QWidget *parent, const char *name, int x, int y, int w, int h, int limit,
                 bool password = false)
{
    auto *f = new QLineEdit(parent);
    f->setFont(gInfo::pixelFont(11));
    place(f, QLatin1String(name), x, y, w, h);
    if (limit > 0)
        f->setMaxLength(limit);
    if (password)
        f->setEchoMode(QLineEdit::Password);
    cFieldFilter::install(f);
    return f;
}

QPushButton *bevel(QWidget *parent, const char *name, const char *key, int x, int y, int w, int h)
{
    auto *b = new QPushButton(loc(key), parent);
    b->setFont(gInfo::pixelFont(11));
    // A click on such a button does not take the focus from the field being edited, so the click
    // alone does not set off that field's lost-focus handling.
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoDefault(false);
    place(b, QLatin1String(name), x, y, w, h);
    return b;
}

// One template serves check boxes and radio buttons, since both are constructed from a text and a
// parent.
template <typename T> T *check(QWidget *parent, const char *name, const char *key, int x, int y, int w, int h)
{
    auto *c = new T(loc(key), parent);
    c->setFont(gInfo::pixelFont(11));
    place(c, QLatin1String(name), x, y, w, h);
    return c;
}

// The box is placed before it is returned, so controls created inside it afterwards are measured
// from its final position.
QGroupBox *group(QWidget *parent, const char *name, const char *key, int x, int y, int w, int h)
{
    auto *g = new QGroupBox(loc(key), parent);
    place(g, QLatin1String(name), x, y, w, h);
    return g;
}

// Gives the object name for a slot of the st array: 11 becomes "st(11)". The four page methods
// together fill each of the 19 slots once, so a further label needs a larger array.
QString stName(int index)
{
    return QStringLiteral("st(%1)").arg(index);
}

} // namespace

void wServerConfig::CreateControls()
{
    auto *content = new QWidget(this);
    content->setObjectName(QStringLiteral("content"));
    content->setFixedSize(kWidth, kHeight);
    setCentralWidget(content);
    // Must be set before the first helper call, because place maps every nested parent to this
    // widget.
    s_content = content;

    // The toolbar sits in the main window's own toolbar area, so it takes nothing from the 580 by
    // 430 of the content.
    tb = new WindowToolbar(this);
    tb->setObjectName(QStringLiteral("tb"));
    addToolBar(Qt::TopToolBarArea, tb);

    pp = new QStackedWidget(content);
    pp->setObjectName(QStringLiteral("pp"));
    pp->setGeometry(0, 0, kWidth, kHeight);
    QWidget *pages[3];
    for (QWidget *&page : pages) {
        // Created without a parent, since addWidget hands the page over to the stack. The order of
        // adding fixes the page index: 0 account, 1 sub-server, 2 options.
        page = new QWidget;
        pp->addWidget(page);
        // Gives the page its place and size at once, without waiting for the stack's layout, as
        // the controls are placed right after this.
        page->setGeometry(0, 0, kWidth, kHeight);
    }
    pages[0]->setObjectName(QStringLiteral("page0"));
    pages[1]->setObjectName(QStringLiteral("page1"));
    pages[2]->setObjectName(QStringLiteral("page2"));
    pp->setCurrentIndex(0);

    // The order of these calls does not affect the page numbers; the pages are already in the
    // stack.
    createOptionsPage(pages[2]);
    createAccountPage(pages[0]);
    createSubServerPage(pages[1]);
    createOutside(content);
    // The window owns the content, so a pointer kept here would dangle once the window is gone.
    // The next window sets its own.
    s_content = nullptr;
}

void wServerConfig::createOptionsPage(QWidget *page)
{
    gb1 = group(page, "gb1", "Connect", 20, 14, 260, 396);
    // Four characters at most. The lower bound of 2 minutes is not set here but in
    // efCheckMinutes_LostFocus.
    efCheckMinutes = field(gb1, "efCheckMinutes", 132, 191, 40, 20, 4);
    efCheckMinutes->setText(QStringLiteral("5"));
    efCheckMinutes->setAlignment(Qt::AlignCenter);
    // Disabled at first although rbCheckAuto is checked below; the field follows the buttons once
    // applyEnablingRules or setCheckEnabled runs.
    efCheckMinutes->setEnabled(false);
    rbCheckManual = check<QRadioButton>(gb1, "rbCheckManual", "Manual", 31, 128, 230, 30);
    rbCheckAuto = check<QRadioButton>(gb1, "rbCheckAuto", "Automatically", 31, 159, 230, 30);
    rbCheckAuto->setChecked(true);
    // The captions keep 6 pixels from the field: "after" ends at 48 + 78 = 126 and the field
    // starts at 132; the field ends at 172 and "minutes" starts at 178. The captions around
    // efServerDays follow the same spacing.
    stCheckAuto[0] = label(gb1, QStringLiteral("stCheckAuto(0)"), "after", 48, 191, 78, 20, true);
    stCheckAuto[1] = label(gb1, QStringLiteral("stCheckAuto(1)"), "minutes", 178, 191, 93, 20);
    stCheckAuto[0]->setEnabled(false);
    stCheckAuto[1]->setEnabled(false);
    st[11] = label(gb1, stName(11),
                   "Checking the server on the internet is only posible when you did a signup, received an "
                   "network-id and entered this data on this page.",
                   31, 42, 230, 80, false, true, kGrey);
    cbSynchronizeStartup =
        check<QCheckBox>(gb1, "cbSynchronizeStartup", "Synchronize at startup", 31, 249, 230, 30);
    cbNotifyNewServer =
        check<QCheckBox>(gb1, "cbNotifyNewServer", "Notify when new note arrives", 31, 279, 230, 30);
    cbNotifyNewServer->setChecked(true);
    pmNotifySound = new QComboBox(gb1);
    pmNotifySound->setFont(gInfo::pixelFont(11));
    place(pmNotifySound, QStringLiteral("pmNotifySound"), 48, 312, 140, 20);
    cbAllowReceiveConfirmation = check<QCheckBox>(gb1, "cbAllowReceiveConfirmation",
                                                  "Allow requesting receive confirmation", 31, 334, 230, 30);
    cbAllowReceiveConfirmation->setChecked(true);
    // A QButtonGroup is exclusive by default: checking one button clears the other, and the
    // checked one cannot be cleared directly. Handlers rely on this when they set only one of the
    // pair.
    auto *checks = new QButtonGroup(gb1);
    checks->addButton(rbCheckManual);
    checks->addButton(rbCheckAuto);

    // The right column matches the left one: gb3 runs from 14 to 142, gb2 follows after 12 pixels
    // at 154 and ends at 410, as gb1 does.
    gb2 = group(page, "gb2", "Encryption", 298, 154, 260, 256);
    cbEncrypt = check<QCheckBox>(gb2, "cbEncrypt", "Active", 311, 184, 230, 30);
    bbAboutEncryption = bevel(gb2, "bbAboutEncryption", "About AES encryption", 330, 373, 176, 20);
    st[9] = label(gb2, stName(9), "The encryption key is safe if it contains 16 characters or more.", 330,
                  217, 211, 47, false, true);
    st[10] = label(gb2, stName(10), "Key", 330, 268, 80, 20);
    // No masked multi-line edit exists: a masked field in the key area's place and font.
    efEncryptkey = field(gb2, "efEncryptkey", 330, 289, 211, 74, 30, true);
    // Replaces the 11 pixel font that field() has set.
    efEncryptkey->setFont(gWindow::pixelFont(QFontDatabase::systemFont(QFontDatabase::FixedFont), 13));
    // A line edit holds a single validator, so this one takes the place of any set before.
    efEncryptkey->setValidator(new cFieldFilter(cFieldFilter::Key, efEncryptkey));
    efEncryptkey->setEnabled(false);

    gb3 = group(page, "gb3", "Store", 298, 14, 260, 128);
    rbServerDelete = check<QRadioButton>(gb3, "rbServerDelete", "Delete notes on server after receiving", 311,
                                         102, 230, 30);
    rbServerSave = check<QRadioButton>(gb3, "rbServerSave", "Keep notes on server", 311, 43, 230, 30);
    rbServerSave->setChecked(true);
    // Three characters let numbers up to 999 in; efServerDays_LostFocus brings them down to 180.
    efServerDays = field(gb3, "efServerDays", 380, 75, 40, 20, 3);
    efServerDays->setText(QStringLiteral("180"));
    efServerDays->setAlignment(Qt::AlignCenter);
    efServerDays->setEnabled(false);
    stServerDays[0] = label(gb3, QStringLiteral("stServerDays(0)"), "for", 319, 75, 55, 20, true);
    stServerDays[1] = label(gb3, QStringLiteral("stServerDays(1)"), "days", 426, 75, 112, 20);
    stServerDays[0]->setEnabled(false);
    stServerDays[1]->setEnabled(false);
    // A second group, so the choice for storing notes is independent of the one for checking.
    auto *store = new QButtonGroup(gb3);
    store->addButton(rbServerDelete);
    store->addButton(rbServerSave);

    // The chain is built pair by pair, and each call starts from the field where the last one
    // ended, so the order of the calls matters. Tab skips fields that are disabled.
    setTabOrder(efCheckMinutes, efEncryptkey);
    setTabOrder(efEncryptkey, efServerDays);
}

// Captions are right-aligned and end at 140, fields start at 148 and the grey hints at 292. The
// login rows are 24 pixels apart: 104, 128, 152, with the password button at 176.
void wServerConfig::createAccountPage(QWidget *page)
{
    // The limit 0 means that the network id gets no length limit of its own.
    efNetworkID = field(page, "efNetworkID", 148, 104, 128, 20, 0);
    efUserName = field(page, "efUserName", 148, 128, 128, 20, 20);
    efPassword = field(page, "efPassword", 148, 152, 128, 20, 20, true);
    efName = field(page, "efName", 148, 227, 220, 20, 50);
    efEmailaddress = field(page, "efEmailaddress", 148, 251, 220, 20, 50);
    // Matches the initial m_locked of true. The grey look and the focus policy come from
    // DoPadLock.
    for (QLineEdit *f : {efNetworkID, efUserName, efPassword, efName, efEmailaddress})
        f->setReadOnly(true);
    st[0] = label(page, stName(0), "Username", 20, 128, 120, 20, true);
    st[1] = label(page, stName(1), "Password", 20, 152, 120, 20, true);
    st[2] = label(page, stName(2), "Emailaddress", 20, 251, 120, 20, true);
    st[3] = label(page, stName(3), "Network ID", 20, 104, 120, 20, true);
    st[4] = label(page, stName(4), "Click the padlock to modify accountinfo.", 65, 23, 318, 27, false, true);
    st[5] = label(page, stName(5), "Name", 20, 227, 120, 20, true);
    cvLock = new cLockCanvas(page);
    place(cvLock, QStringLiteral("cvLock"), 20, 14, 32, 32);
    st[6] =
        label(page, stName(6),
              "This id number is created by QuilletServer and sent to you by email short after your signup.",
              292, 104, 228, 76, false, true, kGrey);
    st[7] = label(page, stName(7), "Destroy all local information of my QuilletServer account.", 292, 327,
                  228, 50, false, true, kGrey);
    // This button, bbDestroyID and bbNewContact are created enabled; DoPadLock sets their state
    // from m_locked.
    bbNewPassword = bevel(page, "bbNewPassword", "Change password", 148, 176, 128, 20);
    // A password field shows no key it refuses, so the rule stands beside the fields.
    st[17] = label(page, stName(17), kAlphabetRule, 292, 184, 228, 40, false, true, kGrey);
    bbDestroyID = bevel(page, "bbDestroyID", "Destroy", 148, 327, 128, 20);
    bbNewContact = bevel(page, "bbNewContact", "Change contactinformation", 148, 275, 220, 20);
    bbQLS = bevel(page, "bbQLS", "Signup", 148, 58, 128, 20);
    // Takes effect with an open padlock only: while it is closed, showLocked gives these fields no
    // focus policy and Tab passes over them.
    setTabOrder(efNetworkID, efUserName);
    setTabOrder(efUserName, efPassword);
    setTabOrder(efPassword, efName);
    setTabOrder(efName, efEmailaddress);
}

// Uses the columns and length limits of the account page, 20 characters for the login and 50 for
// the contact data. There is no padlock here, so the fields are not made read-only.
void wServerConfig::createSubServerPage(QWidget *page)
{
    efQLSSUserName = field(page, "efQLSSUserName", 148, 175, 128, 20, 20);
    efQLSSPassword = field(page, "efQLSSPassword", 148, 199, 128, 20, 20, true);
    efQLSSName = field(page, "efQLSSName", 148, 274, 220, 20, 50);
    efQLSSEmailaddress = field(page, "efQLSSEmailaddress", 148, 298, 220, 20, 50);
    st[8] = label(page, stName(8), "Username", 20, 175, 120, 20, true);
    st[13] = label(page, stName(13), "Password", 20, 199, 120, 20, true);
    st[14] = label(page, stName(14), "Emailaddress", 20, 298, 120, 20, true);
    st[16] = label(page, stName(16), "Name", 20, 274, 120, 20, true);
    bbQLSSNewPassword = bevel(page, "bbQLSSNewPassword", "Change password", 148, 223, 128, 20);
    st[18] = label(page, stName(18), kAlphabetRule, 292, 175, 228, 48, false, true, kGrey);
    bbQLSSNewContact = bevel(page, "bbQLSSNewContact", "Change contactinformation", 148, 322, 220, 20);
    // Created without entries, unlike pmServerPort, which gets its list at creation.
    pmQLSS = new QComboBox(page);
    pmQLSS->setFont(gInfo::pixelFont(11));
    place(pmQLSS, QStringLiteral("pmQLSS"), 148, 104, 220, 20);
    st[15] = label(page, stName(15), "Server", 20, 104, 120, 20, true);
    bbQLSSCreateNewAccount = bevel(page, "bbQLSSCreateNewAccount", "Create new account", 148, 128, 220, 20);
    setTabOrder(efQLSSUserName, efQLSSPassword);
    setTabOrder(efQLSSPassword, efQLSSName);
    setTabOrder(efQLSSName, efQLSSEmailaddress);
}

// The parent is the content itself, so place shifts nothing. Starting at x 784 or more, these
// controls lie beyond the width of 580 and are clipped.
void wServerConfig::createOutside(QWidget *content)
{
    // Never seen (right of the content), but their values ride through every transfer.
    cbPPPConnection = check<QCheckBox>(content, "cbPPPConnection", "Connecting with PPP", 784, 86, 347, 26);
    cbSynchronizeDeletedStartup = check<QCheckBox>(content, "cbSynchronizeDeletedStartup",
                                                   "Synchronize deleted notes at startup", 784, 116, 347, 26);
    cbSynchronizeDeletedStartup->setEnabled(false);
    pmServerPort = new QComboBox(content);
    pmServerPort->addItems({QStringLiteral("123"), QStringLiteral("1230"), QStringLiteral("12300")});
    // Index 2 is the third entry, "12300", the port the text below recommends.
    pmServerPort->setCurrentIndex(2);
    place(pmServerPort, QStringLiteral("pmServerPort"), 784, 15, 71, 20);
    pmServerPort->hide();
    // The colour only repeats the default; it has to be written out because the size follows it in
    // the parameter list.
    st[12] = label(
        content, stName(12),
        "Most users will use port 12300 to connect. In some situations there could be problems with some "
        "firewalls or providers. In that case you can choose a different one.",
        861, 14, 245, 61, false, true, kBlack, 9);
    st[12]->hide();
}
