/*
 * Steps the background scheduler by hand and checks which jobs each pass runs. The scheduler reads
 * its time from m_now, and init() swaps the services for recorders that append their names to
 * m_calls, so most tests move the clock, call Event_Action() and read jobsRun() and the job's
 * stored times. A test sets what the loader and the preferences should hold first, then calls
 * start(), since the loader copies its values when it is made. The last test leaves the clock
 * alone and feeds power messages to a cSleepNotification, comparing the steps it reports with the
 * calls the services received.
 */
#include "QuilletTest.h"

#include "app/App.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "net/cServerEngine.h"
#include "net/gQLSSServer.h"
#include "net/gServer.h"
#include "shell/ConnectionPoints.h"
#include "shell/cBackgroundJob.h"
#include "shell/cSleepNotification.h"
#include "shell/gBackgroundJob.h"

#include <QApplication>
#include <QDialog>
#include <QSignalSpy>

using namespace QuilletTest;

namespace {

class FakeLoader final : public ConnectionPoints::InfoLoader
{
public:
    // Borrowed pointer to the test's m_armed. The factory in init() sets it before handing the
    // loader over, as arm() uses it without a null check.
    QList<int> *armed = nullptr;
    bool ipok = false;
    QString version;
    void arm(int ms) override { armed->append(ms); }
    bool IPOK() const override { return ipok; }
    QString Version() const override { return version; }
    // "3.5.9" gives 3 here and 5 below. An empty version gives 0 for both, because toInt() returns
    // 0 for text that is no number.
    int MajorVersion() const override { return version.section('.', 0, 0).toInt(); }
    int MinorVersion() const override { return version.section('.', 1, 1).toInt(); }
};

} // namespace

// The background scheduler on a fake clock with recording services, and the sleep receiver.
class tst_Scheduler : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void periodsFirstThenRegular();
    void browseDueOnlyAfterItsInterval_data();
    void browseDueOnlyAfterItsInterval();
    void onlineCheckRunsWithoutAnAddressAtItsInterval();
    void fetchAfterASendHoldsBackOnlyItsServer_data();
    void fetchAfterASendHoldsBackOnlyItsServer();
    void signupFollowUp_data();
    void signupFollowUp();
    void newVersionNotice_data();
    void newVersionNotice();
    void subServerCheckNeedsAnAddress_data();
    void subServerCheckNeedsAnAddress();
    void failingPassKeepsPeriodAndDueJobs();
    void failedRegistrationRetriedQuietly();
    void passAfterAQuitStartsNothing();

    void sleepMessages_data();
    void sleepMessages();

private:
    cBackgroundJob *start();
    // Seconds, while the timer intervals are in milliseconds: a step of 3 matches the first period
    // of 3000.
    double m_now = 100000;
    QStringList m_calls;
    QList<int> m_armed;
    // Not owned: the loader belongs to whoever called the factory. It lets a test change the
    // answers of a loader already in use, and may be used only after start().
    FakeLoader *m_loader = nullptr;
    bool m_ipok = false;
    QString m_version;
};

void tst_Scheduler::initTestCase()
{
    gPreferences::gPrefInit();
    // Set once for the whole run. The lambda reads m_now at each call, so a step of the clock
    // counts from the scheduler's next look at it.
    gBackgroundJob::setClock([this] { return m_now; });
}

