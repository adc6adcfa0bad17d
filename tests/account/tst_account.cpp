/*
 * Drives the account settings window, the sign-up form, the identifier sheet, the change dialogs
 * and the help sheet with widget events, and compares what they show with what reaches the
 * preferences. The preferences are one shared object: a case usually fills it first and opens the
 * window after, because opening fills the controls from it. Before each case init resets that
 * object, installs a new alert sink and stops the client; cleanup closes the settings window
 * again. Sounds are recorded instead of played. Where a refused request is tried, the client's
 * command count is checked to be still 0.
 */
#include "AccountTests.h"
#include "LookShot.h"
#include "QuilletTest.h"

#include "account/cLockCanvas.h"
#include "account/cTicketWait.h"
#include "account/gAccount.h"
#include "account/wApplyValid.h"
#include "account/wEncryptionHelp.h"
#include "account/wNewContact.h"
#include "account/wNewPassword.h"
#include "account/wNewSubServerPassword.h"
#include "account/wServerAccount.h"
#include "account/wServerConfig.h"
#include "app/App.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "common/gSND.h"
#include "common/gWindow.h"
#include "info/InfoWidgets.h"
#include "net/gServer.h"
#include "shell/ConnectionPoints.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QFocusEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStackedWidget>

using namespace AccountTests;
using namespace QuilletTest;

namespace {

// Looks the control up by its object name at any depth. A null parent gives null, so a window that
// failed to open ends in the caller's QVERIFY and not in a crash here.
template <typename T> T *child(QWidget *parent, const QString &name)
{
    return parent ? parent->findChild<T *>(name) : nullptr;
}

// Does nothing when no settings window is open. The window is waited for because it may outlast
// close() until events have run; a timeout marks the case failed but returns from this helper
// alone.
void closeAll()
{
    if (wServerConfig *w = wServerConfig::openInstance())
        w->close();
    QTRY_VERIFY_WITH_TIMEOUT(!wServerConfig::openInstance(), 20000);
}

// The focus leaves the field as on Tab (sheets are not made active windows on the test platform).
void leaveField(QWidget *field)
{
    // Just the event is delivered: the application's focus widget does not change, so the field's
    // leave handling runs while hasFocus() can still answer true.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(field, &out);
}

// Types into a field as a user does: focus, keys, then the focus leaves.
void typeInto(QLineEdit *field, const QString &text, bool leave = true)
{
    // The old text is removed by keys too, so the field's key handling sees the whole edit. With
    // an empty text the field simply ends up empty, as the "minutes-empty" row needs. With leave
    // false nothing is committed yet, which closeCommitsFocusedField relies on.
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
    if (leave)
        leaveField(field);
}

void activate(QWidget *w)
{
    // Asking for activation is not enough, since the window system grants it later; keys and focus
    // checks are meaningful once the window is active.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
}

// Key presses carrying any character (QTest's own take ASCII only).
void typeText(QWidget *w, const QString &text)
{
    // The events carry key code 0 and the character as text; a line edit inserts by the text, so
    // "é" arrives like a letter typed on a national keyboard.
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

// An account signed up on another computer: this one has it, behind the closed padlock.
void seedSecondComputerAccount()
{
    cPreferences &p = gPreferences::gPref();
    p.NetworkID = QStringLiteral("2002");
    p.UserName = QStringLiteral("annex");
    p.Password = QStringLiteral("pw1");
    p.Name = QStringLiteral("Ann Example");
    p.Emailaddress = QStringLiteral("ann@example.org");
}

} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot ending in _data
// supplies the rows for the slot of the same name without the ending, and init and cleanup run
// around each row, so no row sees the windows or alerts of the one before.
class tst_Account : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void makeUp_data();
    void makeUp();
    void openingWritesOnlyTheNoAccountRule();
    void transferWritesEveryKey();
    void noAccountRule_data();
    void noAccountRule();
    void limits_data();
    void limits();
    void encryptKey_data();
    void encryptKey();
    void enablingAfterOpening_data();
    void enablingAfterOpening();
    void autoNeedsPassword();
    void padlock();
    void lockedFieldsLookLocked_data();
    void lockedFieldsLookLocked();
    void windowStaysPut_data();
    void windowStaysPut();
    void closeCommitsFocusedField();
    void sounds();
    void toolbarPages();
    void notesFileSwitch();
    void helpSheet();

    void signUpForm_data();
    void signUpForm();
    void signUpFilters();
    void signUpMismatch_data();
    void signUpMismatch();
    void signUpEmailFromEnvironment_data();
    void signUpEmailFromEnvironment();
    void registerValue_data();
    void registerValue();
    void identifierSheet_data();
    void identifierSheet();
    void identifierSheetKeys();
    void identifierSheetShowsInformationSign();
    void changePasswordFields_data();
    void changePasswordFields();
    void changePasswordPaste_data();
    void changePasswordPaste();
    void leftOutCharactersAreTold_data();
    void leftOutCharactersAreTold();
    void changeContactFields();
    void changeWithoutAccount_data();
    void changeWithoutAccount();
    void shots();

private:
    wServerConfig *open();
    wNewPassword *openNewPassword();
    // Owned by the fixture: made in init, deleted in cleanup. Cases read the number and the texts
    // of the alerts from it.
    AlertSink *m_alerts = nullptr;
    // The sounds asked for since init, in order: "Built-in" for the built-in one, otherwise the
    // sound's path.
    QStringList m_played;
};

void tst_Account::initTestCase()
{
    gApp::gAppInitResources();
    gApp::gAppLocalize();
    gAccount::gAccountConnectPoints();
    // Replacing the player keeps the run silent and lets a case tell a sound that was played from
    // one that was merely selected while the window was being filled.
    gSND::gSNDSetPlayer([this](const gSND::Sound &sound) {
        m_played << (sound.kind == gSND::Sound::Kind::BuiltIn ? QStringLiteral("Built-in") : sound.path);
    });
}

void tst_Account::init()
{
    // A new sink for each case starts counting at 0; changePasswordPaste expects exactly 0 alerts
    // and changeWithoutAccount exactly 1, so a leftover would fail them.
    m_alerts = new AlertSink;
    m_played.clear();
    freshPreferences();
    // Each case begins with the client stopped; signUpMismatch and changeWithoutAccount start it
    // themselves before they try a request.
    gServer::iServerQuit();
}

void tst_Account::cleanup()
{
    // The window goes first, while the sink is still in place for an alert raised on closing. Qt
    // Test calls cleanup after a failed case as well, so a failure leaves no window for the next
    // one.
    closeAll();
    delete m_alerts;
    m_alerts = nullptr;
}

// Opens the settings window, or brings the one already open, and waits until it is active. It must
// be called after the preferences are set, as the controls take their values on opening.
wServerConfig *tst_Account::open()
{
    wServerConfig *w = wServerConfig::wServerConfigAccessor();
    // QVERIFY leaves its function with a bare return, which a function returning a pointer cannot
    // have; the lambda gives it a void body. On failure the case is marked failed, but w is still
    // returned.
    [w] {
        QVERIFY(QTest::qWaitForWindowActive(w));
    }();
    return w;
}

// The password dialog over the settings window of an account, active.
wNewPassword *tst_Account::openNewPassword()
{
    // An ID other than 0 stands for an account; with "0" pressing OK would raise the alert that
    // changeWithoutAccount looks for. The result is null if the dialog did not open, so callers
    // check it.
    gPreferences::gPref().NetworkID = QStringLiteral("5");
    wNewPassword::showOn(open());
    wNewPassword *d = wNewPassword::openInstance();
    if (d)
        activate(d);
    return d;
}

// ---- settings window ----

