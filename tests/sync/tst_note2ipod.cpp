#include "LookShot.h"
#include "QuilletTest.h"

#include "sync/giPod.h"
#include "sync/wNote2iPod.h"
#include "sync/wiPodSync.h"

#include <QStandardItemModel>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

using namespace QuilletTest;

class tst_Note2iPod : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void volumes();
    void typedName_data();
    void typedName();
    void saveWritesTheText();
    void refusedSaves_data();
    void refusedSaves();
    void nameTakenInTheFolder_data();
    void nameTakenInTheFolder();
    void saveReloadsOpenPlayerWindow();

private:
    QString volume(const QString &name, bool iPod);
};

QString tst_Note2iPod::volume(const QString &name, bool iPod)
{
    const QString root = home().path() + QStringLiteral("/volumes/") + name;
    QDir().mkpath(root);
    if (iPod)
        QDir().mkpath(root + QStringLiteral("/iPod_Control"));
    return root;
}

void tst_Note2iPod::init()
{
    // The tests use the same volume names, so files from an earlier one would otherwise be found
    // again.
    QDir(home().path() + QStringLiteral("/volumes")).removeRecursively();
}

void tst_Note2iPod::cleanup()
{
    giPod::iPodSetVolumeRootsForTest({});
}

void tst_Note2iPod::volumes()
{
    // The positions are system 0, "Bob, Music" 1, stick 2 and pod 3. Two of the four hold
    // iPod_Control, hence the count of 2.
    giPod::iPodSetVolumeRootsForTest(
        {volume("system", false), volume("Bob, Music", true), volume("stick", false), volume("pod", true)});
    QCOMPARE(giPod::iPodCountVolumes(), 2);
    // The volume name has a comma of its own, so the index has to be taken from behind the last
    // comma.
    QCOMPARE(giPod::iPodVolumeIndex(QStringLiteral("Bob, Music, 1")), 1);
    wNote2iPod sheet;
    QCOMPARE(sheet.pmVolumes->count(), 2);
    // VolumeRefNum holds the root index, not the row in the box: row 0 gives 1 and, after the
    // change below, row 1 gives 3.
    QCOMPARE(sheet.VolumeRefNum, 1);
    sheet.pmVolumes->setCurrentIndex(1);
    QCOMPARE(sheet.VolumeRefNum, 3);
    QVERIFY(!sheet.pbSave->isEnabled());

    // The notes folder is made on the first check and found on the next.
    QVERIFY(giPod::iPodCheckVolume(3));
    QVERIFY(QFileInfo(giPod::iPodNotesFolder(3)).isDir());
    QVERIFY(giPod::iPodCheckVolume(3));
    // The stick is no player, so the check refuses it and must not leave a notes folder behind on
    // it.
    QVERIFY(!giPod::iPodCheckVolume(2));
    QVERIFY(!QFileInfo::exists(giPod::iPodNotesFolder(2)));
}

void tst_Note2iPod::typedName_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << "shopping"
                           << "shopping";
    // The slash, backslash, colon and dot are swallowed as they are typed, which leaves five of
    // the nine characters.
    QTest::newRow("separators-refused") << "a/b\\c:d.e"
                                        << "abcde";
}

void tst_Note2iPod::typedName()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    wNote2iPod sheet;
    // Real key events are needed here: setText() would bypass the filtering of typed keys.
    QTest::keyClicks(sheet.efFilename, typed);
    QCOMPARE(sheet.efFilename->text(), shown);
    QVERIFY(sheet.pbSave->isEnabled());
    sheet.efFilename->clear();
    QVERIFY(!sheet.pbSave->isEnabled());
    // cleanName() puts a space for each refused character instead of dropping it: ".", "." and "/"
    // give three spaces and ":" gives one, so the length stays 6.
    QCOMPARE(wNote2iPod::cleanName(QStringLiteral("../x:y")), QStringLiteral("   x y"));
}

void tst_Note2iPod::saveWritesTheText()
{
    giPod::iPodSetVolumeRootsForTest({volume("system", false), volume("pod", true)});
    wNote2iPod sheet;
    sheet.notetext = QStringLiteral("line one\nline two ü");
    sheet.efFilename->setText(QStringLiteral("../escape.attempt")); // pasted, never lost the focus
    sheet.show();
    QVERIFY(lookShot(&sheet, QStringLiteral("ipod-save-sheet")));
    // Read straight after the click, so the sheet has to finish within the click itself.
    QSignalSpy closed(&sheet, &QDialog::finished);
    sheet.pbSave->click();
    QCOMPARE(closed.count(), 1);
    // The name is cleaned at the save as well: "../" turns into three spaces and the dot into one,
    // so the file stays inside the notes folder.
    const QString written = giPod::iPodNotesFolder(1) + QStringLiteral("/   escape attempt");
    QFile file(written);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QStringLiteral("line one\nline two ü").toUtf8());
    // The note is the single visible file: no half-written or temporary one stays beside it.
    QCOMPARE(QDir(giPod::iPodNotesFolder(1)).entryList(QDir::Files).size(), 1);
}

void tst_Note2iPod::refusedSaves_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("no-player") << "none";
    QTest::newRow("player-unmounted-after-opening") << "unmounted";
    QTest::newRow("read-only-player") << "readonly";
    QTest::newRow("name-over-255-bytes") << "longname";
}