void tst_Scheduler::init()
{
    m_now = 100000;
    m_calls.clear();
    m_armed.clear();
    m_ipok = false;
    m_version.clear();
    ConnectionPoints::reset();
    ConnectionPoints::Points &p = ConnectionPoints::points();
    // Builds a service that only notes its name. The closure keeps the bare pointer, which is fine
    // for the string literals passed below but would dangle for a temporary.
    auto record = [this](const char *name) {
        return [this, name] {
            m_calls << QString::fromLatin1(name);
        };
    };
    p.gBonjourRegistered = [] {
        return true;
    };
    p.gBonjourRegisterRetry = record("gBonjourRegisterRetry");
    p.gBonjourBrowse = record("gBonjourBrowse");
    p.gQLSSBrowse = record("gQLSSBrowse");
    p.iServerCheck = record("iServerCheck");
    p.gQLSServerCheck = record("gQLSServerCheck");
    p.showNewVersion = record("wNewVersion");
    p.gQLSSGetAddress = [] {
        return QStringLiteral("0.0.0.0");
    };
    // Runs when the loader is made, not here, so m_ipok and m_version must be set before start().
    // Later changes have to go through m_loader.
    p.makeInfoLoader = [this] {
        auto loader = std::make_unique<FakeLoader>();
        loader->armed = &m_armed;
        loader->ipok = m_ipok;
        loader->version = m_version;
        // Taken before the move below, which leaves loader empty.
        m_loader = loader.get();
        return std::unique_ptr<ConnectionPoints::InfoLoader>(std::move(loader));
    };
    // The preferences and the two gApp flags are shared by all tests, and some tests or passes
    // change them, so each row starts from these values again.
    cPreferences &pref = gPreferences::gPref();
    pref.NetworkID = "12345";
    pref.UserName = "anna";
    pref.CheckServerAuto = true;
    pref.CheckServerAutoMinute = 5;
    pref.CheckUpdates = true;
    gApp::gAppSetDidSignup(false);
    gApp::gAppSetNewVersionShowing(false);
}

void tst_Scheduler::cleanup()
{
    // The job goes first, so that its timer cannot start a pass on the points once they are reset.
    gBackgroundJob::BackgroundQuit();
    ConnectionPoints::reset();
}

// Makes the loader and then the job, and returns the job. The pointer is good only until
// BackgroundQuit() or another BackgroundInit().
cBackgroundJob *tst_Scheduler::start()
{
    gBackgroundJob::QLSInfoLoaderInit();
    gBackgroundJob::BackgroundInit();
    return gBackgroundJob::BackgroundJob();
}

void tst_Scheduler::periodsFirstThenRegular()
{
    cBackgroundJob *job = start();
    QVERIFY(job);
    QCOMPARE(job->interval(), 3000);
    QVERIFY(job->isActive());
    QCOMPARE(m_armed, QList<int>{10}); // the loader fires once right after Init
    QVERIFY(m_calls.contains("gQLSSBrowse"));
    // The first pass that succeeds moves the timer from the short first period to the regular one.
    m_now += 3;
    job->Event_Action();
    QCOMPARE(job->interval(), 23456);
    gBackgroundJob::BackgroundQuit();
    QVERIFY(!gBackgroundJob::BackgroundJob());
}

// The limit is strict: exactly 22 s is not yet due. The values are exact in a double, so rounding
// cannot tip the middle row. The rows also show that the job counts from its start: counted from
// zero, 100021 s would have passed and the first row would browse.
void tst_Scheduler::browseDueOnlyAfterItsInterval_data()
{
    QTest::addColumn<double>("after");
    QTest::addColumn<bool>("browsed");
    QTest::newRow("before") << 21.0 << false;
    QTest::newRow("exactly-22-not-due") << 22.0 << false;
    QTest::newRow("just-past") << 22.5 << true;
}

void tst_Scheduler::browseDueOnlyAfterItsInterval()
{
    QFETCH(double, after);
    QFETCH(bool, browsed);
    cBackgroundJob *job = start();
    m_now += after;
    job->Event_Action();
    QCOMPARE(job->jobsRun().contains("gBonjourBrowse"), browsed);
}

