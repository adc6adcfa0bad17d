#include "LookShot.h"
#include "PhoneNotes.h"
#include "QuilletTest.h"
#include "StubNoteWindow.h"

#include "common/cPreferences.h"
#include "common/gAppBase.h"
#include "common/gPreferences.h"
#include "notes/manager/zOrovGlobals.h"
#include "notes/stores/CategoriesGlobals.h"
#include "sync/ciPhoneShell.h"
#include "sync/giPhone.h"
#include "sync/wiPhoneSync.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>

#include <csignal>
#include <unistd.h>

using namespace QuilletTest;

namespace {

// An account of this run's own: test programs of other worktrees may run beside this one, and the
// system's account list is shared by every network namespace.
const QString kUser = QStringLiteral("qltest-phone-%1").arg(QRandomGenerator::global()->bounded(100000000));

bool run(const QString &program, const QStringList &arguments, const QByteArray &input = {})
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted())
        return false;
    process.write(input);
    process.closeWriteChannel();
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// Every process below the given one, read from /proc.
QList<qint64> descendants(qint64 root)
{
    QHash<qint64, qint64> parents;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            parents.insert(pid, fields.at(1).toLongLong());
    }
    QList<qint64> found{root};
    for (qsizetype i = 0; i < found.size(); ++i) {
        for (auto it = parents.cbegin(); it != parents.cend(); ++it) {
            if (it.value() == found.at(i))
                found << it.key();
        }
    }
    return found;
}

// A phone stand-in: sshd on 127.0.0.1:22 with a chrooted sftp-only account holding the Notes
// database and the font files where the phone keeps them.
class PhonePeer
{
public:
    ~PhonePeer()
    {
        stop();
        cleanUp();
    }

    QString why;
    QString password;

    bool start()
    {
        if (::geteuid() != 0 || qEnvironmentVariableIsEmpty("QUILLET_TEST_ENV")) {
            why = QStringLiteral("needs root inside the private test network");
            return false;
        }
        char tmpl[] = "/run/quillet-phone.XXXXXX";
        if (!::mkdtemp(tmpl))
            return fail("no folder under /run");
        m_dir = QString::fromLatin1(tmpl);
        QFile::setPermissions(m_dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                         QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                         QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                         QFileDevice::ExeOther);
        if (!QFileInfo::exists(QStringLiteral("/run/sshd"))) {
            QDir().mkpath(QStringLiteral("/run/sshd"));
            m_madeRunSshd = true;
        }
        if (!run(QStringLiteral("id"), {kUser})) {
            if (!run(QStringLiteral("useradd"),
                     {QStringLiteral("-M"), QStringLiteral("-d"), QStringLiteral("/"), QStringLiteral("-s"),
                      QStringLiteral("/usr/sbin/nologin"), kUser}))
                return fail("useradd failed");
            m_madeUser = true;
        }
        password = QString::number(QRandomGenerator::global()->generate64(), 36);
        if (!run(QStringLiteral("chpasswd"), {},
                 (kUser + QLatin1Char(':') + password + QLatin1Char('\n')).toUtf8()))
            return fail("chpasswd failed");

        const QString chroot = m_dir + QStringLiteral("/chroot");
        QDir().mkpath(chroot);
        for (const QString &folder : {QStringLiteral("/private/var/mobile/Library/Notes"),
                                      QStringLiteral("/System/Library/Fonts/Cache")}) {
            QDir().mkpath(chroot + folder);
        }
        for (const QString &font :
             {QStringLiteral("MarkerFeltThin.ttf"), QStringLiteral("MarkerFeltWide.ttf")}) {
            for (const QString &folder :
                 {QStringLiteral("/System/Library/Fonts/"), QStringLiteral("/System/Library/Fonts/Cache/")}) {
                QFile file(chroot + folder + font);
                file.open(QIODevice::WriteOnly);
                file.write("font");
            }
        }
        writeNotesFixture();
        // The phone's own folders belong to the account; the chroot's top stays root's.
        run(QStringLiteral("chown"), {QStringLiteral("-R"), kUser, chroot + QStringLiteral("/private"),
                                      chroot + QStringLiteral("/System")});

        if (!run(QStringLiteral("ssh-keygen"),
                 {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"), QStringLiteral("-N"),
                  QString(), QStringLiteral("-f"), m_dir + QStringLiteral("/hostkey")}))
            return fail("ssh-keygen failed");
        QFile config(m_dir + QStringLiteral("/sshd_config"));
        config.open(QIODevice::WriteOnly);
        config.write(
            QStringLiteral("Port 22\nListenAddress 127.0.0.1\nHostKey %1/hostkey\nPidFile %1/sshd.pid\n"
                           "UsePAM no\nPasswordAuthentication yes\nKbdInteractiveAuthentication no\n"
                           "PubkeyAuthentication no\nAllowUsers %2\nSubsystem sftp internal-sftp\n"
                           "Match User %2\n  ChrootDirectory %1/chroot\n  ForceCommand internal-sftp\n")
                .arg(m_dir, kUser)
                .toUtf8());
        config.close();
        return startSshd();
    }

