#include "QuilletTest.h"

#include "app/App.h"
#include "app/cScriptingEntry.h"
#include "common/InstanceLock.h"
#include "common/gPreferences.h"
#include "notes/stores/cNotes.h"
#include "platform/FileIdentity.h"
#include "platform/ScriptingService.h"
#include "quillet_interface.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusPendingReply>
#include <QElapsedTimer>

#include <QDir>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUuid>

#include <pugixml.hpp>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>

#include <sys/stat.h>

using namespace QuilletTest;

// Two real programs on one set of data: the second one, on another session bus or none at all,
// must not start beside the first.
class tst_InstanceLock : public QObject
{
    Q_OBJECT

private slots:
    void shippedLimits();
    void cleanup();
    void secondProgramRefused_data();
    void secondProgramRefused();
    void notesFileOfAnotherDataFolder_data();
    void notesFileOfAnotherDataFolder();
    void lockThatIsNoPlainFileRefused_data();
    void lockThatIsNoPlainFileRefused();
    void quitWhileALockIsWatched();
    void lockOfAKilledProgramTakenOver();
    void firstStartMakesTheNotesFolder();
    void quitWithinASecondUnderACallFlood();
    void callersCannotFreezeTheProgram_data();
    void callersCannotFreezeTheProgram();
    void floodOfCallersChild();
    void commandWaitingForAStartUpWindowAnsweredBusy();
    void notesLockInTheDataFolder_data();
    void notesLockInTheDataFolder();
    void lockLeftBehind_data();
    void lockLeftBehind();
    void runningLockRefreshedByItsTimerAndLeftToATakeOver();
    void versionOfManyNotesTakenInWhileAnswering();

private:
    // Starts the real program with its own bus name; home is its HOME (the XDG folders below it).
    // systemBus: the test environment's, where the local network's daemon runs (else none, and the
    // program says in an alert at its start that the local network is not there); its standard error
    // into errors, where that is given (read here only while no call waits for the program).
    QProcess *start(const QString &home, bool sessionBus, bool systemBus = false, const QString &errors = {});
    // Starts the command line a launcher runs to make a note in the program started last.
    void makeSticky(QProcess &command, const QProcess *program, const QString &text) const;
    static qint64 lockPid(const QString &lockFile);
    // The running program holds the lock file (one that has ended, with no process id, never).
    static bool holdsLock(const QProcess *process, const QString &lockFile);
    QList<QProcess *> m_running;
    QProcessEnvironment m_extraEnv; // put over the programs' environment
    QString m_lastService;          // the bus name of the last program started
};

namespace {

QString notesOf(const QString &home)
{
    return home + "/Documents/Quillets";
}

QString dataOf(const QString &home)
{
    return home + "/.config/Quillet3";
}

QString dataLockOf(const QString &home)
{
    return InstanceLock::lockPathFor(dataOf(home));
}

// The lock file of a notes file as the program started on home names it.
QString notesLockOf(const QString &home, const QString &notes)
{
    return InstanceLock::lockPathIn(dataOf(home), notes);
}

// Preferences of a user who has started before, naming the notes file.
void writePreferences(const QString &home, const QString &notes)
{
    writeBytes(dataOf(home) + "/QuilletPrefs", "<preferences><username>bob</username><localpath>" +
                                                   notes.toUtf8() + "</localpath></preferences>");
}

// Preferences of a user who has started before (no welcome), naming the notes file.
void prepareHome(const QString &home, const QString &notes)
{
    for (const char *folder : {"/.config/Quillet3", "/Documents", "/Desktop", "/.local/share", "/.cache"})
        QDir().mkpath(home + folder);
    writeBytes(home + "/.config/Quillet3/QuilletPrefs", "<preferences><username>ann</username><localpath>" +
                                                            notes.toUtf8() + "</localpath></preferences>");
    writeBytes(notes, "<root><notes><note id=\"300000000001\" message=\"b25l\" theme=\"Default\" "
                      "category=\"Default\" from=\"Anna\" coordinates=\"40,60,180,120\"/></notes></root>");
}

// Asks a program that still runs to quit, as the session's end does, and waits for its end; true once
// it has ended. A program that has ended has no process id any more, and kill(0) would end this
// test's whole process group (ctest with it).
bool quit(QProcess *process, int timeoutMs)
{
    if (process->state() == QProcess::Running && process->processId() > 0)
        ::kill(pid_t(process->processId()), SIGTERM);
    return process->state() == QProcess::NotRunning || process->waitForFinished(timeoutMs);
}

// A lock file as QLockFile writes it, its time minutes off this computer's clock (a lock refreshed an
// hour ago: -60).
void writeLock(const QString &path, const QByteArray &text, int minutes)
{
    writeBytes(path, text);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(60 * minutes),
                             QFileDevice::FileModificationTime));
}

// A process of this computer that is gone.
qint64 gonePid()
{
    QProcess gone;
    gone.start("true", QStringList());
    if (!gone.waitForStarted())
        return 0;
    const qint64 pid = gone.processId();
    gone.waitForFinished();
    return pid;
}

// What a running program uses of memory, in MiB; 0 once it has ended.
qint64 residentMiB(const QProcess *process)
{
    if (process->processId() <= 0)
        return 0;
    const QByteArray status = readBytes(QStringLiteral("/proc/%1/status").arg(process->processId()));
    for (const QByteArray &line : status.split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() / 1024;
    }
    return 0;
}

// The answer of the program's take of a notes file's lock, which may come from the event loop later.
struct Answer
{
    bool given = false;
    bool taken = false;
};

std::shared_ptr<Answer> lockNotes(const QString &notes)
{
    auto answer = std::make_shared<Answer>();
    App::instance()->lockNotesFile(notes, [answer](bool taken) {
        answer->given = true;
        answer->taken = taken;
    });
    return answer;
}

