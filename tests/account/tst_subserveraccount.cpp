/*
 * Exercises the sub-server page of the configuration window and the dialogs it opens to create an
 * account, change the contact data and change the password. A test makes a sub-server known with
 * foundAt(), mostly a TestServer run with the arguments from subServer(), then fills a dialog,
 * clicks its button and polls until the dialog closes or an alert comes. Outcomes are compared in
 * the dialog, the page behind it, the preferences and the frames the server received. The
 * sub-server client is one global engine with a registering flag that can outlive the dialog, so
 * cleanup() stops the client and resets flag and tick for the next row.
 */
#include "LookShot.h"
#include "QuilletTest.h"
#include "ScriptedPeer.h"
#include "TestServer.h"

#include "account/cTicketWait.h"
#include "account/gAccount.h"
#include "account/wNewSubServerAccount.h"
#include "account/wNewSubServerContact.h"
#include "account/wNewSubServerPassword.h"
#include "account/wServerConfig.h"
#include "common/cPreferences.h"
#include "common/gAlert.h"
#include "common/gAppBase.h"
#include "common/gPreferences.h"
#include "net/ServerErrors.h"
#include "net/cServerEngine.h"
#include "net/gQLSS.h"
#include "net/gQLSSServer.h"
#include "net/gServer.h"
#include "notes/manager/zOrovGlobals.h"
#include "send/cPictureCanvas.h"
#include "send/cProgressWheel.h"

#include <QComboBox>
#include <QFile>
#include <QFocusEvent>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>

using namespace QuilletTest;

using gApp::loc;

namespace {

// Separates the fields in a command's data. Inside a name it would read as a field boundary, which
// is why the sign-up tests insert it into the name and expect it to be dropped.
const QChar kSep(4);

// The sub-server "Office" found at this loopback port, as discovery would have found it (or another
// one under that name, while the chosen one stays "Office").
void foundAt(int port, const QString &announced = QStringLiteral("Office"))
{
    // The list of found servers is started afresh and one resolved service is fed in by hand, so
    // no discovery on a real network is involved.
    gQLSS::gQLSSInit();
    gQLSS::gQLSSServiceResolved(announced + QStringLiteral(";testhost;Y"),
                                QStringLiteral("_quilletsubs._tcp."), QStringLiteral("local."),
                                QStringLiteral("127.0.0.1"), port, QString());
    // The chosen name is "Office" whatever was announced, so foundAt(port, "Other") gives a chosen
    // server that has not been found. The client is started last, when the found server and the
    // choice are both in place.
    gPreferences::gPref().SubServerName = QStringLiteral("Office");
    gQLSSServer::gQLSServerInit();
}

// A sub-server holding alice (password "Secret1"), under an identifier that accounts signed up later
// (from 5000 on) never take.
QStringList subServer(const QStringList &faults = {})
{
    // The stored password matches what the tests put into the preferences for alice, so her login
    // succeeds. Her name also serves as the one already taken at sign-up.
    const QJsonArray accounts{QJsonObject{{"id", "4001"}, {"user", "alice"}, {"password", "Secret1"}}};
    const QString path = home().path() + QStringLiteral("/subserver-state.json");
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(QJsonDocument(QJsonObject{{"accounts", accounts}}).toJson());
    // Closing flushes the state to disk before the caller starts a server that reads it.
    file.close();
    QStringList arguments{QStringLiteral("--subserver"), QStringLiteral("Office"), QStringLiteral("--state"),
                          path};
    // Every fault gets an option of its own: "delay 700" is passed as --fault followed by "delay
    // 700".
    for (const QString &fault : faults)
        arguments << QStringLiteral("--fault") << fault;
    return arguments;
}

// Sent straight to the field, so its clean-up on focus loss has run when this returns, without a
// real change of focus.
void leaveField(QWidget *field)
{
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(field, &out);
}

// Types the text key by key (characters a keyboard cannot send go in as key events of their own).
void type(QLineEdit *field, const QString &text)
{
    // Each character is a key press with an unknown key code and the character as its text, so it
    // passes through the field's key handling. The insert() calls elsewhere go round that
    // handling, as pasting does.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
    }
}

// Returns the data of the received frames with the given command, in order of arrival. The colon
// keeps a word from matching a longer one that starts the same, and the cut is at the first '=',
// so later ones survive: "newcontact:3.1=a=b" gives "a=b". That matters for base64 data, which may
// end in '='.
QStringList framesOf(const TestServer &server, const QString &word)
{
    QStringList out;
    for (const QString &frame : server.received())
        if (frame.startsWith(word + QLatin1Char(':')))
            out << frame.section(QLatin1Char('='), 1);
    return out;
}

} // namespace

class tst_SubServerAccount : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void buttonsOpenDialogs();
    void accountButtonsNeedAServer_data();
    void accountButtonsNeedAServer();
    void accountForm_data();
    void accountForm();
    void accountKeys();
    void accountTellsWhatIsLeftOut();
    void accountRefusedAtApply();
    void accountOutcomes_data();
    void accountOutcomes();
    void signUpCancelled();
    void contactUnlock_data();
    void contactUnlock();
    void contactOutcomes_data();
    void contactOutcomes();
    void contactOkThenNoInOneConnection();
    void passwordForm();
    void passwordOutcomes_data();
    void passwordOutcomes();