void tst_Account::makeUp_data()
{
    // The state column is a comma-separated list of words, so "readonly,masked" asks for two
    // properties at once. The limit is compared for line edits alone, hence 0 in the other rows;
    // 32767 is the length a QLineEdit allows by default.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<int>("page"); // -1: outside the pages
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("limit");
    QTest::newRow("efNetworkID") << "efNetworkID"
                                 << "QLineEdit" << 0 << "readonly" << 32767;
    QTest::newRow("efUserName") << "efUserName"
                                << "QLineEdit" << 0 << "readonly" << 20;
    QTest::newRow("efPassword") << "efPassword"
                                << "QLineEdit" << 0 << "readonly,masked" << 20;
    QTest::newRow("efName") << "efName"
                            << "QLineEdit" << 0 << "readonly" << 50;
    QTest::newRow("efEmailaddress") << "efEmailaddress"
                                    << "QLineEdit" << 0 << "readonly" << 50;
    QTest::newRow("bbNewPassword") << "bbNewPassword"
                                   << "QPushButton" << 0 << "disabled" << 0;
    QTest::newRow("bbDestroyID") << "bbDestroyID"
                                 << "QPushButton" << 0 << "disabled" << 0;
    QTest::newRow("bbNewContact") << "bbNewContact"
                                  << "QPushButton" << 0 << "disabled" << 0;
    QTest::newRow("bbQLS") << "bbQLS"
                           << "QPushButton" << 0 << "enabled" << 0;
    QTest::newRow("efQLSSUserName") << "efQLSSUserName"
                                    << "QLineEdit" << 1 << "editable" << 20;
    QTest::newRow("efQLSSPassword") << "efQLSSPassword"
                                    << "QLineEdit" << 1 << "editable,masked" << 20;
    QTest::newRow("efQLSSName") << "efQLSSName"
                                << "QLineEdit" << 1 << "editable" << 50;
    QTest::newRow("efQLSSEmailaddress") << "efQLSSEmailaddress"
                                        << "QLineEdit" << 1 << "editable" << 50;
    QTest::newRow("pmQLSS") << "pmQLSS"
                            << "QComboBox" << 1 << "enabled" << 0;
    // These states follow from the default preferences: efCheckMinutes starts disabled and
    // efServerDays enabled, each going with its own choice, and the key field is closed while
    // encryption is off. Changing a default changes these rows.
    QTest::newRow("efCheckMinutes") << "efCheckMinutes"
                                    << "QLineEdit" << 2 << "disabled" << 4;
    QTest::newRow("efServerDays") << "efServerDays"
                                  << "QLineEdit" << 2 << "enabled" << 3;
    QTest::newRow("efEncryptkey") << "efEncryptkey"
                                  << "QLineEdit" << 2 << "disabled,masked" << 30;
    QTest::newRow("stCheckAuto(0)") << "stCheckAuto(0)"
                                    << "QLabel" << 2 << "disabled" << 0;
    QTest::newRow("cbPPPConnection") << "cbPPPConnection"
                                     << "QCheckBox" << -1 << "enabled" << 0;
    QTest::newRow("cbSynchronizeDeletedStartup") << "cbSynchronizeDeletedStartup"
                                                 << "QCheckBox" << -1 << "disabled" << 0;
    QTest::newRow("pmServerPort") << "pmServerPort"
                                  << "QComboBox" << -1 << "hidden" << 0;
    QTest::newRow("st(12)") << "st(12)"
                            << "QLabel" << -1 << "hidden" << 0;
}

void tst_Account::makeUp()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(int, page);
    QFETCH(QString, state);
    QFETCH(int, limit);
    wServerConfig *w = open();
    // Equal minimum and maximum sizes mean the user cannot resize the window, so the positions
    // tested below hold for as long as it is open.
    QCOMPARE(w->centralWidget()->size(), QSize(580, 430));
    QCOMPARE(w->minimumSize(), w->maximumSize());
    QCOMPARE(w->pp->currentIndex(), 0);
    QWidget *control = child<QWidget>(w, name);
    QVERIFY2(control, qPrintable(name));
    QVERIFY(control->inherits(className.toLatin1().constData()));
    // Controls of page -1 exist but lie out of sight: the visible area is 580 wide, and mapped to
    // it their left edge is at 580 or more. Code can still read and set them.
    if (page >= 0)
        QVERIFY(w->pp->widget(page)->isAncestorOf(control));
    else
        QVERIFY(control->mapTo(w->centralWidget(), QPoint(0, 0)).x() >= 580);
    const QStringList states = state.split(QLatin1Char(','));
    if (states.contains(QLatin1String("disabled")))
        QVERIFY(!control->isEnabled());
    // A read-only field must be enabled all the same, so that it is not mistaken for a disabled
    // one. The word "editable" asks for nothing here; it just means that "readonly" is absent in
    // the check below.
    if (states.contains(QLatin1String("enabled")) || states.contains(QLatin1String("readonly")))
        QVERIFY(control->isEnabled());
    if (states.contains(QLatin1String("hidden")))
        QVERIFY(control->isHidden());
    if (auto *field = qobject_cast<QLineEdit *>(control)) {
        // Both properties are compared in both directions: a field without "masked" in its row
        // must show its text, and one without "readonly" must accept typing.
        QCOMPARE(field->isReadOnly(), states.contains(QLatin1String("readonly")));
        QCOMPARE(field->echoMode() == QLineEdit::Password, states.contains(QLatin1String("masked")));
        QCOMPARE(field->maxLength(), limit);
    }
}

// Every one of the window's 25 keys, set apart from its default.
static void setAllKeys()
{
    // The account is complete (an ID above 0, a user name and a password), so the rules that
    // switch automatic checks off do not apply and a transfer can be expected to return each value
    // unchanged.
    cPreferences &p = gPreferences::gPref();
    p.NetworkID = QStringLiteral("4711");
    p.UserName = QStringLiteral("alice");
    p.Password = QStringLiteral("secret1");
    p.Name = QStringLiteral("Alice A");
    p.Emailaddress = QStringLiteral("alice@example.org");
    // Names a sub-server that the window's list does not contain. The name must survive opening
    // and transferring, and not be replaced by whatever the list happens to show.
    p.SubServerName = QStringLiteral("gone");
    p.SubServerUserName = QStringLiteral("subalice");
    p.SubServerPassword = QStringLiteral("subpw");
    p.SubServerContactInfo = QStringLiteral("Alice Sub");
    p.SubServerEmailAddress = QStringLiteral("sub@example.org");
    // Manual and automatic checking are two buttons of one choice, as are keeping and deleting on
    // the server further down. Each pair is given opposite values, since a pair with equal values
    // could not come back from the buttons as it went in.
    p.CheckServerManual = false;
    p.CheckServerAuto = true;
    p.CheckServerAutoMinute = 17;
    p.PPPConnection = true;
    p.SynchronizeStartup = true;
    p.SynchronizeDeletedStartup = true;
    p.DeleteAfterLoad = true;
    p.SaveOnServer = false;
    p.SaveOnServerDays = 33;
    p.Encrypt = true;
    p.EncryptKey = QStringLiteral("my key text");
    p.NotifyNewServer = false;
    p.NotifyNewServerSound = QStringLiteral("Built-in");
    p.QLSServerPort = 1230;
    p.AllowReceiveConfirmation = false;
}

void tst_Account::openingWritesOnlyTheNoAccountRule()
{
    setAllKeys();
    // An ID of "0" counts as no account. Opening the window then switches checking from automatic
    // to manual in the preferences straight away, without a click; the other keys looked at below
    // keep their values.
    gPreferences::gPref().NetworkID = QStringLiteral("0");
    const cPreferences before = gPreferences::gPref();
    wServerConfig *w = open();
    QVERIFY(w->InitOK());
    cPreferences expected = before;
    expected.CheckServerManual = true;
    expected.CheckServerAuto = false;
    QCOMPARE(gPreferences::gPref().CheckServerManual, true);
    QCOMPARE(gPreferences::gPref().CheckServerAuto, false);
    QCOMPARE(gPreferences::gPref().CheckServerAutoMinute, 17);
    QCOMPARE(gPreferences::gPref().SubServerName, QStringLiteral("gone"));
    QCOMPARE(gPreferences::gPref().EncryptKey, QStringLiteral("my key text"));
    QCOMPARE(gPreferences::gPref().QLSServerPort, 1230);
    // The port popup is hidden, yet it must take the stored value: transfers write it back, and a
    // wrong selection there would silently replace 1230.
    QCOMPARE(w->pmServerPort->currentText(), QStringLiteral("1230"));
    QCOMPARE(w->efCheckMinutes->text(), QStringLiteral("17"));
    // Follows from SaveOnServer being false and DeleteAfterLoad true: the delete button is on, and
    // the number of days has no use and stays closed.
    QVERIFY(w->rbServerDelete->isChecked());
    QVERIFY(!w->efServerDays->isEnabled());
    QVERIFY(w->efEncryptkey->isEnabled());
    // A sound is stored, so the popup was set to it during opening. Setting it by code at that
    // point must not play it.
    QVERIFY(m_played.isEmpty());
}