// Another computer's running program as its lock shows it: the lock's time set every 100 ms by that
// computer's clock, minutes off this one's, from a thread of its own, so the watch in this
// program's event loop cannot hold it up.
class OtherComputer final : public QThread
{
public:
    OtherComputer(const QString &lockFile, int minutes) : m_lockFile(lockFile), m_minutes(minutes)
    {
        start();
    }
    ~OtherComputer() override
    {
        quit();
        wait();
    }

protected:
    void run() override
    {
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QFile file(m_lockFile);
            if (file.open(QIODevice::ReadOnly))
                file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(60 * m_minutes),
                                 QFileDevice::FileModificationTime);
        });
        timer.start(100);
        exec();
    }

private:
    const QString m_lockFile;
    const int m_minutes;
};

} // namespace

// A running program refreshes its locks every minute, and another computer's lock is watched half as
// long again, so a refresh on time always shows within the watch.
void tst_InstanceLock::shippedLimits()
{
    const InstanceLock::Limits shipped;
    QCOMPARE(shipped.refreshMs, 60 * 1000);
    QCOMPARE(shipped.watchMs, 90 * 1000);
    QCOMPARE(shipped.lookMs, 1000);
    QVERIFY(shipped.watchMs >= shipped.refreshMs * 3 / 2);
    // What a run starts with.
    QCOMPARE(InstanceLock::limits().refreshMs, shipped.refreshMs);
    QCOMPARE(InstanceLock::limits().watchMs, shipped.watchMs);
    QCOMPARE(InstanceLock::limits().lookMs, shipped.lookMs);
}

void tst_InstanceLock::cleanup()
{
    for (QProcess *process : std::as_const(m_running)) {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(5000);
        }
        delete process;
    }
    m_running.clear();
}

void tst_InstanceLock::makeSticky(QProcess &command, const QProcess *program, const QString &text) const
{
    command.setProgram(program->program());
    command.setArguments({"--make-sticky", text});
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QUILLET_DBUS_SERVICE", m_lastService);
    command.setProcessEnvironment(env);
    command.start();
}

QProcess *tst_InstanceLock::start(const QString &homePath, bool sessionBus, bool systemBus,
                                  const QString &errors)
{
    auto *process = new QProcess;
    m_running << process;
    process->setProgram(QuilletTest::programPath());
    QProcessEnvironment env = QuilletTest::programEnvironment(homePath);
    // Another bus name stands for another log-in's bus: the hand-over cannot reach the first.
    m_lastService = "org.quillet.Test.l" + QUuid::createUuid().toString(QUuid::Id128);
    env.insert("QUILLET_DBUS_SERVICE", m_lastService);
    if (!systemBus)
        env.insert("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/quillet-no-such-bus");
    env.insert(m_extraEnv);
    if (!sessionBus)
        env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quillet-no-such-bus");
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(QProcess::SeparateChannels);
    if (!errors.isEmpty())
        process->setStandardErrorFile(errors);
    process->start();
    return process;
}

qint64 tst_InstanceLock::lockPid(const QString &lockFile)
{
    qint64 pid = 0;
    QString host, application;
    QLockFile lock(lockFile);
    return lock.getLockInfo(&pid, &host, &application) ? pid : 0;
}

bool tst_InstanceLock::holdsLock(const QProcess *process, const QString &lockFile)
{
    return process->processId() > 0 && lockPid(lockFile) == process->processId();
}

void tst_InstanceLock::secondProgramRefused_data()
{
    QTest::addColumn<bool>("sessionBus");
    QTest::newRow("same-home-other-bus") << true;
    QTest::newRow("same-home-no-bus") << false;
}

// Two computers sharing one home (another session bus, or none) meet at its locks.
void tst_InstanceLock::secondProgramRefused()
{
    QFETCH(bool, sessionBus);
    QTemporaryDir first;
    const QString notes = notesOf(first.path());
    prepareHome(first.path(), notes);
    QProcess *one = start(first.path(), true);
    QVERIFY(one->waitForStarted());
    // The first holds both locks once its notes are loaded.
    QVERIFY2(waitFor([&] { return holdsLock(one, notesLockOf(first.path(), notes)); }, 30000),
             one->readAllStandardError().constData());

    QProcess *two = start(first.path(), sessionBus);
    QVERIFY(two->waitForStarted());
    QByteArray told;
    QVERIFY2(waitFor(
                 [&] {
                     told += two->readAllStandardError();
                     return told.contains("Quillet already runs for") || two->state() == QProcess::NotRunning;
                 },
                 30000),
             told.constData());
    QVERIFY2(told.contains(QByteArray::number(one->processId())), told.constData());
    // The alert waits for the user; the session's end answers it as quickly as any quit.
    QVERIFY(quit(two, 5000));
    QCOMPARE(two->exitStatus(), QProcess::NormalExit);
    QCOMPARE(two->exitCode(), App::kAlreadyRunningStatus);
    QVERIFY(one->state() == QProcess::Running);
    QCOMPARE(lockPid(notesLockOf(first.path(), notes)), one->processId());
}

void tst_InstanceLock::notesFileOfAnotherDataFolder_data()
{
    QTest::addColumn<bool>("copy"); // the second's notes file is a synced copy, else the very same file
    QTest::newRow("synced-copy-in-another-folder") << true;
    QTest::newRow("same-file-other-data-folder") << false;
}