private:
    wServerConfig *config();
    // Lives from init() to cleanup(), so the alert counts in a test are its own.
    AlertSink *m_alerts = nullptr;
};

void tst_SubServerAccount::initTestCase()
{
    gApp::gAppLocalize();
    gAccount::gAccountConnectPoints();
    // With polls 50 ms apart, 21 of them take 1050 ms, the mark after which the row
    // "ok-after-21-polls" is named.
    cTicketWait::setPeriodOverride(50);
}

void tst_SubServerAccount::init()
{
    // Made first, so an alert raised while the preferences are loaded is already caught.
    m_alerts = new AlertSink;
    // Without the file the preferences start from their defaults instead of what the last test
    // saved.
    QFile::remove(home().dataFolder() + QStringLiteral("/QuilletPrefs"));
    gPreferences::gPrefNewRun();
    gPreferences::gPrefInit();
    cPreferences &p = gPreferences::gPref();
    // Passwords are kept in the keyring and not in the file, so removing the file does not remove
    // them and they are cleared here.
    p.SubServerPassword.clear();
    p.Password.clear();
    gQLSSServer::gQLSServerQuit();
    gServer::iServerQuit();
}

void tst_SubServerAccount::cleanup()
{
    // The run ends first, so nothing it sees while the windows close reaches the next test.
    gQLSSServer::gQLSServerQuit();
    if (wServerConfig *w = wServerConfig::openInstance())
        w->close();
    QTRY_VERIFY(!wServerConfig::openInstance());
    // The dialogs belong to the configuration window, and their going is waited for as well, so no
    // open instance is handed to the next test.
    QTRY_VERIFY(!wNewSubServerAccount::openInstance() && !wNewSubServerContact::openInstance() &&
                !wNewSubServerPassword::openInstance());
    // Repeated after the windows have gone, so the client is stopped whatever their closing set
    // off.
    gQLSSServer::gQLSServerQuit();
    // A cancelled or failed test can leave this set, as the flag does not depend on the dialog.
    // The tick is put back because accountOutcomes() changes it.
    gQLSSServer::gQLSServerSetRegistering(false);
    gQLSSServer::gQLSServerEngine()->setTickMilliseconds(1000.0 / 60.0);
    delete m_alerts;
    m_alerts = nullptr;
}

// The accessor supplies the window when none is open, so a test may call this first and later
// calls reach the same window.
wServerConfig *tst_SubServerAccount::config()
{
    return wServerConfig::wServerConfigAccessor();
}

void tst_SubServerAccount::buttonsOpenDialogs()
{
    // No server runs in this test; a found address is enough for the buttons, since nothing is
    // sent.
    foundAt(9);
    wServerConfig *w = config();
    for (QPushButton *b : {w->bbQLSSNewContact, w->bbQLSSNewPassword})
        QVERIFY(b->isEnabled());
    w->bbQLSSNewContact->click();
    QVERIFY(wNewSubServerContact::openInstance());
    QCOMPARE(wNewSubServerContact::openInstance()->parentWidget(), w);
    wNewSubServerContact::openInstance()->pbCancel->click();
    // Polled because the dialog may be destroyed some time after the click on Cancel.
    QTRY_VERIFY(!wNewSubServerContact::openInstance());
    w->bbQLSSNewPassword->click();
    QVERIFY(wNewSubServerPassword::openInstance());
    wNewSubServerPassword::openInstance()->pbCancel->click();
    QTRY_VERIFY(!wNewSubServerPassword::openInstance());
    // Turned on by hand, as this test is about what the click opens. When the button is on by
    // itself is covered by accountButtonsNeedAServer().
    w->bbQLSSCreateNewAccount->setEnabled(true);
    w->bbQLSSCreateNewAccount->click();
    QVERIFY(wNewSubServerAccount::openInstance());
    // Titled as the button that opened it.
    QCOMPARE(wNewSubServerAccount::openInstance()->windowTitle(), w->bbQLSSCreateNewAccount->text());
    QCOMPARE(wNewSubServerAccount::openInstance()->windowTitle(),
             gApp::gAppLocalizeGet("Create new account"));
}

void tst_SubServerAccount::accountButtonsNeedAServer_data()
{
    QTest::addColumn<QString>("found"); // the server found on the network, "" for none
    QTest::addColumn<bool>("chosen");   // the stored name is the found one
    QTest::newRow("none-found") << "" << false;
    // foundAt() announces "Annex" but stores "Office", so a server is there and yet it is not the
    // chosen one.
    QTest::newRow("stored-one-not-found") << "Annex" << false;
    QTest::newRow("stored-one-found") << "Office" << true;
}

