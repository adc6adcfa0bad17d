/*
 * Exercises three small adapters on real files, processes and mounts. Desktop entries are written
 * to disk, changed through the adapter and read back as text, while the key editing cases work on
 * byte arrays alone. Volume changes are counted as signals after explicit calls to check(), so the
 * test decides when the watcher looks. Cases that need a validator, root rights or a working mount
 * skip when these are absent.
 */
#include "QuilletTest.h"

#include "platform/AutostartEntry.h"
#include "platform/LauncherEntryFile.h"
#include "platform/VolumeWatcher.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <unistd.h>

using namespace QuilletTest;

// The small desktop adapters of the application shell: login item, launcher switches, volumes.
class tst_ShellAdapters : public QObject
{
    Q_OBJECT

private slots:
    void autostartReplacesOnlyOurs();
    void autostartPathWithSpaceIsValid();

    void launcherKey_data();
    void launcherKey();
    void launcherSwitchWritesUserCopyAndRefreshes();

    void volumesChangeReportedOnce();
    void realTmpfsMount();

private:
    static void write(const QString &path, const QByteArray &text);
};

void tst_ShellAdapters::write(const QString &path, const QByteArray &text)
{
    // Opening a QFile for writing creates the file but not its folders, so the parent path has to
    // exist first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

void tst_ShellAdapters::autostartReplacesOnlyOurs()
{
    const QString folder = AutostartEntry::folder();
    // The comparison further down lists every file in this folder, so entries left from before
    // would break it.
    QDir(folder).removeRecursively();
    write(folder + "/Quillet.desktop",
          "[Desktop Entry]\nExec=/old/place/quillet\nX-Quillet-Autostart=true\n");
    write(folder + "/quillet-2.desktop", "[Desktop Entry]\nExec=/older/quillet\nX-Quillet-Autostart=true\n");
    write(folder + "/Quillet-todo.desktop", "[Desktop Entry]\nExec=/usr/bin/todo\n");
    write(folder + "/other.desktop", "[Desktop Entry]\nExec=/usr/bin/other\nX-Quillet-Autostart=true\n");

    QVERIFY(AutostartEntry::install("/opt/quillet/bin/quillet"));
    QStringList names = QDir(folder).entryList(QDir::Files);
    // This sort is case-sensitive: capital Q comes before o and q, which gives the order expected
    // below whatever order the folder was listed in.
    names.sort();
    QCOMPARE(names, (QStringList{"Quillet-todo.desktop", "other.desktop", "quillet.desktop"}));
    const QString ours = readText(AutostartEntry::ownEntryPath());
    // The newlines on both sides make this match a whole line, so a longer path or a quoted one
    // would fail.
    QVERIFY(ours.contains("\nExec=/opt/quillet/bin/quillet\n"));
    QVERIFY(ours.contains("\nX-Quillet-Autostart=true\n"));
    QCOMPARE(readText(folder + "/Quillet-todo.desktop"),
             QStringLiteral("[Desktop Entry]\nExec=/usr/bin/todo\n"));

    // The returned list names what was removed. Only our own entry may be in it, which shows that
    // other.desktop was left alone too.
    QCOMPARE(AutostartEntry::removeAll(), QStringList{AutostartEntry::ownEntryPath()});
    QVERIFY(QFile::exists(folder + "/Quillet-todo.desktop"));
}

void tst_ShellAdapters::autostartPathWithSpaceIsValid()
{
    const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
    if (validator.isEmpty())
        QSKIP("desktop-file-validate is not installed");
    // The space and the dollar sign both have a special meaning in an Exec line, so an unquoted
    // path would not pass the validator.
    QVERIFY(AutostartEntry::install("/home/anna/My Programs/quillet$1"));
    QProcess validate;
    validate.start(validator, {AutostartEntry::ownEntryPath()});
    QVERIFY(validate.waitForFinished(30000));
    QVERIFY2(validate.exitCode() == 0, validate.readAllStandardOutput().constData());
    // The literal stands for two backslashes before the dollar sign in the file: one escapes it
    // inside the quotes, and the string rules of desktop entries double that one. A path without
    // special characters stays unquoted, as the last check shows.
    QCOMPARE(AutostartEntry::execValue("/home/anna/My Programs/quillet$1"),
             QStringLiteral("\"/home/anna/My Programs/quillet\\\\$1\""));
    QCOMPARE(AutostartEntry::execValue("/usr/bin/quillet"), QStringLiteral("/usr/bin/quillet"));
}

void tst_ShellAdapters::launcherKey_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("on");
    QTest::addColumn<QByteArray>("expected");

    // The uneven spaces, the tab and the comment would show up in the comparison if the text were
    // parsed and written anew instead of edited.
    const QByteArray head =
        "# keep  this   comment\n[Desktop Entry]\nName=Quillet  Notes\t(x)\nExec=quillet\n";
    // The second group starts after an empty line. A new key has to land before that line, since
    // at the end of the text it would belong to the action.
    const QByteArray tail = "\n[Desktop Action new-note]\nName=New note\nExec=quillet --action new-note\n";
    QTest::newRow("missing-on") << head + tail << true << head + "X-Quillet-Dockless=1\n" + tail;
    QTest::newRow("missing-off") << head + tail << false << head + "X-Quillet-Dockless=0\n" + tail;
    QTest::newRow("zero-on") << head + "X-Quillet-Dockless=0\n" + tail << true
                             << head + "X-Quillet-Dockless=1\n" + tail;
    // Setting the value a key already has must leave the text byte for byte as it was.
    QTest::newRow("zero-off") << head + "X-Quillet-Dockless=0\n" + tail << false
                              << head + "X-Quillet-Dockless=0\n" + tail;
    QTest::newRow("one-on") << head + "X-Quillet-Dockless=1\n" + tail << true
                            << head + "X-Quillet-Dockless=1\n" + tail;
    QTest::newRow("one-off") << head + "X-Quillet-Dockless=1\n" + tail << false
                             << head + "X-Quillet-Dockless=0\n" + tail;
    // An existing key changes where it stands; it is not removed and added again at the end of the
    // group.
    QTest::newRow("key-mid-group") << QByteArray("[Desktop Entry]\nX-Quillet-Dockless=1\nName=Q\n") << false
                                   << QByteArray("[Desktop Entry]\nX-Quillet-Dockless=0\nName=Q\n");
    // The last line has to be ended first, or the result would read Name=QX-Quillet-Dockless=1.
    QTest::newRow("no-final-newline") << QByteArray("[Desktop Entry]\nName=Q") << true
                                      << QByteArray("[Desktop Entry]\nName=Q\nX-Quillet-Dockless=1\n");
}

