// The account dialogs against a real server on loopback: the account's life, errors and waits.
#include "AccountServerTests.h"
#include "SavingNoteWindow.h"

#include "account/cLockCanvas.h"
#include "account/cTicketWait.h"
#include "account/gAccount.h"
#include "account/wApplyValid.h"
#include "account/wNewContact.h"
#include "account/wNewPassword.h"
#include "account/wServerAccount.h"
#include "account/wServerConfig.h"
#include "app/App.h"
#include "common/cPreferences.h"
#include "common/gAppBase.h"
#include "common/gPreferences.h"
#include "contacts/stores/gContacts.h"
#include "net/cQLSInfoLoader.h"
#include "net/cServerEngine.h"
#include "net/gServer.h"
#include "notes/manager/zOrovGlobals.h"
#include "notes/stores/CategoriesGlobals.h"
#include "notes/stores/cNote.h"
#include "notes/stores/cNotes.h"
#include "notes/stores/gLayers.h"
#include "notes/window/NoteWindowBase.h"
#include "platform/SecretStore.h"
#include "shell/ConnectionPoints.h"
#include "shell/MenuEN.h"
#include "shell/cBackgroundJob.h"
#include "shell/gBackgroundJob.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTcpServer>
#include <QTimer>

using namespace AccountServerTests;
using namespace AccountTests;
using namespace QuilletTest;

namespace {

using FakeWindow = QuilletTest::SavingNoteWindow;

QString notesPath()
{
    return home().documentsFolder() + QStringLiteral("/Quillets");
}

// Asks the secret store itself, not the preferences in memory, so a test can tell that a password
// was really written there or removed.
QString storedSecret(const QString &element)
{
    return SecretStore::readSecretBlocking(QStringLiteral("Quillet3"), element).secret;
}

// An item that the menu does not know counts as disabled, so a misspelt name fails a check for
// enabled but passes a check for disabled.
bool menuItemEnabled(const char *name)
{
    const QAction *item = MenuEN::instance()->item(QLatin1String(name));
    return item && item->isEnabled();
}

} // namespace

// Every test starts from the empty notes file, fresh preferences and new alert sink that init()
// sets up, then makes its own TestServer or points the client at an address that does not answer.
// The dialogs are driven through their widgets; results are read from the preferences, the alert
// sink and the frames the server logged.
class tst_AccountServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void accountLife();
    void errors_data();
    void errors();
    void signUpNamesWhereItTried();
    void cancelWhileConnecting();
    void ownTicketDecides();
    void escapeDuringWait();
    void localNetworkSwitch_data();
    void localNetworkSwitch();

private:
    AlertSink *m_alerts = nullptr;
};

void tst_AccountServer::initTestCase()
{
    gApp::gAppInitResources();
    gApp::gAppLocalize();
    gAccount::gAccountConnectPoints();
    gServer::iServerConnectPoints();
}

// Order matters: old note windows are closed before the preferences are replaced, and the notes
// file, category, layer and window factory are in place before zOrovInit() is called.
void tst_AccountServer::init()
{
    // A new sink for each test, so alert counts start at zero.
    m_alerts = new AlertSink;
    zOrovGlobals::zOrovCloseAll();
    zOrovGlobals::zOrovReset();
    freshPreferences();
    cPreferences &p = gPreferences::gPref();
    p.NoteShow = QStringLiteral("##1##");
    p.DefaultTheme = QStringLiteral("Default");
    p.DefaultCategory = QStringLiteral("Default");
    QDir().mkpath(home().documentsFolder());
    QFile notes(notesPath());
    // Truncate drops the notes that an earlier test saved under the same path.
    notes.open(QIODevice::WriteOnly | QIODevice::Truncate);
    notes.write("<root><notes></notes></root>");
    notes.close();
    p.LocalPath = notesPath();
    CategoriesGlobals::CategoriesInit();
    CategoriesGlobals::CategoriesReplaceAll({"Default"}, {}, {});
    gLayers::LayerTable layers;
    layers.append({"Default", "0", "3"});
    gLayers::gLayersReplaceAll(layers);
    gContacts::ContactsInit();
    // Notes opened during a test get the test's own window class in place of the program's.
    zOrovGlobals::zOrovSetWindowFactory([] { return new FakeWindow; });
    zOrovGlobals::zOrovInit();
    shortClient();
}