void tst_SubServerAccount::accountButtonsNeedAServer()
{
    // The account buttons talk to the chosen sub-server: without one they stay off, and the user's
    // choice in the pop-up turns them on.
    QFETCH(QString, found);
    QFETCH(bool, chosen);
    if (found.isEmpty()) {
        gQLSS::gQLSSInit();
        gPreferences::gPref().SubServerName.clear();
    } else {
        foundAt(9, found);
    }
    wServerConfig *w = config();
    QVERIFY(w);
    w->doToolbarAction(QStringLiteral("QuilletSubServer"));
    // The pop-up must show no name at all when the stored server is missing, instead of falling
    // back on another one that was found.
    QCOMPARE(w->pmQLSS->currentText().isEmpty(), !chosen);
    const QList<QPushButton *> buttons{w->bbQLSSCreateNewAccount, w->bbQLSSNewPassword, w->bbQLSSNewContact};
    for (QPushButton *b : buttons)
        QVERIFY2(b->isEnabled() == chosen, qPrintable(b->objectName()));
    // click() on a disabled button does nothing, so the dialogs open exactly in the row where the
    // buttons are on.
    w->bbQLSSNewPassword->click();
    w->bbQLSSNewContact->click();
    QCOMPARE(wNewSubServerPassword::openInstance() != nullptr, chosen);
    QCOMPARE(wNewSubServerContact::openInstance() != nullptr, chosen);
    // The row with "Annex" found but not chosen goes on alone: picking it in the pop-up must store
    // the name and turn the buttons on.
    if (found.isEmpty() || chosen)
        return;
    w->pmQLSS->setCurrentIndex(w->pmQLSS->findText(found));
    QCOMPARE(gPreferences::gPref().SubServerName, found);
    for (QPushButton *b : buttons)
        QVERIFY2(b->isEnabled(), qPrintable(b->objectName()));
}

void tst_SubServerAccount::accountForm_data()
{
    QTest::addColumn<QStringList>("texts"); // name, user name, password, repeated, e-mail
    QTest::addColumn<QString>("stop");      // empty: Apply on, no stop icon
    // Three characters are enough in name, user name and password, and a '+' in the address is
    // accepted. The next rows go one below that limit, in different fields.
    QTest::newRow("three-each") << QStringList{"Ann", "bob", "abc", "abc", "a+b@example.org"} << "";
    QTest::newRow("name-two") << QStringList{"An", "bob", "abc", "abc", "a@example.org"} << "efName";
    // User name and password are both too short here; the icon goes to the user name, which comes
    // first in the form.
    QTest::newRow("several-short-first-wins")
        << QStringList{"Ann", "bo", "ab", "abc", "a@example.org"} << "efUserName";
    QTest::newRow("password-two") << QStringList{"Ann", "bob", "ab", "abc", "a@example.org"} << "efPassword";
    QTest::newRow("repeat-two") << QStringList{"Ann", "bob", "abc", "ab", "a@example.org"} << "efPassword2";
    // "a@b" has text on both sides of the '@' but no dot in the domain, and is refused.
    QTest::newRow("address-invalid") << QStringList{"Ann", "bob", "abc", "abc", "a@b"} << "efEmailaddress";
    // Pasted past the key filter: off until the focus loss cleans it.
    QTest::newRow("pasted-space-in-user")
        << QStringList{"Ann", "a b c", "abc", "abc", "a@example.org"} << "efUserName";
    QTest::newRow("pasted-punctuation-in-password")
        << QStringList{"Ann", "bob", "ab!c", "ab!c", "a@example.org"} << "efPassword";
}

void tst_SubServerAccount::accountForm()
{
    QFETCH(QStringList, texts);
    QFETCH(QString, stop);
    wNewSubServerAccount::showOn(config());
    wNewSubServerAccount *d = wNewSubServerAccount::openInstance();
    QVERIFY(!d->pbApply->isEnabled());
    QVERIFY(d->caNetwork->isHidden());
    // Must be in the order of the "texts" column, since the two lists are matched by index.
    const QList<QLineEdit *> fields{d->efName, d->efUserName, d->efPassword, d->efPassword2,
                                    d->efEmailaddress};
    // insert() skips the key filter but still signals a change, so forbidden characters get in and
    // the form's own check has to stop them.
    for (int i = 0; i < fields.size(); ++i)
        fields.at(i)->insert(texts.at(i));
    QCOMPARE(d->pbApply->isEnabled(), stop.isEmpty());
    // A null stopField() is read as an empty name, which is how the rows write "nothing to
    // complain about".
    QCOMPARE(d->stopField() ? d->stopField()->objectName() : QString(), stop);
    // The icon stands 23 pixels left of and 1 below the field's corner: a field at (100, 40) puts
    // it at (77, 41). With nothing to mark it is parked outside the sheet, so the test compares
    // positions and not visibility.
    if (d->stopField())
        QCOMPARE(d->ciStop->pos(), QPoint(d->stopField()->x() - 23, d->stopField()->y() + 1));
    else
        QVERIFY(!d->rect().intersects(d->ciStop->geometry()));
}

void tst_SubServerAccount::accountKeys()
{
    wNewSubServerAccount::showOn(config());
    wNewSubServerAccount *d = wNewSubServerAccount::openInstance();
    // The '!' is refused key by key, so "ab!c" arrives as "abc" in both fields without a focus
    // loss.
    type(d->efUserName, QStringLiteral("ab!c"));
    type(d->efPassword, QStringLiteral("ab!c"));
    QCOMPARE(d->efUserName->text(), QStringLiteral("abc"));
    QCOMPARE(d->efPassword->text(), QStringLiteral("abc"));
    // Inserted blanks do get in, giving "abc d e" at first, and leaving the field strips them.
    d->efUserName->insert(QStringLiteral(" d e"));
    leaveField(d->efUserName);
    QCOMPARE(d->efUserName->text(), QStringLiteral("abcde"));
    // Frame characters never reach a field, typed or pasted.
    d->efName->insert(QStringLiteral("An") + QChar(4) + QStringLiteral("n") + QChar(2));
    // No leaveField() comes before this: unlike the blanks above, the frame characters must be
    // gone at once.
    QCOMPARE(d->efName->text(), QStringLiteral("Ann"));
}