// Two computers syncing one folder: what a sync client carries from beside the first's notes file to
// the second's copy holds no lock of the first, so the second runs beside it (each takes in the
// other's versions). An older version's lock beside the notes file is no lock of this program's and
// is left as it is. The same for two data folders naming one notes file.
void tst_InstanceLock::notesFileOfAnotherDataFolder()
{
    QFETCH(bool, copy);
    QTemporaryDir first, second, synced;
    const QString notes = synced.path() + "/first/Quillets";
    prepareHome(first.path(), notes);
    QProcess *one = start(first.path(), true);
    QVERIFY(one->waitForStarted());
    QVERIFY2(waitFor([&] { return holdsLock(one, notesLockOf(first.path(), notes)); }, 30000),
             one->readAllStandardError().constData());

    QString otherNotes = notes;
    if (copy) {
        otherNotes = synced.path() + "/second/Quillets";
        QVERIFY(QDir().mkpath(synced.path() + "/second"));
        const QFileInfoList carried =
            QDir(synced.path() + "/first").entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QFileInfo &file : carried)
            QVERIFY(QFile::copy(file.filePath(), synced.path() + "/second/" + file.fileName()));
    }
    const QString olderLock = otherNotes + ".lock";
    if (!QFileInfo::exists(olderLock))
        writeLock(olderLock, "4242\nquillet\nother-computer\n", 0);
    const QByteArray older = readBytes(olderLock);
    writePreferences(second.path(), otherNotes);
    QProcess *two = start(second.path(), true);
    QVERIFY(two->waitForStarted());
    QByteArray told;
    QVERIFY2(waitFor(
                 [&] {
                     told += two->readAllStandardError();
                     return holdsLock(two, notesLockOf(second.path(), otherNotes)) ||
                            two->state() == QProcess::NotRunning;
                 },
                 30000),
             told.constData());
    told += two->readAllStandardError();
    QVERIFY2(two->state() == QProcess::Running, told.constData());
    QVERIFY2(!told.contains("already runs"), told.constData());
    QCOMPARE(readBytes(olderLock), older);
    QVERIFY(one->state() == QProcess::Running);
}

void tst_InstanceLock::lockThatIsNoPlainFileRefused_data()
{
    QTest::addColumn<bool>("notesLock"); // else the data folder's
    QTest::addColumn<QString>("kind");
    for (const bool notesLock : {false, true}) {
        for (const char *kind : {"fifo", "link-to-dev-zero", "one-mib-without-a-line-break", "dangling-link"})
            QTest::addRow("%s-%s", notesLock ? "notes" : "data", kind)
                << notesLock << QString::fromLatin1(kind);
    }
    // Qt's lock makes and reads a second file before it removes a lock whose program is gone.
    QTest::newRow("data-fifo-beside-a-left-lock") << false << "fifo-beside-a-left-lock";
}

// Qt's lock opens what stands at the lock's path, following links, waiting for a pipe's writer and
// reading up to a line break: the real program must look first and refuse at once, naming the file,
// and answer a quit.
void tst_InstanceLock::lockThatIsNoPlainFileRefused()
{
    QFETCH(bool, notesLock);
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString notes = notesOf(dir.path());
    prepareHome(dir.path(), notes);
    const QString lockFile = notesLock ? notesLockOf(dir.path(), notes) : dataLockOf(dir.path());
    QString special = lockFile;
    if (kind == "fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(lockFile).constData(), 0600), 0);
    } else if (kind == "link-to-dev-zero") {
        QVERIFY(QFile::link("/dev/zero", lockFile));
    } else if (kind == "one-mib-without-a-line-break") {
        writeBytes(lockFile, QByteArray(1 << 20, '7'));
    } else if (kind == "dangling-link") {
        QVERIFY(QFile::link(dir.path() + "/nothing-here", lockFile));
    } else {
        writeLock(lockFile,
                  QByteArray::number(gonePid()) + "\nquillet\n" + QSysInfo::machineHostName().toUtf8() + "\n",
                  -60);
        special = lockFile + ".rmlock";
        QCOMPARE(::mkfifo(QFile::encodeName(special).constData(), 0600), 0);
    }
    const QFileInfo before(special);
    QProcess *program = start(dir.path(), true);
    QVERIFY(program->waitForStarted());
    QByteArray told;
    qint64 resident = 0;
    waitFor(
        [&] {
            told += program->readAllStandardError();
            resident = std::max(resident, residentMiB(program));
            return told.contains("is not a plain file") || resident > 1024 ||
                   program->state() == QProcess::NotRunning;
        },
        30000);
    QVERIFY2(resident <= 1024, qPrintable(QStringLiteral("%1 MiB").arg(resident)));
    QVERIFY2(told.contains(QByteArray("The lock " + special.toUtf8() + " is not a plain file")),
             told.constData());
    // The alert waits for the user; the session's end answers it.
    QVERIFY(quit(program, 5000));
    QCOMPARE(program->exitStatus(), QProcess::NormalExit);
    QCOMPARE(program->exitCode(), App::kAlreadyRunningStatus);
    // Left as it stood.
    const QFileInfo after(special);
    QCOMPARE(after.isSymLink(), before.isSymLink());
    QCOMPARE(after.isFile(), before.isFile());
    QCOMPARE(after.size(), before.size());
    QVERIFY(after.exists() || after.isSymLink());
}

// The real program watches another computer's lock from its event loop: the session's end is
// answered meanwhile, and the lock is left to its holder.
void tst_InstanceLock::quitWhileALockIsWatched()
{
    QTemporaryDir dir;
    prepareHome(dir.path(), notesOf(dir.path()));
    writeLock(dataLockOf(dir.path()), "4242\nquillet\nother-computer\n", 0);
    const QByteArray before = readBytes(dataLockOf(dir.path()));
    QProcess *program = start(dir.path(), true);
    QVERIFY(program->waitForStarted());
    QByteArray told;
    QVERIFY2(waitFor(
                 [&] {
                     told += program->readAllStandardError();
                     return told.contains("whether it is refreshed") ||
                            program->state() == QProcess::NotRunning;
                 },
                 30000),
             told.constData());
    QVERIFY(quit(program, 5000));
    QCOMPARE(program->exitStatus(), QProcess::NormalExit);
    QCOMPARE(readBytes(dataLockOf(dir.path())), before);
}

