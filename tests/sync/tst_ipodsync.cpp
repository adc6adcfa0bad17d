#include "LookShot.h"
#include "QuilletTest.h"

#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "common/gWindow.h"
#include "controls/cAquaBevelButton.h"
#include "shell/ConnectionPoints.h"
#include "shell/gApp.h"
#include "sync/giPod.h"
#include "sync/wNote2iPod.h"
#include "sync/wiPodSync.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListView>
#include <QProgressBar>
#include <QTimer>

#include "common/cItems.h"
#include <QSet>
#include <QSignalSpy>
#include <QStandardItemModel>

#include <sys/stat.h>

using namespace QuilletTest;

class tst_iPodSync : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void watchFollowsPlayers();
    void startupVolumeCountedNotOffered();
    void loadListsOnlyPlainNoteFiles();
    void listFillsInOrder_data();
    void listFillsInOrder();
    void deleteMarksAndReloadDrops();
    void failedDeleteKeepsRow();
    void volumeChoiceDuringLoadRestarts();
    void fadesWhileInactive();
    void notesFolderLinkedOffTheVolume_data();
    void notesFolderLinkedOffTheVolume();
    void deleteRefusedOnceTheFolderIsALink();
    void wholeReadIsCapped();
    void unplugDuringReadLogsOneLine();

private:
    QString volume(const QString &name, bool iPod);
    void writeNote(const QString &root, const QString &name, const QByteArray &bytes);
    static QStringList names(wiPodSync *window);
};

// The returned path serves as a volume root, and its place in the list given to
// iPodSetVolumeRootsForTest becomes the volume's index. Calling it again for the same name is
// harmless, since mkpath accepts a folder that exists.
QString tst_iPodSync::volume(const QString &name, bool iPod)
{
    const QString root = home().path() + QStringLiteral("/volumes/") + name;
    QDir().mkpath(root);
    if (iPod)
        QDir().mkpath(root + QStringLiteral("/iPod_Control"));
    return root;
}