void tst_SubServerAccount::accountTellsWhatIsLeftOut()
{
    // A password field shows dots, so a refused key goes unseen ("Sub-Pw-41" becomes "SubPw41"):
    // the sheet says beside its fields which characters count, as the online sign-up form does.
    wNewSubServerAccount::showOn(config());
    wNewSubServerAccount *d = wNewSubServerAccount::openInstance();
    // The sheet has to be on screen, since the checks below look at visibility and at the final
    // geometry.
    QVERIFY(QTest::qWaitForWindowExposed(d));
    type(d->efPassword, QStringLiteral("Sub-Pw-41"));
    QCOMPARE(d->efPassword->text(), QStringLiteral("SubPw41"));
    const QLabel *rule = d->findChild<QLabel *>(QStringLiteral("st(5)"));
    QVERIFY(rule);
    QCOMPARE(rule->text(), loc("@@0112"));
    QVERIFY(rule->isVisible());
    // Whole on the sheet, clear of the other controls, and its lines fit its height.
    QVERIFY(d->rect().contains(rule->geometry()));
    for (const QWidget *other :
         std::initializer_list<const QWidget *>{d->gb, d->cvIcon, d->pbCancel, d->pbApply})
        QVERIFY2(!rule->geometry().intersects(other->geometry()), qPrintable(other->objectName()));
    // Compares the height the wrapped text needs at the label's real width with the height it has;
    // if it needed more, the last lines would be cut off.
    QVERIFY(rule->heightForWidth(rule->width()) <= rule->height());
    QVERIFY(lookShot(d, QStringLiteral("sub-server-account-sheet")));
}

void tst_SubServerAccount::accountRefusedAtApply()
{
    wNewSubServerAccount::showOn(config());
    wNewSubServerAccount *d = wNewSubServerAccount::openInstance();
    d->efName->insert(QStringLiteral("Ann"));
    d->efUserName->insert(QStringLiteral("bob"));
    d->efPassword->insert(QStringLiteral("Secret1"));
    // Differs from the password in the case of one letter, so the comparison has to be exact.
    d->efPassword2->insert(QStringLiteral("secret1"));
    d->efEmailaddress->insert(QStringLiteral("ann@example.org"));
    // Differing passwords do not keep Apply off. They are compared at the click, which then marks
    // the repeated field, queues nothing and shows no alert.
    QVERIFY(d->pbApply->isEnabled());
    d->pbApply->click();
    QCOMPARE(d->stopField(), d->efPassword2);
    QVERIFY(!gQLSSServer::gQLSServerRegistering());
    QVERIFY(gQLSSServer::gQLSServerStackCommand().isEmpty());
    QCOMPARE(m_alerts->count(), 0);
}

void tst_SubServerAccount::accountOutcomes_data()
{
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("explanation"); // empty: success
    QTest::addColumn<QString>("announced");   // the name the sub-server at the port goes by
    QTest::addColumn<bool>("endedAtAlert");   // the outcome comes with the run's end
    QTest::addColumn<double>("tickMs");       // the client's tick; its limits are so many ticks
    const double tick = 1000.0 / 60.0;
    QTest::newRow("ok") << QStringList{} << "bob" << QString() << "Office" << false << tick;
    QTest::newRow("ok-after-21-polls")
        << QStringList{"delay 700"} << "bob" << QString() << "Office" << false << tick;
    // Needs no fault: "alice" is in the state file of subServer(), so the server itself refuses
    // the name with 1100.
    QTest::newRow("user-taken") << QStringList{} << "alice" << gServer::iServerErrorText(1100) << "Office"
                                << false << tick;
    QTest::newRow("refused-without-code") << QStringList{"reply register no"} << "bob"
                                          << ServerErrors::notAcceptedText() << "Office" << false << tick;
    QTest::newRow("closed-mid-reply") << QStringList{"close register"} << "bob"
                                      << gServer::iServerErrorText(2003) << "Office" << true << tick;
    // The client's limits are counted in ticks, so a short tick makes it give up sooner: 300 ticks
    // last 5 s at 1000 / 60 ms, but 0.6 s at 2 ms.
    QTest::newRow("silent") << QStringList{"silent"} << "bob" << gServer::iServerErrorText(2003) << "Office"
                            << true << 2.0;
    // The server at the port calls itself "Other" while "Office" is chosen, so the client must
    // fail without talking to it.
    QTest::newRow("no-sub-server-of-that-name")
        << QStringList{} << "bob" << gServer::iServerErrorText(2001) << "Other" << true << tick;
}