void tst_Account::transferWritesEveryKey()
{
    setAllKeys();
    // A copy, not a reference: the clicks below write into the shared object, and comparing that
    // object with itself would prove nothing.
    const cPreferences before = gPreferences::gPref();
    wServerConfig *w = open();
    // One click: the whole table goes back, every key as it was (the stored sub-server that was
    // not found stays).
    w->cbSynchronizeStartup->click();
    // The second click brings SynchronizeStartup back to its stored true; after a single click
    // that key would rightly differ from the copy.
    w->cbSynchronizeStartup->click();
    const cPreferences &p = gPreferences::gPref();
    QCOMPARE(p.NetworkID, before.NetworkID);
    QCOMPARE(p.UserName, before.UserName);
    QCOMPARE(p.Password, before.Password);
    QCOMPARE(p.Name, before.Name);
    QCOMPARE(p.Emailaddress, before.Emailaddress);
    QCOMPARE(p.SubServerName, before.SubServerName);
    QCOMPARE(p.SubServerUserName, before.SubServerUserName);
    QCOMPARE(p.SubServerPassword, before.SubServerPassword);
    QCOMPARE(p.SubServerContactInfo, before.SubServerContactInfo);
    QCOMPARE(p.SubServerEmailAddress, before.SubServerEmailAddress);
    QCOMPARE(p.CheckServerManual, before.CheckServerManual);
    QCOMPARE(p.CheckServerAuto, before.CheckServerAuto);
    QCOMPARE(p.CheckServerAutoMinute, before.CheckServerAutoMinute);
    QCOMPARE(p.PPPConnection, before.PPPConnection);
    QCOMPARE(p.SynchronizeStartup, before.SynchronizeStartup);
    QCOMPARE(p.SynchronizeDeletedStartup, before.SynchronizeDeletedStartup);
    QCOMPARE(p.DeleteAfterLoad, before.DeleteAfterLoad);
    QCOMPARE(p.SaveOnServer, before.SaveOnServer);
    QCOMPARE(p.SaveOnServerDays, before.SaveOnServerDays);
    QCOMPARE(p.Encrypt, before.Encrypt);
    QCOMPARE(p.EncryptKey, before.EncryptKey);
    QCOMPARE(p.NotifyNewServer, before.NotifyNewServer);
    QCOMPARE(p.NotifyNewServerSound, before.NotifyNewServerSound);
    QCOMPARE(p.QLSServerPort, before.QLSServerPort);
    QCOMPARE(p.AllowReceiveConfirmation, before.AllowReceiveConfirmation);
}

void tst_Account::noAccountRule_data()
{
    // autoStored tells whether automatic checking survives. It does if the ID holds a number other
    // than 0 and the user name is not empty: "12" with "bob" keeps it, "12" without a name loses
    // it, and "abc" holds no number and is treated like "0".
    QTest::addColumn<QString>("networkID");
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("autoStored");
    QTest::newRow("account") << "12"
                             << "bob" << true;
    QTest::newRow("zero") << "0"
                          << "bob" << false;
    QTest::newRow("empty-id") << ""
                              << "bob" << false;
    QTest::newRow("no-user") << "12"
                             << "" << false;
    QTest::newRow("text-id") << "abc"
                             << "bob" << false;
}

void tst_Account::noAccountRule()
{
    QFETCH(QString, networkID);
    QFETCH(QString, user);
    QFETCH(bool, autoStored);
    cPreferences &p = gPreferences::gPref();
    p.NetworkID = networkID;
    p.UserName = user;
    // Set in each row, so that a missing password, which has a rule of its own, cannot be the
    // cause of a result.
    p.Password = QStringLiteral("pw");
    p.CheckServerAuto = true;
    p.CheckServerManual = false;
    wServerConfig *w = open();
    // A click on an unrelated box transfers the window's values to the preferences. Since p refers
    // to the shared object, the comparisons below read what the transfer wrote.
    w->cbNotifyNewServer->click();
    QCOMPARE(p.CheckServerAuto, autoStored);
    QCOMPARE(p.CheckServerManual, !autoStored);
}

void tst_Account::limits_data()
{
    // For minutes, a value under 2 is raised to 2 and shown so: "1.9" counts as 1 and becomes "2".
    // A value in range leaves the text alone, so "5x" stays on show and 5 is stored. Days have
    // just an upper limit: "181" becomes "180", while "-4" is kept as -4 and an empty field stays
    // empty and stores 0.
    QTest::addColumn<QString>("fieldName");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("stored");
    QTest::newRow("minutes-empty") << "efCheckMinutes"
                                   << ""
                                   << "2" << 2;
    QTest::newRow("minutes-fraction") << "efCheckMinutes"
                                      << "1.9"
                                      << "2" << 2;
    QTest::newRow("minutes-negative") << "efCheckMinutes"
                                      << "-3"
                                      << "2" << 2;
    QTest::newRow("minutes-letters") << "efCheckMinutes"
                                     << "ab"
                                     << "2" << 2;
    QTest::newRow("minutes-kept") << "efCheckMinutes"
                                  << "5x"
                                  << "5x" << 5;
    QTest::newRow("days-above") << "efServerDays"
                                << "181"
                                << "180" << 180;
    QTest::newRow("days-negative-kept") << "efServerDays"
                                        << "-4"
                                        << "-4" << -4;
    QTest::newRow("days-empty-kept") << "efServerDays"
                                     << ""
                                     << "" << 0;
}

void tst_Account::limits()
{
    QFETCH(QString, fieldName);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(int, stored);
    cPreferences &p = gPreferences::gPref();
    p.NetworkID = QStringLiteral("12");
    p.UserName = QStringLiteral("bob");
    p.Password = QStringLiteral("pw");
    // Opens efCheckMinutes, and SaveOnServer does the same for efServerDays; a disabled field
    // would take no keys. The account above is complete so that automatic checking is not taken
    // back.
    p.CheckServerAuto = true;
    p.SaveOnServer = true;
    wServerConfig *w = open();
    w->doToolbarAction(QStringLiteral("options"));
    auto *field = child<QLineEdit>(w, fieldName);
    QVERIFY(field->isEnabled());
    // Leaving the field is what applies the limit, so the text and the stored number are compared
    // after the focus has gone.
    typeInto(field, typed);
    QCOMPARE(field->text(), shown);
    QCOMPARE(fieldName == QLatin1String("efCheckMinutes") ? p.CheckServerAutoMinute : p.SaveOnServerDays,
             stored);
}

void tst_Account::encryptKey_data()
{
    // The key is stored without the blanks at its ends, while the blank inside "a b" stays. From "
    // " nothing remains, which counts as no key, and encryption is switched off again.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("active");
    QTest::newRow("trimmed") << "  a b  "
                             << "a b" << true;
    QTest::newRow("blanks-only") << "   "
                                 << "" << false;
}

void tst_Account::encryptKey()
{
    QFETCH(QString, typed);
    QFETCH(QString, key);
    QFETCH(bool, active);
    wServerConfig *w = open();
    w->doToolbarAction(QStringLiteral("Options"));
    // Ticking the box opens the key field but does not store the setting: Encrypt must not be true
    // in the preferences while there is no key to encrypt with.
    w->cbEncrypt->click();
    QVERIFY(w->efEncryptkey->isEnabled());
    QVERIFY(!gPreferences::gPref().Encrypt); // no key yet
    typeInto(w->efEncryptkey, typed);
    QCOMPARE(gPreferences::gPref().EncryptKey, key);
    // The box, the preference and the key field have to agree after the field is left. With blanks
    // only, all three go back to off, so the user must tick the box again to enter a key.
    QCOMPARE(w->cbEncrypt->isChecked(), active);
    QCOMPARE(gPreferences::gPref().Encrypt, active);
    QCOMPARE(w->efEncryptkey->isEnabled(), active);
}

void tst_Account::enablingAfterOpening_data()
{
    // Each row sets the three choices before opening; the fields belonging to them must be open or
    // closed from the start, without a click to refresh them.
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<bool>("keep");
    QTest::addColumn<bool>("encrypt");
    QTest::newRow("defaults") << true << true << false;
    QTest::newRow("manual-delete-encrypt") << false << false << true;
    QTest::newRow("auto-delete") << true << false << false;
}

void tst_Account::enablingAfterOpening()
{
    QFETCH(bool, automatic);
    QFETCH(bool, keep);
    QFETCH(bool, encrypt);
    cPreferences &p = gPreferences::gPref();
    p.NetworkID = QStringLiteral("12");
    p.UserName = QStringLiteral("bob");
    // No password is set here. An automatic setting already stored is kept on opening without one,
    // while choosing it by a click is refused, as autoNeedsPassword shows.
    p.CheckServerAuto = automatic;
    p.CheckServerManual = !automatic;
    p.SaveOnServer = keep;
    p.DeleteAfterLoad = !keep;
    p.Encrypt = encrypt;
    p.EncryptKey = QStringLiteral("k");
    wServerConfig *w = open();
    QCOMPARE(w->efCheckMinutes->isEnabled(), automatic);
    QCOMPARE(w->stCheckAuto[1]->isEnabled(), automatic);
    QCOMPARE(w->efServerDays->isEnabled(), keep);
    QCOMPARE(w->stServerDays[0]->isEnabled(), keep);
    QCOMPARE(w->efEncryptkey->isEnabled(), encrypt);
}

void tst_Account::autoNeedsPassword()
{
    cPreferences &p = gPreferences::gPref();
    p.NetworkID = QStringLiteral("12");
    p.UserName = QStringLiteral("bob");
    p.Password.clear();
    p.CheckServerManual = true;
    p.CheckServerAuto = false;
    wServerConfig *w = open();
    w->doToolbarAction(QStringLiteral("Options"));
    // The account has an ID and a user name but no password, so the choice jumps back to manual at
    // once; the minutes field stays closed and nothing automatic is stored.
    w->rbCheckAuto->click();
    QVERIFY(w->rbCheckManual->isChecked());
    QVERIFY(!w->efCheckMinutes->isEnabled());
    QVERIFY(!p.CheckServerAuto);
}