// Without a known address the check still runs at its interval (it looks the address up again
// itself): a program started offline recovers once the internet is back.
void tst_Scheduler::onlineCheckRunsWithoutAnAddressAtItsInterval()
{
    m_ipok = false;
    cBackgroundJob *job = start();
    m_now += 3;
    job->Event_Action();
    QVERIFY(job->jobsRun().contains("iServerCheck"));
    // The time is stored although no address was known. If it were not, the check would stay due
    // and run at every pass.
    QCOMPARE(job->PastAutoNoteCheck, m_now);
    // CheckServerAutoMinute is 5 from init(), and 5 * 60 = 300.
    QCOMPARE(job->TimeAutoNoteCheck, 300);
    // Offline, the next check waits for the interval of 300 s too: no storm of look-ups.
    m_now += 299;
    job->Event_Action();
    // jobsRun() holds the jobs of the latest pass only; the check of the pass before is no longer
    // in it.
    QVERIFY(!job->jobsRun().contains("iServerCheck"));
    // 299 + 2 = 301 s after the first check, just past the interval.
    m_now += 2;
    m_loader->ipok = true;
    job->Event_Action();
    QVERIFY(job->jobsRun().contains("iServerCheck"));
    QCOMPARE(job->PastAutoNoteCheck, m_now);
    m_now += 299;
    job->Event_Action();
    QVERIFY(!job->jobsRun().contains("iServerCheck"));
}

void tst_Scheduler::fetchAfterASendHoldsBackOnlyItsServer_data()
{
    QTest::addColumn<bool>("subServer");
    QTest::newRow("online-server-fetch") << false;
    QTest::newRow("sub-server-fetch") << true;
}

// The fetch that follows a send (or a deletion) at one server puts that server's automatic check
// off by a full interval; the other server's check stays due when its interval is up.
void tst_Scheduler::fetchAfterASendHoldsBackOnlyItsServer()
{
    QFETCH(bool, subServer);
    m_ipok = true;
    // A usable address, so that the sub-server's check runs beside the online one and both start
    // their interval at the same moment.
    ConnectionPoints::points().gQLSSGetAddress = [] {
        return QStringLiteral("10.250.0.2");
    };
    cBackgroundJob *job = start();
    m_now += 3;
    job->Event_Action();
    QVERIFY(job->jobsRun().contains("iServerCheck"));
    QVERIFY(job->jobsRun().contains("gQLSServerCheck"));
    const double checked = m_now;
    // Short of the 300 s interval, so neither check is due when the fetch comes.
    m_now += 200;
    // The servers' own fetch timers, as a send's end starts them, made to fire at once.
    gServer::iServerEngine()->setTickMilliseconds(0.01);
    gQLSSServer::gQLSServerSetGetNotesDelay(1);
    if (subServer) {
        gQLSSServer::gQLSServerGetNotesCreate();
        // Waits in the event loop until the fetch timer has fired. The fake clock stands still
        // meanwhile, so the stored time must equal m_now exactly. The line after it shows that the
        // other server's time did not move.
        QTRY_COMPARE(job->pastSubServerCheck(), m_now);
        QCOMPARE(job->PastAutoNoteCheck, checked);
    } else {
        gServer::iServerGetNotesCreate();
        QTRY_COMPARE(job->PastAutoNoteCheck, m_now);
        QCOMPARE(job->pastSubServerCheck(), checked);
    }
    // Put back by hand, because init() does not touch these settings and later tests would keep
    // the fast timers.
    gQLSSServer::gQLSServerSetGetNotesDelay(5000);
    gServer::iServerEngine()->setTickMilliseconds(1000.0 / 60.0);
    m_now += 101; // 301 s after the first checks, 101 s after the fetch
    job->Event_Action();
    QCOMPARE(job->jobsRun().contains("iServerCheck"), subServer);
    QCOMPARE(job->jobsRun().contains("gQLSServerCheck"), !subServer);
    m_now += 200; // and a full interval after the fetch, the fetched server's turn
    // The fetched server is now 301 s past its fetch and due; the other was checked 200 s ago and
    // is not.
    job->Event_Action();
    QCOMPARE(job->jobsRun().contains("iServerCheck"), !subServer);
    QCOMPARE(job->jobsRun().contains("gQLSServerCheck"), subServer);
}

// Only a real account number is followed up: "0", "00" and an empty ID all count as no account.
void tst_Scheduler::signupFollowUp_data()
{
    QTest::addColumn<QString>("networkID");
    QTest::addColumn<bool>("followedUp");
    QTest::newRow("account") << "12345" << true;
    QTest::newRow("zero") << "0" << false;
    QTest::newRow("double-zero") << "00" << false;
    QTest::newRow("empty") << "" << false;
}