void tst_SubServerAccount::accountOutcomes()
{
    QFETCH(QStringList, faults);
    QFETCH(QString, user);
    QFETCH(QString, explanation);
    QFETCH(QString, announced);
    QFETCH(bool, endedAtAlert);
    QFETCH(double, tickMs);
    TestServer server(subServer(faults));
    foundAt(server.port(), announced);
    gQLSSServer::gQLSServerEngine()->setTickMilliseconds(tickMs);
    // Whether the client's run was still going when each alert came.
    QList<bool> runningAtAlert;
    // Installing an empty handler returns the one in place, the alert sink's. It is then wrapped,
    // so the sink still records every alert and its answer is passed on.
    gAlert::Handler sink = gAlert::setHandler({});
    gAlert::setHandler([&](const gAlert::Request &request) {
        runningAtAlert << gQLSSServer::gQLSServerCommunicatorRunning();
        return sink(request);
    });
    // Puts the sink's handler back even when a failed check returns early. Without it the global
    // handler would go on referring to local variables that no longer exist.
    const auto restore = qScopeGuard([&] { gAlert::setHandler(std::move(sink)); });
    wServerConfig *w = config();
    wNewSubServerAccount::showOn(w);
    wNewSubServerAccount *d = wNewSubServerAccount::openInstance();
    QPointer<wNewSubServerAccount> guard(d);
    // The separator inside the name must vanish. "Annx" is expected in the preferences, the page
    // and the frame, where a surviving one would make five fields out of four.
    d->efName->insert(QStringLiteral("Ann") + QChar(4) + QStringLiteral("x"));
    d->efUserName->insert(user);
    d->efPassword->insert(QStringLiteral("pw7"));
    d->efPassword2->insert(QStringLiteral("pw7"));
    d->efEmailaddress->insert(QStringLiteral("ann@example.org"));
    d->pbApply->click();
    // True straight after the click. The fields are locked while the request is under way, but
    // Cancel stays on, which signUpCancelled() makes use of.
    QVERIFY(gQLSSServer::gQLSServerRegistering());
    QVERIFY(!d->efName->isEnabled());
    QVERIFY(d->pbCancel->isEnabled());
    if (explanation.isEmpty()) {
        // A successful sign-up is told by the dialog closing, without an alert.
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), 30000);
        QCOMPARE(m_alerts->count(), 0);
        const cPreferences &p = gPreferences::gPref();
        QCOMPARE((QStringList{p.SubServerUserName, p.SubServerPassword, p.SubServerContactInfo,
                              p.SubServerEmailAddress}),
                 (QStringList{user, "pw7", "Annx", "ann@example.org"}));
        // The page behind the dialog must show the new account too, not just the preferences.
        QCOMPARE((QStringList{w->efQLSSUserName->text(), w->efQLSSPassword->text(), w->efQLSSName->text(),
                              w->efQLSSEmailaddress->text()}),
                 (QStringList{user, "pw7", "Annx", "ann@example.org"}));
        const QString file = readText(home().dataFolder() + QStringLiteral("/QuilletPrefs"));
        QVERIFY(file.contains(QStringLiteral("ann@example.org")));
        QVERIFY(!file.contains(QStringLiteral("pw7"))); // the password went into the keyring
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(m_alerts->count(), 1, 30000);
        QCOMPARE(m_alerts->alerts().constFirst().message, loc("QuilletSubServer error"));
        QCOMPARE(m_alerts->alerts().constFirst().explanation, explanation);
        // A failure unlocks the form with its contents for another try and stores nothing.
        QVERIFY(d->efName->isEnabled());
        QVERIFY(d->caNetwork->isHidden());
        QVERIFY(gPreferences::gPref().SubServerUserName.isEmpty());
        // Where the connection itself failed, the run must be over before the user is told. The
        // list holds one entry per alert, so {false} also means a single alert.
        if (endedAtAlert)
            QCOMPARE(runningAtAlert, QList<bool>{false});
    }
    // The flag has to fall after success and failure alike, though perhaps a little after the
    // dialog has reacted.
    QTRY_VERIFY(!gQLSSServer::gQLSServerRegistering());
    if (announced != QLatin1String("Office")) {
        QVERIFY(server.received().isEmpty());
        return;
    }
    // value(0) gives an empty string when no frame came, so a missing request fails the comparison
    // instead of reading past the list.
    QCOMPARE(framesOf(server, QStringLiteral("register")).value(0).split(kSep),
             (QStringList{user, "pw7", "Annx", "ann@example.org"}));
}