void tst_Account::padlock()
{
    wServerConfig *w = open();
    // The window opens locked even without an account, so the account fields cannot be changed by
    // accident.
    QVERIFY(w->locked());
    // Pressed on the padlock, released outside: still a click.
    QTest::mousePress(w->cvLock, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(w->cvLock, Qt::LeftButton, {}, QPoint(200, 200));
    // One click opens the fields and the two buttons together, and the next click closes them. The
    // window keeps a single locked state, which both clicks turn over.
    QVERIFY(!w->locked());
    QVERIFY(!w->efUserName->isReadOnly());
    QVERIFY(w->bbDestroyID->isEnabled());
    QVERIFY(w->bbNewContact->isEnabled());
    QTest::mouseClick(w->cvLock, Qt::LeftButton);
    QVERIFY(w->locked());
    QVERIFY(w->efUserName->isReadOnly());
    QVERIFY(!w->bbNewPassword->isEnabled());
}

void tst_Account::lockedFieldsLookLocked_data()
{
    QTest::addColumn<QString>("name");
    for (const char *name : {"efNetworkID", "efUserName", "efPassword", "efName", "efEmailaddress"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void tst_Account::lockedFieldsLookLocked()
{
    // An account of a second computer behind the closed padlock: its fields look locked and take no
    // focus; the padlock opens them as before.
    QFETCH(QString, name);
    // Must come before open(): the window takes the account from the preferences when it is made,
    // and each of the five fields should hold some text for the picture.
    seedSecondComputerAccount();
    wServerConfig *w = open();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    auto *field = child<QLineEdit>(w, name);
    QVERIFY(field);
    // What the field shows inside its frame, away from its text; and the colours of a field that
    // cannot be used.
    const auto inside = [field] {
        // Grabs the field anew at each call, so the colour kept in lockedLook can be compared with
        // the one seen after the padlock is opened.
        return field->grab().toImage().pixelColor(field->width() - 6, field->height() / 2);
    };
    // A plain disabled line edit gives the colours of the current style to compare with, so the
    // case holds under light and dark palettes alike.
    QLineEdit unusable;
    unusable.setEnabled(false);
    const QColor unusableBase = unusable.palette().color(QPalette::Disabled, QPalette::Base);
    const QColor unusableText = unusable.palette().color(QPalette::Disabled, QPalette::Text);
    QVERIFY(w->locked());
    QVERIFY(field->isReadOnly());
    QCOMPARE(field->focusPolicy(), Qt::NoFocus);
    // The locked field is read-only but enabled, so it is painted with the active colours. To look
    // unusable it must carry the disabled colours in its active group, and that group is what is
    // read here.
    QCOMPARE(field->palette().color(QPalette::Active, QPalette::Base), unusableBase);
    QCOMPARE(field->palette().color(QPalette::Active, QPalette::Text), unusableText);
    const QColor lockedLook = inside();
    QCOMPARE(lockedLook, unusableBase);
    // Focus policy and read-only state are tried separately: the click must not give the field the
    // focus, and keys sent to it directly must still leave the text as it was.
    QTest::mouseClick(field, Qt::LeftButton);
    QVERIFY(!field->hasFocus());
    const QString before = field->text();
    QTest::keyClicks(field, QStringLiteral("x"));
    QCOMPARE(field->text(), before);

    QTest::mouseClick(w->cvLock, Qt::LeftButton);
    QVERIFY(!field->isReadOnly());
    QCOMPARE(field->focusPolicy(), Qt::StrongFocus);
    // Opening must put back the ordinary colours and not just other ones, hence the comparison
    // with a newly made line edit as well as with the locked look.
    QCOMPARE(inside(), QLineEdit().palette().color(QPalette::Active, QPalette::Base));
    QVERIFY(inside() != lockedLook);
    QTest::mouseClick(field, Qt::LeftButton);
    QVERIFY(field->hasFocus());
    QVERIFY(lookShot(w, QStringLiteral("server-window-unlocked-") + name));

    // Closed again: the field gives up the focus it had.
    QTest::mouseClick(w->cvLock, Qt::LeftButton);
    QVERIFY(!field->hasFocus());
    QCOMPARE(field->focusPolicy(), Qt::NoFocus);
    QVERIFY(lookShot(w, QStringLiteral("server-window-locked-") + name));
}

void tst_Account::windowStaysPut_data()
{
    QTest::addColumn<QPoint>("remembered"); // from the bottom of the area when negative
    // The window is 580 by 430. In the second row a top edge 200 above the bottom of the area
    // would leave 230 of the height outside, so the window must be moved in when it opens. The
    // last row tries the same with the width at the right edge.
    QTest::newRow("mid-screen") << QPoint(150, 200);
    QTest::newRow("near-the-bottom") << QPoint(150, -200);
    QTest::newRow("near-the-right-edge") << QPoint(-250, 200);
}

void tst_Account::windowStaysPut()
{
    // Opened and closed again and again without a move of the user's, the window opens at one place,
    // whole inside the available area, and the remembered frame stays what it was.
    QFETCH(QPoint, remembered);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Gives the stored form of the frame, which the loop compares with after each closing.
    const QString before = rememberFrameAt(QStringLiteral("serverconfig"), remembered, QSize(580, 430));
    QRect first;
    // Ten rounds bring out a creeping error: a shift of one pixel at each opening, for instance by
    // a title bar counted twice, would add up and fail the comparison with the first place.
    for (int opening = 0; opening < 10; ++opening) {
        wServerConfig *w = open();
        QVERIFY(w);
        QVERIFY2(area.contains(w->geometry()), qPrintable(QStringLiteral("opening %1: %2,%3 %4x%5")
                                                              .arg(opening)
                                                              .arg(w->x())
                                                              .arg(w->y())
                                                              .arg(w->width())
                                                              .arg(w->height())));
        // The first opening may already be corrected to fit the screen, so the reference is where
        // the window really came up and not the remembered position.
        if (opening == 0)
            first = w->geometry();
        QCOMPARE(w->geometry(), first);
        closeAll();
        // A place corrected by the program is not a move by the user. Were it saved on closing,
        // the position the user chose would be lost after one opening on a small screen.
        QCOMPARE(rememberedFrame(QStringLiteral("serverconfig")), before);
    }
}

void tst_Account::closeCommitsFocusedField()
{
    wServerConfig *w = open();
    QTest::mouseClick(w->cvLock, Qt::LeftButton);
    // The field is not left, so nothing has been filtered or stored when the window is told to
    // close.
    typeInto(w->efUserName, QStringLiteral("ab.c"), false);
    QVERIFY(w->efUserName->hasFocus());
    w->close();
    QTRY_VERIFY_WITH_TIMEOUT(!wServerConfig::openInstance(), 20000);
    // Closing does what leaving the field would have done: the full stop is dropped, "ab.c"
    // becomes "abc", and the result is found both in the shared object and in the preferences
    // file.
    QCOMPARE(gPreferences::gPref().UserName, QStringLiteral("abc"));
    QVERIFY(readText(prefsFile()).contains(QStringLiteral("abc")));
}

void tst_Account::sounds()
{
    gPreferences::gPref().NotifyNewServerSound = QStringLiteral("no such sound");
    wServerConfig *w = open();
    // A stored name that is not in the popup selects the first entry, and without a sound, as the
    // choice is not the user's.
    QCOMPARE(w->pmNotifySound->currentIndex(), 0);
    QVERIFY(m_played.isEmpty());
    // Choosing another entry plays it exactly once and stores its name at once; a second entry in
    // m_played would mean that the change was handled twice.
    w->pmNotifySound->setCurrentIndex(w->pmNotifySound->findText(QStringLiteral("Built-in")));
    QCOMPARE(m_played, QStringList{QStringLiteral("Built-in")});
    QCOMPARE(gPreferences::gPref().NotifyNewServerSound, QStringLiteral("Built-in"));
}

void tst_Account::toolbarPages()
{
    wServerConfig *w = open();
    w->tbOptionsButton->trigger();
    QCOMPARE(w->pp->currentIndex(), 2);
    QVERIFY(w->tbOptionsButton->isChecked());
    // An empty action name matches no page and must leave the current one in place.
    w->doToolbarAction(QString());
    QCOMPARE(w->pp->currentIndex(), 2);
    // The sign-up path turns the panel only.
    gApp::gAppSendApplication();
    // The panel goes back to the first page while the toolbar still marks Options: this path does
    // not go through the toolbar. Code that reads the page off the checked button would be wrong
    // here.
    QCOMPARE(w->pp->currentIndex(), 0);
    QVERIFY(w->tbOptionsButton->isChecked());
    QTRY_VERIFY_WITH_TIMEOUT(wServerAccount::openInstance(), 20000);
    wServerAccount::openInstance()->pbCancel->click();
    QTRY_VERIFY_WITH_TIMEOUT(!wServerAccount::openInstance(), 20000);
    // The menu item brings the same window.
    QCOMPARE(wServerConfig::wServerConfigAccessor(), w);
    QCOMPARE(w->pp->currentIndex(), 0);
}

void tst_Account::notesFileSwitch()
{
    cPreferences &p = gPreferences::gPref();
    p.NetworkID = QStringLiteral("12");
    p.UserName = QStringLiteral("bob");
    p.Password = QStringLiteral("pw");
    p.CheckServerAuto = true;
    wServerConfig *w = open();
    QVERIFY(w->efCheckMinutes->isEnabled());
    // Switching the notes file ends automatic checking although the account is complete. The open
    // window must follow at once, both in its controls and in the preferences, or its next
    // transfer would store the old choice again.
    ConnectionPoints::points().serverConfigNotesFileChanged();
    QVERIFY(w->rbCheckManual->isChecked());
    QVERIFY(!w->efCheckMinutes->isEnabled());
    QVERIFY(p.CheckServerManual);
    QVERIFY(!p.CheckServerAuto);
}

void tst_Account::helpSheet()
{
    wServerConfig *w = open();
    w->doToolbarAction(QStringLiteral("Options"));
    w->bbAboutEncryption->click();
    QTRY_VERIFY_WITH_TIMEOUT(wEncryptionHelp::openInstance(), 20000);
    wEncryptionHelp *sheet = wEncryptionHelp::openInstance();
    QCOMPARE(sheet->parentWidget(), w);
    // The event is made by hand, so the underline is tested without depending on where the real
    // pointer is.
    QEnterEvent enter(QPointF(250, 5), QPointF(250, 5), QPointF(250, 5));
    QApplication::sendEvent(sheet->stURL, &enter);
    QVERIFY(sheet->stURL->underlined());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(sheet->stURL, &leave);
    QVERIFY(!sheet->stURL->underlined());
    // The list of opened addresses is kept across cases; emptied here, it can be compared with
    // exactly one entry.
    clearOpenedUrls();
    // The address opens on the press already. The release that follows must not open it a second
    // time, so the count is still 1 after it.
    QTest::mousePress(sheet->stURL, Qt::LeftButton, {}, QPoint(250, 5));
    QCOMPARE(openedUrls(), QList<QUrl>{QUrl(QString::fromLatin1(wEncryptionHelp::kHelpAddress))});
    QTest::mouseRelease(sheet->stURL, Qt::LeftButton, {}, QPoint(250, 5));
    QCOMPARE(openedUrls().size(), 1);
    // Escape must leave the sheet open, while Return closes it.
    QTest::keyClick(sheet, Qt::Key_Escape);
    QVERIFY(wEncryptionHelp::openInstance());
    QTest::keyClick(sheet, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!wEncryptionHelp::openInstance(), 20000);
}

// ---- sign-up form ----

void tst_Account::signUpForm_data()
{
    // stopAt names the first field, in the form's order, that fails; empty means that none does.
    // "An" and "pw" are too short where "Ann" and "pw1" pass. In "first-of-several" the name is
    // good and the rest is bad, so the sign stands at the first e-mail field. The two e-mail
    // fields may differ in case.
    QTest::addColumn<QStringList>("texts"); // name, e-mail, e-mail again, user, password, password again
    QTest::addColumn<bool>("apply");
    QTest::addColumn<QString>("stopAt");
    const QString ok = QStringLiteral("ann@bb.cd");
    QTest::newRow("all-pass") << QStringList{"Ann", ok, ok, "ann", "pw1", "pw1"} << true << "";
    QTest::newRow("short-name") << QStringList{"An", ok, ok, "ann", "pw1", "pw1"} << false << "efName";
    QTest::newRow("bad-email") << QStringList{"Ann", "a@b", ok, "ann", "pw1", "pw1"} << false
                               << "efEmailaddress";
    QTest::newRow("empty-repeat") << QStringList{"Ann", ok, "", "ann", "pw1", "pw1"} << false
                                  << "efEmailaddress2";
    QTest::newRow("short-user") << QStringList{"Ann", ok, ok, "an", "pw1", "pw1"} << false << "efUserName";
    QTest::newRow("short-password") << QStringList{"Ann", ok, ok, "ann", "pw", "pw1"} << false
                                    << "efPassword";
    QTest::newRow("short-repeat") << QStringList{"Ann", ok, ok, "ann", "pw1", ""} << false << "efPassword2";
    QTest::newRow("first-of-several")
        << QStringList{"Ann", "x", "y", "a", "", ""} << false << "efEmailaddress";
    QTest::newRow("emails-differ-in-case")
        << QStringList{"Ann", ok, "ANN@BB.CD", "ann", "pw1", "pw1"} << true << "";
}

void tst_Account::signUpForm()
{
    QFETCH(QStringList, texts);
    QFETCH(bool, apply);
    QFETCH(QString, stopAt);
    wServerConfig *w = open();
    wServerAccount::showOn(w);
    wServerAccount *form = wServerAccount::openInstance();
    QVERIFY(form);
    QCOMPARE(form->ConnectedTo.data(), w);
    // At (-100, -100) the stop sign lies outside the form, which is how it is hidden; the widget
    // itself need not be hidden or shown.
    QCOMPARE(form->ciStop->pos(), QPoint(-100, -100));
    const QList<QLineEdit *> fields{form->efName,     form->efEmailaddress, form->efEmailaddress2,
                                    form->efUserName, form->efPassword,     form->efPassword2};
    // Filled from top to bottom, with the state judged again as texts change; just the state after
    // the last field is compared.
    for (int i = 0; i < fields.size(); ++i)
        fields[i]->setText(texts[i]);
    QCOMPARE(form->pbApply->isEnabled(), apply);
    if (stopAt.isEmpty()) {
        QCOMPARE(form->ciStop->pos(), QPoint(-100, -100));
    } else {
        auto *field = child<QLineEdit>(form, stopAt);
        const QPoint at = field->mapTo(form, QPoint(0, 0));
        // The sign stands 23 to the left of the field and 1 below its top: for a field at (150,
        // 60) it is at (127, 61). The field is mapped to the form first, as it may sit inside a
        // container with coordinates of its own.
        QCOMPARE(form->ciStop->pos(), QPoint(at.x() - 23, at.y() + 1));
    }
}

void tst_Account::signUpFilters()
{
    wServerAccount::showOn(open());
    wServerAccount *form = wServerAccount::openInstance();
    activate(form);
    // The blank, the hyphen and the full stop are dropped and the four letters stay. A user name
    // takes letters and digits only.
    typeInto(form->efUserName, QStringLiteral("a b-c.d"));
    QCOMPARE(form->efUserName->text(), QStringLiteral("abcd"));
    const QList<QLineEdit *> fields{form->efName,     form->efEmailaddress, form->efEmailaddress2,
                                    form->efUserName, form->efPassword,     form->efPassword2};
    for (QLineEdit *field : fields) {
        // Character 4 separates the parts of the value sent on signing up, so one pasted into a
        // field would shift all parts after it. Each of the six fields has to drop it, along with
        // the other control character.
        QGuiApplication::clipboard()->setText(QStringLiteral("\x02x\x04"));
        field->clear();
        field->setFocus();
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(field->text(), QStringLiteral("x"));
    }
    // Five characters are typed, but without the blanks just "ab" remains. That is below the
    // minimum for a name, so Apply closes and the stop sign moves to the field.
    typeInto(form->efName, QStringLiteral("  ab "));
    QCOMPARE(form->efName->text(), QStringLiteral("ab"));
    QVERIFY(!form->pbApply->isEnabled());
    const QPoint at = form->efName->mapTo(form, QPoint(0, 0));
    QCOMPARE(form->ciStop->pos(), QPoint(at.x() - 23, at.y() + 1));
}

void tst_Account::signUpMismatch_data()
{
    QTest::addColumn<QString>("email2");
    QTest::addColumn<QString>("password2");
    QTest::addColumn<QString>("stopAt");
    // Case counts for passwords: "Ab1" and "ab1" differ, unlike e-mail addresses. When both
    // repeats are wrong the sign stands at the password, so that pair is judged first.
    QTest::newRow("password-case") << "ann@bb.cd"
                                   << "ab1"
                                   << "efPassword2";
    QTest::newRow("email-differs") << "zed@bb.cd"
                                   << "Ab1"
                                   << "efEmailaddress2";
    QTest::newRow("both-differ") << "zed@bb.cd"
                                 << "xyz"
                                 << "efPassword2";
}

void tst_Account::signUpMismatch()
{
    QFETCH(QString, email2);
    QFETCH(QString, password2);
    QFETCH(QString, stopAt);
    // With the client started, a command count of 0 further down shows that Apply itself held the
    // request back.
    gServer::iServerInit();
    wServerAccount::showOn(open());
    wServerAccount *form = wServerAccount::openInstance();
    form->efName->setText(QStringLiteral("Ann"));
    form->efEmailaddress->setText(QStringLiteral("ann@bb.cd"));
    form->efEmailaddress2->setText(email2);
    form->efUserName->setText(QStringLiteral("ann"));
    form->efPassword->setText(QStringLiteral("Ab1"));
    form->efPassword2->setText(password2);
    // Each field is acceptable taken alone, so Apply is open; whether the repeats agree is judged
    // when it is clicked.
    QVERIFY(form->pbApply->isEnabled());
    form->pbApply->click();
    const QPoint at = child<QLineEdit>(form, stopAt)->mapTo(form, QPoint(0, 0));
    QCOMPARE(form->ciStop->pos(), QPoint(at.x() - 23, at.y() + 1));
    // A refused attempt leaves the form usable: the fields are open for correction, nothing is
    // queued, and the client is not marked as registering.
    QVERIFY(form->pbApply->isEnabled());
    QVERIFY(form->efName->isEnabled());
    QCOMPARE(gServer::iServerCommandCount(), 0);
    QVERIFY(!gServer::iServerRegistering());
}

void tst_Account::signUpEmailFromEnvironment_data()
{
    QTest::addColumn<QString>("email");
    // The value of EMAIL to set before the form opens; the empty one in the next row stands for
    // removing the variable altogether.
    QTest::newRow("with-EMAIL") << "me@example.org";
    QTest::newRow("without-EMAIL") << "";
}

void tst_Account::signUpEmailFromEnvironment()
{
    QFETCH(QString, email);
    // Kept to be put back below. An unset variable gives a null array and one set to nothing an
    // empty array, so isNull() there tells the two apart.
    const QByteArray saved = qgetenv("EMAIL");
    if (email.isEmpty())
        qunsetenv("EMAIL");
    else
        qputenv("EMAIL", email.toUtf8());
    // The form takes the address from the environment as it opens, so the variable has to be set
    // before this. Just the first e-mail field is filled: the repeat has to be typed by the user.
    wServerAccount::showOn(open());
    wServerAccount *form = wServerAccount::openInstance();
    QCOMPARE(form->efEmailaddress->text(), email);
    QVERIFY(form->efEmailaddress2->text().isEmpty());
    QVERIFY(form->efPassword->text().isEmpty());
    if (saved.isNull())
        qunsetenv("EMAIL");
    else
        qputenv("EMAIL", saved);
}

void tst_Account::registerValue_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("expected");
    // Seven separators make eight parts: name, e-mail, user, password, an empty one, system,
    // seconds from GMT, and last the version with the language directly behind it. The order and
    // the empty part belong to the format, so neither may change without the receiving side.
    const QString s(QChar(4));
    const QString v = wServerAccount::versionText();
    // The offset is written signed and in seconds: five hours west is -18000, and one hour east,
    // in the next row, 3600.
    QTest::newRow("west") << "Ann" << -18000 << "EN"
                          << QString("Ann" + s + "ann@bb.cd" + s + "ann" + s + "pw1" + s + s + "Linux" + s +
                                     "-18000" + s + v + "EN");
    // Characters 2, 3 and 4 inside the name vanish, which leaves "Ann".
    QTest::newRow("separators-removed") << "A\x02n\x04n\x03" << 3600 << "Language"
                                        << QString("Ann" + s + "ann@bb.cd" + s + "ann" + s + "pw1" + s + s +
                                                   "Linux" + s + "3600" + s + v + "Language");
}

void tst_Account::registerValue()
{
    QFETCH(QString, name);
    QFETCH(int, offset);
    QFETCH(QString, language);
    QFETCH(QString, expected);
    wServerAccount::Fields f;
    f.name = name;
    f.email = QStringLiteral("ann@bb.cd");
    f.user = QStringLiteral("ann");
    f.password = QStringLiteral("pw1");
    f.system = QStringLiteral("Linux");
    f.secondsFromGMT = offset;
    f.version = wServerAccount::versionText();
    f.language = language;
    const QString value = wServerAccount::registerValue(f);
    QCOMPARE(value, expected);
    // Counted apart from the comparison: a separator left in the name would make 8 and shift all
    // parts behind it.
    QCOMPARE(value.count(QChar(4)), 7);
    QVERIFY(wServerAccount::versionText().startsWith(QStringLiteral("3.5.0.")));
    QCOMPARE(gApp::gAppLocalizeGet(QStringLiteral("Language")), QStringLiteral("EN"));
}

// ---- identifier sheet ----

void tst_Account::identifierSheet_data()
{
    // The number at the start of the text counts: "123abc" gives 123, "12.7" gives 12, and "00123"
    // loses its zeros. Text without one gives 0, which is stored but is no account, so the sign-up
    // does not count as done.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("didSignup");
    QTest::addColumn<bool>("fromSettings");
    QTest::newRow("empty") << ""
                           << "0" << false << true;
    QTest::newRow("letters") << "abc"
                             << "0" << false << true;
    QTest::newRow("leading-zeros") << "00123"
                                   << "123" << true << true;
    QTest::newRow("digits-then-text") << "123abc"
                                      << "123" << true << false;
    QTest::newRow("fraction") << "12.7"
                              << "12" << true << false;
}

void tst_Account::identifierSheet()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(bool, didSignup);
    QFETCH(bool, fromSettings);
    // The flag lives in the program and not in a window, so an earlier case could have left it on.
    gApp::gAppSetDidSignup(false);
    cPreferences &p = gPreferences::gPref();
    p.UserName = QStringLiteral("ann");
    p.Password = QStringLiteral("pw1");
    wServerConfig *w = open();
    const QString shownBefore = w->efNetworkID->text();
    // A window other than the settings to open the sheet over, for the rows where fromSettings is
    // false. It deletes itself when closed at the end of the case.
    auto *other = new QWidget;
    other->setAttribute(Qt::WA_DeleteOnClose);
    other->show();
    // The second argument is the settings window to be brought up to date, or null for none. The
    // settings window is open in both kinds of row, which allows the check below that it is left
    // alone without it.
    wApplyValid::showOn(fromSettings ? static_cast<QWidget *>(w) : other, fromSettings ? w : nullptr);
    wApplyValid *sheet = wApplyValid::openInstance();
    QVERIFY(sheet);
    QVERIFY(gWindow::gWinInfoIsWindowOpen(QStringLiteral("wApplyValid")));
    sheet->efNetworkID->setText(typed);
    QTest::keyClick(sheet->efNetworkID, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!wApplyValid::openInstance(), 20000);
    QVERIFY(!gWindow::gWinInfoIsWindowOpen(QStringLiteral("wApplyValid")));
    QCOMPARE(p.NetworkID, stored);
    // The sheet stores automatic checks; the settings window's transfer keeps them only with an account.
    QCOMPARE(p.CheckServerAuto, didSignup || !fromSettings);
    // True stands in the file for each row, also for "empty", where the value in memory is already
    // false: the sheet saves before the settings window's transfer takes automatic checking back
    // for an ID of 0.
    QVERIFY(readText(prefsFile()).contains(QStringLiteral("<checkserverauto>True")));
    QCOMPARE(gApp::gAppDidSignup(), didSignup);
    QVERIFY(readText(prefsFile()).contains(QStringLiteral("<networkid>") + stored));
    // Given the settings window, the sheet refreshes its ID field. Without it that field keeps the
    // text it had, although the preference has changed.
    QCOMPARE(w->efNetworkID->text(), fromSettings ? stored : shownBefore);
    if (fromSettings)
        QVERIFY(w->rbCheckAuto->isChecked());
    other->close();
    gApp::gAppSetDidSignup(false);
}

void tst_Account::identifierSheetKeys()
{
    wServerConfig *w = open();
    wApplyValid::showOn(w, w);
    wApplyValid *sheet = wApplyValid::openInstance();
    // Escape must not dismiss the sheet, because the user still has to enter the number that the
    // sign-up was answered with.
    QTest::keyClick(sheet, Qt::Key_Escape);
    QVERIFY(wApplyValid::openInstance());
    // Paste works in the field although the Edit menu's items are disabled meanwhile.
    App::instance()->doSetMenus();
    QGuiApplication::clipboard()->setText(QStringLiteral("77"));
    sheet->efNetworkID->setFocus();
    QTest::keyClick(sheet->efNetworkID, Qt::Key_V, Qt::ControlModifier);
    // Shows that the paste key is handled by the field itself and does not depend on an enabled
    // menu item.
    QCOMPARE(sheet->efNetworkID->text(), QStringLiteral("77"));
    sheet->pbOK->click();
    QTRY_VERIFY_WITH_TIMEOUT(!wApplyValid::openInstance(), 20000);
    QCOMPARE(gPreferences::gPref().NetworkID, QStringLiteral("77"));
    // Accepting 77 marked the sign-up as done; the mark is taken back so that it does not reach
    // the next case.
    gApp::gAppSetDidSignup(false);
}

void tst_Account::identifierSheetShowsInformationSign()
{
    // The sheet tells of a sign-up that went through: an information sign (blue), not a warning (yellow).
    wServerConfig *w = open();
    wApplyValid::showOn(w, w);
    wApplyValid *sheet = wApplyValid::openInstance();
    QVERIFY(sheet);
    // The icon alone is drawn into an image that starts out transparent, so the text and buttons
    // of the sheet add no colour to the count.
    QImage shown(sheet->ciIcon->size(), QImage::Format_ARGB32_Premultiplied);
    shown.fill(Qt::transparent);
    sheet->ciIcon->render(&shown);
    QVERIFY(lookShot(sheet, QStringLiteral("sign-up-accepted-sheet")));
    int blue = 0, yellow = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QColor c = QColor::fromRgba(shown.pixel(x, y));
            if (c.alpha() < 128)
                continue;
            // Each comparison adds 0 or 1. A pixel of (40, 110, 220) is blue, as 220 is over 40 +
            // 60; one of (250, 200, 40) is yellow, as both 250 and 200 are over 40 + 60. Greys,
            // with nearly equal parts, count as neither.
            blue += c.blue() > c.red() + 60;
            yellow += c.red() > c.blue() + 60 && c.green() > c.blue() + 60;
        }
    }
    // A high number is asked for, so that a few bluish pixels at an edge cannot pass for the sign,
    // while a single yellow one is enough to fail.
    QVERIFY2(blue > 4000 && yellow == 0,
             qPrintable(QStringLiteral("blue %1, yellow %2").arg(blue).arg(yellow)));
    sheet->pbOK->click();
    QTRY_VERIFY_WITH_TIMEOUT(!wApplyValid::openInstance(), 20000);
    gApp::gAppSetDidSignup(false);
}