    bool startSshd()
    {
        m_sshd = new QProcess;
        m_sshd->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_sshd->start(QStringLiteral("/usr/sbin/sshd"),
                      {QStringLiteral("-D"), QStringLiteral("-e"), QStringLiteral("-f"),
                       m_dir + QStringLiteral("/sshd_config")});
        if (!m_sshd->waitForStarted())
            return fail("sshd did not start");
        const bool listening = waitFor([] {
            QTcpSocket probe;
            probe.connectToHost(QStringLiteral("127.0.0.1"), 22);
            return probe.waitForConnected(200);
        });
        return listening || fail("sshd does not listen");
    }

    // The phone set up anew: another host key, sshd restarted with it.
    bool newHostKey()
    {
        stop();
        QFile::remove(m_dir + QStringLiteral("/hostkey"));
        QFile::remove(m_dir + QStringLiteral("/hostkey.pub"));
        if (!run(QStringLiteral("ssh-keygen"),
                 {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"), QStringLiteral("-N"),
                  QString(), QStringLiteral("-f"), m_dir + QStringLiteral("/hostkey")}))
            return fail("ssh-keygen failed");
        return startSshd();
    }

    void stop()
    {
        if (!m_sshd)
            return;
        for (qint64 pid : descendants(m_sshd->processId()))
            ::kill(pid_t(pid), SIGKILL);
        m_sshd->waitForFinished(5000);
        delete m_sshd;
        m_sshd = nullptr;
    }

    void writeNotesFixture()
    {
        const QString file = remoteDb();
        PhoneNotes::write(
            file, {{1, QStringLiteral("mine"), QStringLiteral("user"), QStringLiteral("my body")},
                   {2, QStringLiteral("old"), QStringLiteral("Quillet3"), QStringLiteral("old body")}});
        run(QStringLiteral("chown"), {kUser, file});
    }

    // Pauses or resumes the phone: sshd and every session it runs.
    void signal(int number) const
    {
        if (m_sshd) {
            for (qint64 pid : descendants(m_sshd->processId()))
                ::kill(pid_t(pid), number);
        }
    }

    QString remoteDb() const
    {
        return m_dir + QStringLiteral("/chroot/private/var/mobile/Library/Notes/notes.db");
    }
    QString fonts() const { return m_dir + QStringLiteral("/chroot/System/Library/Fonts/"); }

    QStringList rows(const QString &sql) const { return PhoneNotes::rows(remoteDb(), sql); }

    QByteArray digest() const
    {
        QFile file(remoteDb());
        file.open(QIODevice::ReadOnly);
        return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    }

private:
    bool fail(const char *what)
    {
        why = QString::fromLatin1(what);
        return false;
    }

    void cleanUp()
    {
        if (m_madeUser)
            run(QStringLiteral("userdel"), {kUser});
        if (m_madeRunSshd)
            QDir(QStringLiteral("/run/sshd")).removeRecursively();
        if (!m_dir.isEmpty())
            QDir(m_dir).removeRecursively();
    }

    QString m_dir;
    QProcess *m_sshd = nullptr;
    bool m_madeUser = false;
    bool m_madeRunSshd = false;
};

} // namespace