void tst_SubServerAccount::signUpCancelled()
{
    // The answer is held back for 1.5 s, which leaves room to cancel between the request and its
    // reply.
    TestServer server(subServer({QStringLiteral("delay 1500")}));
    foundAt(server.port());
    wNewSubServerAccount::showOn(config());
    wNewSubServerAccount *d = wNewSubServerAccount::openInstance();
    d->efName->insert(QStringLiteral("Ann"));
    d->efUserName->insert(QStringLiteral("bob"));
    d->efPassword->insert(QStringLiteral("pw7"));
    d->efPassword2->insert(QStringLiteral("pw7"));
    d->efEmailaddress->insert(QStringLiteral("ann@example.org"));
    d->pbApply->click();
    // Cancelling has to wait until the server holds the request; before that, the test would cover
    // a command that had not been sent.
    QTRY_VERIFY_WITH_TIMEOUT(!framesOf(server, QStringLiteral("register")).isEmpty(), 20000);
    d->pbCancel->click();
    QTRY_VERIFY(!wNewSubServerAccount::openInstance());
    // The written request runs on: the flag stays until its answer.
    QVERIFY(gQLSSServer::gQLSServerRegistering());
    QTRY_VERIFY_WITH_TIMEOUT(!gQLSSServer::gQLSServerRegistering(), 30000);
    // The account may exist on the server by now, but the user cancelled, so its data must not
    // replace what is stored.
    QVERIFY(gPreferences::gPref().SubServerUserName.isEmpty()); // not stored
    QCOMPARE(m_alerts->count(), 0);
    // A note put now, by the account already set up, goes out after a login.
    cPreferences &p = gPreferences::gPref();
    p.SubServerUserName = QStringLiteral("alice");
    p.SubServerPassword = QStringLiteral("Secret1");
    const QString text = QStringLiteral("after the sign-up");
    // The note's text travels as base64, so it cannot contain the separator, while the checksum is
    // taken from the plain text. The empty strings at the end keep their places as fields.
    const qint64 note = gQLSSServer::gQLSServerCommandPut(
        QStringLiteral("putnote"),
        QStringList{"alice", QString::fromLatin1(text.toUtf8().toBase64()), "Default", "Default",
                    zOrovGlobals::zOrovCRCCalculate(text), "", "", "", ""}
            .join(kSep));
    QVERIFY(note != cServerEngine::kNotQueued);
    // Connected after the command was put, but no event loop runs in between. The signal's
    // arguments are read below as ticket, success and error code.
    QSignalSpy answered(gQLSSServer::gQLSServerEngine(), &cServerEngine::commandFinished);
    QTRY_VERIFY_WITH_TIMEOUT(!answered.isEmpty(), 30000);
    // The first answer after the sign-up must carry the note's ticket, so the late reply to the
    // cancelled request is not taken for it.
    QCOMPARE(answered.first().at(0).toLongLong(), note);
    // The answer first: a failure names its code (the server's words alone said nothing).
    QCOMPARE(answered.first().at(2).toInt(), 0);
    QVERIFY(answered.first().at(1).toBool());
    // (The words are named on failure: a loaded machine once showed a fourth.)
    QTRY_VERIFY2_WITH_TIMEOUT(server.receivedWords() == (QStringList{"register", "login", "putnote"}),
                              qPrintable(server.receivedWords().join(QLatin1Char(' '))), 20000);
    QVERIFY(server.events(QStringLiteral("fault")).isEmpty());
}

void tst_SubServerAccount::contactUnlock_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("unlocked");
    QTest::newRow("exact") << "Secret"
                           << "Secret" << true;
    QTest::newRow("other-case") << "Secret"
                                << "secret" << false;
    QTest::newRow("prefix") << "Secret"
                            << "Secre" << false;
    // The field starts out empty, which would match but changes nothing. Typing "x" and deleting
    // it makes a change that ends at the matching text.
    QTest::newRow("empty-stored-typed-and-deleted") << ""
                                                    << "x\b" << true;
}

void tst_SubServerAccount::contactUnlock()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(bool, unlocked);
    gPreferences::gPref().SubServerPassword = stored;
    wServerConfig *w = config();
    w->efQLSSName->setText(QStringLiteral("Ann"));
    // Not a valid address, on purpose: the password alone decides whether the fields and OK are
    // unlocked.
    w->efQLSSEmailaddress->setText(QStringLiteral("not-an-address"));
    wNewSubServerContact::showOn(w);
    wNewSubServerContact *d = wNewSubServerContact::openInstance();
    QCOMPARE(d->efName->text(), QStringLiteral("Ann"));
    QCOMPARE(d->efEmailaddress->text(), QStringLiteral("not-an-address"));
    QVERIFY(!d->efName->isEnabled());
    QVERIFY(!d->pbOK->isEnabled());
    // Entered one character at a time, so the match is judged at each step and must hold for the
    // final text. '\b' stands for a deletion.
    for (const QChar c : typed) {
        if (c == QLatin1Char('\b'))
            d->efPassword->backspace();
        else
            d->efPassword->insert(QString(c));
    }
    QCOMPARE(d->efName->isEnabled(), unlocked);
    QCOMPARE(d->efEmailaddress->isEnabled(), unlocked);
    QCOMPARE(d->pbOK->isEnabled(), unlocked);
}

void tst_SubServerAccount::contactOutcomes_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<QString>("explanation"); // empty: accepted; "-": nothing sent
    QTest::newRow("ok") << "alice" << QStringList{} << QString();
    QTest::newRow("refused-without-code")
        << "alice" << QStringList{"reply newcontact no"} << ServerErrors::notAcceptedText();
    QTest::newRow("error-code") << "alice" << QStringList{"error newcontact 1402"}
                                << gServer::iServerErrorText(1402);
    // With no stored user name there is no account to change, so the command is refused before it
    // is queued.
    QTest::newRow("no-account") << "" << QStringList{} << "-";
}