void tst_InstanceLock::lockOfAKilledProgramTakenOver()
{
    QTemporaryDir dir;
    prepareHome(dir.path(), notesOf(dir.path()));
    QProcess *one = start(dir.path(), true);
    QVERIFY(one->waitForStarted());
    QVERIFY(waitFor([&] { return holdsLock(one, dataLockOf(dir.path())); }, 30000));
    one->kill();
    QVERIFY(one->waitForFinished(5000));
    QVERIFY(QFileInfo::exists(dataLockOf(dir.path())));
    QProcess *two = start(dir.path(), true);
    QVERIFY(two->waitForStarted());
    QVERIFY(waitFor([&] { return holdsLock(two, dataLockOf(dir.path())); }, 30000));
    QVERIFY(quit(two, 5000));
    QCOMPARE(two->exitStatus(), QProcess::NormalExit);
    QCOMPARE(two->exitCode(), 0);
    QVERIFY(!QFileInfo::exists(dataLockOf(dir.path())));
}

void tst_InstanceLock::quitWithinASecondUnderACallFlood()
{
    if (!ScriptingService::available())
        QSKIP("no session bus");
    QTemporaryDir dir;
    prepareHome(dir.path(), notesOf(dir.path()));
    QProcess *program = start(dir.path(), true);
    QVERIFY(program->waitForStarted());
    QDBusConnection bus = QDBusConnection::sessionBus();
    OrgQuilletQuilletInterface client(m_lastService, ScriptingService::objectPath(), bus);
    // On the bus; its start-up may still wait in an alert of this machine, holding the calls.
    QVERIFY(waitFor([&] { return bus.interface()->isServiceRegistered(m_lastService).value(); }, 30000));
    QList<QDBusPendingReply<bool, bool>> flood;
    for (int i = 0; i < 5000; ++i)
        flood << client.MakeStickyFromText(QStringLiteral("flood %1").arg(i));
    QElapsedTimer took;
    took.start();
    QVERIFY(quit(program, 10000));
    QVERIFY2(took.elapsed() < 1000, qPrintable(QStringLiteral("%1 ms").arg(took.elapsed())));
    QCOMPARE(program->exitStatus(), QProcess::NormalExit);
    QCOMPARE(program->exitCode(), 0);
}

namespace {

const char *const kFloodChild = "QUILLET_TEST_FLOOD";

// The notes of a notes file whose text begins so.
int notesBeginning(const QString &notesFile, const QString &start)
{
    pugi::xml_document document;
    const QByteArray bytes = readBytes(notesFile);
    if (!document.load_buffer(bytes.constData(), std::size_t(bytes.size())))
        return -1;
    int found = 0;
    for (const pugi::xml_node &note : document.child("root").child("notes").children("note")) {
        const QByteArray text = QByteArray::fromBase64(note.attribute("message").value());
        found += QString::fromUtf8(text).startsWith(start) ? 1 : 0;
    }
    return found;
}

} // namespace

void tst_InstanceLock::callersCannotFreezeTheProgram_data()
{
    QTest::addColumn<int>("callers");   // connections of their own, from another process
    QTest::addColumn<int>("callsEach"); // notes each asks for, at once
    QTest::addColumn<bool>("leave");    // each leaves the bus at once, waiting for no answer
    QTest::newRow("ten-thousand-make-a-note-and-leave") << 10000 << 1 << true;
    QTest::newRow("hundreds-burst-and-wait") << 300 << 40 << false;
}

// Other callers ask the real program for notes as fast as the bus takes them: it stays answering.
// The user's own calls, each from a connection of its own as each start of a launcher makes, are
// answered within a second, the user's command line makes its note, and a quit under the flood
// ends the program within a few seconds with every note it said it made in the notes file.
void tst_InstanceLock::callersCannotFreezeTheProgram()
{
    QFETCH(int, callers);
    QFETCH(int, callsEach);
    QFETCH(bool, leave);
    if (!ScriptingService::available())
        QSKIP("no session bus");
    if (qEnvironmentVariableIsEmpty("QUILLET_TEST_ENV"))
        QSKIP("needs scripts/test-env.sh (a program that starts up whole needs its DNS-SD daemon)");
    QTemporaryDir dir;
    const QString notes = notesOf(dir.path());
    prepareHome(dir.path(), notes);
    QProcess *program = start(dir.path(), true, true);
    QVERIFY(program->waitForStarted());
    QDBusConnection bus = QDBusConnection::sessionBus();
    QVERIFY(waitFor([&] { return bus.interface()->isServiceRegistered(m_lastService).value(); }, 30000));
    OrgQuilletQuilletInterface client(m_lastService, ScriptingService::objectPath(), bus);
    QDBusPendingReply<bool> started = client.DockCommand("xx  ");
    QVERIFY(waitFor([&] { return started.isFinished(); }, 30000));
    QVERIFY2(!started.isError(), qPrintable(started.error().message()));

    QProcess flood;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kFloodChild, QStringList{m_lastService, QString::number(callers), QString::number(callsEach),
                                        leave ? "leave" : "wait"}
                                .join('|'));
    flood.setProcessEnvironment(env);
    flood.start(QCoreApplication::applicationFilePath(), {"floodOfCallersChild"});
    QVERIFY(flood.waitForStarted());
    QVERIFY(waitFor([&] { return flood.readAllStandardOutput().contains("flooding"); }, 30000));

    // The command line a launcher runs: asked again while the program is busy, it makes its note.
    QProcess command;
    makeSticky(command, program, "own from the command line");
    QVERIFY(command.waitForStarted());
    qint64 slowestMs = 0;
    int ownMade = 0;
    QStringList told;
    for (int i = 0; i < 8; ++i) {
        const QString name = QStringLiteral("tst_instancelock_own_%1").arg(i);
        QDBusConnection own = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
        const auto disconnect = qScopeGuard([&name] { QDBusConnection::disconnectFromBus(name); });
        QVERIFY(own.isConnected());
        OrgQuilletQuilletInterface launcher(m_lastService, ScriptingService::objectPath(), own);
        QElapsedTimer took;
        took.start();
        QDBusPendingReply<bool, bool> reply = launcher.MakeStickyFromText(QStringLiteral("own %1").arg(i));
        QVERIFY(waitFor([&] { return reply.isFinished(); }, 60000));
        slowestMs = std::max(slowestMs, took.elapsed());
        if (reply.isError())
            told << reply.error().name();
        else
            ++ownMade;
        QVERIFY2(!reply.isError() || reply.error().name() == "org.quillet.Quillet.Error.Busy",
                 qPrintable(reply.error().name() + ": " + reply.error().message()));
    }
    QVERIFY2(slowestMs < 1000, qPrintable(QStringLiteral("the slowest answer took %1 ms").arg(slowestMs)));
    QVERIFY(waitFor([&] { return command.state() == QProcess::NotRunning; }, 30000));
    QVERIFY2(command.exitCode() == 0, command.readAllStandardError().constData());

    // The session ends while the callers go on: the program is gone within a few seconds.
    if (leave)
        QVERIFY2(flood.state() == QProcess::Running, "the callers were done before the quit");
    QElapsedTimer quitting;
    quitting.start();
    QVERIFY(quit(program, 20000));
    const qint64 quitMs = quitting.elapsed();
    QCOMPARE(program->exitStatus(), QProcess::NormalExit);
    QCOMPARE(program->exitCode(), 0);
    QVERIFY2(quitMs < 3000, qPrintable(QStringLiteral("quit took %1 ms").arg(quitMs)));
    QVERIFY(flood.state() == QProcess::NotRunning || flood.waitForFinished(120000));
    const QString floodSaid = QString::fromUtf8(flood.readAllStandardOutput());
    const QRegularExpression answered("answered ok=(\\d+)");
    const QRegularExpressionMatch counted = answered.match(floodSaid);
    QVERIFY2(counted.hasMatch(), qPrintable(floodSaid + flood.readAllStandardError()));
    // What the program answered as made is in the notes file, and so are the user's own.
    QVERIFY2(notesBeginning(notes, "flood ") >= counted.captured(1).toInt(), qPrintable(floodSaid));
    QCOMPARE(notesBeginning(notes, "own "), ownMade + 1);
    qInfo().noquote() << "own calls: slowest" << slowestMs << "ms, made" << ownMade << "refused"
                      << told.size() << "; quit in" << quitMs << "ms; the callers' notes made"
                      << notesBeginning(notes, "flood ") << "of" << callers * callsEach << ";"
                      << floodSaid.section("answered ", 1).section('\n', 0, 0);
}