// ---- change dialogs ----

void tst_Account::changePasswordFields_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("inNew1");
    QTest::addColumn<QString>("inOld");
    // The new password takes plain letters and digits, so the full stop and the accented letter
    // are dropped. The old one is taken as typed, since a password set earlier may hold other
    // characters and must still match.
    QTest::newRow("full-stop") << "a.b"
                               << "ab"
                               << "a.b";
    QTest::newRow("accent") << QStringLiteral("aéb") << "ab" << QStringLiteral("aéb");
}

void tst_Account::changePasswordFields()
{
    QFETCH(QString, typed);
    QFETCH(QString, inNew1);
    QFETCH(QString, inOld);
    wNewPassword *d = openNewPassword();
    QVERIFY(d);
    // The repeat opens once there is something to repeat, and OK once both new fields agree.
    QVERIFY(!d->efNew2->isEnabled());
    QVERIFY(!d->pbOK->isEnabled());
    typeText(d->efOld, typed);
    QCOMPARE(d->efOld->text(), inOld);
    d->efNew1->setFocus();
    typeText(d->efNew1, typed);
    QCOMPARE(d->efNew1->text(), inNew1);
    QVERIFY(d->efNew2->isEnabled());
    // Emptying the first new password disables the second only.
    d->efNew2->setText(QStringLiteral("zz"));
    d->efNew1->clear();
    QVERIFY(!d->efNew2->isEnabled());
    QCOMPARE(d->efNew2->text(), QStringLiteral("zz"));
    // Leaving a repeat that differs in case: the message, both emptied, focus back in efNew1.
    d->efNew1->setText(QStringLiteral("abc"));
    d->efNew2->setText(QStringLiteral("ABC"));
    QVERIFY(!d->pbOK->isEnabled());
    leaveField(d->efNew2);
    QTRY_COMPARE_WITH_TIMEOUT(m_alerts->count(), 1, 20000); // shown once the focus change is over
    QCOMPARE(m_alerts->alerts().constFirst().message, gApp::gAppLocalizeGet(QStringLiteral("Signup error")));
    QCOMPARE(m_alerts->alerts().constFirst().explanation,
             QStringLiteral("You have to enter the new password twice the same way. Try again!"));
    QVERIFY(d->efNew1->text().isEmpty());
    QVERIFY(d->efNew2->text().isEmpty());
    // focusWidget() answers for the dialog itself, so the check also holds when the dialog is not
    // the active window.
    QCOMPARE(d->focusWidget(), d->efNew1);
    d->pbCancel->click();
    QTRY_VERIFY_WITH_TIMEOUT(!wNewPassword::openInstance(), 20000);
}