void tst_SubServerAccount::contactOutcomes()
{
    QFETCH(QString, user);
    QFETCH(QStringList, faults);
    QFETCH(QString, explanation);
    TestServer server(subServer(faults));
    foundAt(server.port());
    cPreferences &p = gPreferences::gPref();
    p.SubServerUserName = user;
    p.SubServerPassword = QStringLiteral("Secret1");
    wServerConfig *w = config();
    w->efQLSSName->setText(QStringLiteral("Ann"));
    w->efQLSSEmailaddress->setText(QStringLiteral("ann@example.org"));
    wNewSubServerContact::showOn(w);
    wNewSubServerContact *d = wNewSubServerContact::openInstance();
    QPointer<wNewSubServerContact> guard(d);
    // Matches the stored password, which unlocks the two fields and OK; without it the click below
    // would do nothing.
    d->efPassword->insert(QStringLiteral("Secret1"));
    d->efName->setText(QStringLiteral("Ann B"));
    d->efEmailaddress->setText(QStringLiteral("annb@example.org"));
    d->pbOK->click();
    // Nothing was queued, so the dialog must be usable at once, without an answer to wait for.
    if (explanation == QLatin1String("-")) {
        QVERIFY(d->pbOK->isEnabled());
        QVERIFY(d->caNetwork->isHidden());
        QVERIFY(gQLSSServer::gQLSServerStackCommand().isEmpty());
        return;
    }
    // Unlike the sign-up, this dialog does not let the user cancel while its request is under way.
    QVERIFY(!d->pbCancel->isEnabled());
    if (explanation.isEmpty()) {
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), 30000);
        // The new data reach the page and the preferences after the server has accepted them.
        QCOMPARE(w->efQLSSName->text(), QStringLiteral("Ann B"));
        QCOMPARE(w->efQLSSEmailaddress->text(), QStringLiteral("annb@example.org"));
        QCOMPARE(p.SubServerContactInfo, QStringLiteral("Ann B"));
        QCOMPARE(p.SubServerEmailAddress, QStringLiteral("annb@example.org"));
        QCOMPARE(m_alerts->count(), 0);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(m_alerts->count(), 1, 30000);
        // The alert names the sub-server, as the user may have several to choose from.
        QCOMPARE(m_alerts->alerts().constFirst().message,
                 QStringLiteral("Office: ") + loc("Server connection error"));
        QCOMPARE(m_alerts->alerts().constFirst().explanation, explanation);
        // After a refusal the dialog is fully usable again, while the page behind it still shows
        // the old name.
        QVERIFY(d->pbOK->isEnabled() && d->pbCancel->isEnabled() && d->efName->isEnabled());
        QCOMPARE(w->efQLSSName->text(), QStringLiteral("Ann"));
    }
    // Checked for accepted and refused changes alike: user name first, then the new name and
    // address.
    QCOMPARE(framesOf(server, QStringLiteral("newcontact")).value(0).split(kSep),
             (QStringList{"alice", "Ann B", "annb@example.org"}));
}

// An earlier contact change answered "ok" and this dialog's answered "no" in the same connection: the
// dialog tells the refusal and keeps the page as it was.
void tst_SubServerAccount::contactOkThenNoInOneConnection()
{
    // Declared before the peer, whose callback holds a reference to it, so it outlives the peer.
    int contactChanges = 0;
    ScriptedPeer peer(ScriptedPeer::frame("hello"), [&](QTcpSocket *socket, const QByteArray &payload) {
        // The key is the part before '=', such as "newcontact:3.1". The reply repeats it with
        // "=ok" for the first contact change and "=no" for the second.
        const QByteArray key = payload.left(payload.indexOf('='));
        if (key == "login:3.1")
            socket->write(ScriptedPeer::frame(key + "=ok"));
        else if (key == "newcontact:3.1")
            socket->write(ScriptedPeer::frame(key + (++contactChanges == 1 ? "=ok" : "=no")));
    });
    foundAt(peer.port());
    cPreferences &p = gPreferences::gPref();
    p.SubServerUserName = QStringLiteral("alice");
    p.SubServerPassword = QStringLiteral("Secret1");
    wServerConfig *w = config();
    w->efQLSSName->setText(QStringLiteral("Ann"));
    w->efQLSSEmailaddress->setText(QStringLiteral("ann@example.org"));
    // Connected before the first command is put, so the first entry is certain to be the earlier
    // change.
    QSignalSpy answered(gQLSSServer::gQLSServerEngine(), &cServerEngine::commandFinished);
    // Put past the dialog, straight into the queue. The ticket is kept to tell this answer from
    // the one to the dialog's own request.
    const qint64 earlier = gQLSSServer::gQLSServerCommandPut(
        QStringLiteral("newcontact"), QStringLiteral("Ann A") + kSep + QStringLiteral("a@example.org"));
    wNewSubServerContact::showOn(w);
    wNewSubServerContact *d = wNewSubServerContact::openInstance();
    d->efPassword->insert(QStringLiteral("Secret1"));
    d->efName->setText(QStringLiteral("Ann B"));
    d->pbOK->click();
    QTRY_COMPARE_WITH_TIMEOUT(m_alerts->count(), 1, 30000);
    QCOMPARE(m_alerts->alerts().constFirst().explanation, ServerErrors::notAcceptedText());
    // The earlier change finished first and well. A dialog that took any "ok" for its own would
    // have closed and stored "Ann B".
    QCOMPARE(answered.first().at(0).toLongLong(), earlier);
    QVERIFY(answered.first().at(1).toBool());
    // A single login and connection for both changes, so the two answers really came one after the
    // other in the same run.
    QCOMPARE(peer.words(), (QList<QByteArray>{"login", "newcontact", "newcontact"}));
    QCOMPARE(peer.connections(), 1);
    QCOMPARE(w->efQLSSName->text(), QStringLiteral("Ann"));
    QVERIFY(p.SubServerContactInfo != QLatin1String("Ann B"));
    QVERIFY(d->pbOK->isEnabled());
}

