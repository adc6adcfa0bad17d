#include "../net/TestServer.h"
#include "../send/SendPeers.h"
#include "QuilletTest.h"

#include "app/App.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "contacts/stores/gContacts.h"
#include "net/cServerEngine.h"
#include "net/gQLSS.h"
#include "net/gQLSSServer.h"
#include "net/gServer.h"
#include "send/SendConfig.h"
#include "send/cAddressee.h"
#include "send/cSendRun.h"
#include "send/wSendNote.h"
#include "shell/cBackgroundJob.h"
#include "shell/gBackgroundJob.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

using namespace QuilletTest;

namespace {

// The day runs ten times faster: the scheduler's clock and passes alike.
constexpr double kScale = 10;
// Automatic checks every 2 minutes (the shortest the preferences keep): 12 s here.
constexpr int kCheckMinutes = 2;
// A login may follow its check by this much on a loaded machine (late passes, a process switch, a
// connection). A check put off by the fetch after a send elsewhere leaves a gap of over 21 s, a
// skipped one of over 24 s: both stay above the bound.
constexpr qint64 kLatencyMs = 4000;

qint64 boundMs()
{
    return qint64((kCheckMinutes * 60 + cBackgroundJob::kPeriodMs / 1000.0) * 1000.0 / kScale) + kLatencyMs;
}

// The sub-server this program announces: a name no other test program uses on the shared daemon.
QString subServerName()
{
    return QStringLiteral("Day%1").arg(QCoreApplication::applicationPid());
}

QString notesPath()
{
    return home().documentsFolder() + QStringLiteral("/Quillets");
}

} // namespace

// The program as started at any start, against the real online server (and, where the row needs
// them, a real sub-server and mail server): whatever the user does meanwhile, the online server
// gets its automatic check every interval, give or take one pass of the scheduler.
class tst_SchedulerDay : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void checksKeepComing_data();
    void checksKeepComing();
};

void tst_SchedulerDay::initTestCase()
{
    gBackgroundJob::setTimeScale(kScale);
    // The fetch that follows a send, as much faster as the day.
    gQLSSServer::gQLSServerSetGetNotesDelay(int(5000 / kScale));
    for (cServerEngine *engine : {gServer::iServerEngine(), gQLSSServer::gQLSServerEngine()}) {
        // Waits for an answer that leave a loaded machine seconds; a run ends soon after its last
        // answer, so every check opens a connection of its own.
        engine->setTickMilliseconds(10);
        engine->setIdleTickMilliseconds(1);
    }
    SendConfig config = SendConfigs::current();
    config.smtpConnectMs = 5000;
    config.smtpSessionMs = 10000;
    SendConfigs::replace(config);
}

void tst_SchedulerDay::checksKeepComing_data()
{
    QTest::addColumn<QString>("doing");
    QTest::newRow("idle") << "idle";
    QTest::newRow("after-possibly-still-arriving-send") << "pending-send";
    QTest::newRow("send-window-left-open") << "open-window";
    QTest::newRow("after-synchronize") << "synchronize";
    QTest::newRow("after-refused-mail-login") << "mail-login-refused";
    // Three sends to the sub-server, two passes apart: each is followed by a fetch there.
    QTest::newRow("sends-to-the-sub-server") << "subserver-sends";
}