// The client is ended first and the sink deleted last, so the sink is still there while the client
// and the note windows are being shut down.
void tst_AccountServer::cleanup()
{
    endClient();
    zOrovGlobals::zOrovCloseAll();
    zOrovGlobals::zOrovReset();
    delete m_alerts;
    m_alerts = nullptr;
}

// One account followed from sign-up to destruction on one server. The steps build on each other:
// the identifier of the registration is checked again at the end, the password set in the middle
// is the one the contact change needs, and the name used first is the one refused later.
void tst_AccountServer::accountLife()
{
    TestServer server;
    useServerAt(server.port());
    cPreferences &p = gPreferences::gPref();
    // With the debug logs on, no secret reaches them (checked at the end).
    gApp::gAppSetDebug(true);

    // The menu item: the window on its account page, sign-up offered.
    wServerConfig *w = openWindow();
    QVERIFY(w);
    QCOMPARE(w->pp->currentIndex(), 0);
    QVERIFY(w->bbQLS->isEnabled());
    App::instance()->doSetMenus(); // as start-up leaves the menus
    QVERIFY(!menuItemEnabled("miSynchronize"));

    // Sign-up: one "register" frame of 8 fields, no login before it.
    QPointer<wServerAccount> form = signUp(QStringLiteral("annex"), QStringLiteral("first1"));
    QVERIFY(form);
    QTRY_VERIFY_WITH_TIMEOUT(wApplyValid::openInstance(), 20000);
    // The QPointer turns null when the form is deleted, so this checks that the form is gone and
    // not merely hidden.
    QVERIFY(!form);
    // The whole list is compared, so a login or any other command sent before or after the
    // registration would fail here.
    QCOMPARE(server.receivedWords(), QStringList{QStringLiteral("register")});
    const QStringList registers = framesOf(server, QStringLiteral("register"));
    QCOMPARE(registers.size(), 1);
    QVERIFY(registers.constFirst().startsWith(QStringLiteral("register:1=")));
    QCOMPARE(valueOf(registers.constFirst()).split(kSep).size(), 8);
    QCOMPARE(p.UserName, QStringLiteral("annex"));
    QCOMPARE(p.Password, QStringLiteral("first1"));
    const QString file = readText(prefsFile());
    QVERIFY(file.contains(QStringLiteral("<username>annex</username>")));
    QVERIFY(file.contains(QStringLiteral("<name>Ann Example</name>")));
    QVERIFY(file.contains(QStringLiteral("<emailaddress>ann@example.org</emailaddress>")));
    // The password must stay out of the preferences file; the next check finds it in the secret
    // store instead.
    QVERIFY(!file.contains(QStringLiteral("first1")));
    QCOMPARE(storedSecret(QStringLiteral("password")), QStringLiteral("first1"));
    QVERIFY(!gServer::iServerRegistering());
    QVERIFY(!w->bbQLS->isEnabled());

    // The mailed identifier typed into the sheet, Return.
    QTRY_VERIFY_WITH_TIMEOUT(!server.events(QStringLiteral("registered")).isEmpty(), 20000);
    // The server's log stands in for the mail: the identifier it reports is the one a user would
    // have to type.
    const QString id =
        server.events(QStringLiteral("registered")).constLast().value(QStringLiteral("id")).toString();
    wApplyValid *sheet = wApplyValid::openInstance();
    sheet->efNetworkID->setText(id);
    QTest::keyClick(sheet->efNetworkID, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!wApplyValid::openInstance(), 20000);
    QCOMPARE(p.NetworkID, id);
    QVERIFY(readText(prefsFile()).contains(QStringLiteral("<networkid>") + id));
    QCOMPARE(w->efNetworkID->text(), id);
    QVERIFY(w->rbCheckAuto->isChecked());
    QVERIFY(menuItemEnabled("miSynchronize"));

    // The scheduler's follow-up: checks every 5 minutes, shown, and kept after the next click.
    QVERIFY(gApp::gAppDidSignup());
    // Set to 30 so that the change to 5 can be seen. Event_Action() is called directly, with no
    // wait for the scheduler. The click then writes the page back, so a field still showing 30
    // would put 30 into the preferences again.
    p.CheckServerAutoMinute = 30;
    gBackgroundJob::BackgroundInit();
    gBackgroundJob::BackgroundJob()->Event_Action();
    // Stops the scheduler at once, so that it adds no actions of its own to the steps that follow.
    gBackgroundJob::BackgroundQuit();
    QCOMPARE(w->efCheckMinutes->text(), QStringLiteral("5"));
    w->cbSynchronizeStartup->click();
    QCOMPARE(p.CheckServerAutoMinute, 5);
    QVERIFY(p.CheckServerAuto);
    // The run in progress has to finish before the next request; the same wait ends the later
    // steps.
    QTRY_VERIFY_WITH_TIMEOUT(!gServer::iServerCommunicatorRunning(), 20000);

    // The padlock, then a new password.
    QTest::mouseClick(w->cvLock, Qt::LeftButton);
    QVERIFY(w->bbNewPassword->isEnabled());
    w->bbNewPassword->click();
    // Opening the sheet locks the page again, which is why the padlock is clicked a second time
    // before the contact change.
    QVERIFY(w->locked());
    wNewPassword *change = wNewPassword::openInstance();
    QVERIFY(change);
    change->efOld->setText(QStringLiteral("first1"));
    change->efNew1->setText(QStringLiteral("second2"));
    change->efNew2->setText(QStringLiteral("second2"));
    QVERIFY(change->pbOK->isEnabled());
    change->pbOK->click();
    QTRY_VERIFY_WITH_TIMEOUT(!wNewPassword::openInstance(), 20000);
    const QStringList newPasswords = framesOf(server, QStringLiteral("newpassword"));
    QCOMPARE(newPasswords.size(), 1);
    // The value is one Base64 text holding user name, old password and new password, so it is
    // decoded before the comparison.
    QCOMPARE(fromBase64(valueOf(newPasswords.constFirst())),
             QStringLiteral("annex") + kSep + QStringLiteral("first1") + kSep + QStringLiteral("second2"));
    QCOMPARE(p.Password, QStringLiteral("second2"));
    QCOMPARE(w->efPassword->text(), QStringLiteral("second2"));
    QCOMPARE(storedSecret(QStringLiteral("password")), QStringLiteral("second2"));
    QTRY_VERIFY_WITH_TIMEOUT(!gServer::iServerCommunicatorRunning(), 20000);
    // "Check server" logs in with it.
    const int loginsBefore = int(framesOf(server, QStringLiteral("login")).size());
    gServer::iServerCheck(true);
    QTRY_VERIFY_WITH_TIMEOUT(framesOf(server, QStringLiteral("login")).size() > loginsBefore, 20000);
    const QStringList loginFields =
        fromBase64(valueOf(framesOf(server, QStringLiteral("login")).constLast())).split(kSep);
    // The third field of the decoded login is the password. value() gives an empty string for a
    // login with too few fields, so the check fails and does not read past the end.
    QCOMPARE(loginFields.value(2), QStringLiteral("second2"));
    QTRY_VERIFY_WITH_TIMEOUT(!gServer::iServerCommunicatorRunning(), 20000);
    QCOMPARE(m_alerts->count(), 0);

    // New contact information: sent, saved at once, shown.
    QTest::mouseClick(w->cvLock, Qt::LeftButton);
    w->bbNewContact->click();
    wNewContact *contact = wNewContact::openInstance();
    QVERIFY(contact);
    // The password changed a moment ago is the valid one here; "first1" is out of date.
    contact->efPassword->setText(QStringLiteral("second2"));
    contact->efName->setText(QStringLiteral("Ann Other"));
    contact->efEmailaddress->setText(QStringLiteral("other@example.org"));
    QVERIFY(contact->pbOK->isEnabled());
    contact->pbOK->click();
    QTRY_VERIFY_WITH_TIMEOUT(!wNewContact::openInstance(), 20000);
    const QStringList contacts = framesOf(server, QStringLiteral("newcontact"));
    QCOMPARE(contacts.size(), 1);
    // Unlike the password change, this value is compared as sent, without decoding. The password
    // typed into the sheet is not part of it.
    QCOMPARE(valueOf(contacts.constFirst()), QStringLiteral("annex") + kSep + QStringLiteral("Ann Other") +
                                                 kSep + QStringLiteral("other@example.org"));
    // Checked before any further click on the page, so the save must come from the answer itself.
    QVERIFY(readText(prefsFile()).contains(QStringLiteral("<name>Ann Other</name>")));
    QCOMPARE(w->efName->text(), QStringLiteral("Ann Other"));
    QCOMPARE(w->efEmailaddress->text(), QStringLiteral("other@example.org"));
    QTRY_VERIFY_WITH_TIMEOUT(!gServer::iServerCommunicatorRunning(), 20000);

    // Destroy: Cancel changes nothing; OK leaves a note without the password and forgets the account.
    QVERIFY(w->bbDestroyID->isEnabled());
    // The sink answers the question in the user's place: 1 stands for Cancel, 0 for OK.
    m_alerts->setAnswer(1);
    w->bbDestroyID->click();
    QCOMPARE(m_alerts->count(), 1);
    QCOMPARE(p.NetworkID, id);
    QVERIFY(wServerConfig::openInstance());
    m_alerts->setAnswer(0);
    // Counted after the cancelled attempt, so the one additional note comes from the confirmed
    // one.
    const int notesBefore = int(zOrovGlobals::iNotes()->NoteArray.size());
    w->bbDestroyID->click();
    QTRY_VERIFY_WITH_TIMEOUT(!wServerConfig::openInstance(), 20000);
    QCOMPARE(int(zOrovGlobals::iNotes()->NoteArray.size()), notesBefore + 1);
    // The count above has just been verified, so the array is not empty and its last entry is the
    // new note.
    const QString note = zOrovGlobals::iNotes()->NoteArray.constLast()->Message;
    // Six parts after splitting mean five line breaks; a closing line break would add an empty
    // seventh part.
    QCOMPARE(note.split(QLatin1Char('\n')).size(), 6);
    QVERIFY(note.startsWith(QStringLiteral("You have destroyed your QuilletServer account.")));
    QVERIFY(note.contains(QStringLiteral("NetworkID=") + id));
    QVERIFY(!note.contains(QStringLiteral("second2")));
    QVERIFY(p.NetworkID.isEmpty() && p.UserName.isEmpty() && p.Password.isEmpty() && p.Name.isEmpty() &&
            p.Emailaddress.isEmpty());
    // The file is read again because the earlier checks saw the account's name in it. Both the
    // file and the secret store must have let go of the account.
    const QString cleared = readText(prefsFile());
    QVERIFY(!cleared.contains(QStringLiteral("annex")));
    QVERIFY(storedSecret(QStringLiteral("password")).isEmpty());

    // Signed up again in the same run: the old name is taken, a new one is accepted.
    w = openWindow();
    QVERIFY(w->bbQLS->isEnabled());
    // Drops the alerts of the destroy step, so that the count of 1 awaited below belongs to the
    // refused sign-up.
    m_alerts->clear();
    form = signUp(QStringLiteral("annex"), QStringLiteral("third3"));
    QTRY_VERIFY_WITH_TIMEOUT(m_alerts->count() == 1, 20000);
    QCOMPARE(m_alerts->alerts().constFirst().message,
             gApp::gAppLocalizeGet(QStringLiteral("QuilletServer error")));
    QVERIFY(m_alerts->alerts().constFirst().explanation.endsWith(QStringLiteral("[1100]")));
    // The form survives the refusal with Apply enabled, so the second attempt changes the user
    // name and reuses all the other fields.
    QVERIFY(form && form->pbApply->isEnabled());
    form->efUserName->setText(QStringLiteral("annex2"));
    form->pbApply->click();
    QTRY_VERIFY_WITH_TIMEOUT(wApplyValid::openInstance(), 20000);
    QCOMPARE(p.UserName, QStringLiteral("annex2"));
    // OK with no identifier typed just closes the sheet; the test has no further use for this
    // second account.
    wApplyValid::openInstance()->pbOK->click();
    QTRY_VERIFY_WITH_TIMEOUT(!wApplyValid::openInstance(), 20000);
    // The flag belongs to the process and would otherwise carry over into the next test.
    gApp::gAppSetDidSignup(false);
    // Nothing reached the server out of turn: the follow-up's check right after the sign-up logged in.
    QVERIFY2(server.events(QStringLiteral("fault")).isEmpty(),
             qPrintable(server.receivedWords().join(QLatin1Char(' '))));
    gApp::gAppSetDebug(false);
    const QString logs =
        readText(gApp::gAppDebugLogPath()) + readText(gApp::gAppTraceLogPath()) + readText(prefsFile());
    QVERIFY(!logs.isEmpty());
    // The password frame holds both passwords in Base64, where a search for the plain words would
    // miss them. Its encoded value is therefore looked for as well.
    const QString encoded = valueOf(newPasswords.constFirst());
    for (const QString &secret :
         {QStringLiteral("first1"), QStringLiteral("second2"), QStringLiteral("third3"), encoded})
        QVERIFY2(!logs.contains(secret), qPrintable(secret));
}