void tst_Scheduler::signupFollowUp()
{
    QFETCH(QString, networkID);
    QFETCH(bool, followedUp);
    cPreferences &pref = gPreferences::gPref();
    pref.NetworkID = networkID;
    // Off and 60 differ from what the follow-up sets, on and 5, so the comparisons below can tell
    // whether it ran.
    pref.CheckServerAuto = false;
    pref.CheckServerAutoMinute = 60;
    m_ipok = true;
    cBackgroundJob *job = start();
    job->TimeAutoNoteCheck = 100000; // keep the regular check out of the way
    gApp::gAppSetDidSignup(true);
    m_now += 3;
    job->Event_Action();
    // The flag is cleared in every row, also without an account, so the follow-up is tried once
    // and not at each pass.
    QVERIFY(!gApp::gAppDidSignup());
    QCOMPARE(pref.CheckServerAuto, followedUp);
    QCOMPARE(pref.CheckServerAutoMinute, followedUp ? 5 : 60);
    QCOMPARE(job->jobsRun().contains("iServerCheck"), followedUp);
}

// The rows assume a running program of version 3.5: 3.6.0 is newer, while 3.5.9 differs only in
// the third part, which does not count. They have to move along when the program's major or minor
// number changes. The column dueAgain tells whether the question stays open for a later pass.
void tst_Scheduler::newVersionNotice_data()
{
    QTest::addColumn<QString>("published");
    QTest::addColumn<bool>("showing");
    QTest::addColumn<bool>("checkUpdates");
    QTest::addColumn<bool>("modal");
    QTest::addColumn<bool>("notice");
    QTest::addColumn<bool>("dueAgain");
    QTest::newRow("major-newer") << "4.0.0" << false << true << false << true << false;
    QTest::newRow("minor-newer") << "3.6.0" << false << true << false << true << false;
    QTest::newRow("third-only") << "3.5.9" << false << true << false << false << false;
    QTest::newRow("older") << "3.4.2" << false << true << false << false << false;
    QTest::newRow("notice-open") << "4.0.0" << true << true << false << false << false;
    QTest::newRow("updates-off") << "4.0.0" << false << false << false << false << false;
    QTest::newRow("no-version-yet") << "" << false << true << false << false << true;
    // A modal window (the welcome of the first start) would block the notice: it waits for a pass
    // without one.
    QTest::newRow("modal-window-open") << "4.0.0" << false << true << true << false << true;
    QTest::newRow("modal-window-open-nothing-newer") << "3.4.2" << false << true << true << false << false;
}

void tst_Scheduler::newVersionNotice()
{
    QFETCH(QString, published);
    QFETCH(bool, showing);
    QFETCH(bool, checkUpdates);
    QFETCH(bool, modal);
    QFETCH(bool, notice);
    QFETCH(bool, dueAgain);
    m_version = published;
    gApp::gAppSetNewVersionShowing(showing);
    gPreferences::gPref().CheckUpdates = checkUpdates;
    QDialog waiting;
    waiting.setWindowModality(Qt::ApplicationModal);
    if (modal) {
        waiting.show();
        // The pass looks for an open modal window, so it must not run before Qt reports this one
        // as active.
        QTRY_VERIFY(QApplication::activeModalWidget() == &waiting);
    }
    cBackgroundJob *job = start();
    m_now += 3;
    job->Event_Action();
    QCOMPARE(job->jobsRun().contains("wNewVersion"), notice);
    // Zero means the version has not been dealt with yet. A missing version or a notice held back
    // leaves it at zero; a version that is not newer settles it.
    QCOMPARE(job->PastVersionDownload == 0, dueAgain);
    if (!modal)
        return;
    // Once it is closed, the next pass shows the notice that waited.
    waiting.close();
    QTRY_VERIFY(!QApplication::activeModalWidget());
    m_now += 23.456;
    job->Event_Action();
    // The modal rows differ here: 4.0.0 was held back and is shown now, while 3.4.2 was settled in
    // the first pass and brings nothing.
    QCOMPARE(job->jobsRun().contains("wNewVersion"), dueAgain);
    QVERIFY(job->PastVersionDownload != 0);
}