// Each refusal is told, writes nothing and leaves the sheet open for another try.
void tst_Note2iPod::refusedSaves()
{
    QFETCH(QString, fault);
    const QString system = volume("system", false);
    // For "none" the folder exists but lacks iPod_Control, so it is not offered as a player.
    const QString pod = volume("pod", fault != QLatin1String("none"));
    giPod::iPodSetVolumeRootsForTest({system, pod});
    if (fault == QLatin1String("readonly"))
        giPod::iPodSetReadOnlyRootsForTest({pod});
    AlertSink alerts;
    wNote2iPod sheet;
    sheet.notetext = QStringLiteral("text");
    // 300 times "n" is 300 bytes, over the 255 that a file name may have.
    sheet.efFilename->setText(fault == QLatin1String("longname") ? QString(300, QLatin1Char('n'))
                                                                 : QStringLiteral("name"));
    // Taken away after the sheet was built, so the sheet still holds the index of a volume that is
    // gone.
    if (fault == QLatin1String("unmounted"))
        giPod::iPodSetVolumeRootsForTest({system});
    QSignalSpy closed(&sheet, &QDialog::finished);
    sheet.pbSave->click();
    QCOMPARE(closed.count(), 0);
    QCOMPARE(alerts.count(), 1);
    // This also holds where the notes folder was never made, since a missing folder lists as
    // empty.
    QVERIFY(QDir(pod + QStringLiteral("/Notes/Quillet")).entryList(QDir::Files).isEmpty());
    // cleanup() resets the volume roots but not this list, which would make later saves to the
    // same path fail.
    giPod::iPodSetReadOnlyRootsForTest({});
}

void tst_Note2iPod::nameTakenInTheFolder_data()
{
    QTest::addColumn<QString>("taken"); // what already bears the name in the notes folder
    QTest::addColumn<bool>("written");
    QTest::newRow("link-to-a-file-outside") << "outside" << false;
    QTest::newRow("link-to-a-file-inside") << "inside" << false;
    QTest::newRow("dangling-link") << "dangling" << false;
    QTest::newRow("regular-file-replaced") << "file" << true;
}

// The player window lists no links, so a name a link bears looks free: the note is never written
// through it, wherever it leads, and the user hears why the name cannot be used.
void tst_Note2iPod::nameTakenInTheFolder()
{
    QFETCH(QString, taken);
    QFETCH(bool, written);
    const QString pod = volume("pod", true);
    giPod::iPodSetVolumeRootsForTest({volume("system", false), pod});
    // Called for its side effect too: it makes the notes folder, which the files and links below
    // need.
    QVERIFY(giPod::iPodCheckVolume(1));
    const QString folder = giPod::iPodNotesFolder(1);
    const QString outside = home().path() + QStringLiteral("/volumes/system/precious.txt");
    const QString inside = folder + QStringLiteral("/other");
    const QString name = folder + QStringLiteral("/shopping");
    // Both possible link targets hold "kept", so a note written through a link would show as
    // changed text.
    for (const QString &file : {outside, inside}) {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("kept");
    }
    if (taken == QLatin1String("outside"))
        QVERIFY(QFile::link(outside, name));
    else if (taken == QLatin1String("inside"))
        QVERIFY(QFile::link(inside, name));
    else if (taken == QLatin1String("dangling"))
        QVERIFY(QFile::link(home().path() + QStringLiteral("/volumes/system/none"), name));
    else
        QVERIFY(QFile::copy(inside, name));

    AlertSink alerts;
    wNote2iPod sheet;
    sheet.notetext = QStringLiteral("milk");
    sheet.efFilename->setText(QStringLiteral("shopping"));
    QSignalSpy closed(&sheet, &QDialog::finished);
    sheet.pbSave->click();
    QCOMPARE(closed.count(), written ? 1 : 0);
    QCOMPARE(alerts.count(), written ? 0 : 1);
    QCOMPARE(readText(outside), QStringLiteral("kept"));
    QCOMPARE(readText(inside), QStringLiteral("kept"));
    // Writing through the dangling link would have created its target.
    QVERIFY(!QFileInfo::exists(home().path() + QStringLiteral("/volumes/system/none")));
    // A refused save leaves the link itself in place as well; it is neither removed nor replaced.
    QCOMPARE(QFileInfo(name).isSymLink(), !written);
    if (written)
        QCOMPARE(readText(name), QStringLiteral("milk"));
}

void tst_Note2iPod::saveReloadsOpenPlayerWindow()
{
    giPod::iPodSetVolumeRootsForTest({volume("system", false), volume("pod", true)});
    wiPodSync *window = wiPodSync::accessor();
    QCOMPARE(window->model()->rowCount(), 0);
    {
        wNote2iPod sheet;
        sheet.notetext = QStringLiteral("hello");
        sheet.efFilename->setText(QStringLiteral("greeting"));
        // Watching starts before the click, so a load that ends during the click is counted. The
        // check below looks at the count first, because wait() reacts only to a further signal and
        // would time out.
        QSignalSpy loaded(window, &wiPodSync::listLoaded);
        sheet.pbSave->click();
        QVERIFY(loaded.count() > 0 || loaded.wait(20000));
    }
    QCOMPARE(window->model()->rowCount(), 1);
    QCOMPARE(window->model()->index(0, 0).data(wiPodSync::TextRole).toString(), QStringLiteral("hello"));
    // Closed by the test itself, since cleanup() in this class resets the roots and nothing else.
    window->close();
}

QUILLET_TEST_MAIN(tst_Note2iPod)
#include "tst_note2ipod.moc"