// A row gives the request, the verb for the server, and the alert's title and the end of its text.
// For example "error register 1100" makes the server answer the registration with that error, and
// the alert has to end in "[1100]". The sign-up form and the two sheets use different titles.
void tst_AccountServer::errors_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("verb"); // "" for a closed port
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("textEnd");
    const QString server = gApp::gAppLocalizeGet(QStringLiteral("QuilletServer error"));
    const QString connection = gApp::gAppLocalizeGet(QStringLiteral("Server connection error"));
    QTest::newRow("register-1100") << "register"
                                   << "error register 1100" << server << "[1100]";
    QTest::newRow("register-1101") << "register"
                                   << "error register 1101" << server << "[1101]";
    QTest::newRow("register-closed-port") << "register"
                                          << "" << server << "[2001]";
    // No server address known (the information site could not be reached): the form's alert only.
    QTest::newRow("register-no-address") << "register"
                                         << "no-address" << server << "[2001]";
    QTest::newRow("register-no") << "register"
                                 << "reply register no" << server << "The server did not accept the request.";
    QTest::newRow("newpassword-1121") << "newpassword"
                                      << "error newpassword 1121" << connection << "[1121]";
    QTest::newRow("newpassword-no") << "newpassword"
                                    << "reply newpassword no" << connection
                                    << "The server did not accept the request.";
    // A password change logs in first, so a silent server is met at the login and the alert
    // carries 2004.
    QTest::newRow("newpassword-silent-login") << "newpassword"
                                              << "silent" << connection << "[2004]";
    // A dropped connection is reported as the run's time-out, as every other command of the client.
    QTest::newRow("newpassword-drops") << "newpassword"
                                       << "close newpassword" << connection << "[2003]";
    QTest::newRow("newcontact-no") << "newcontact"
                                   << "reply newcontact no" << connection
                                   << "The server did not accept the request.";
    QTest::newRow("newcontact-silent-login") << "newcontact"
                                             << "silent" << connection << "[2004]";
    QTest::newRow("newcontact-drops") << "newcontact"
                                      << "close newcontact" << connection << "[2003]";
    // Nothing listens on the port, so the run fails on connecting, before any login: 2001, as for
    // the sign-up.
    QTest::newRow("newcontact-closed-port") << "newcontact"
                                            << "" << connection << "[2001]";
}