void tst_Account::changePasswordPaste_data()
{
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<bool>("okWhenRepeated");
    QTest::addColumn<QString>("afterLeaving");
    // okWhenRepeated tells whether OK opens when the same text stands in both fields before either
    // is left. For "a.b" it does not: the texts agree but hold a character that would be dropped.
    QTest::newRow("letters") << "abc1" << true << "abc1";
    QTest::newRow("full-stop") << "a.b" << false << "ab";
}

void tst_Account::changePasswordPaste()
{
    // Control+V pastes into a new-password field; what the alphabet refuses keeps OK off until the
    // field is left and filtered.
    QFETCH(QString, clipboard);
    QFETCH(bool, okWhenRepeated);
    QFETCH(QString, afterLeaving);
    wNewPassword *d = openNewPassword();
    QVERIFY(d);
    QGuiApplication::clipboard()->setText(clipboard);
    d->efNew1->setFocus();
    // As the X server delivers it: Control+V carries the control code 22 as its text.
    QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QString(QChar(22)));
    QApplication::sendEvent(d->efNew1, &paste);
    // A paste is not filtered on arrival, unlike typing: "a.b" stands in the field whole.
    QCOMPARE(d->efNew1->text(), clipboard);
    d->efNew2->setText(clipboard);
    QCOMPARE(d->pbOK->isEnabled(), okWhenRepeated);
    // Leaving turns "a.b" into "ab", so the repeat no longer agrees with it. It has to be entered
    // again as "ab" before OK opens.
    leaveField(d->efNew1);
    QCOMPARE(d->efNew1->text(), afterLeaving);
    d->efNew2->setText(afterLeaving);
    QVERIFY(d->pbOK->isEnabled());
    // Leaving the first field with a different repeat must stay silent; the message belongs to
    // leaving the second one.
    QCOMPARE(m_alerts->count(), 0);
    d->pbCancel->click();
    QTRY_VERIFY_WITH_TIMEOUT(!wNewPassword::openInstance(), 20000);
}