// The other callers, in a process of their own: each connection calls, then leaves at once or waits
// for its answers. Says what they heard.
void tst_InstanceLock::floodOfCallersChild()
{
    const QStringList flood = qEnvironmentVariable(kFloodChild).split('|');
    if (flood.size() != 4)
        QSKIP("runs inside callersCannotFreezeTheProgram");
    const QString service = flood.at(0);
    const int callers = flood.at(1).toInt();
    const int callsEach = flood.at(2).toInt();
    const bool leave = flood.at(3) == "leave";
    QDBusMessage call = QDBusMessage::createMethodCall(
        service, ScriptingService::objectPath(), ScriptingService::interfaceName(), "MakeStickyFromText");
    QDBusMessage ping = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                       "org.freedesktop.DBus", "NameHasOwner");
    ping << service;
    QList<QDBusPendingCall> waiting;
    QStringList names;
    QTextStream(stdout) << "flooding" << Qt::endl;
    for (int i = 0; i < callers; ++i) {
        const QString name = QStringLiteral("flood_%1").arg(i);
        QDBusConnection caller = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
        QVERIFY(caller.isConnected());
        for (int j = 0; j < callsEach; ++j) {
            call.setArguments({QStringLiteral("flood %1 %2").arg(i).arg(j)});
            if (leave)
                QVERIFY(caller.send(call));
            else
                waiting << caller.asyncCall(call, 60000);
        }
        if (leave) {
            // The bus has the call once it answers this: then the caller goes, and once the program
            // has gone the callers stop.
            const QDBusMessage owned = caller.call(ping);
            QDBusConnection::disconnectFromBus(name);
            if (owned.type() == QDBusMessage::ReplyMessage && !owned.arguments().value(0).toBool())
                break;
        } else {
            names << name;
        }
    }
    waitFor(
        [&] { return std::all_of(waiting.begin(), waiting.end(), [](auto &c) { return c.isFinished(); }); },
        120000);
    QMap<QString, int> heard;
    for (const QDBusPendingCall &answer : std::as_const(waiting))
        ++heard[answer.isError() ? answer.error().name().section('.', -1) : QStringLiteral("ok")];
    for (const QString &name : std::as_const(names))
        QDBusConnection::disconnectFromBus(name);
    QStringList said{QStringLiteral("ok=%1").arg(heard.take("ok"))};
    for (auto it = heard.cbegin(); it != heard.cend(); ++it)
        said << QStringLiteral("%1=%2").arg(it.key()).arg(it.value());
    QTextStream(stdout) << "answered " << said.join(' ') << Qt::endl;
}