// Runs one failing request and checks what the user is left with: one alert with the right title
// and ending, controls enabled again, typed text kept, preferences unchanged and no command left
// waiting in the client.
void tst_AccountServer::errors()
{
    QFETCH(QString, command);
    QFETCH(QString, verb);
    QFETCH(QString, title);
    QFETCH(QString, textEnd);
    TestServer server({QStringLiteral("--seed"), QStringLiteral("demo")});
    // This verb is a mark for the test itself and is not sent to the server; neither is the empty
    // one.
    const bool noAddress = verb == QLatin1String("no-address");
    if (!verb.isEmpty() && !noAddress)
        sendVerb(server, verb);
    // Three cases: port 0 when no address is to be known, a port where nothing listens for the
    // empty verb, and the server's own port for the rest.
    useServerAt(noAddress ? 0 : verb.isEmpty() ? closedPort() : server.port());
    cPreferences &p = gPreferences::gPref();
    // The two sheets act on an existing account, so one is seeded for them. A sign-up starts
    // without one.
    if (command != QLatin1String("register"))
        seedAccount();
    // A copy, taken after the seeding, so the comparisons at the end are made against the account
    // as the request found it.
    const cPreferences before = p;
    // A silent server or no address: nothing but the login's or the address's deadline ends the run.
    if (verb == QLatin1String("silent") || noAddress)
        waitRunsOut();
    QObject waits;
    if (verb.startsWith(QLatin1String("close ")))
        shortOnceWritten(&waits);
    const QList<QWidget *> controls = startRequest(command);
    QVERIFY(!controls.constFirst()->isEnabled());
    // What was typed stays for another try.
    QStringList typed;
    // Buttons are passed over by the cast. text() returns what was typed even where a password
    // field shows dots, so passwords are compared too.
    for (QWidget *control : controls)
        if (auto *field = qobject_cast<QLineEdit *>(control))
            typed << field->text();
    QTRY_VERIFY_WITH_TIMEOUT(m_alerts->count() >= 1, 30000);
    const gAlert::Request &alert = m_alerts->alerts().constLast();
    QCOMPARE(alert.message, title);
    QVERIFY2(alert.explanation.endsWith(textEnd), qPrintable(alert.explanation));
    QStringList kept;
    // Walks the controls in the same order as before, so the two lists match entry by entry.
    for (QWidget *control : std::as_const(controls)) {
        QVERIFY2(control->isEnabled(), qPrintable(control->objectName()));
        if (auto *field = qobject_cast<QLineEdit *>(control))
            kept << field->text();
    }
    QCOMPARE(kept, typed);
    QCOMPARE(p.Password, before.Password);
    QCOMPARE(p.Name, before.Name);
    QCOMPARE(p.UserName, before.UserName);
    // A failed command must not stay queued, or the next run would send it. Case is ignored so
    // that no spelling of the word slips through.
    QVERIFY(!gServer::iServerStackCommand().contains(command, Qt::CaseInsensitive));
    QVERIFY(!gServer::iServerRegistering());
    // One failure, one alert.
    QVERIFY2(!QTest::qWaitFor([this] { return m_alerts->count() > 1; }, 300), qPrintable(m_alerts->shown()));
}