void tst_Scheduler::subServerCheckNeedsAnAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("checked");
    QTest::newRow("none-found") << "0.0.0.0" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("found") << "10.250.0.2" << true;
}

void tst_Scheduler::subServerCheckNeedsAnAddress()
{
    QFETCH(QString, address);
    QFETCH(bool, checked);
    // Captured by value, because the point stays in place until cleanup(), after this function's
    // locals are gone.
    ConnectionPoints::points().gQLSSGetAddress = [address] {
        return address;
    };
    cBackgroundJob *job = start();
    m_now += 3;
    job->Event_Action();
    QCOMPARE(job->jobsRun().contains("gQLSServerCheck"), checked);
}

void tst_Scheduler::failingPassKeepsPeriodAndDueJobs()
{
    cBackgroundJob *job = start();
    m_now += 30;
    job->Event_Action(); // a good first pass: browse done, period 23456
    QCOMPARE(job->interval(), 23456);
    // A new job, back at the first period of 3000, so that the failing pass has a period it could
    // wrongly change. The old pointer must not be used after this.
    gBackgroundJob::BackgroundInit();
    job = gBackgroundJob::BackgroundJob();
    // Put in only now, after the good pass. The exception has to be caught inside Event_Action();
    // if it came out, the test would end there.
    ConnectionPoints::points().gBonjourBrowse = [] {
        throw std::runtime_error("browse failed");
    };
    const double browsed = job->PastBonjourBrowse;
    const double checked = job->PastAutoNoteCheck;
    m_loader->ipok = true;
    // 30 s is past the browse interval of 22 s, so the pass reaches the browse that throws.
    m_now += 30;
    job->Event_Action();
    QCOMPARE(job->interval(), 3000);           // the period stays
    QCOMPARE(job->PastBonjourBrowse, browsed); // the browse is still due
    QCOMPARE(job->PastAutoNoteCheck, checked); // the later jobs did not run
    QVERIFY(!job->jobsRun().contains("iServerCheck"));
}

// Once a quit is asked for, the scheduler's timer, which still fires inside a dialog of the
// shut-down, starts no pass: no save of the sign-up follow-up, no server check, no browse.
void tst_Scheduler::passAfterAQuitStartsNothing()
{
    cPreferences &pref = gPreferences::gPref();
    pref.CheckServerAuto = false;
    pref.CheckServerAutoMinute = 60;
    m_ipok = true;
    cBackgroundJob *job = start();
    m_calls.clear(); // the browse of the start
    gApp::gAppSetDidSignup(true);
    m_now += 30; // the browse and the online check are due
    App::instance()->GoingToQuit = true;
    QSignalSpy fired(job, &QTimer::timeout);
    // The real timer is used instead of a direct call to Event_Action(), since the timer's own
    // path is what must hold back. An interval of 0 fires as soon as the event loop runs.
    job->start(0);
    const bool timerFired = fired.wait(20000);
    // Put back before the checks: a failing QVERIFY returns at once and would leave the flag set
    // for the tests that follow.
    App::instance()->GoingToQuit = false;
    QVERIFY(timerFired);
    QVERIFY2(m_calls.isEmpty(), qPrintable(m_calls.join(", ")));
    // Still raised, so the follow-up was not used up by a pass that did nothing.
    QVERIFY(gApp::gAppDidSignup());
    QVERIFY(!pref.CheckServerAuto);
    QCOMPARE(pref.CheckServerAutoMinute, 60);
}

void tst_Scheduler::failedRegistrationRetriedQuietly()
{
    AlertSink alerts;
    ConnectionPoints::points().gBonjourRegistered = [] {
        return false;
    };
    cBackgroundJob *job = start();
    for (int i = 0; i < 3; ++i) {
        m_now += 23.456;
        job->Event_Action();
    }
    // One retry for each pass: it has no longer interval of its own, and a failure that goes on
    // raises no alert.
    QCOMPARE(m_calls.count("gBonjourRegisterRetry"), 3);
    QCOMPARE(alerts.count(), 0);
}