// The real program waits in a window of its start-up (the welcome of a first start): a launcher's
// command hears within seconds that it runs once the program has started, instead of waiting for
// the window; so it does when the program is quit before the window is answered.
void tst_InstanceLock::commandWaitingForAStartUpWindowAnsweredBusy()
{
    if (!ScriptingService::available())
        QSKIP("no session bus");
    QTemporaryDir dir;
    QProcess *program = start(dir.path(), true);
    QVERIFY(program->waitForStarted());
    QDBusConnection bus = QDBusConnection::sessionBus();
    QVERIFY(waitFor([&] { return bus.interface()->isServiceRegistered(m_lastService).value(); }, 30000));
    QProcess command;
    QElapsedTimer took;
    took.start();
    makeSticky(command, program, "held by the welcome");
    QVERIFY(command.waitForStarted());
    QVERIFY(waitFor([&] { return command.state() == QProcess::NotRunning; }, 60000));
    const qint64 answeredMs = took.elapsed();
    QCOMPARE(command.exitCode(), 1);
    QCOMPARE(QString::fromUtf8(command.readAllStandardError()).trimmed(), cScriptingEntry::heldNotice(true));
    // Answered within a few seconds, as the README promises: ten at most, also on a loaded machine.
    QVERIFY2(answeredMs < 10000, qPrintable(QStringLiteral("%1 ms").arg(answeredMs)));
    QVERIFY(program->state() == QProcess::Running);
    // Told to quit before the window is answered, the program keeps the promise: the note is made
    // before it quits, and its notes file keeps it.
    QVERIFY(quit(program, 30000));
    QCOMPARE(program->exitStatus(), QProcess::NormalExit);
    const QByteArray notes = readBytes(notesOf(dir.path()));
    QVERIFY2(notes.contains(QByteArray("message=\"" + QByteArray("held by the welcome").toBase64() + '"')),
             notes.constData());
}

// A first start names a notes file whose folder is not there yet: the lock beside it is no reason
// to refuse the start.
void tst_InstanceLock::firstStartMakesTheNotesFolder()
{
    QTemporaryDir home;
    const QString notes = home.path() + "/Documents/Notes not made yet/Quillets";
    QDir().mkpath(home.path() + "/.config/Quillet3");
    writeBytes(home.path() + "/.config/Quillet3/QuilletPrefs",
               "<preferences><username>ann</username><localpath>" + notes.toUtf8() +
                   "</localpath></preferences>");
    QProcess *one = start(home.path(), true);
    QVERIFY(one->waitForStarted());
    QByteArray told;
    QVERIFY2(waitFor(
                 [&] {
                     told += one->readAllStandardError();
                     return holdsLock(one, notesLockOf(home.path(), notes)) ||
                            one->state() == QProcess::NotRunning;
                 },
                 30000),
             told.constData());
    told += one->readAllStandardError();
    QVERIFY2(one->state() == QProcess::Running, told.constData());
    QVERIFY2(!told.contains("already runs"), told.constData());
}

void tst_InstanceLock::notesLockInTheDataFolder_data()
{
    QTest::addColumn<QString>("name"); // the notes file's
    QTest::newRow("plain") << "Quillets";
    QTest::newRow("blanks-dots-and-brackets") << "My notes.v2 (copy)";
    QTest::newRow("line-break-colon-and-star") << "a\nb:c*";
    QTest::newRow("other-scripts") << QString::fromUtf8("Notizen \xc3\xbc \xe6\x97\xa5\xe6\x9c\xac");
    QTest::newRow("longest-name") << QString(255, QLatin1Char('n'));
}

// The lock of a notes file stands in the data folder under one plain name made from the file's path:
// no file beside the notes file, another folder's file of the same name another lock, a link to the
// file the file's own lock.
void tst_InstanceLock::notesLockInTheDataFolder()
{
    QFETCH(QString, name);
    const QString folder = home().path() + "/names/" + QTest::currentDataTag();
    const QString notes = folder + "/a/" + name;
    writeBytes(notes, "<root><notes/></root>");
    const QString lockFile = App::notesLockFile(notes);
    QCOMPARE(QFileInfo(lockFile).absolutePath(),
             QFileInfo(gPreferences::gPrefDataFolder()).absoluteFilePath());
    const QString lockName = QFileInfo(lockFile).fileName();
    QVERIFY2(lockName.endsWith(".lock") && lockName.toUtf8().size() <= 255, qPrintable(lockName));
    for (const QChar c : lockName)
        QVERIFY2(c.isLetterOrNumber() || QStringLiteral(" ._-").contains(c), qPrintable(lockName));
    QVERIFY(App::notesLockFile(folder + "/b/" + name) != lockFile);
    QVERIFY(QFile::link(notes, folder + "/link"));
    QCOMPARE(App::notesLockFile(folder + "/link"), lockFile);

    AlertSink alerts;
    const auto answer = lockNotes(folder + "/link");
    QVERIFY(answer->given && answer->taken);
    QCOMPARE(lockPid(lockFile), QCoreApplication::applicationPid());
    QCOMPARE(QDir(folder + "/a").entryList(QDir::Files | QDir::Hidden), QStringList{name});
    QCOMPARE(alerts.count(), 0);
}

void tst_InstanceLock::lockLeftBehind_data()
{
    QTest::addColumn<QString>(
        "holder");                    // the lock file's text; %1 is this computer's name, %2 a gone process
    QTest::addColumn<int>("minutes"); // the lock's time against this computer's clock
    // What its holder does while it is watched: refresh, quit; or refreshes it while the question
    // stands ("refresh-when-asked").
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<int>("answer"); // to the question, when one comes: 0 Cancel, 1 Take Over
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<bool>("refused"); // told that the notes file is in use
    const QString other = "4242\nquillet\nother-computer\n";
    QTest::newRow("another-computer-refreshing-refused")
        << other << 0 << "refresh" << 1 << false << false << true;
    QTest::newRow("another-computer-3h-behind-refreshing-refused")
        << other << -180 << "refresh" << 1 << false << false << true;
    QTest::newRow("another-computer-3h-ahead-killed-6-min-ago-taken-over-on-yes")
        << other << 174 << "" << 1 << true << true << false;
    QTest::newRow("another-computer-killed-just-now-taken-over-on-yes")
        << other << 0 << "" << 1 << true << true << false;
    QTest::newRow("another-computer-stopped-taken-over-on-yes")
        << other << -60 << "" << 1 << true << true << false;
    QTest::newRow("another-computer-stopped-left-on-no") << other << -60 << "" << 0 << true << false << false;
    QTest::newRow("another-computer-refreshed-while-asked-refused-on-yes")
        << other << -60 << "refresh-when-asked" << 1 << true << false << true;
    QTest::newRow("another-computer-quits-while-watched-taken")
        << other << 0 << "quit" << 0 << false << true << false;
    QTest::newRow("empty-lock-stopped-asks") << "" << -60 << "" << 1 << true << true << false;
    QTest::newRow("this-computer-process-gone-taken-at-once") << "%2\nquillet\n%1\n"
                                                              << -60 << "" << 0 << false << true << false;
}