void tst_Account::leftOutCharactersAreTold_data()
{
    // Where a password is typed into a field that shows dots: the window (a dialog over the
    // settings window, or a page of that window), the field, and the label that says what it keeps.
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QString>("text");
    const QString dialogRule = QStringLiteral("Letters and digits only; other characters are left out.");
    const QString pageRule =
        QStringLiteral("User name and password: letters and digits only; other characters are left out.");
    QTest::newRow("online-change-password") << "wNewPassword"
                                            << "efNew1"
                                            << "stRule" << dialogRule;
    QTest::newRow("sub-server-change-password") << "wNewSubServerPassword"
                                                << "efNew1"
                                                << "stRule" << dialogRule;
    QTest::newRow("online-account-page") << "QuilletServer"
                                         << "efPassword"
                                         << "st(17)" << pageRule;
    QTest::newRow("sub-server-page") << "QuilletSubServer"
                                     << "efQLSSPassword"
                                     << "st(18)" << pageRule;
}

void tst_Account::leftOutCharactersAreTold()
{
    // "Sub-Pw-41" typed into a password field becomes "SubPw41" behind the dots: the window says
    // beside the field which characters count, as the sign-up forms do.
    QFETCH(QString, where);
    QFETCH(QString, field);
    QFETCH(QString, rule);
    QFETCH(QString, text);
    // An ID other than 0, so that the dialogs are tried with an account present.
    gPreferences::gPref().NetworkID = QStringLiteral("5");
    wServerConfig *w = open();
    QWidget *window = w;
    if (where == QLatin1String("wNewPassword")) {
        wNewPassword::showOn(w);
        window = wNewPassword::openInstance();
    } else if (where == QLatin1String("wNewSubServerPassword")) {
        wNewSubServerPassword::showOn(w);
        window = wNewSubServerPassword::openInstance();
    } else {
        // The last two rows name a page of the settings window itself. If the window is locked the
        // padlock is opened, because the account password is read-only behind it and would take no
        // keys.
        w->doToolbarAction(where);
        if (w->locked())
            QTest::mouseClick(w->cvLock, Qt::LeftButton);
    }
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    auto *typedInto = child<QLineEdit>(window, field);
    QVERIFY(typedInto);
    typedInto->clear();
    typedInto->setFocus();
    // Both hyphens are dropped as they are typed. The field shows dots, so the user could not see
    // that the password is now two characters shorter; that is why the label is needed.
    typeText(typedInto, QStringLiteral("Sub-Pw-41"));
    QCOMPARE(typedInto->echoMode(), QLineEdit::Password);
    QCOMPARE(typedInto->text(), QStringLiteral("SubPw41"));

    const auto *told = child<QLabel>(window, rule);
    QVERIFY(told);
    QCOMPARE(told->text(), gApp::loc(text));
    QVERIFY(told->isVisible());
    // Whole where it stands, clear of the other controls, its lines within its height, and near
    // the field: on its row or the rows below it.
    const QWidget *parent = told->parentWidget();
    QVERIFY(parent->rect().contains(told->geometry()));
    // Direct children alone are looked at: they share the label's parent, so their rectangles are
    // in the same coordinates and can be compared without mapping. Hidden ones may overlap.
    for (const QWidget *other : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (other != told && other->isVisible())
            QVERIFY2(!told->geometry().intersects(other->geometry()), qPrintable(other->objectName()));
    }
    // The label wraps, so the height its text needs depends on its width; a longer translation
    // could need more than the label has and be cut off.
    QVERIFY(told->heightForWidth(told->width()) <= told->height());
    const int fieldTop = typedInto->mapTo(parent, QPoint(0, 0)).y();
    // For a field whose top is at 100 the label has to end below 100 and begin above 180. Anything
    // further away would no longer be read as belonging to the field.
    QVERIFY2(told->y() + told->height() > fieldTop && told->y() < fieldTop + 80,
             qPrintable(QStringLiteral("%1 / %2").arg(told->y()).arg(fieldTop)));
    QVERIFY(
        lookShot(window, QStringLiteral("left-out-told-") + QString::fromLatin1(QTest::currentDataTag())));
    // The cast gives null for the settings window, which cleanup closes; a dialog is closed here,
    // before the window it stands over.
    if (auto *dialog = qobject_cast<cAccountDialog *>(window))
        dialog->finish();
}