// Uses the real information loader against the test server's own HTTP port, so the address goes
// the whole way from ip.txt to the alert text.
void tst_AccountServer::signUpNamesWhereItTried()
{
    // The information site names an address where nothing listens: the sign-up says which server it
    // tried, at which port, where that address came from, and what to do. The next try asks the site
    // again and reaches the server the site names by then.
    TestServer server({QStringLiteral("--seed"), QStringLiteral("demo")});
    // The port is put into ip.txt here and looked for in the alert below.
    const int closed = closedPort();
    sendVerb(server, QStringLiteral("httpfile ip.txt 127.0.0.1:%1").arg(closed));
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.httpPort());
    const QByteArray bases = qgetenv("QUILLET_INFO_BASES");
    // The same site is named twice, so a loader that moves on to the second entry still asks this
    // server.
    qputenv("QUILLET_INFO_BASES", (base + QLatin1Char(',') + base).toLatin1());
    // A failing check returns from the function at once. The guard puts the environment and the
    // info loader back on that path as well.
    const auto restore = qScopeGuard([&bases] {
        qputenv("QUILLET_INFO_BASES", bases);
        useInfoLoaderAt(0);
    });
    // The factory is replaced before QLSInfoLoaderInit() is called, so the loader made from then
    // on is the real one.
    ConnectionPoints::points().makeInfoLoader = [] {
        return std::make_unique<cQLSInfoLoader>();
    };
    gBackgroundJob::QLSInfoLoaderInit();
    gServer::iServerInit();
    answersGetTime();
    openWindow();
    wServerAccount *form = signUp(QStringLiteral("newuser"), QStringLiteral("pw1"));
    QVERIFY(form);
    QTRY_VERIFY_WITH_TIMEOUT(m_alerts->count() >= 1, 30000);
    // Kept as a copy, so it does not depend on what the sink records during the second try.
    const gAlert::Request told = m_alerts->alerts().constLast();
    QCOMPARE(told.message, gApp::gAppLocalizeGet(QStringLiteral("QuilletServer error")));
    // Three things must be in the text: the host with its port, the full address of the ip.txt
    // that named it, and the code 2001 at the very end.
    QVERIFY2(told.explanation.contains(QStringLiteral("127.0.0.1, port %1").arg(closed)) &&
                 told.explanation.contains(base + QStringLiteral("/info/350/ip.txt")) &&
                 told.explanation.endsWith(QStringLiteral("[2001]")),
             qPrintable(told.explanation));
    // The failed try went to the closed port, so the frame awaited further down can come from the
    // second try alone.
    QVERIFY(framesOf(server, QStringLiteral("register")).isEmpty());

    // The site names the server now; the user tries again.
    sendVerb(server, QStringLiteral("httpfile ip.txt 127.0.0.1:%1").arg(server.port()));
    QTRY_VERIFY_WITH_TIMEOUT(form->pbApply->isEnabled(), 20000);
    form->pbApply->click();
    QTRY_VERIFY_WITH_TIMEOUT(!framesOf(server, QStringLiteral("register")).isEmpty(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(requestDone(QStringLiteral("register")), 30000);
    // Still the one alert of the first try: the second try ended without another.
    QCOMPARE(m_alerts->count(), 1);
}

void tst_AccountServer::cancelWhileConnecting()
{
    // An address that answers nothing: the request is still unsent when Cancel comes.
    useServerAt(9, QStringLiteral("10.250.0.9"));
    openWindow();
    wServerAccount *form = signUp(QStringLiteral("gone"), QStringLiteral("pw1"));
    QVERIFY(form);
    QVERIFY(gServer::iServerRegistering());
    // The one queued command is the registration; Cancel has to bring this count to 0.
    QCOMPARE(gServer::iServerCommandCount(), 1);
    form->pbCancel->click();
    QTRY_VERIFY_WITH_TIMEOUT(!wServerAccount::openInstance(), 20000);
    QCOMPARE(gServer::iServerCommandCount(), 0);
    QVERIFY(!gServer::iServerRegistering());
    // Ends the run that is still busy with the dead address before the client is pointed at a real
    // server.
    gServer::iServerQuit();
    // The next run logs in as usual.
    TestServer server({QStringLiteral("--seed"), QStringLiteral("demo")});
    useServerAt(server.port());
    cPreferences &p = gPreferences::gPref();
    p.NetworkID = QStringLiteral("1001");
    p.UserName = QStringLiteral("alice");
    p.Password = QStringLiteral("alicepw");
    gServer::iServerCheck(true);
    QTRY_VERIFY_WITH_TIMEOUT(server.receivedWords().contains(QStringLiteral("login")), 20000);
    // The login has arrived by now. A cancelled registration left in the queue would show up among
    // the words of this run.
    QVERIFY(!server.receivedWords().contains(QStringLiteral("register")));
}

void tst_AccountServer::ownTicketDecides()
{
    // A run already holds an error (a note to an unknown user); the change's own answer decides.
    TestServer server({QStringLiteral("--seed"), QStringLiteral("demo")});
    useServerAt(server.port());
    cPreferences &p = gPreferences::gPref();
    p.NetworkID = QStringLiteral("1001");
    p.UserName = QStringLiteral("alice");
    p.Password = QStringLiteral("alicepw");
    p.Emailaddress = QStringLiteral("alice@example.org");
    wServerConfig *w = openWindow();
    QObject waits;
    // The refusal is part of the plan, so the waits that follow it are shortened.
    refusalWaitsShort(&waits); // the note to an unknown user is refused
    const QString note = QStringLiteral("nobody") + kSep + QStringLiteral("hello");
    // Queued before the contact change, so the run meets the note's error first and the change has
    // to be judged by its own answer.
    gServer::iServerCommandPut(QStringLiteral("putnote"), note);
    wNewContact::showOn(w);
    wNewContact *d = wNewContact::openInstance();
    d->efPassword->setText(QStringLiteral("alicepw"));
    d->efName->setText(QStringLiteral("Alice C"));
    d->pbOK->click();
    QTRY_VERIFY_WITH_TIMEOUT(!wNewContact::openInstance(), 20000);
    // The new name is stored although another command in the run failed.
    QCOMPARE(p.Name, QStringLiteral("Alice C"));
    // The server's log line of its refusal may be read after the client has its answer.
    const auto refused = [&server] {
        // Looks through the frames the server sent for the refusal. Without this proof the missing
        // alert would say little, because the error might not have occurred at all.
        for (const QJsonObject &out : server.events(QStringLiteral("out")))
            if (out.value(QStringLiteral("frame")).toString() == QLatin1String("error=1312"))
                return true;
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(refused(), 20000);
    QVERIFY2(m_alerts->count() == 0, qPrintable(m_alerts->shown()));
}

// While a request is waiting, Escape must not close the sheet, just as Cancel is disabled. The
// address does not answer, which keeps the request waiting for as long as the test needs.
void tst_AccountServer::escapeDuringWait()
{
    useServerAt(9, QStringLiteral("10.250.0.9"));
    cPreferences &p = gPreferences::gPref();
    p.NetworkID = QStringLiteral("1001");
    p.UserName = QStringLiteral("alice");
    p.Password = QStringLiteral("pw");
    wServerConfig *w = openWindow();
    wNewPassword::showOn(w);
    wNewPassword *d = wNewPassword::openInstance();
    d->efNew1->setText(QStringLiteral("abc"));
    d->efNew2->setText(QStringLiteral("abc"));
    d->pbOK->click();
    QVERIFY(!d->pbCancel->isEnabled());
    QTest::keyClick(d, Qt::Key_Escape);
    QVERIFY(wNewPassword::openInstance());
    // Quitting the client ends the wait; the sheet reports this with one alert and stays open.
    gServer::iServerQuit();
    QTRY_VERIFY_WITH_TIMEOUT(m_alerts->count() == 1, 20000);
    // click() does nothing on a disabled button, so the sheet closing also shows that Cancel is
    // enabled again.
    d->pbCancel->click();
    QTRY_VERIFY_WITH_TIMEOUT(!wNewPassword::openInstance(), 20000);
}

void tst_AccountServer::localNetworkSwitch_data()
{
    QTest::addColumn<bool>("control");
    QTest::newRow("apply") << false;
    QTest::newRow("control-apply") << true;
}

void tst_AccountServer::localNetworkSwitch()
{
    // Apply with Control held sends this run's server traffic to this computer; the stored switch
    // stays as it was.
    QFETCH(bool, control);
    TestServer server;
    useServerAt(server.port());
    cPreferences &p = gPreferences::gPref();
    p.LocalNetwork = false;
    // Saved as False first, so that the file check below can tell that the Control click did not
    // store the switch.
    gPreferences::gPrefSave();
    MessageLog log;
    openWindow()->bbQLS->click();
    wServerAccount *form = wServerAccount::openInstance();
    QVERIFY(form);
    fillForm(form, QStringLiteral("switch"), QStringLiteral("pw1"));
    // A real mouse event is needed here, since a plain click() cannot carry the Control key.
    QTest::mouseClick(form->pbApply, Qt::LeftButton, control ? Qt::ControlModifier : Qt::NoModifier);
    QTRY_VERIFY_WITH_TIMEOUT(wApplyValid::openInstance(), 20000);
    wApplyValid::openInstance()->pbOK->click();
    gApp::gAppSetDidSignup(false);
    QCOMPARE(gServer::iServerLocalNetworkThisRun(), control);
    QVERIFY(!p.LocalNetwork);
    QVERIFY(readText(prefsFile()).contains(QStringLiteral("<localnetwork>False</localnetwork>")));
    const QString traced = log.text();
    // The switch is traced once when Control was held and not at all otherwise.
    QCOMPARE(traced.count(QStringLiteral("this computer")), control ? 1 : 0);

    // The information loader reads another address for the server; only the switch replaces it.
    sendVerb(server, QStringLiteral("httpfile ip.txt 10.250.0.9:%1").arg(server.port()));
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.httpPort());
    qputenv("QUILLET_INFO_BASES", (base + QLatin1Char(',') + base).toLatin1());
    // A separate loader that reads the site afresh, so the address comes from ip.txt and not from
    // useServerAt().
    cQLSInfoLoader loader;
    loader.setTickMilliseconds(1);
    // Set up before Rerun(), so that the spy is connected when the loader starts.
    QSignalSpy finished(&loader, &cQLSInfoLoader::finished);
    loader.Rerun();
    QVERIFY(finished.wait(20000));
    qunsetenv("QUILLET_INFO_BASES");
    QCOMPARE(loader.IPAddress(), control ? QStringLiteral("127.0.0.1") : QStringLiteral("10.250.0.9"));
    QCOMPARE(loader.IPPort(), server.port());
}

QUILLET_TEST_MAIN(tst_AccountServer)
#include "tst_accountserver.moc"