void tst_SubServerAccount::passwordForm()
{
    wNewSubServerPassword::showOn(config());
    wNewSubServerPassword *d = wNewSubServerPassword::openInstance();
    // The repeat field stays locked until the first one has text, which the two letters left of
    // "pa$$" provide.
    QVERIFY(!d->efNew2->isEnabled());
    type(d->efNew1, QStringLiteral("pa$$"));
    QCOMPARE(d->efNew1->text(), QStringLiteral("pa"));
    QVERIFY(d->efNew2->isEnabled());
    d->efNew1->setText(QStringLiteral("abc"));
    // The same letters in the other case count as different, so OK stays off.
    d->efNew2->setText(QStringLiteral("ABC"));
    QVERIFY(!d->pbOK->isEnabled());
    d->efOld->setText(QStringLiteral("old"));
    // Leaving the repeat field is what brings up the complaint. It empties both new fields, since
    // either may hold the slip, but keeps the old password.
    leaveField(d->efNew2);
    QTRY_COMPARE(m_alerts->count(), 1);
    QCOMPARE(m_alerts->alerts().constFirst().message, loc("Signup error"));
    QCOMPARE(m_alerts->alerts().constFirst().explanation,
             QStringLiteral("You have to enter the new password twice the same way. Try again!"));
    QVERIFY(d->efNew1->text().isEmpty());
    QVERIFY(d->efNew2->text().isEmpty());
    QCOMPARE(d->efOld->text(), QStringLiteral("old"));
    QVERIFY(!d->pbOK->isEnabled());
    // A pasted character outside the alphabet keeps OK off until the focus loss cleans it.
    d->efNew1->setText(QStringLiteral("a b"));
    // The two texts are equal, so it is the blank alone that keeps OK off.
    d->efNew2->setText(QStringLiteral("a b"));
    QVERIFY(!d->pbOK->isEnabled());
    // Both fields are left, so that each is cleaned and the pair is equal again as "ab".
    leaveField(d->efNew1);
    leaveField(d->efNew2);
    QCOMPARE(d->efNew1->text(), QStringLiteral("ab"));
    QVERIFY(d->pbOK->isEnabled());
}

void tst_SubServerAccount::passwordOutcomes_data()
{
    QTest::addColumn<QString>("old");
    QTest::addColumn<QString>("explanation"); // empty: accepted
    QTest::newRow("ok") << "Secret1" << QString();
    // The stored password stays right, so the login works and it is the password change itself
    // that the server refuses with 1121.
    QTest::newRow("wrong-current-password") << "Secret2" << gServer::iServerErrorText(1121);
}

void tst_SubServerAccount::passwordOutcomes()
{
    QFETCH(QString, old);
    QFETCH(QString, explanation);
    TestServer server(subServer());
    foundAt(server.port());
    cPreferences &p = gPreferences::gPref();
    p.SubServerUserName = QStringLiteral("alice");
    p.SubServerPassword = QStringLiteral("Secret1");
    wServerConfig *w = config();
    wNewSubServerPassword::showOn(w);
    wNewSubServerPassword *d = wNewSubServerPassword::openInstance();
    QPointer<wNewSubServerPassword> guard(d);
    d->efOld->setText(old);
    d->efNew1->setText(QStringLiteral("Fresh9"));
    d->efNew2->setText(QStringLiteral("Fresh9"));
    d->pbOK->click();
    // As with the contact change, Cancel is off until the answer comes.
    QVERIFY(!d->pbCancel->isEnabled());
    if (explanation.isEmpty()) {
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), 30000);
        QCOMPARE(p.SubServerPassword, QStringLiteral("Fresh9"));
        QCOMPARE(w->efQLSSPassword->text(), QStringLiteral("Fresh9"));
        QCOMPARE(m_alerts->count(), 0);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(m_alerts->count(), 1, 30000);
        QCOMPARE(m_alerts->alerts().constFirst().explanation, explanation);
        // The old password must stay stored after a refusal, because the server still expects it
        // at the next login.
        QCOMPARE(p.SubServerPassword, QStringLiteral("Secret1"));
        QVERIFY(d->pbOK->isEnabled());
        // The new password is kept in the form, so the user needs to correct just the old one.
        QCOMPARE(d->efNew1->text(), QStringLiteral("Fresh9"));
    }
    // The data of this command are base64 as a whole, so they are decoded before being split at
    // the separator.
    const QString sent = QString::fromUtf8(
        QByteArray::fromBase64(framesOf(server, QStringLiteral("newpassword")).value(0).toLatin1()));
    // The frame carries the old password as typed, "Secret2" in the failing row, which shows that
    // the server and not the dialog judges it.
    QCOMPARE(sent.split(kSep), (QStringList{"alice", old, "Fresh9"}));
}

QUILLET_TEST_MAIN(tst_SubServerAccount)
#include "tst_subserveraccount.moc"