// A Quillet that died on another computer sharing the home leaves its lock behind. Whether its
// holder still runs shows only by whether its time changes while the start watches it (the two
// clocks may be hours apart): one refreshed meanwhile is refused, one that stands still may be
// taken over after a question; the question names the lock file, a refusal the notes file.
void tst_InstanceLock::lockLeftBehind()
{
    QFETCH(QString, holder);
    QFETCH(int, minutes);
    QFETCH(QString, meanwhile);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, taken);
    QFETCH(bool, refused);
    const InstanceLock::Limits shipped = InstanceLock::limits();
    const auto restore = qScopeGuard([shipped] { InstanceLock::setLimits(shipped); });
    InstanceLock::setLimits({shipped.refreshMs, 3000, 50});
    // In the test's home, which outlives the lock the program keeps until the next row.
    const QString folder = home().path() + "/left-behind/" + QTest::currentDataTag();
    writeBytes(folder + "/Quillets", "<root><notes/></root>");
    const QString notes = QFileInfo(folder + "/Quillets").canonicalFilePath();
    const bool thisComputer = holder.contains("%2");
    if (thisComputer)
        holder = holder.arg(QSysInfo::machineHostName()).arg(gonePid());
    const QString lockFile = App::notesLockFile(notes);
    writeLock(lockFile, holder.toUtf8(), minutes);
    const QByteArray before = readBytes(lockFile);
    AlertSink alerts(answer);
    // Its holder comes back while the user reads the question: the answer must not take a lock
    // that is running again.
    gAlert::Handler recorded;
    if (meanwhile == "refresh-when-asked") {
        recorded = gAlert::setHandler([&](const gAlert::Request &request) {
            if (request.buttons.size() == 2)
                writeLock(lockFile, before, 0);
            return recorded(request);
        });
    }
    const auto unhook = qScopeGuard([&] {
        if (recorded)
            gAlert::setHandler(std::move(recorded));
    });
    std::unique_ptr<OtherComputer> running;
    if (meanwhile == "refresh")
        running = std::make_unique<OtherComputer>(lockFile, minutes);
    QElapsedTimer took;
    took.start();
    const auto answered = lockNotes(notes);
    // Watched from the event loop: the call has returned without an answer.
    QCOMPARE(answered->given, thisComputer);
    if (meanwhile == "quit")
        QVERIFY(QFile::remove(lockFile));
    QTRY_VERIFY_WITH_TIMEOUT(answered->given, 30000);
    running.reset();
    QCOMPARE(answered->taken, taken);
    QCOMPARE(alerts.count(), int(asked) + int(refused));
    if (asked) {
        // Asked only once the lock stood still for the whole watch.
        QVERIFY(took.elapsed() >= 3000);
        const gAlert::Request &question = alerts.alerts().constFirst();
        QCOMPARE(question.buttons.size(), 2);
        QVERIFY2(question.explanation.contains(lockFile), qPrintable(alerts.shown()));
    }
    if (refused) {
        const gAlert::Request &refusal = alerts.alerts().constLast();
        QCOMPARE(refusal.buttons.size(), 0);
        QVERIFY2(refusal.message.contains(notes), qPrintable(alerts.shown()));
        QVERIFY2(refusal.explanation.contains(lockFile), qPrintable(alerts.shown()));
    }
    if (taken)
        QCOMPARE(lockPid(lockFile), QCoreApplication::applicationPid());
    else if (meanwhile.isEmpty() || meanwhile == "refresh-when-asked")
        QCOMPARE(readBytes(lockFile), before);
    if (meanwhile == "refresh-when-asked")
        QVERIFY(QFileInfo(lockFile).lastModified().secsTo(QDateTime::currentDateTime()) < 60);
}

// The running program's own timer keeps its lock's time fresh; a lock another computer took over
// meanwhile is told once and left to it, also when this program lets its lock go.
void tst_InstanceLock::runningLockRefreshedByItsTimerAndLeftToATakeOver()
{
    const InstanceLock::Limits shipped = InstanceLock::limits();
    const auto restore = qScopeGuard([shipped] { InstanceLock::setLimits(shipped); });
    InstanceLock::setLimits({200, shipped.watchMs, shipped.lookMs});
    const QString folder = home().path() + "/refreshed";
    writeBytes(folder + "/Quillets", "<root><notes/></root>");
    const QString notes = QFileInfo(folder + "/Quillets").canonicalFilePath();
    AlertSink alerts;
    const auto answered = lockNotes(notes);
    QVERIFY(answered->given && answered->taken);
    const QString lockFile = App::notesLockFile(notes);
    const QByteArray own = readBytes(lockFile);
    writeLock(lockFile, own, -60);
    // Nothing here refreshes it but the program's timer.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(lockFile).lastModified().secsTo(QDateTime::currentDateTime()) < 60,
                             30000);
    QCOMPARE(alerts.count(), 0);

    const QByteArray other = "4242\nquillet\nother-computer\n";
    writeLock(lockFile, other, 0);
    QTRY_COMPARE_WITH_TIMEOUT(alerts.count(), 1, 30000);
    QVERIFY2(alerts.alerts().constFirst().explanation.contains(lockFile), qPrintable(alerts.shown()));
    auto *refresh = App::instance()->findChild<QTimer *>("lock refresh");
    QVERIFY(refresh && refresh->isActive());
    QSignalSpy ticks(refresh, &QTimer::timeout);
    QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 3, 30000);
    QCOMPARE(alerts.count(), 1);
    writeBytes(folder + "/Next", "<root><notes/></root>");
    const auto next = lockNotes(folder + "/Next");
    QVERIFY(next->given && next->taken);
    QCOMPARE(readBytes(lockFile), other);
}