void tst_SchedulerDay::checksKeepComing()
{
    QFETCH(QString, doing);
    AlertSink alerts;
    TestServer online({QStringLiteral("--seed"), QStringLiteral("demo")});
    std::unique_ptr<TestServer> sub;
    if (doing == QLatin1String("subserver-sends"))
        sub = std::make_unique<TestServer>(QStringList{QStringLiteral("--subserver"), subServerName(),
                                                       QStringLiteral("--seed"), QStringLiteral("demo")});
    std::unique_ptr<SendPeers::TlsMailServer> smtp;
    if (doing == QLatin1String("mail-login-refused")) {
        smtp = std::make_unique<SendPeers::TlsMailServer>(
            QStringList{"--mode", "starttls", "--user", "alice", "--password", "secret"});
        QVERIFY(smtp->start() > 0);
    }
    const QByteArray base = "http://127.0.0.1:" + QByteArray::number(online.httpPort());
    qputenv("QUILLET_INFO_BASES", base + "," + base);

    gPreferences::gPrefNewRun();
    QByteArray prefs = "<preferences><networkid>1001</networkid><username>alice</username>"
                       "<password>alicepw</password><checkserverauto>True</checkserverauto>"
                       "<checkserverautominute>" +
                       QByteArray::number(kCheckMinutes) +
                       "</checkserverautominute><checkupdates>False</checkupdates>"
                       "<sendstayopen>True</sendstayopen><localpath>" +
                       notesPath().toUtf8() + "</localpath>";
    if (sub)
        prefs += "<subservername>" + subServerName().toUtf8() +
                 "</subservername><subserverusername>alice</subserverusername>"
                 "<subserverpassword>alicepw</subserverpassword>";
    writeBytes(gPreferences::gPrefDataFolder() + QStringLiteral("/QuilletPrefs"), prefs + "</preferences>");
    writeBytes(notesPath(), "<root><notes></notes></root>");

    // What the user does, once the start's check has reached the online server.
    QList<QPointer<wSendNote>> windows;
    QPointer<cSendRun> mailRun;
    int step = 0;
    int passesSeen = 0;
    qint64 doneAt = -1;
    QString failure;
    const auto addBob = [] {
        gContacts::Contact bob;
        bob.User = QStringLiteral("bob");
        bob.Name = QStringLiteral("Bob");
        gContacts::ContactsAdd(bob);
    };
    // A send window to bob on the channel, text typed, Send pressed once bob's row is there.
    const auto sendTo = [&windows](const QString &channel, const QString &text) -> bool {
        if (windows.isEmpty() || !windows.last())
            windows << wSendNote::open(QStringLiteral("bob"), channel, QString(), {}, 1);
        wSendNote *w = windows.last();
        if (w->sendRun())
            return false;
        QListWidget *list = w->lbUserlist;
        if (list->selectedItems().isEmpty()) {
            for (int row = 0; row < list->count() && row < w->Userlist.size(); ++row) {
                if (w->Userlist.at(row).User() == QLatin1String("bob"))
                    list->item(row)->setSelected(true);
            }
        }
        if (list->selectedItems().isEmpty())
            return false;
        w->efNote->setPlainText(text);
        w->tbSend_Pressed();
        return w->sendRun() != nullptr;
    };
    // What the row does: stepped on every tick once the start's check has reached the online
    // server, until it says it is done.
    std::function<bool()> doStep;
    if (doing == QLatin1String("idle")) {
        doStep = [] {
            return true;
        };
    } else if (doing == QLatin1String("pending-send")) {
        // The server takes the note and never confirms it: the window tells it as possibly still
        // arriving.
        doStep = [&] {
            switch (step) {
            case 0:
                if (gServer::iServerCommunicatorRunning())
                    return false;
                online.verb(QStringLiteral("hold putnote"));
                addBob();
                step = 1;
                return false;
            case 1:
                if (online.events(QStringLiteral("verb")).isEmpty() || !sendTo(QStringLiteral("S"), "once"))
                    return false;
                step = 2;
                return false;
            default:
                if (windows.last() && windows.last()->sendRun())
                    return false;
                if (!alerts.shown().contains(QStringLiteral("Possibly still arriving")))
                    failure =
                        QStringLiteral("the send was not told as possibly still arriving: ") + alerts.shown();
                online.verb(QStringLiteral("clear"));
                return true;
            }
        };
    } else if (doing == QLatin1String("open-window")) {
        doStep = [&] {
            addBob();
            windows << wSendNote::open(QStringLiteral("bob"), QStringLiteral("S"),
                                       QStringLiteral("half written"), {}, 1);
            return true;
        };
    } else if (doing == QLatin1String("synchronize")) {
        doStep = [&] {
            // The dialog's first button, Synchronize, is the answer.
            App::instance()->_miSynchronize_Action();
            return true;
        };
    } else if (doing == QLatin1String("mail-login-refused")) {
        doStep = [&] {
            if (step == 0) {
                smtp->useInPreferences();
                cPreferences &p = gPreferences::gPref();
                p.SMTPUsername = QStringLiteral("alice");
                p.SMTPPassword = QStringLiteral("wrong");
                p.Emailaddress = QStringLiteral("alice@example.org");
                SendPayload payload;
                payload.channel = wSendNote::Mail;
                payload.text = QStringLiteral("by mail");
                payload.options.category = payload.options.theme = QStringLiteral("Default");
                payload.AlarmDateString = payload.DeliveryDateString = payload.DeliveryDateStringSMS =
                    QStringLiteral("0000-00-00 00:00:00");
                mailRun = new cSendRun(nullptr, payload,
                                       {cAddressee(QString(), QStringLiteral("bob@example.org"),
                                                   QStringLiteral("IE"), {}, {}, false, false)});
                mailRun->start();
                step = 1;
                return false;
            }
            if (mailRun)
                return false;
            if (smtp->events(QStringLiteral("auth")).isEmpty())
                failure = QStringLiteral("the mail server saw no login");
            return true;
        };
    } else {
        doStep = [&] {
            if (step >= 3)
                return true;
            const QString address = gQLSS::gQLSSGetAddress();
            if (address.isEmpty() || address == QLatin1String("0.0.0.0"))
                return false;
            if (step > 0 && passesSeen < 2 * step)
                return false;
            if (!sendTo(QStringLiteral("L"), QStringLiteral("to the sub-server %1").arg(step)))
                return false;
            ++step;
            return false;
        };
    }

    QElapsedTimer clock;
    clock.start();
    bool started = false;
    qint64 firstLoginAt = -1;
    QPointer<cBackgroundJob> watched;
    qint64 quitAt = 0;
    const auto quit = [&quitAt] {
        if (quitAt == 0)
            quitAt = QDateTime::currentMSecsSinceEpoch();
        App::instance()->doQuit();
    };
    QTimer tick;
    connect(&tick, &QTimer::timeout, this, [&] {
        cBackgroundJob *job = gBackgroundJob::BackgroundJob();
        if (job && job != watched) {
            watched = job;
            connect(job, &QTimer::timeout, &tick, [&passesSeen, &started] {
                if (started)
                    ++passesSeen;
            });
        }
        const qint64 logins = online.events(QStringLiteral("login")).size();
        if (!failure.isEmpty() || clock.elapsed() > 240000) {
            quit();
            return;
        }
        if (!started) {
            if (!App::instance()->ProgramStarted || logins == 0)
                return;
            started = true;
            firstLoginAt = clock.elapsed();
        }
        if (doneAt < 0) {
            if (doStep())
                doneAt = clock.elapsed();
            return;
        }
        // Two checks' worth after the last doing, and the logins they brought.
        if (clock.elapsed() - doneAt > 2 * boundMs())
            quit();
    });
    tick.start(20);
    const int status = App::instance()->run();
    tick.stop();
    for (const QPointer<wSendNote> &w : std::as_const(windows))
        delete w.data();

    QCOMPARE(status, 0);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY2(doneAt >= 0, "the row never got to do what it does");
    QVERIFY(firstLoginAt >= 0);
    // The server's own times of the logins, from the start's check on.
    QList<qint64> at;
    for (const QJsonObject &login : online.events(QStringLiteral("login")))
        at << qint64(login.value(QStringLiteral("t")).toDouble());
    QVERIFY2(at.size() >= 3, qPrintable(QStringLiteral("%1 logins").arg(at.size())));
    QStringList gaps;
    qint64 longest = 0;
    for (qsizetype i = 1; i < at.size(); ++i) {
        gaps << QString::number(at.at(i) - at.at(i - 1));
        longest = std::max(longest, at.at(i) - at.at(i - 1));
    }
    QVERIFY2(longest <= boundMs(), qPrintable(QStringLiteral("gaps between logins (ms): %1; at most %2")
                                                  .arg(gaps.join(QStringLiteral(", ")))
                                                  .arg(boundMs())));
    // The last login came within the bound of the row's end too: the checks did not stop.
    const qint64 sinceLast = quitAt - at.constLast();
    QVERIFY2(sinceLast <= boundMs(),
             qPrintable(QStringLiteral("no login for the last %1 ms").arg(sinceLast)));
}

QUILLET_TEST_MAIN(tst_SchedulerDay)
#include "tst_schedulerday.moc"