// Only two messages lead to steps, listed in the order they must run. The casts are needed because
// the data table takes only values of exactly the column's type. The last row equals will-sleep in
// its lower 32 bits, so it fails if the receiver cuts the message down to 32 bits.
void tst_Scheduler::sleepMessages_data()
{
    QTest::addColumn<qint64>("message");
    QTest::addColumn<QStringList>("steps");
    const QStringList none;
    QTest::newRow("can-power-off") << qint64(0xE0000240) << none;
    QTest::newRow("will-power-off") << qint64(0xE0000250) << none;
    QTest::newRow("will-not-power-off") << qint64(0xE0000260) << none;
    QTest::newRow("can-sleep") << qint64(0xE0000270) << none;
    QTest::newRow("will-sleep") << qint64(0xE0000280)
                                << QStringList{"iServerQuit", "gQLSServerQuit", "gBonjourUnregister",
                                               "BackgroundQuit"};
    QTest::newRow("will-not-sleep") << qint64(0xE0000290) << none;
    QTest::newRow("powered-on") << qint64(0xE0000300)
                                << QStringList{"gBonjourInit",  "gBonjourRegister", "QLSInfoLoaderInit",
                                               "iServerInit",   "gQLSServerInit",   "gQLSSInit",
                                               "BackgroundInit"};
    QTest::newRow("will-restart") << qint64(0xE0000310) << none;
    QTest::newRow("will-power-on") << qint64(0xE0000320) << none;
    QTest::newRow("upper-bit-set") << qint64(0x1E0000280LL) << none;
}

void tst_Scheduler::sleepMessages()
{
    QFETCH(qint64, message);
    QFETCH(QStringList, steps);
    ConnectionPoints::Points &p = ConnectionPoints::points();
    QStringList calls;
    // The list holds pointers to the points themselves, so the assignment in the loop replaces the
    // real ones and not copies.
    for (auto [name, point] : std::initializer_list<std::pair<const char *, std::function<void()> *>>{
             {"iServerQuit", &p.iServerQuit},
             {"gQLSServerQuit", &p.gQLSServerQuit},
             {"gBonjourUnregister", &p.gBonjourUnregister},
             {"gBonjourInit", &p.gBonjourInit},
             {"gBonjourRegister", &p.gBonjourRegister},
             {"iServerInit", &p.iServerInit},
             {"gQLSServerInit", &p.gQLSServerInit},
             {"gQLSSInit", &p.gQLSSInit}})
        *point = [&calls, name] {
            calls << QString::fromLatin1(name);
        };
    // Gives will-sleep a job to end; without it the check for a missing job further down would
    // pass with nothing done.
    gBackgroundJob::BackgroundInit();
    cSleepNotification receiver(nullptr);
    // False for every message, whether steps were run or not.
    QCOMPARE(receiver.Event_Sleep(message), false);
    QCOMPARE(receiver.stepsRun(), steps);
    // The services' own steps ran in that order.
    QStringList expectedCalls = steps;
    // The scheduler's own functions are not replaced by recorders, so they appear in stepsRun()
    // but never in calls. For will-sleep this leaves iServerQuit, gQLSServerQuit and
    // gBonjourUnregister.
    expectedCalls.removeAll("BackgroundQuit");
    expectedCalls.removeAll("BackgroundInit");
    expectedCalls.removeAll("QLSInfoLoaderInit");
    QCOMPARE(calls, expectedCalls);
    if (message == 0xE0000280)
        QVERIFY(!gBackgroundJob::BackgroundJob());
    if (message == 0xE0000300) {
        QVERIFY(gBackgroundJob::BackgroundJob());
        // After waking, the scheduler begins with the short first period again, as at a program
        // start.
        QCOMPARE(gBackgroundJob::BackgroundJob()->interval(), 3000);
    }
}

// The class with Q_OBJECT is declared in a .cpp, so its generated code has to be included at the
// end, after the declaration; without it the program does not link.
QUILLET_TEST_MAIN(tst_Scheduler)
#include "tst_scheduler.moc"