// Copies to a real sshd standing in for the phone, as the user would: type the password, press
// "To iPhone", then the faults the phone side can show.
class tst_PhonePeer : public QObject
{
    Q_OBJECT

private slots:
    void endToEnd();
    void brokenPhones_data();
    void brokenPhones();

private:
    static bool copy(wiPhoneSync *w, const QString &password);
};

bool tst_PhonePeer::copy(wiPhoneSync *w, const QString &password)
{
    w->efPassword->setText(password);
    QSignalSpy ended(w, &wiPhoneSync::runEnded);
    w->bbCopy_Action();
    return w->runUnderway() && ended.wait(60000);
}

void tst_PhonePeer::endToEnd()
{
    PhonePeer peer;
    if (!peer.start())
        QSKIP(qPrintable(peer.why));
    gApp::gAppLocalize();

    // Notes: two in a category that syncs (one hidden by the show filter), one that does not.
    const QString notesFile = home().documentsFolder() + QStringLiteral("/Quillets");
    QDir().mkpath(home().documentsFolder());
    {
        QFile file(notesFile);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("<root><notes></notes></root>");
    }
    gPreferences::gPref().LocalPath = notesFile;
    CategoriesGlobals::CategoriesReplaceAll({QStringLiteral("Default"), QStringLiteral("Work")},
                                            {QStringLiteral("Default"), QStringLiteral("Default")},
                                            {false, true});
    CategoriesGlobals::CategoriesSave();
    zOrovGlobals::zOrovSetWindowFactory([] { return new StubNoteWindow; });
    zOrovGlobals::zOrovInit();
    zOrovGlobals::zOrovCreateDesktopNote(0, QStringLiteral("work one\nline"), QStringLiteral("Work"),
                                         QString());
    zOrovGlobals::zOrovCreateDesktopNote(0, QStringLiteral("work two"), QStringLiteral("Work"), QString());
    zOrovGlobals::zOrovCreateDesktopNote(0, QStringLiteral("private"), QStringLiteral("Default"), QString());
    zOrovGlobals::zOrovWindows().at(1)->hide();

    wiPhoneSync::setSessionLimitsForTest(30000, 30000, 10, 500);
    gPreferences::gPref().iPhoneWifiIP = QStringLiteral("127.0.0.1");
    gPreferences::gPref().iPhoneSSHuser = kUser;
    wiPhoneSync *w = wiPhoneSync::accessor();
    w->rbArial->setChecked(true);

    // A good run: the user's row stays, ours are replaced, the fonts switched off.
    QVERIFY(copy(w, peer.password));
    QCOMPARE(w->stStatus->text(), QString());
    QCOMPARE(peer.rows(QStringLiteral("SELECT title FROM Note ORDER BY rowid")),
             QStringList({"mine", "work one", "work two"}));
    QCOMPARE(peer.rows(QStringLiteral("SELECT data FROM note_bodies ORDER BY note_id")).first(),
             QStringLiteral("my body"));
    QVERIFY(QFileInfo::exists(peer.fonts() + QStringLiteral("DisabledMarkerFeltThin.ttf")));
    QVERIFY(QFileInfo::exists(peer.fonts() + QStringLiteral("Cache/DisabledMarkerFeltWide.ttf")));
    const QString knownHosts = readText(giPhone::iPhoneKnownHostsFile());
    QCOMPARE(knownHosts.count(QLatin1Char('\n')), 1);

    // A second run works and switches the fonts back on.
    w->rbMarkerFelt->setChecked(true);
    QVERIFY(copy(w, peer.password));
    QCOMPARE(w->stStatus->text(), QString());
    QVERIFY(QFileInfo::exists(peer.fonts() + QStringLiteral("MarkerFeltThin.ttf")));
    QCOMPARE(peer.rows(QStringLiteral("SELECT count(*) FROM Note WHERE summary = 'Quillet3'")),
             QStringList({"2"}));

    // A wrong password: refused, the phone's file untouched.
    const QByteArray before = peer.digest();
    QVERIFY(copy(w, QStringLiteral("wrong")));
    QCOMPARE(w->stStatus->text(), QStringLiteral("Permission denied!"));
    QCOMPARE(peer.digest(), before);
    QVERIFY(lookShot(w, QStringLiteral("phone-permission-denied")));

    // The phone's database missing: the run says so and makes none there.
    const QString away = peer.remoteDb() + QStringLiteral(".away");
    QVERIFY(QFile::rename(peer.remoteDb(), away));
    QVERIFY(copy(w, peer.password));
    QCOMPARE(w->stStatus->text(), QStringLiteral("Notes database not usable!"));
    QVERIFY(!QFileInfo::exists(peer.remoteDb()));
    QVERIFY(QFile::rename(away, peer.remoteDb()));

    // A database the phone will not let us replace: the put fails, the file stays as it was.
    QVERIFY(QFile::setPermissions(peer.remoteDb(),
                                  QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    QVERIFY(copy(w, peer.password));
    QCOMPARE(w->stStatus->text(), QStringLiteral("Copy failed!"));
    QCOMPARE(peer.digest(), before);
    QVERIFY(QFile::setPermissions(peer.remoteDb(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                       QFileDevice::ReadGroup | QFileDevice::ReadOther));

    // The password is in no log or settings file.
    const QString prefs = readText(gPreferences::gPrefDataFolder() + QStringLiteral("/QuilletPrefs"));
    QVERIFY(!prefs.contains(peer.password));
    QVERIFY(!readText(gApp::gAppTraceLogPath()).contains(peer.password));

    // The window closed while the database goes back: the close waits for the put, which leaves a
    // whole database on the phone. Once the get is done the phone is paused, so the put is still
    // under way when the window is closed.
    {
        w->efPassword->setText(peer.password);
        ciPhoneShell *shell = w->session();
        bool paused = false;
        connect(shell, &ciPhoneShell::changed, w, [&] {
            if (!paused && shell->status_getnotefile >= 2) {
                paused = true;
                peer.signal(SIGSTOP);
            }
        });
        w->bbCopy_Action();
        QTRY_VERIFY_WITH_TIMEOUT(shell->status_putnotefile == 1, 60000);
        QVERIFY(paused);
        w->close();
        QVERIFY(wiPhoneSync::openInstance());
        peer.signal(SIGCONT);
        QTRY_VERIFY_WITH_TIMEOUT(!wiPhoneSync::openInstance(), 60000);
        QCOMPARE(peer.rows(QStringLiteral("PRAGMA integrity_check")), QStringList({"ok"}));
        QCOMPARE(peer.rows(QStringLiteral("SELECT count(*) FROM Note WHERE summary = 'Quillet3'")),
                 QStringList({"2"}));
        w = wiPhoneSync::accessor();
    }

    // The phone drops right after handing its database over: nothing is put, the file stays.
    {
        const QByteArray kept = peer.digest();
        w->efPassword->setText(peer.password);
        ciPhoneShell *shell = w->session();
        bool dropped = false;
        connect(shell, &ciPhoneShell::changed, w, [&] {
            if (!dropped && shell->status_getnotefile >= 2) {
                dropped = true;
                peer.stop();
            }
        });
        QSignalSpy ended(w, &wiPhoneSync::runEnded);
        w->bbCopy_Action();
        QVERIFY(ended.wait(60000));
        QVERIFY(dropped);
        QVERIFY2(w->stStatus->text() == QStringLiteral("Phone not reachable!") ||
                     w->stStatus->text() == QStringLiteral("Copy failed!"),
                 qPrintable(w->stStatus->text()));
        QCOMPARE(peer.digest(), kept);
    }

    // Another host key: refused before any password, the remembered key kept, the alert names the
    // file and the line that forgets the old key.
    {
        AlertSink alerts;
        const QByteArray current = peer.digest();
        QVERIFY(peer.newHostKey());
        QVERIFY(copy(w, peer.password));
        QCOMPARE(w->stStatus->text(), QStringLiteral("Host key changed!"));
        QCOMPARE(readText(giPhone::iPhoneKnownHostsFile()), knownHosts);
        QCOMPARE(peer.digest(), current);
        QCOMPARE(alerts.count(), 1);
        QVERIFY(alerts.alerts().first().explanation.contains(giPhone::iPhoneKnownHostsFile()));
        QVERIFY(alerts.alerts().first().explanation.contains(QStringLiteral("-R 127.0.0.1")));
    }

    // The phone goes away.
    const QByteArray last = peer.digest();
    peer.stop();
    QVERIFY(copy(w, peer.password));
    QCOMPARE(w->stStatus->text(), QStringLiteral("Phone not reachable!"));
    QCOMPARE(peer.digest(), last);

    w->close();
    QTRY_VERIFY_WITH_TIMEOUT(!wiPhoneSync::openInstance(), 20000);
    zOrovGlobals::zOrovCloseAll();
    zOrovGlobals::zOrovReset();
}

// Something answers on the phone's port that is no phone: the run ends with its reason and leaves
// no sftp or ssh behind.
void tst_PhonePeer::brokenPhones_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("status"); // empty: the window is closed while logging on
    QTest::newRow("silent") << QByteArray() << QStringLiteral("Timed out!");
    QTest::newRow("junk-then-close") << QByteArray("HTTP/1.0 400 nothing here\r\n\r\n")
                                     << QStringLiteral("Phone not reachable!");
    QTest::newRow("closed-while-logging-on") << QByteArray() << QString();
}

void tst_PhonePeer::brokenPhones()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, status);
    if (::geteuid() != 0 || qEnvironmentVariableIsEmpty("QUILLET_TEST_ENV"))
        QSKIP("needs root inside the private test network");
    gApp::gAppLocalize();
    if (wiPhoneSync::openInstance()) { // left by a failed row before
        wiPhoneSync::accessor()->close();
        QTRY_VERIFY_WITH_TIMEOUT(!wiPhoneSync::openInstance(), 60000);
    }
    QTcpServer port;
    QVERIFY2(port.listen(QHostAddress::LocalHost, 22), qPrintable(port.errorString()));
    QList<QTcpSocket *> held;
    connect(&port, &QTcpServer::newConnection, &port, [&] {
        while (QTcpSocket *socket = port.nextPendingConnection()) {
            held << socket;
            if (!reply.isEmpty()) {
                socket->write(reply);
                socket->disconnectFromHost();
            }
        }
    });

    // The first answer is awaited 3 s here (a minute in use); a close must not wait for it.
    wiPhoneSync::setSessionLimitsForTest(status.isEmpty() ? 60000 : 3000, 30000, 10, 500);
    gPreferences::gPref().iPhoneWifiIP = QStringLiteral("127.0.0.1");
    gPreferences::gPref().iPhoneSSHuser = kUser;
    const auto sessionLeft = [] {
        for (qint64 pid : descendants(QCoreApplication::applicationPid())) {
            const QByteArray name = readText(QStringLiteral("/proc/%1/comm").arg(pid)).trimmed().toUtf8();
            if (name == "sftp" || name == "ssh")
                return true;
        }
        return false;
    };
    wiPhoneSync *w = wiPhoneSync::accessor();
    if (status.isEmpty()) {
        w->efPassword->setText(QStringLiteral("unused"));
        w->bbCopy_Action();
        QVERIFY(w->runUnderway());
        QTRY_VERIFY_WITH_TIMEOUT(!held.isEmpty(), 20000);
        QVERIFY(sessionLeft());
        QVERIFY(lookShot(w, QStringLiteral("phone-mid-run")));
        // Nothing was sent yet: the session goes at once, long before the minute's limit.
        w->close();
        QTRY_VERIFY_WITH_TIMEOUT(!sessionLeft(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!wiPhoneSync::openInstance(), 20000);
        return;
    }
    QVERIFY(copy(w, QStringLiteral("unused")));
    QCOMPARE(w->stStatus->text(), status);
    QVERIFY(!held.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!sessionLeft(), 10000);
    w->close();
    QTRY_VERIFY_WITH_TIMEOUT(!wiPhoneSync::openInstance(), 20000);
}

QUILLET_TEST_MAIN(tst_PhonePeer)
#include "tst_phonepeer.moc"