// Takes raw bytes so that a test decides line ends and encoding itself. QVERIFY returns from this
// helper alone: after a failed open the calling test still runs on, though it is marked as failed.
void tst_iPodSync::writeNote(const QString &root, const QString &name, const QByteArray &bytes)
{
    QDir().mkpath(root + QStringLiteral("/Notes/Quillet"));
    QFile file(root + QStringLiteral("/Notes/Quillet/") + name);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Rows come in model order, so comparing against a list checks the sorting as well as the content.
QStringList tst_iPodSync::names(wiPodSync *window)
{
    QStringList rows;
    for (int i = 0; i < window->model()->rowCount(); ++i)
        rows << window->model()->index(i, 0).data().toString();
    return rows;
}

void tst_iPodSync::initTestCase()
{
    gApp::gAppLocalize();
    giPod::iPodInit();
}

void tst_iPodSync::init()
{
    // Folders left by the previous test or data row would change what is counted and listed.
    QDir(home().path() + QStringLiteral("/volumes")).removeRecursively();
}

void tst_iPodSync::cleanup()
{
    // The tests open the window through accessor(), so it is called here only when a window is
    // known to exist.
    if (wiPodSync::openInstance())
        wiPodSync::accessor()->close();
    // Closing may need more turns of the event loop, so this waits for the window to go before the
    // roots are emptied beneath it.
    QTRY_VERIFY_WITH_TIMEOUT(!wiPodSync::openInstance(), 20000);
    giPod::iPodSetVolumeRootsForTest({});
    gPreferences::gPref().OpenSyncWiniPod = false;
}

// 0 -> 1 -> 2 -> 0 players: the count follows, the window opens only when asked to, refills, and
// goes when the last player goes.
void tst_iPodSync::watchFollowsPlayers()
{
    const QString system = volume("system", false);
    const QString one = volume("one", true);
    const QString two = volume("two", true);
    const QString stick = volume("stick", false);

    giPod::iPodSetVolumeRootsForTest({system, stick});
    // The preference alone opens nothing: with no player among the roots the count stays 0 and
    // there is no window.
    gPreferences::gPref().OpenSyncWiniPod = true;
    giPod::iPodWindowCheck();
    QCOMPARE(giPod::iPodVolumes(), 0);
    QVERIFY(!wiPodSync::openInstance());

    gPreferences::gPref().OpenSyncWiniPod = false;
    giPod::iPodSetVolumeRootsForTest({system, stick, one});
    giPod::iPodWindowCheck();
    QCOMPARE(giPod::iPodVolumes(), 1);
    QCOMPARE(ConnectionPoints::points().iPodVolumes(), 1);
    QVERIFY(!wiPodSync::openInstance());

    // The roots are the same as in the check before and the count stays 1, so the window has to
    // open because of the preference, not because of a newly arrived player.
    gPreferences::gPref().OpenSyncWiniPod = true;
    giPod::iPodWindowCheck();
    QVERIFY(wiPodSync::openInstance());
    QVERIFY(gWindow::gWinInfoIsWindowOpen(QStringLiteral("wiPodSync")));
    wiPodSync *window = wiPodSync::accessor();
    QCOMPARE(window->pmVolumes->count(), 1);
    // The text is the folder name followed by the index among the roots: system is 0, stick is 1
    // and one is 2, hence "one, 2".
    QCOMPARE(window->pmVolumes->itemText(0), QStringLiteral("one, 2"));

    giPod::iPodSetVolumeRootsForTest({system, stick, one, two});
    giPod::iPodWindowCheck();
    QCOMPARE(giPod::iPodVolumes(), 2);
    // Read through the pointer taken earlier: the open window is refilled, not replaced by a
    // second one.
    QCOMPARE(window->pmVolumes->count(), 2);

    giPod::iPodSetVolumeRootsForTest({system});
    giPod::iPodWindowCheck();
    QCOMPARE(giPod::iPodVolumes(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!wiPodSync::openInstance(), 20000);
    QVERIFY(!gWindow::gWinInfoIsWindowOpen(QStringLiteral("wiPodSync")));
}

void tst_iPodSync::startupVolumeCountedNotOffered()
{
    // Index 0 stands for the startup volume. Here it carries iPod_Control too, so it adds to the
    // count of 2 while the window leaves it out.
    const QString system = volume("system", true);
    const QString pod = volume("pod", true);
    giPod::iPodSetVolumeRootsForTest({system, pod});
    giPod::iPodWindowCheck();
    QCOMPARE(giPod::iPodVolumes(), 2);
    wiPodSync *window = wiPodSync::accessor();
    QCOMPARE(window->pmVolumes->count(), 1);
    // The number stays the root index, not the row in the box: pod is at row 0 but shows 1.
    QCOMPARE(window->pmVolumes->itemText(0), QStringLiteral("pod, 1"));
    // The save sheet offers both.
    wNote2iPod sheet;
    QCOMPARE(sheet.pmVolumes->count(), 2);
}

void tst_iPodSync::loadListsOnlyPlainNoteFiles()
{
    const QString system = volume("system", false);
    const QString pod = volume("pod", true);
    // Nine entries go into the folder and four come out as rows. The hidden file, the oversized
    // file, the subfolder, the link and the fifo must be passed over.
    writeNote(pod, QStringLiteral("b"), "second");
    writeNote(pod, QStringLiteral("A"), "first");
    writeNote(pod, QStringLiteral(".x"), "hidden");
    // Holds both kinds of old line end. The pair \r\n must become one line break, not two, and the
    // lone \r one as well.
    writeNote(pod, QStringLiteral("CR"), "one\r\ntwo\rthree");
    // The byte 0xff can't occur in UTF-8. The note is still listed, with U+FFFD in place of that
    // byte.
    writeNote(pod, QStringLiteral("bad"), QByteArray("ok \xff end"));
    writeNote(pod, QStringLiteral("big"), QByteArray(2 * 1024 * 1024, 'x'));
    const QString folder = pod + QStringLiteral("/Notes/Quillet/");
    QDir().mkpath(folder + QStringLiteral("sub"));
    QVERIFY(QFile::link(QStringLiteral("/etc/hostname"), folder + QStringLiteral("link")));
    // Opening a fifo for reading blocks until a writer comes, so a loader that opened it before
    // checking the file type would hang here.
    QCOMPARE(::mkfifo(QFile::encodeName(folder + QStringLiteral("fifo")).constData(), 0600), 0);

    giPod::iPodSetVolumeRootsForTest({system, pod});
    wiPodSync *window = wiPodSync::accessor();
    QTRY_VERIFY_WITH_TIMEOUT(!window->isLoading(), 20000);
    // The order ignores case: compared by byte value, "CR" would come before "b".
    QCOMPARE(names(window), QStringList({"A", "b", "bad", "CR"}));
    auto text = [window](int row) {
        return window->model()->index(row, 0).data(wiPodSync::TextRole).toString();
    };
    QCOMPARE(text(0), QStringLiteral("first"));
    QCOMPARE(text(2), QStringLiteral("ok \uFFFD end"));
    QCOMPARE(text(3), QStringLiteral("one\ntwo\nthree"));
    // isHidden() is asked because the window is never shown in this test; isVisible() would be
    // false even for a bar that was left switched on.
    QVERIFY(window->pgbSearch->isHidden());
    QVERIFY(window->lbList->isEnabled());
    // Nothing is selected after a load, so there is no note to add yet.
    QVERIFY(!window->abbAdd->IsEnabled);
    QCOMPARE(window->stItems->text(), QStringLiteral("4 items"));
}

void tst_iPodSync::listFillsInOrder_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("leastPieces");
    QTest::newRow("few-files") << 3 << 1;
    // Enough rows that the window lets the event loop run while they go in.
    QTest::newRow("in-pieces") << 1203 << 3;
}

void tst_iPodSync::listFillsInOrder()
{
    QFETCH(int, files);
    QFETCH(int, leastPieces);
    const QString system = volume("system", false);
    const QString pod = volume("pod", true);
    QStringList expected;
    // Odd numbers get a small n and even ones a capital N, so a sort that minds case would put
    // every "Note" before every "note". The padding to four digits makes text order equal number
    // order; without it "10" would sort before "2".
    for (int i = 0; i < files; ++i) {
        // Case ignored: "Note 0002" before "note 0003".
        const QString name =
            (i % 2 ? QStringLiteral("note %1") : QStringLiteral("Note %1")).arg(i, 4, 10, QLatin1Char('0'));
        writeNote(pod, name, "text of " + name.toUtf8());
        expected << name;
    }
    giPod::iPodSetVolumeRootsForTest({system, pod});
    wiPodSync *window = wiPodSync::accessor();
    // The event-loop turns the rows went in at: a timer counts the turns.
    int turn = 0;
    QTimer turns;
    // A timer with interval 0 fires when the event loop has handled its pending events, so its
    // count tells one turn of the loop from the next.
    turns.setInterval(0);
    connect(&turns, &QTimer::timeout, [&turn] { ++turn; });
    turns.start();
    QSet<int> pieces;
    // The set keeps turn numbers, so several inserts within one turn count once and its size is
    // the number of different turns. With the timer as context object the connection ends with
    // this function; the window lives on until cleanup() and must not call into locals that are
    // gone.
    connect(window->model(), &QAbstractItemModel::rowsInserted, &turns, [&] { pieces.insert(turn); });
    QTRY_VERIFY_WITH_TIMEOUT(!window->isLoading(), 20000);
    QCOMPARE(names(window), expected);
    // Name, text and path are checked row by row, which catches a text or file attached to the
    // wrong row when the rows go in piecemeal.
    for (int row = 0; row < files; ++row) {
        const QModelIndex index = window->model()->index(row, 0);
        QCOMPARE(index.data(wiPodSync::TextRole).toString(), QStringLiteral("text of ") + expected.at(row));
        QCOMPARE(QFileInfo(index.data(wiPodSync::FileRole).toString()).fileName(), expected.at(row));
    }
    QVERIFY2(pieces.size() >= leastPieces, qPrintable(QString::number(pieces.size())));
}

void tst_iPodSync::deleteMarksAndReloadDrops()
{
    const QString system = volume("system", false);
    const QString pod = volume("pod", true);
    writeNote(pod, QStringLiteral("b"), "bee");
    writeNote(pod, QStringLiteral("A"), "ay");
    giPod::iPodSetVolumeRootsForTest({system, pod});
    wiPodSync *window = wiPodSync::accessor();
    QTRY_VERIFY_WITH_TIMEOUT(!window->isLoading(), 20000);

    // Row 0 is "A" although "b" was written first, because the list is sorted.
    window->lbList->setCurrentIndex(window->model()->index(0, 0));
    QVERIFY(window->abbAdd->IsEnabled && window->abbDelete->IsEnabled);
    window->abbDelete_Pressed();
    QVERIFY(!QFileInfo::exists(pod + QStringLiteral("/Notes/Quillet/A")));
    QVERIFY(QFileInfo::exists(pod + QStringLiteral("/Notes/Quillet/b")));
    // The file is gone from the disk at once, but its row stays and is marked; the row leaves the
    // list at the next reload.
    QCOMPARE(window->model()->index(0, 0).data(wiPodSync::DeletedRole).toString(), QStringLiteral("deleted"));
    window->show();
    QVERIFY(lookShot(window, QStringLiteral("ipod-trashed-row")));
    QVERIFY(window->lbList->selectionModel()->selectedRows().isEmpty());
    QVERIFY(!window->abbAdd->IsEnabled && !window->abbDelete->IsEnabled);

    // The trashed row stays selectable but offers nothing.
    window->lbList->setCurrentIndex(window->model()->index(0, 0));
    QVERIFY(!window->abbDelete->IsEnabled);

    window->abbReload_Pressed();
    QTRY_VERIFY_WITH_TIMEOUT(!window->isLoading(), 20000);
    QCOMPARE(names(window), QStringList({"b"}));
}

void tst_iPodSync::failedDeleteKeepsRow()
{
    const QString system = volume("system", false);
    const QString pod = volume("pod", true);
    writeNote(pod, QStringLiteral("gone"), "text");
    giPod::iPodSetVolumeRootsForTest({system, pod});
    wiPodSync *window = wiPodSync::accessor();
    QTRY_VERIFY_WITH_TIMEOUT(!window->isLoading(), 20000);
    window->lbList->setCurrentIndex(window->model()->index(0, 0));
    QVERIFY(QFile::remove(pod + QStringLiteral("/Notes/Quillet/gone"))); // taken away underneath
    // Created after the load, so the count covers the delete alone.
    AlertSink alerts;
    window->abbDelete_Pressed();
    QCOMPARE(alerts.count(), 1);
    // An empty role means the row is not marked: a note that could not be deleted must not look
    // deleted.
    QCOMPARE(window->model()->index(0, 0).data(wiPodSync::DeletedRole).toString(), QString());
}

void tst_iPodSync::volumeChoiceDuringLoadRestarts()
{
    const QString system = volume("system", false);
    const QString one = volume("one", true);
    const QString two = volume("two", true);
    // So many files keep the first load busy long enough for the choice to change in the middle of
    // it; the isLoading() check below confirms that it is still running.
    for (int i = 0; i < 3000; ++i)
        writeNote(one, QStringLiteral("n%1").arg(i), "x");
    writeNote(two, QStringLiteral("only"), "y");
    giPod::iPodSetVolumeRootsForTest({system, one, two});
    wiPodSync *window = wiPodSync::accessor();
    QVERIFY(window->isLoading());
    // Row 1 is "two", since the startup volume is not in the box. The final list must hold nothing
    // from "one", so rows of the abandoned load may not slip in.
    window->pmVolumes->setCurrentIndex(1);
    QTRY_VERIFY_WITH_TIMEOUT(!window->isLoading(), 20000);
    QCOMPARE(names(window), QStringList({"only"}));
}

void tst_iPodSync::fadesWhileInactive()
{
    giPod::iPodSetVolumeRootsForTest({volume("system", false), volume("pod", true)});
    wiPodSync *window = wiPodSync::accessor();
    // Starting the timer by hand avoids having to take the focus away from the window. It stops by
    // itself at the end of the fade.
    window->tmFadeOut->start();
    QTRY_COMPARE_WITH_TIMEOUT(window->tmFadeOut->isActive(), false, 20000);
    // QWidget keeps the opacity in steps of 1/255, so a value set as 0.1 reads back as 25/255,
    // about 0.098. Hence the tolerance.
    QVERIFY(qAbs(window->windowOpacity() - 0.1) < 0.02);
    // Made active, it is opaque at once.
    window->show();
    window->activateWindow();
    QTRY_VERIFY_WITH_TIMEOUT(window->isActiveWindow(), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(window->windowOpacity(), 1.0, 20000);
}

void tst_iPodSync::notesFolderLinkedOffTheVolume_data()
{
    QTest::addColumn<QString>("linked"); // which folder of the notes path is a link into the home
    QTest::newRow("notes-folder-links-into-home") << "Notes/Quillet";
    QTest::newRow("parent-folder-links-into-home") << "Notes";
}

void tst_iPodSync::notesFolderLinkedOffTheVolume()
{
    QFETCH(QString, linked);
    const QString system = volume("system", false);
    const QString pod = volume("pod", true);
    // The user's own data, where the link leads.
    const QString own = home().path() + QStringLiteral("/volumes/own");
    // The notes path ends in a different folder for each data row: in own itself when
    // Notes/Quillet is the link, in own/Quillet when Notes is. A file lies in both, so there is
    // something to list wrongly in either case.
    QDir().mkpath(own + QStringLiteral("/Quillet"));
    writeBytes(own + QStringLiteral("/QuilletCategories"), "mine");
    writeBytes(own + QStringLiteral("/Quillet/QuilletCategories"), "mine");
    // Makes the link's parent: pod/Notes for the first row, and pod itself, which exists already,
    // for the second.
    QDir().mkpath(QFileInfo(pod + QLatin1Char('/') + linked).absolutePath());
    QVERIFY(QFile::link(own, pod + QLatin1Char('/') + linked));

    giPod::iPodSetVolumeRootsForTest({system, pod});
    wiPodSync *window = wiPodSync::accessor();
    QTRY_VERIFY_WITH_TIMEOUT(!window->isLoading(), 20000);
    QCOMPARE(names(window), QStringList());
    // The check that prepares a volume for saving must refuse this one too, and not accept the
    // folder reached through the link.
    QVERIFY(!giPod::iPodCheckVolume(1));
    QCOMPARE(readBytes(own + QStringLiteral("/QuilletCategories")), QByteArray("mine"));
}

void tst_iPodSync::deleteRefusedOnceTheFolderIsALink()
{
    const QString system = volume("system", false);
    const QString pod = volume("pod", true);
    writeNote(pod, QStringLiteral("QuilletCategories"), "the player's");
    giPod::iPodSetVolumeRootsForTest({system, pod});
    wiPodSync *window = wiPodSync::accessor();
    QTRY_VERIFY_WITH_TIMEOUT(!window->isLoading(), 20000);
    QCOMPARE(names(window), QStringList({"QuilletCategories"}));
    // Swapped for a link into the home between the load and the click.
    const QString own = home().path() + QStringLiteral("/volumes/own");
    QDir().mkpath(own);
    // Bears the same name as the listed note, so the path remembered in the row now leads to the
    // user's own file.
    writeBytes(own + QStringLiteral("/QuilletCategories"), "mine");
    QVERIFY(QDir(pod + QStringLiteral("/Notes/Quillet")).removeRecursively());
    QVERIFY(QFile::link(own, pod + QStringLiteral("/Notes/Quillet")));
    window->lbList->setCurrentIndex(window->model()->index(0, 0));
    AlertSink alerts;
    window->abbDelete_Pressed();
    QCOMPARE(readBytes(own + QStringLiteral("/QuilletCategories")), QByteArray("mine"));
    QCOMPARE(alerts.count(), 1);
    // The refused row stays unmarked, as after any failed delete.
    QCOMPARE(window->model()->index(0, 0).data(wiPodSync::DeletedRole).toString(), QString());
}

void tst_iPodSync::wholeReadIsCapped()
{
    const QString system = volume("system", false);
    const QString pod = volume("pod", true);
    // 40 files of the largest note size: more than one load reads in all.
    const QByteArray big(1024 * 1024, 'n');
    for (int i = 0; i < 40; ++i)
        writeNote(pod, QStringLiteral("n%1").arg(i, 2, 10, QLatin1Char('0')), big);
    // In place before the window opens, because the alert is raised by the load itself.
    AlertSink alerts;
    giPod::iPodSetVolumeRootsForTest({system, pod});
    wiPodSync *window = wiPodSync::accessor();
    QTRY_VERIFY_WITH_TIMEOUT(!window->isLoading(), 20000);
    // 32 notes of 1 MiB make 32 MiB read in all, and 40 - 32 = 8 are reported as left out. The
    // limit goes by size, not by number of files: listFillsInOrder loads 1203 small ones.
    QCOMPARE(window->model()->rowCount(), 32);
    QCOMPARE(alerts.count(), 1);
    QVERIFY2(alerts.alerts().first().explanation.contains(QStringLiteral("8 note files were left out")),
             qPrintable(alerts.shown()));
}

void tst_iPodSync::unplugDuringReadLogsOneLine()
{
    const QString system = volume("system", false);
    const QString pod = volume("pod", true);
    for (int i = 0; i < 500; ++i)
        writeNote(pod, QStringLiteral("n%1").arg(i), "x");
    MessageLog log;
    giPod::iPodSetVolumeRootsForTest({system, pod});
    wiPodSync *window = wiPodSync::accessor();
    QVERIFY(window->isLoading());
    // The folder is listed; the player goes before its files are read.
    QVERIFY(QDir().rename(pod + QStringLiteral("/Notes"), pod + QStringLiteral("/gone")));
    QTRY_VERIFY_WITH_TIMEOUT(!window->isLoading(), 20000);
    const QStringList lines = log.text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    qsizetype told = 0;
    // Each line adds 0 or 1, even if it matches more than one of the wordings. Exactly one is
    // wanted: silence would hide the loss, and a line per file could mean 500 of them.
    for (const QString &line : lines)
        told += line.contains(QStringLiteral("quillet.sync")) || line.contains(QStringLiteral("left out")) ||
                line.contains(QStringLiteral("went away"));
    QVERIFY2(told == 1, qPrintable(log.text()));
}

QUILLET_TEST_MAIN(tst_iPodSync)
#include "tst_ipodsync.moc"