// Another program puts a version of the notes file with 100,000 notes the desktop lacks in place:
// the real program, on an X server, takes them all in and, while their windows open, answers every
// call within a second (a part of windows takes what the window system allows, however many are
// open), and what it takes of memory stays bounded. The take-in itself (the merge, the write and one
// placement pass over every note) still holds the calls once. Run as tst_instancelock_manynotes, on
// the test environment's X server.
void tst_InstanceLock::versionOfManyNotesTakenInWhileAnswering()
{
    if (!qEnvironmentVariableIsSet("QUILLET_MANY_NOTES_RUN"))
        QSKIP("run as tst_instancelock_manynotes");
    if (!ScriptingService::available() || !qEnvironmentVariableIsSet("QUILLET_X11_DISPLAY"))
        QSKIP("no session bus or no X server");
    constexpr int kNotes = 100000;
    constexpr qint64 kWatchMs = 30000;
    QTemporaryDir dir;
    const QString notes = notesOf(dir.path());
    prepareHome(dir.path(), notes);
    // On the test environment's system bus (the local network starts, and no alert holds the start)
    // and its X server.
    const QString errors = dir.path() + QStringLiteral("/errors");
    m_extraEnv.insert("QT_QPA_PLATFORM", "xcb");
    m_extraEnv.insert("DISPLAY", qEnvironmentVariable("QUILLET_X11_DISPLAY"));
    const auto noExtra = qScopeGuard([this] { m_extraEnv.clear(); });
    QProcess *program = start(dir.path(), true, true, errors);
    QVERIFY(program->waitForStarted());
    QDBusConnection bus = QDBusConnection::sessionBus();
    OrgQuilletQuilletInterface client(m_lastService, ScriptingService::objectPath(), bus);
    client.setTimeout(120000);
    QVERIFY(waitFor([&] { return bus.interface()->isServiceRegistered(m_lastService).value(); }, 30000));
    // Started: a note made on the desktop is written.
    QVERIFY2(waitFor(
                 [&] {
                     QDBusPendingReply<bool, bool> made = client.MakeStickyFromText(QStringLiteral("first"));
                     made.waitForFinished();
                     return made.isValid() && made.argumentAt<0>();
                 },
                 60000),
             qPrintable(readText(errors)));
    QByteArray version = readBytes(notes);
    QByteArray many;
    many.reserve(qsizetype(kNotes) * 200);
    for (int i = 0; i < kNotes; ++i)
        many += "<note id=\"" + QByteArray::number(2000000000000LL + i) + "\" message=\"" +
                QByteArray("note " + QByteArray::number(i)).toBase64() +
                "\" theme=\"Default\" category=\"Default\" from=\"Bob\" coordinates=\"" +
                QByteArray::number(20 + i % 900) + "," + QByteArray::number(40 + i % 600) + ",180,120\"/>";
    version.insert(version.indexOf("</notes>"), many);
    const QString put = notes + QStringLiteral(".put");
    writeBytes(put, version);
    // Renamed over the notes file, as a sync client does.
    QCOMPARE(std::rename(QFile::encodeName(put).constData(), QFile::encodeName(notes).constData()), 0);
    const FileIdentity theirs = FileIdentity::of(notes);
    // A change on the desktop: its save takes the version in.
    QDBusPendingReply<bool, bool> second = client.MakeStickyFromText(QStringLiteral("second"));
    second.waitForFinished();
    QVERIFY(second.isValid() && second.argumentAt<0>());
    QVERIFY(FileIdentity::of(notes) != theirs);
    cNotes file;
    file.File = notes;
    QVERIFY(file.Load().ok());
    QCOMPARE(file.NoteArray.size(), qsizetype(kNotes + 3));
    // The first call waits for the rest of the take-in: one placement pass over every note, which
    // places the new ones among them before their windows open.
    QElapsedTimer takeIn;
    takeIn.start();
    QDBusPendingReply<bool> placed = client.DockCommand(QStringLiteral("none"));
    placed.waitForFinished();
    QVERIFY(placed.isValid());
    const qint64 placing = takeIn.elapsed();
    // While the windows open, one call after another.
    QList<qint64> answered;
    qint64 resident = 0;
    QElapsedTimer watch;
    watch.start();
    while (watch.elapsed() < kWatchMs) {
        QElapsedTimer call;
        call.start();
        QDBusPendingReply<bool> reply = client.DockCommand(QStringLiteral("none"));
        reply.waitForFinished();
        // A call refused as one too many a second was answered too, at once.
        QVERIFY2(reply.isValid() || reply.error().name().endsWith(QStringLiteral(".TooManyCalls")),
                 qPrintable(reply.error().message()));
        answered << call.elapsed();
        resident = std::max(resident, residentMiB(program));
    }
    const qint64 slowest = *std::max_element(answered.cbegin(), answered.cend());
    const qsizetype late =
        std::count_if(answered.cbegin(), answered.cend(), [](qint64 ms) { return ms >= 1000; });
    qInfo("the pass %lld ms; %lld calls in %lld ms while the windows opened, %lld late, the slowest in %lld "
          "ms; "
          "%lld MiB at most",
          placing, answered.size(), watch.elapsed(), late, slowest, resident);
    QVERIFY2(slowest < 1000, qPrintable(QStringLiteral("%1 of %2 calls answered late, the slowest in %3 ms")
                                            .arg(late)
                                            .arg(answered.size())
                                            .arg(slowest)));
#ifndef __SANITIZE_ADDRESS__
    QVERIFY2(resident < 2048, qPrintable(QStringLiteral("%1 MiB").arg(resident)));
#endif
    QVERIFY(quit(program, 120000));
}

QUILLET_TEST_MAIN(tst_InstanceLock)
#include "tst_instancelock.moc"