void tst_Account::changeContactFields()
{
    cPreferences &p = gPreferences::gPref();
    p.NetworkID = QStringLiteral("5");
    p.Password = QStringLiteral("secret");
    p.Name = QStringLiteral("Ann");
    p.Emailaddress = QStringLiteral("ann@bb.cd");
    wServerConfig *w = open();
    wNewContact::showOn(w);
    wNewContact *d = wNewContact::openInstance();
    // The fields show the stored contact data from the start but stay closed until the password
    // has been entered.
    QCOMPARE(d->efName->text(), QStringLiteral("Ann"));
    QVERIFY(!d->efName->isEnabled());
    // The password is compared with its case: "SECRET" does not open the fields for a stored
    // "secret".
    QTest::keyClicks(d->efPassword, QStringLiteral("SECRET"));
    QVERIFY(!d->efName->isEnabled());
    QVERIFY(!d->pbOK->isEnabled());
    d->efPassword->setText(QStringLiteral("secret"));
    QVERIFY(d->efName->isEnabled());
    QVERIFY(d->pbOK->isEnabled());
    // An empty name closes the e-mail field, yet OK stays open: it follows the password and not
    // the name.
    d->efName->clear();
    QVERIFY(!d->efEmailaddress->isEnabled());
    QVERIFY(d->pbOK->isEnabled());
    d->pbCancel->click();
    QTRY_VERIFY_WITH_TIMEOUT(!wNewContact::openInstance(), 20000);
}

void tst_Account::changeWithoutAccount_data()
{
    // True tries the password dialog, false the contact dialog; both must refuse in the same way.
    QTest::addColumn<bool>("password");
    QTest::newRow("newpassword") << true;
    QTest::newRow("newcontact") << false;
}

void tst_Account::changeWithoutAccount()
{
    QFETCH(bool, password);
    gServer::iServerInit();
    cPreferences &p = gPreferences::gPref();
    // The rest of the account is filled in, so the ID of "0" is what stops the request.
    p.NetworkID = QStringLiteral("0");
    p.Password = QStringLiteral("secret");
    p.Emailaddress = QStringLiteral("ann@bb.cd");
    wServerConfig *w = open();
    if (password) {
        wNewPassword::showOn(w);
        wNewPassword *d = wNewPassword::openInstance();
        d->efNew1->setText(QStringLiteral("abc"));
        d->efNew2->setText(QStringLiteral("abc"));
        // The old password is left empty on purpose of the check order: the click still counts,
        // since OK depends on the two new fields, and the missing account is reported.
        d->pbOK->click();
        // After the refusal the dialog is open and its fields are usable, not stuck in a waiting
        // state.
        QVERIFY(d->efOld->isEnabled());
        d->pbCancel->click();
    } else {
        wNewContact::showOn(w);
        wNewContact *d = wNewContact::openInstance();
        d->efPassword->setText(QStringLiteral("secret"));
        d->pbOK->click();
        QVERIFY(d->efPassword->isEnabled());
        d->pbCancel->click();
    }
    // Exactly one message for the click, and no command handed to the client.
    QCOMPARE(m_alerts->count(), 1);
    QCOMPARE(gServer::iServerCommandCount(), 0);
}

// Pictures of the windows for a person to look at (QUILLET_SHOT_DIR names the folder).
void tst_Account::shots()
{
    const QString folder = qEnvironmentVariable("QUILLET_SHOT_DIR");
    // Without the folder the slot is skipped, so an ordinary run writes no pictures.
    if (folder.isEmpty())
        QSKIP("QUILLET_SHOT_DIR not set");
    QDir().mkpath(folder);
    seedSecondComputerAccount();
    wServerConfig *w = open();
    // Under X (QT_QPA_PLATFORM=xcb) also what the X server shows of each window.
    const bool onX = QGuiApplication::platformName() == QLatin1String("xcb");
    // Alike but for a blinking text cursor: at most 64 pixels differ.
    const auto alike = [](QImage a, QImage b) {
        // Both images are brought to one format first, because pixel() values of different formats
        // need not agree in the alpha part. Images of different sizes are never alike.
        a = a.convertToFormat(QImage::Format_RGB32);
        b = b.convertToFormat(QImage::Format_RGB32);
        if (a.size() != b.size())
            return false;
        qsizetype differ = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                differ += a.pixel(x, y) != b.pixel(x, y);
        return differ <= 64;
    };
    // Writes what the widget draws of itself as name.png and, under X, what stands on the screen
    // as name-x11.png. A failed QVERIFY in here leaves just the lambda; the slot goes on, but the
    // case counts as failed.
    const auto save = [&](QWidget *widget, const char *name) {
        const QString base = folder + QLatin1Char('/') + QLatin1String(name);
        const QImage drawn = widget->grab().toImage();
        QVERIFY(drawn.save(base + QStringLiteral(".png")));
        if (!onX)
            return;
        // The X server shows a change once the window has flushed it.
        QVERIFY(QTest::qWaitForWindowExposed(widget));
        const QRect frame = widget->frameGeometry();
        QImage shown;
        // Grabs the screen again until it matches the widget's own drawing, for at most 5 seconds.
        // If it never does, the last grab is saved all the same, so that a person can see the
        // difference.
        waitFor(
            [&] {
                // Window 0 means the whole screen, cut to the widget's frame. The picture
                // therefore also shows anything lying over the widget, which grab() would not.
                shown = widget->screen()
                            ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
                            .toImage();
                return alike(shown, drawn);
            },
            5000);
        QVERIFY(shown.save(base + QStringLiteral("-x11.png")));
    };
    for (const char *page : {"QuilletServer", "QuilletSubServer", "Options"}) {
        w->doToolbarAction(QLatin1String(page));
        save(w, page);
    }
    wServerAccount::showOn(w);
    wServerAccount *form = wServerAccount::openInstance();
    form->efName->setText(QStringLiteral("Ann Example"));
    form->efEmailaddress->setText(QStringLiteral("ann@example.org"));
    save(form, "signup");
    // Repeats that differ: the stop icon beside the second password, nothing sent.
    form->efEmailaddress2->setText(QStringLiteral("ann@example.org"));
    form->efUserName->setText(QStringLiteral("annex"));
    form->efPassword->setText(QStringLiteral("Ab1"));
    // Differs from the first password in case alone, which is enough for Apply to stop.
    form->efPassword2->setText(QStringLiteral("ab1"));
    form->pbApply->click();
    save(form, "signup-stop");
    // The form is closed before the next sheet opens over the same window; the sheets below are
    // finished one by one for the same reason, so each picture shows a single sheet.
    wServerAccount::closeForm();
    wApplyValid::showOn(w, w);
    save(wApplyValid::openInstance(), "accepted");
    wApplyValid::openInstance()->finish();
    wNewPassword::showOn(w);
    save(wNewPassword::openInstance(), "newpassword");
    wNewPassword::openInstance()->finish();
    wNewContact::showOn(w);
    save(wNewContact::openInstance(), "newcontact");
    wNewContact::openInstance()->finish();
    wEncryptionHelp::showOn(w);
    save(wEncryptionHelp::openInstance(), "help");
    wEncryptionHelp::openInstance()->finish();
}

// The macro takes the place of a main function. As the class is declared in a .cpp file, the moc
// output has to be included after it, or its Q_OBJECT parts would be missing at link time.
QUILLET_TEST_MAIN(tst_Account)

#include "tst_account.moc"