void tst_ShellAdapters::launcherKey()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, on);
    QFETCH(QByteArray, expected);
    const QByteArray changed = LauncherEntryFile::withKey(text, "X-Quillet-Dockless", on ? "1" : "0");
    QCOMPARE(changed, expected);
    QCOMPARE(LauncherEntryFile::keyValue(changed, "X-Quillet-Dockless"), QByteArray(on ? "1" : "0"));
}

void tst_ShellAdapters::launcherSwitchWritesUserCopyAndRefreshes()
{
    // A stand-in refresh tool on PATH records its arguments.
    const QString bin = home().path() + "/bin";
    const QString record = home().path() + "/refresh-args.txt";
    // The script prints one argument per line, so the record also shows how many there were.
    write(bin + "/update-desktop-database", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record.toUtf8() + "'\n");
    QFile::setPermissions(bin + "/update-desktop-database",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The folder goes in front of the old PATH so that this script is found before an installed
    // tool of the same name.
    qputenv("PATH", (bin + ":" + qEnvironmentVariable("PATH")).toUtf8());

    // Without a user copy the switch has to start from the built-in text, which the written file
    // must then repeat with the key added.
    QFile::remove(LauncherEntryFile::userCopyPath());
    LauncherEntryFile::setBuiltInText("[Desktop Entry]\nName=Quillet\nExec=quillet\n");
    QVERIFY(!LauncherEntryFile::switchOn("X-Quillet-BackgroundOnly"));
    QVERIFY(LauncherEntryFile::setSwitch("X-Quillet-BackgroundOnly", true));
    QCOMPARE(readText(LauncherEntryFile::userCopyPath()),
             QStringLiteral("[Desktop Entry]\nName=Quillet\nExec=quillet\nX-Quillet-BackgroundOnly=1\n"));
    QVERIFY(LauncherEntryFile::switchOn("X-Quillet-BackgroundOnly"));
    // The shell creates the record before printf fills it, so existence alone is not enough to
    // read it.
    QVERIFY(waitFor([&] { return QFile::exists(record) && !readText(record).isEmpty(); }));
    QCOMPARE(readText(record), QFileInfo(LauncherEntryFile::userCopyPath()).absolutePath() + "\n");
}

void tst_ShellAdapters::volumesChangeReportedOnce()
{
    // The lambda captures this list by reference, so each change below is what the watcher sees at
    // its next check.
    QStringList mounted{"/", "/home"};
    VolumeWatcher watcher(
        nullptr, [&] { return mounted; }, 3600000);
    QSignalSpy changes(&watcher, &VolumeWatcher::volumesChanged);
    watcher.check();
    QCOMPARE(changes.count(), 0);
    mounted << "/media/anna/IPOD";
    // The first check reports the new volume; the second finds the same set and must stay silent.
    watcher.check();
    watcher.check();
    QCOMPARE(changes.count(), 1);
    mounted = {"/home", "/"}; // the player is gone
    watcher.check();
    QCOMPARE(changes.count(), 2);
    mounted = {"/", "/home"}; // the same set in another order is no change
    watcher.check();
    QCOMPARE(changes.count(), 2);
}

void tst_ShellAdapters::realTmpfsMount()
{
    if (::geteuid() != 0)
        QSKIP("mounting needs root");
    const QString point = home().path() + "/mnt-ipod";
    QDir().mkpath(point);
    // No list function is passed, so the watcher has to find the real mounts by itself.
    VolumeWatcher watcher(nullptr, {}, 3600000);
    QSignalSpy changes(&watcher, &VolumeWatcher::volumesChanged);
    // execute() gives a negative value when the program cannot be started, so a missing mount tool
    // skips as well.
    if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=1m", "tmpfs", point}) != 0)
        QSKIP("tmpfs could not be mounted here");
    watcher.check();
    // Unmounting comes before the comparison because a failed QCOMPARE leaves the method at once
    // and would leave the mount behind.
    QProcess::execute("umount", {point});
    QCOMPARE(changes.count(), 1);
    watcher.check();
    QCOMPARE(changes.count(), 2);
}

QUILLET_TEST_MAIN(tst_ShellAdapters)
#include "tst_shelladapters.moc"
