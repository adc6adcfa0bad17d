#include "FileLimits.h"
#include "QuilletTest.h"
#include "StubNoteWindow.h"

#include "app/App.h"
#include "archive/stores/gArchive.h"
#include "common/FileIO.h"
#include "common/StoreResult.h"
#include "common/TotalSeconds.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "common/gXml.h"
#include "net/gQLSSServer.h"
#include "net/gServer.h"
#include "notes/manager/wSearch.h"
#include "notes/manager/zOrovGlobals.h"
#include "notes/stores/CategoriesGlobals.h"
#include "notes/stores/NotesJournal.h"
#include "notes/stores/cNote.h"
#include "notes/stores/cNotes.h"
#include "notes/stores/gLayers.h"
#include "notes/stores/gTheme.h"
#include "platform/FileIdentity.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSet>
#include <QSqlQuery>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>

using namespace QuilletTest;
using namespace zOrovGlobals;

namespace {

// A note window that does what the manager asks and nothing more.
class FakeWindow final : public StubNoteWindow
{
public:
    // Stands for the window's sticky type. The collapse test sets it to "EMPTY" on one window and
    // expects zOrovCollapseAll to leave that window as it is.
    QString sticky = QStringLiteral("Classic");
    // Makes a collapse call back into the manager while the manager is still walking its windows,
    // which is how a nested reposition is brought about.
    bool repositionOnCollapse = false;
    // Counts every DoRedraw, those from a collapse or an expand included. Tests compare it
    // exactly, to tell one redraw from none or from two.
    int redraws = 0;
    int optionsOpened = 0;

    QString stickytype() const override { return sticky; }
    // Places the window from the record's "x,y,width,height". A text without four parts, or a
    // width of 0, only sets the size to 150 by 100 and applies no position: "10,40,150,100" sets
    // the whole frame, while "1,25,0,0" gives the default size. Note must be set before this is
    // called.
    void DoFirstShow() override
    {
        const QStringList parts = Note->Coordinates.split(QLatin1Char(','));
        if (parts.size() == 4 && parts.at(2).toInt() > 0)
            setGeometry(parts.at(0).toInt(), parts.at(1).toInt(), parts.at(2).toInt(), parts.at(3).toInt());
        else
            resize(150, 100);
    }
    // Saves the record as part of drawing, so a field changed just before a redraw is stored
    // without a save of its own. Collapse and expand rely on this.
    void DoRedraw() override
    {
        ++redraws;
        Note->Save();
    }
    // Writes the frame in the same four-part form that DoFirstShow reads, so a place saved here
    // comes back at the next start. A 150 by 100 window moved to 321,222 gives "321,222,150,100".
    void DoSavePos() override
    {
        Note->Coordinates = QStringLiteral("%1,%2,%3,%4").arg(x()).arg(y()).arg(width()).arg(height());
        Note->Save();
    }
    void DoShowNoteOptions(int) override { ++optionsOpened; }
    // The flag is set before the redraw because the redraw is what saves it. The call back into
    // the manager comes last, when this window's own state is already complete.
    void DoNoteCollapse() override
    {
        Note->Collapsed = true;
        DoRedraw();
        if (repositionOnCollapse)
            zOrovReposition();
    }
    void DoNoteExpand() override
    {
        Note->Collapsed = false;
        DoRedraw();
    }
    void DoReset() override { Note->Manual = false; }
};

// The cast holds only because init installs a factory that makes FakeWindow objects and nothing
// else. The list is a fresh copy in the manager's order, so a loop over it is not disturbed when
// windows open or close, but an index taken before a deletion may name another window after it.
QList<FakeWindow *> fakes()
{
    QList<FakeWindow *> result;
    for (const QPointer<NoteWindowBase> &w : zOrovWindows())
        result << static_cast<FakeWindow *>(w.data());
    return result;
}

// What is posted before this runs before it: the event loop has turned past it.
bool loopTurned()
{
    // The flag is shared with the timer's function rather than held on the stack: if the wait
    // gives up first, the timer can still fire later and must have somewhere to write.
    auto turned = std::make_shared<bool>(false);
    QTimer::singleShot(0, QCoreApplication::instance(), [turned] { *turned = true; });
    return waitFor([turned] { return *turned; });
}

// Builds one note element whose text is "text of " and the id, in Base64 as the file holds it. The
// extra text must begin with a space, since it follows the last attribute directly. To give
// another origin, theme or category, a caller also cuts the default attribute out with replace(),
// so that the element does not carry the same attribute twice.
QByteArray noteXml(const QString &id, const QString &extra = {})
{
    return QStringLiteral(
               "<note id=\"%1\" message=\"%2\" origin=\"H\" theme=\"Default\" category=\"Default\"%3/>")
        .arg(id, QString::fromLatin1(QString("text of " + id).toUtf8().toBase64()), extra)
        .toUtf8();
}

// One side of two programs on one notes file: what it did, as its log says (a line per action in
// the order done, "<milliseconds since the epoch> <action> <tag> <text>"), and the archive it holds.
struct SideLog
{
    QHash<QString, QString> last; // tag: its owner's last text, empty once archived
    QStringList archived;         // the texts of the archive's rows
    QStringList lost;             // notes of its own the side found gone
    // Every line of three words or more counts, so the "lost" and "archived" lines are in this
    // number along with adds, edits and archivings.
    int actions = 0;
};

// Replays the log from top to bottom, so for each tag the last line wins. "1700 edit A3 A3 v2"
// splits into five words; the third is the tag, and the words from the fourth on are joined again
// into the text "A3 v2".
SideLog readSideLog(const QString &path)
{
    SideLog log;
    // Each line ends in a line break, so the split would leave an empty piece at the end; it is
    // dropped here.
    const QStringList lines = readText(path).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const QStringList parts = line.split(QLatin1Char(' '));
        if (parts.size() < 3)
            continue;
        const QString &action = parts.at(1);
        const QString rest = parts.mid(3).join(QLatin1Char(' '));
        ++log.actions;
        // An archived note keeps its key with an empty text, which tells it from a note that was
        // never made. An "archived" line comes from the table and has no tag of its own: its text
        // starts at the third word, so "1700 archived A3 v2" gives "A3 v2".
        if (action == "add" || action == "edit")
            log.last[parts.at(2)] = rest;
        else if (action == "archive")
            log.last[parts.at(2)].clear();
        else if (action == "archived")
            log.archived << parts.mid(2).join(QLatin1Char(' '));
        else if (action == "lost")
            log.lost << parts.at(2);
    }
    return log;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, takes the rows for a test from
// the slot of the same name ending in _data, and calls init and cleanup around every row. Moving a
// slot therefore changes when it runs, which matters for the group kept at the end.
class tst_NoteManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void backup_data();
    void backup();
    void backupTakesJournal();
    void firstStartOpensWelcomeNotes();
    void unreadableFileSetAside();
    void damagedFileNotesRecovered();

    void filter_data();
    void filter();
    void setCategoryAppliesFilter();
    void collapseAllWithNestedRepositionFinishes();
    void markAllReadAndUnreadCount();

    void navigation_data();
    void navigation();

    void deleteBringsPreviousForward_data();
    void deleteBringsPreviousForward();
    void deleteUnknownIdClosesNothing();
    void deleteDuplicateIdRemovesTheWindowsOwnRecord();
    void deleteAllClosesWindows();
    void desktopNotesInOneSecondGetDifferentIds();
    void loadOneOpensOptionsInModeOne();
    void pointerAtTenPixelsStillGivesAPlace();
    void archiveByOrigin();

    void synchronize_data();
    void synchronize();
    void synchronizeLeavesOtherOriginsAlone();
    void failedDecodeKeepsText();
    void serverNoteTestsEveryRecord();
    void crcGetFollowsText();

    void resetThemeStepsProgressBar();
    void contactRestyle();
    void renamedThemeFollowsNotes();
    void search();
    void findWindow();

    void findWindowKeys_data();
    void findWindowKeys();
    void findWindowTakesEveryKey_data();
    void findWindowTakesEveryKey();
    void scripting_data();
    void scripting();
    void scriptingCutsTextButArchivesWhole();
    void scriptingSeparatorInThemeAddsNoField();

    void identifiersAheadOfTheClock();
    void quitSavesMovedFrames();
    void unsavedNotesKeptAtQuit_data();
    void unsavedNotesKeptAtQuit();
    void notesFileChangedElsewhere_data();
    void notesFileChangedElsewhere();
    void otherVersionsToldInOneStandingAlert();
    void desktopFollowsTheMergedVersion_data();
    void desktopFollowsTheMergedVersion();
    void twoProgramsOnOneFileSideBySide();
    void sideBySideChild();
    void manyNotesTakenInOpenInParts();

    // Last: a start that cannot go on asks for the quit, which stays asked for the rest of the
    // program, and no window opens a part at a time once a quit is asked for.
    void unreadableFileKeptWhenDesktopCopyFails();
    void damagedFileInReadOnlyDocuments();
    void startupStopsWhenNotesStayUnreadable();

private:
    // Both paths are asked for again at each call and lie inside the test home, so nothing here
    // touches the user's own documents. notesPath() is also the default place the manager chooses
    // when the preferences name none.
    QString documents() const { return home().documentsFolder(); }
    QString notesPath() const { return documents() + QStringLiteral("/Quillets"); }
    // Starts the manager on a notes file with these note elements.
    void startWith(const QByteArray &notes);
    void startWithNumbered(const QList<QPair<QString, int>> &layersAndNumbers);
    // The time the manager sees in the tests, apart from the child process, which uses the real
    // clock. Identifiers and the names of set-aside copies are made from it, so tests can work
    // them out beforehand. Two notes made in a row fall in the same second.
    QDateTime m_now = QDateTime(QDate(2025, 3, 4), QTime(10, 20, 30));
};

void tst_NoteManager::initTestCase()
{
    gApp::gAppLocalize();
}

// Puts every global the manager reads back to a known state. Windows are closed and the manager
// reset before the folders go, and the factory and the clock are in place before any test can
// start the manager.
void tst_NoteManager::init()
{
    zOrovCloseAll();
    zOrovReset();
    gTheme::ThemeRelease(); // every theme name counts until a themes store is loaded
    QDir(documents()).removeRecursively();
    QDir(home().desktopFolder()).removeRecursively();
    QDir().mkpath(documents());
    // Some tests put a plain file where the Desktop folder belongs. removeRecursively does nothing
    // for a path that is not a folder, so such a file is removed here on its own; when there was a
    // real folder it is already gone and this call just fails quietly.
    QFile::remove(home().desktopFolder());
    gPreferences::gPref() = cPreferences();
    // With this filter every note is shown, so a test that hides or filters windows starts from
    // all of them visible.
    gPreferences::gPref().NoteShow = QStringLiteral("##1##");
    gPreferences::gPref().DefaultTheme = QStringLiteral("Default");
    gPreferences::gPref().DefaultCategory = QStringLiteral("Default");
    // The categories the notes of these tests carry.
    CategoriesGlobals::CategoriesInit();
    CategoriesGlobals::CategoriesReplaceAll({"Default", "Work", "Cat"}, {}, {});
    // Their layer places nothing: the windows stay where the manager puts them.
    gLayers::LayerTable layers;
    layers.append({"Default", "0", "3"});
    gLayers::gLayersReplaceAll(layers);
    zOrovSetWindowFactory([] { return new FakeWindow; });
    zOrovSetClock([this] { return m_now; });
    // No dialog opens during a test: the chooser answers at once with an empty path.
    zOrovSetSaveFileChooser([](const QString &) { return QString(); });
    setZOrovSearchValue(QString());
    // A stopped online client keeps what is put and starts no connection run.
    gServer::iServerInit();
    gServer::iServerQuit();
    // The scripting tests read the first queued command, so a command left by an earlier test
    // would be taken for theirs. Both queues are emptied once their clients are stopped.
    gServer::iServerStackClear();
    gQLSSServer::gQLSServerInit();
    gQLSSServer::gQLSServerQuit();
    gQLSSServer::gQLSServerStackClear();
}

// Runs after a failed test as well, so the next one does not meet its windows. Setting an empty
// clock drops the function that holds a pointer to this object.
void tst_NoteManager::cleanup()
{
    zOrovCloseAll();
    zOrovReset();
    zOrovSetClock({});
    gArchive::gArchiveClose();
}

// Notes received faster than one a second take identifiers ahead of the clock; each new one is
// still the first free one counted up from now.
void tst_NoteManager::identifiersAheadOfTheClock()
{
    startWith(QByteArray());
    cNotes *notes = iNotes();
    const qint64 now = TotalSeconds::fromDateTime(m_now);
    // An identifier is a prefix followed by the seconds, padded with zeros to 12 digits, which
    // makes 13 characters with the one-digit prefixes used here.
    const auto id = [](const char *prefix, qint64 seconds) -> QString {
        return QString::fromLatin1(prefix) + QStringLiteral("%1").arg(seconds, 12, 10, QLatin1Char('0'));
    };
    // Puts a bare element with this id in the store. That alone makes the identifier taken; no
    // record or window is needed.
    const auto take = [notes](const QString &taken) {
        pugi::xml_node element = notes->CreateNote();
        element.append_attribute("id").set_value(taken.toUtf8().constData());
        notes->PutNote(element);
    };
    for (int i = 0; i < 5; ++i) {
        // The clock stands still for all five rounds, so the answers are now, now + 1 and so on up
        // to now + 4, each one past those just stored.
        const QString next = zOrovNewNoteID("2", m_now);
        QCOMPARE(next, id("2", now + i));
        take(next);
    }
    // Handed out but not stored: handed out again.
    QCOMPARE(zOrovNewNoteID("2", m_now.addSecs(2)), id("2", now + 5));
    QCOMPARE(zOrovNewNoteID("2", m_now.addSecs(1)), id("2", now + 5));
    // A note that left frees its identifier for the next count that passes it.
    notes->DeleteNote(id("2", now + 2));
    // Counting starts at now + 1, which is taken, and stops at now + 2, which the deletion has
    // just freed.
    QCOMPARE(zOrovNewNoteID("2", m_now.addSecs(1)), id("2", now + 2));
    // A later start skips the freed number: now + 3 and now + 4 are taken, so now + 5 is next.
    // From now + 7 nothing is taken and the start itself is the answer.
    QCOMPARE(zOrovNewNoteID("2", m_now.addSecs(3)), id("2", now + 5));
    QCOMPARE(zOrovNewNoteID("2", m_now.addSecs(7)), id("2", now + 7));
    // Each prefix has a count of its own. All the identifiers stored so far begin with "2", so the
    // first one for "1" is the present second.
    QCOMPARE(zOrovNewNoteID("1", m_now), id("1", now));
}

// The path must be in the preferences before zOrovInit, which reads the file and opens a window
// for each note. An empty argument gives a file without notes. QVERIFY returns from this function
// alone, so the caller goes on after a failure here.
void tst_NoteManager::startWith(const QByteArray &notes)
{
    writeBytes(notesPath(), "<root><notes>" + notes + "</notes></root>");
    gPreferences::gPref().LocalPath = notesPath();
    zOrovInit();
    QVERIFY(iNotes());
}

// Opens one note per entry, then writes the layer and display number straight into the live
// windows, over whatever the start gave them. It depends on the windows standing in the order of
// the file. All are hidden at the end, so a window that is visible later was brought forward by
// the call under test.
void tst_NoteManager::startWithNumbered(const QList<QPair<QString, int>> &layersAndNumbers)
{
    QByteArray notes;
    for (int i = 0; i < layersAndNumbers.size(); ++i)
        notes += noteXml(QString::number(1000000000000LL + i));
    startWith(notes);
    const QList<FakeWindow *> windows = fakes();
    QCOMPARE(windows.size(), layersAndNumbers.size());
    for (int i = 0; i < windows.size(); ++i) {
        windows.at(i)->Layer = layersAndNumbers.at(i).first;
        windows.at(i)->Note->DisplaySortID = layersAndNumbers.at(i).second;
        windows.at(i)->hide();
    }
}

// The rule behind the numbers: the counter goes up by one, then on past every number that a notes
// copy, an archive copy or a journal copy in the folder already uses, so one number fits the whole
// set. After the highest value it begins again at 1.
void tst_NoteManager::backup_data()
{
    QTest::addColumn<bool>("on");
    QTest::addColumn<QString>("backupFolder"); // "" default, "gone" a removed folder, "file" a file there
    QTest::addColumn<bool>("localPathGone");
    QTest::addColumn<QStringList>("existing"); // items in the backup folder from before
    QTest::addColumn<int>("counterBefore");
    QTest::addColumn<int>("counterAfter");
    QTest::addColumn<bool>("notesCopied");
    QTest::addColumn<bool>("told"); // the user hears that no backup was made

    const QStringList none;
    QTest::newRow("off") << false << "" << false << none << 6 << 6 << false << false;
    QTest::newRow("on-default-folder") << true << "" << false << none << 6 << 7 << true << false;
    QTest::newRow("on-missing-folder") << true << "gone" << false << none << 6 << 7 << true << false;
    // The notes file named in the preferences is gone: the archive is still copied under number 7,
    // no notes copy is made, and the path falls back to the default.
    QTest::newRow("on-deleted-localpath") << true << "" << true << none << 6 << 7 << false << false;
    QTest::newRow("on-existing-copy-kept-next-number-taken")
        << true << "" << false << QStringList{"Quillets (7)"} << 6 << 8 << true << false;
    QTest::newRow("on-existing-archive-copy-moves-both-on")
        << true << "" << false << QStringList{"Quillet3 Archive (7)"} << 6 << 8 << true << false;
    QTest::newRow("on-existing-journal-copy-moves-on")
        << true << "" << false << QStringList{"Quillets (7).journal"} << 6 << 8 << true << false;
    // From 0 the count meets 1 and 2, taken by notes copies, and 3, taken by an archive copy
    // alone, so 4 is the first number free for all of them.
    QTest::newRow("on-run-of-taken-names-after-a-reset")
        << true << "" << false << QStringList{"Quillets (1)", "Quillets (2)", "Quillet3 Archive (3)"} << 0
        << 4 << true << false;
    QTest::newRow("on-highest-counter-starts-over")
        << true << "" << false << none << cPreferences::kMaxBackupNoteFileCounter << 1 << true << false;
    // Coming round from the highest value gives 1, which is taken, as is 2, so the counter ends at
    // 3 and the older copies stay.
    QTest::newRow("on-counter-came-round-to-taken-names")
        << true << "" << false << QStringList{"Quillets (1)", "Quillets (2)"}
        << cPreferences::kMaxBackupNoteFileCounter << 3 << true << false;
    // A plain file stands where the folder should be. The counter still moves to 7, but nothing
    // can be copied and the user is told.
    QTest::newRow("on-no-backup-possible-told") << true << "file" << false << none << 6 << 7 << false << true;
}

// Lays out the files a row asks for, makes the backup, and then checks the counter, the older
// copies, the alert and the new copies in turn. The archive here is plain text, because a backup
// copies bytes and never opens it.
void tst_NoteManager::backup()
{
    QFETCH(bool, on);
    QFETCH(QString, backupFolder);
    QFETCH(bool, localPathGone);
    QFETCH(QStringList, existing);
    QFETCH(int, counterBefore);
    QFETCH(int, counterAfter);
    QFETCH(bool, notesCopied);
    QFETCH(bool, told);

    AlertSink alerts;
    cPreferences &pref = gPreferences::gPref();
    pref.BackupNoteFileBeforeUse = on;
    pref.BackupNoteFileCounter = counterBefore;
    // A folder that does not exist is given up for the default one; further down, the preference
    // is expected to name the default folder afterwards.
    pref.BackupFolder = backupFolder == "gone" ? home().path() + "/removed folder" : QString();
    if (!localPathGone)
        writeBytes(notesPath(), "<root><notes/></root>");
    writeBytes(gArchive::gArchivePath(), "archive bytes");
    pref.LocalPath = localPathGone ? documents() + "/Deleted notes" : notesPath();
    const QString folder = documents() + "/Quillets Backup";
    for (const QString &name : existing)
        writeBytes(folder + "/" + name, "older copy");
    if (backupFolder == "file")
        writeBytes(folder, "a file where the backups would go");

    // As the start-up step tells it.
    gStoreAlert(zOrovBackup());

    QCOMPARE(pref.BackupNoteFileCounter, counterAfter);
    // A name already taken must keep its old bytes. That is why the counter moves on instead of
    // writing over it.
    for (const QString &name : existing)
        QCOMPARE(readBytes(folder + "/" + name), QByteArray("older copy"));
    QCOMPARE(alerts.count(), told ? 1 : 0);
    // With backups off, not even the folder is made. The rows that expect nothing leave here,
    // since the checks below need copies.
    if (!on) {
        QVERIFY(!QFileInfo::exists(folder));
        QCOMPARE(pref.LocalPath, notesPath());
        return;
    }
    QCOMPARE(pref.BackupFolder, folder);
    QCOMPARE(pref.LocalPath, notesPath());
    const QString number = " (" + QString::number(counterAfter) + ")";
    if (told) {
        const gAlert::Request &alert = alerts.alerts().first();
        QVERIFY2(alert.message.contains(folder + "/Quillets" + number), qPrintable(alerts.shown()));
        QVERIFY2(alert.explanation.contains("No backup was made"), qPrintable(alerts.shown()));
        return;
    }
    QCOMPARE(readBytes(folder + "/Quillet3 Archive" + number), QByteArray("archive bytes"));
    QCOMPARE(QFileInfo::exists(folder + "/Quillets" + number), notesCopied);
    if (notesCopied)
        QCOMPARE(readBytes(folder + "/Quillets" + number), QByteArray("<root><notes/></root>"));
}

void tst_NoteManager::backupTakesJournal()
{
    // Notes received just before a crash wait in the journal beside the notes file: the copy made
    // before use has them beside it too, and a load of the copy finds them.
    cPreferences &pref = gPreferences::gPref();
    pref.BackupNoteFileBeforeUse = true;
    pref.BackupNoteFileCounter = 1;
    pref.BackupFolder.clear();
    pref.LocalPath = notesPath();
    writeBytes(notesPath(), "<root><notes><note id=\"1000000000001\"/></notes></root>");
    const QByteArray journal = NotesJournal::entry("<note id=\"1000000000002\"/>");
    writeBytes(NotesJournal::pathFor(notesPath()), journal);
    zOrovBackup();
    // The counter was 1 before the backup, so this copy has number 2, and its journal is looked
    // for beside the copy under the copy's own name.
    const QString copy = documents() + "/Quillets Backup/Quillets (2)";
    QCOMPARE(readBytes(NotesJournal::pathFor(copy)), journal);
    cNotes store;
    store.File = copy;
    QVERIFY(store.Load().ok());
    // The notes file holds only the note ending in 1. Finding the one ending in 2 shows that the
    // load of the copy read the journal beside it.
    QVERIFY(store.ElementExists(QStringLiteral("1000000000002")));
    QFile::remove(NotesJournal::pathFor(notesPath()));
}

void tst_NoteManager::firstStartOpensWelcomeNotes()
{
    // An empty path stands for a program that has never run. The manager chooses the default path,
    // makes the file there and puts three notes in it.
    gPreferences::gPref().LocalPath.clear();
    zOrovInit();
    QCOMPARE(gPreferences::gPref().LocalPath, notesPath());
    QVERIFY(iNotes());
    QCOMPARE(fakes().size(), 3);
    for (FakeWindow *w : fakes())
        QVERIFY(w->isVisible());
    // The notes are already on disk, marked as new, before anything is saved by hand.
    QVERIFY(readBytes(notesPath()).contains("isnew=\"True\""));

    // The next start brings the same notes back.
    zOrovCloseAll();
    zOrovReset();
    zOrovInit();
    QCOMPARE(fakes().size(), 3);
}

void tst_NoteManager::unreadableFileSetAside()
{
    writeBytes(notesPath(), "not a notes file");
    gPreferences::gPref().LocalPath = notesPath();
    AlertSink alerts;
    zOrovInit();
    // The copy's name is the file's name followed by the clock's seconds, which the fixed clock
    // makes predictable.
    const QString copy =
        home().desktopFolder() + "/Quillets" + QString::number(TotalSeconds::fromDateTime(m_now));
    QCOMPARE(readBytes(copy), QByteArray("not a notes file"));
    // One alert says in words which file, and where the copy is; the parser's line is the detail.
    QCOMPARE(alerts.count(), 1);
    const QString explanation = alerts.alerts().first().explanation;
    QVERIFY2(explanation.contains(notesPath()) && explanation.contains(copy), qPrintable(explanation));
    QVERIFY2(explanation.contains("XmlException Error ") && explanation.contains("cNotes/Load"),
             qPrintable(explanation));
    // No welcome notes over a damaged file: the new file holds no notes.
    QVERIFY(iNotes() && iNotes()->Root);
    QCOMPARE(fakes().size(), 0);
    QCOMPARE(withoutVersionNames(readBytes(notesPath())), cNotes::emptyDocumentText());
}

void tst_NoteManager::damagedFileNotesRecovered()
{
    // The third note is cut after 40 bytes, inside its message attribute: 34 bytes lead up to the
    // opening quote of the value and six more follow. Its id is still there in full, so the later
    // check that the new file lacks that id means something.
    const QByteArray damaged = "<root><notes>" + noteXml("1000000000001") + noteXml("1000000000002") +
                               noteXml("1000000000003").left(40);
    writeBytes(notesPath(), damaged);
    gPreferences::gPref().LocalPath = notesPath();
    AlertSink alerts;
    zOrovInit();
    // The damaged file is kept aside unchanged; the two whole notes are on the desktop.
    const QString copy =
        home().desktopFolder() + "/Quillets" + QString::number(TotalSeconds::fromDateTime(m_now));
    QCOMPARE(readBytes(copy), damaged);
    QCOMPARE(fakes().size(), 2);
    QCOMPARE(iNotes()->NoteArray.size(), 2);
    QVERIFY(readBytes(notesPath()).contains("1000000000002"));
    QVERIFY(!readBytes(notesPath()).contains("1000000000003"));
    QCOMPARE(alerts.count(), 1);
    const QString explanation = alerts.alerts().first().explanation;
    QVERIFY2(explanation.contains(copy) && explanation.contains("desktop: 2."), qPrintable(explanation));
    QVERIFY2(!explanation.contains("...."), qPrintable(explanation));
}

// The copy to the Desktop cannot be made, so the only copy of the user's data is the file itself.
// The start must leave it unchanged, open no store and ask for the quit exactly once.
void tst_NoteManager::unreadableFileKeptWhenDesktopCopyFails()
{
    writeBytes(notesPath(), "not a notes file");
    writeBytes(home().desktopFolder(), "a plain file where the Desktop folder should be");
    gPreferences::gPref().LocalPath = notesPath();
    AlertSink alerts;
    // The spy is in place before the start, because the request comes from inside zOrovInit.
    QSignalSpy quit(App::instance(), &App::quitRequested);
    zOrovInit();
    QCOMPARE(quit.count(), 1);
    QCOMPARE(readBytes(notesPath()), QByteArray("not a notes file"));
    QCOMPARE(alerts.count(), 1); // the read failure, where the file stays, and that the program quits
    QVERIFY(alerts.alerts().last().explanation.contains(notesPath()));
    QVERIFY(alerts.alerts().last().explanation.contains("quit"));
    QVERIFY(!iNotes());
    // Put back for the tests that follow: the plain file is removed and the mark that a quit is
    // under way is cleared by hand.
    QFile::remove(home().desktopFolder());
    App::instance()->GoingToQuit = false;
}

void tst_NoteManager::damagedFileInReadOnlyDocuments()
{
    writeBytes(notesPath(), "<root><notes><note id=\"1");
    gPreferences::gPref().LocalPath = notesPath();
    // Made after the damaged file is written, since nothing can be written to this folder from
    // here on. Here the copy to the Desktop works, and what fails is putting a new file in the old
    // one's place.
    ReadOnlyFolder readOnly(documents());
    if (!readOnly.ok())
        QSKIP("this process may not mount a read-only folder");
    AlertSink alerts;
    zOrovInit();
    // The program cannot put a new file in the damaged one's place: it says so, and why it quits.
    QVERIFY(!iNotes());
    const QString copy =
        home().desktopFolder() + "/Quillets" + QString::number(TotalSeconds::fromDateTime(m_now));
    QCOMPARE(readBytes(copy), QByteArray("<root><notes><note id=\"1"));
    QCOMPARE(readBytes(notesPath()), QByteArray("<root><notes><note id=\"1"));
    QCOMPARE(alerts.count(), 1);
    const QString explanation = alerts.alerts().first().explanation;
    QVERIFY2(explanation.contains(copy) && explanation.contains("quit") && explanation.contains("Read-only"),
             qPrintable(explanation));
    App::instance()->GoingToQuit = false;
}

// A filter is either one of the numbered ones or a list of category names between "@@" marks. An
// empty filter shows everything, like "##1##", while "@@" with no name shows nothing.
void tst_NoteManager::filter_data()
{
    QTest::addColumn<QString>("noteShow");
    QTest::addColumn<bool>("isNew");
    QTest::addColumn<bool>("alarmActive");
    QTest::addColumn<bool>("alarming");
    QTest::addColumn<QString>("category");
    QTest::addColumn<bool>("visible");

    QTest::newRow("empty-all") << "" << false << false << false << "Work" << true;
    QTest::newRow("all") << "##1##" << false << false << false << "Work" << true;
    QTest::newRow("none") << "##2##" << true << true << true << "Work" << false;
    QTest::newRow("new-shown") << "##3##" << true << false << false << "Work" << true;
    QTest::newRow("new-read-hidden") << "##3##" << false << false << false << "Work" << false;
    // Two flags must both be set: the alarm is active in the record and the window is alarming.
    // The next two rows leave out one of them each.
    QTest::newRow("alarm-rung") << "##4##" << false << true << true << "Work" << true;
    QTest::newRow("alarm-not-yet") << "##4##" << false << true << false << "Work" << false;
    QTest::newRow("alarming-but-inactive") << "##4##" << false << false << true << "Work" << false;
    QTest::newRow("no-category-chosen") << "@@" << true << true << true << "Work" << false;
    QTest::newRow("category-case-ignored") << "@@Work@@Home@@" << false << false << false << "work" << true;
    // Names are compared whole, mark to mark: "Home" is contained in "Homework", but the list has
    // no "Home" entry.
    QTest::newRow("category-whole-name-only") << "@@Homework@@" << false << false << false << "Home" << false;
}

// Asks the filter directly about a window that no start has made, so only these four values can
// decide. Three of them are in the record, while Alarming belongs to the window.
void tst_NoteManager::filter()
{
    QFETCH(QString, noteShow);
    QFETCH(bool, isNew);
    QFETCH(bool, alarmActive);
    QFETCH(bool, alarming);
    QFETCH(QString, category);
    QFETCH(bool, visible);

    FakeWindow window;
    window.Note = std::make_shared<cNote>();
    window.Note->IsNew = isNew;
    window.Note->AlarmActive = alarmActive;
    window.Note->Category = category;
    window.Alarming = alarming;
    QCOMPARE(zOrovPassesFilter(window, noteShow), visible);
}

void tst_NoteManager::setCategoryAppliesFilter()
{
    startWith(noteXml("1000000000001", " isnew=\"True\"") + noteXml("1000000000002"));
    gPreferences::gPref().NoteShow = QStringLiteral("##3##");
    // Changing the preference alone moves nothing; this call applies it to the open windows. The
    // second note is not new, so it is hidden but stays open.
    zOrovSetCategory();
    QCOMPARE(fakes().at(0)->isVisible(), true);
    QCOMPARE(fakes().at(1)->isVisible(), false);
    QCOMPARE(fakes().size(), 2); // a filter never closes a window
    zOrovShowAll();
    QVERIFY(fakes().at(1)->isVisible());
}

void tst_NoteManager::collapseAllWithNestedRepositionFinishes()
{
    startWith(noteXml("1000000000001") + noteXml("1000000000002") +
              noteXml("1000000000003", " collapsed=\"True\""));
    // Three cases in one walk: the first window calls back into the manager while it collapses,
    // the second has the type that is passed over, and the third is collapsed already and must not
    // be drawn again. That the call returns at all is part of the test.
    fakes().at(0)->repositionOnCollapse = true;
    fakes().at(1)->sticky = QStringLiteral("EMPTY");
    zOrovCollapseAll();
    QVERIFY(fakes().at(0)->Note->Collapsed);
    QVERIFY(!fakes().at(1)->Note->Collapsed);
    QCOMPARE(fakes().at(2)->redraws, 0);
    QVERIFY(readBytes(notesPath()).contains("collapsed=\"True\""));
    zOrovExpandAll();
    QVERIFY(!fakes().at(0)->Note->Collapsed);
    QVERIFY(!fakes().at(2)->Note->Collapsed);
}

void tst_NoteManager::markAllReadAndUnreadCount()
{
    // "True" and "1" both mark a note as new, so two of the three count as unread.
    startWith(noteXml("1000000000001", " isnew=\"True\"") + noteXml("1000000000002") +
              noteXml("1000000000003", " isnew=\"1\""));
    int badge = 0;
    zOrovSetUnreadChangedHook([&badge] { badge = zOrovHowManyUnread(); });
    QCOMPARE(zOrovHowManyUnread(), 2);
    zOrovMarkAllRead();
    QCOMPARE(badge, 0);
    QVERIFY(!readBytes(notesPath()).contains("isnew=\"True\""));
    // The hook refers to a variable of this function, so it is taken out before that variable
    // goes.
    zOrovSetUnreadChangedHook({});
}

void tst_NoteManager::navigation_data()
{
    QTest::addColumn<QString>("step"); // next, previous, nextLayer, previousLayer
    QTest::addColumn<QString>("from"); // an id number or a layer name
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("expected"); // -1: nothing comes forward

    // Six windows in three layers, each with its display number after the colon. Going to the next
    // layer shows its first window, so Alpha leads to 2; going to the previous layer shows its
    // last one, so Gamma leads to 4. Both wrap round at the ends.
    const QString layers = "Alpha:0,Alpha:1,Beta:2,Beta:3,Beta:4,Gamma:5";
    QTest::newRow("next-layer-from-alpha") << "nextLayer"
                                           << "Alpha" << layers << 2;
    QTest::newRow("next-layer-from-gamma-wraps") << "nextLayer"
                                                 << "Gamma" << layers << 0;
    QTest::newRow("next-layer-case-ignored") << "nextLayer"
                                             << "beta" << layers << 5;
    QTest::newRow("previous-layer-from-gamma") << "previousLayer"
                                               << "Gamma" << layers << 4;
    QTest::newRow("previous-layer-from-beta") << "previousLayer"
                                              << "Beta" << layers << 1;
    QTest::newRow("previous-layer-from-alpha-wraps") << "previousLayer"
                                                     << "Alpha" << layers << 5;
    QTest::newRow("next-wraps") << "next"
                                << "2"
                                << "A:0,A:1,A:2" << 0;
    QTest::newRow("previous-wraps") << "previous"
                                    << "0"
                                    << "A:0,A:1,A:2" << 2;
    // An id that no window carries counts as a start from 0, so the step goes to 1.
    QTest::newRow("next-unknown-id") << "next"
                                     << "nobody"
                                     << "A:0,A:1,A:2" << 1;
    QTest::newRow("one-window") << "next"
                                << "0"
                                << "A:0" << 0;
    QTest::newRow("one-window-layer") << "previousLayer"
                                      << "A"
                                      << "A:0" << 0;
    // The numbers are 0, 7 and 8. The step from 0 asks for number 1, which no window has, so
    // nothing comes forward, not even the nearest one.
    QTest::newRow("stale-numbers") << "next"
                                   << "0"
                                   << "A:0,A:7,A:8" << -1;
}

void tst_NoteManager::navigation()
{
    QFETCH(QString, step);
    QFETCH(QString, from);
    QFETCH(QString, layout);
    QFETCH(int, expected);

    QList<QPair<QString, int>> entries;
    // "Beta:3" becomes the layer "Beta" and the number 3.
    for (const QString &entry : layout.split(','))
        entries << qMakePair(entry.section(':', 0, 0), entry.section(':', 1).toInt());
    startWithNumbered(entries);
    // Ids are found by the display number of the window that carries them.
    QString id = from;
    // The rows cannot know the ids, so they name a window by its display number and it is turned
    // into an id here. A text that is no number, such as "nobody", matches nothing and goes on as
    // it is.
    for (FakeWindow *w : fakes()) {
        if (QString::number(w->Note->DisplaySortID) == from)
            id = w->Note->ID;
    }

    if (step == "next")
        zOrovShowNext(id);
    else if (step == "previous")
        zOrovShowPrevious(id);
    else if (step == "nextLayer")
        zOrovShowNextLayer(from);
    else
        zOrovShowPreviousLayer(from);

    // Every window was hidden beforehand. Comparing the whole list also catches a second window
    // shown by mistake.
    QList<int> shown;
    for (FakeWindow *w : fakes()) {
        if (w->isVisible())
            shown << w->Note->DisplaySortID;
    }
    QCOMPARE(shown, expected < 0 ? QList<int>() : QList<int>{expected});
}

void tst_NoteManager::deleteBringsPreviousForward_data()
{
    QTest::addColumn<int>("deleted");
    QTest::addColumn<int>("forward"); // -1: none
    // The number is the window's place counted from 0. Removing 3 brings 2 forward; removing 0
    // brings nothing, as this does not wrap round to the last one.
    QTest::newRow("third-of-five") << 3 << 2;
    QTest::newRow("first-none") << 0 << -1;
}

void tst_NoteManager::deleteBringsPreviousForward()
{
    QFETCH(int, deleted);
    QFETCH(int, forward);
    startWithNumbered({{"A", 0}, {"A", 1}, {"A", 2}, {"A", 3}, {"A", 4}});
    gPreferences::gPref().WindowDeletePoof = true;
    const QString id = fakes().at(deleted)->Note->ID;
    // Both are taken before the deletion. The pointer turns null when the window goes, and the
    // shared record stays readable after it.
    QPointer<FakeWindow> gone = fakes().at(deleted);
    const std::shared_ptr<cNote> record = gone->Note;

    zOrovDeleteOne(id, true);

    // With the effect switched on, the window goes some time after the call, so the count is
    // waited for.
    QTRY_COMPARE(fakes().size(), 4); // after the poof
    QVERIFY(!fakes().contains(gone.data()));
    QVERIFY(!iNotes()->NoteExists(id));
    QVERIFY(!readBytes(notesPath()).contains(QByteArray("<note id=\"" + id.toUtf8())));
    QVERIFY(!record->Message.isEmpty()); // the record can still be read, for the archive
    QList<int> shown;
    for (FakeWindow *w : fakes()) {
        if (w->isVisible())
            shown << w->Note->DisplaySortID;
    }
    QCOMPARE(shown, forward < 0 ? QList<int>() : QList<int>{forward});
}

// Neither a window nor a record may go when no note has the id, although the call asks for the
// same deletion as the tests around it.
void tst_NoteManager::deleteUnknownIdClosesNothing()
{
    startWith(noteXml("1000000000001") + noteXml("1000000000002"));
    zOrovDeleteOne("1999999999999", true);
    QCOMPARE(fakes().size(), 2);
    QCOMPARE(iNotes()->NoteArray.size(), 2);
}

// Two notes carry the same id, so the id alone cannot tell which record belongs to the window that
// closes. The window and its own record must go together: if the first window closed and the
// second record went, the note left on the desktop would have no element.
void tst_NoteManager::deleteDuplicateIdRemovesTheWindowsOwnRecord()
{
    startWith(noteXml("1000000000001", " from=\"first\"") + noteXml("1000000000001", " from=\"second\""));
    QCOMPARE(fakes().size(), 2);
    zOrovDeleteOne("1000000000001", false);
    const QByteArray file = readBytes(notesPath());
    QVERIFY(!file.contains("from=\"first\""));
    QVERIFY(file.contains("from=\"second\""));
    QCOMPARE(fakes().size(), 1);
    QCOMPARE(fakes().first()->Note->From, QStringLiteral("second"));
    QVERIFY(fakes().first()->Note->Note); // still bound to its own element
}

void tst_NoteManager::deleteAllClosesWindows()
{
    startWith(noteXml("1000000000001") + noteXml("1000000000002"));
    // Holding the record keeps it alive after its window has gone. At the end it exists but no
    // longer points at an element, since that left the document with the deletion.
    std::shared_ptr<cNote> record = fakes().first()->Note;
    zOrovDeleteAll();
    QCOMPARE(fakes().size(), 0);
    QCOMPARE(iNotes()->NoteArray.size(), 0);
    QVERIFY(!record->Note);
}

void tst_NoteManager::desktopNotesInOneSecondGetDifferentIds()
{
    startWith({});
    // An empty category and theme are filled from the preferences set in init; the second note
    // names its own. Both notes fall in the same second, so the second one's identifier is one
    // ahead of the clock.
    zOrovCreateDesktopNote(0, "first", "", "");
    zOrovCreateDesktopNote(0, "second", "Work", "Blue");
    QCOMPARE(fakes().size(), 2);
    const cNote &a = *fakes().at(0)->Note;
    const cNote &b = *fakes().at(1)->Note;
    const qint64 seconds = TotalSeconds::fromDateTime(m_now);
    QCOMPARE(a.ID, "1" + QString("%1").arg(seconds, 12, 10, QChar('0')));
    QCOMPARE(b.ID, "1" + QString("%1").arg(seconds + 1, 12, 10, QChar('0')));
    QCOMPARE(a.From, QStringLiteral("Desktop"));
    QCOMPARE(a.Category, QStringLiteral("Default"));
    QCOMPARE(a.Theme, QStringLiteral("Default"));
    QCOMPARE(b.Category, QStringLiteral("Work"));
    QCOMPARE(a.DateCreated, QStringLiteral("2025-03-04 10:20:30"));
    QVERIFY(a.IsNew);
    QVERIFY(readBytes(notesPath()).contains(b.ID.toUtf8()));
}

void tst_NoteManager::loadOneOpensOptionsInModeOne()
{
    startWith({});
    // The first argument is the mode: 1 opens the note's options once the window is there, and 0
    // only opens the window.
    zOrovCreateDesktopNote(1, "", "", "");
    QCOMPARE(fakes().size(), 1);
    QCOMPARE(fakes().first()->optionsOpened, 1);
    // An element that is not the store's opens nothing.
    pugi::xml_document foreign;
    zOrovLoadOne(foreign.append_child("note"), "x", 0);
    QCOMPARE(fakes().size(), 1);
}

void tst_NoteManager::pointerAtTenPixelsStillGivesAPlace()
{
    startWith({});
    QCursor::setPos(10, 35);
    // Some platforms ignore setPos, and then the expected place cannot come about.
    if (QCursor::pos() != QPoint(10, 35))
        QSKIP("this platform does not move the pointer");
    // The note goes 10 pixels up and left of the pointer. From 10,35 that is 0,25, and the 0
    // becomes 1. The width and height of 0 leave the size to the window.
    zOrovCreateDesktopNote(0, "here", "", "");
    // 0 would read as "no position"; the note starts at 1 instead.
    QCOMPARE(fakes().first()->Note->Coordinates, QStringLiteral("1,25,0,0"));
}

void tst_NoteManager::startupStopsWhenNotesStayUnreadable()
{
    writeBytes(notesPath(), "not a notes file");
    writeBytes(home().desktopFolder(), "a plain file where the Desktop folder should be");
    gPreferences::gPref().LocalPath = notesPath();
    AlertSink alerts;
    App *app = App::instance();
    // Runs the whole start-up rather than zOrovInit alone. The run must end at the quit step,
    // without the program being marked as started, and leave the notes file as it was.
    app->Event_Open();
    QVERIFY(!app->ProgramStarted);
    QVERIFY(app->GoingToQuit);
    QCOMPARE(app->stepsRun().last(), QStringLiteral("quit"));
    QCOMPARE(readBytes(notesPath()), QByteArray("not a notes file"));
    QFile::remove(home().desktopFolder());
    app->GoingToQuit = false;
}

void tst_NoteManager::archiveByOrigin()
{
    gArchive::gArchiveOpen();
    QVERIFY(gArchive::gArchiveIsOpen());
    // The origin decides the table: H goes to the local one, while R, S and L go to the received
    // one. An unknown origin such as X is refused and the call returns false. The loop uses the
    // table name only to know whether a refusal is expected; the queries below show where the rows
    // went.
    const QList<QPair<QString, QString>> rows = {
        {"H", "notelocal"}, {"R", "notereceived"}, {"S", "notereceived"}, {"L", "notereceived"}, {"X", ""}};
    for (const auto &[origin, table] : rows) {
        auto note = std::make_shared<cNote>();
        note->Origin = origin;
        note->From = "sender " + origin;
        note->Message = "archived " + origin;
        QCOMPARE(zOrov2Archive(note), !table.isEmpty());
    }
    QSqlQuery query(gArchive::ArchiveDB());
    QVERIFY(query.exec("SELECT xorigin, xuserto, xtolocalagain FROM notereceived ORDER BY xorigin"));
    QStringList received;
    while (query.next()) {
        received << query.value(0).toString();
        QCOMPARE(query.value(1).toString(), QString());
        QCOMPARE(query.value(2).toString(), QStringLiteral("0"));
    }
    QCOMPARE(received, QStringList({"L", "R", "S"}));
    QVERIFY(query.exec("SELECT xmessage FROM notelocal"));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toString(), QStringLiteral("archived H"));
    // Only the one row: none of the other origins may have been put in the local table as well.
    QVERIFY(!query.next());
}

// The fields are, in order, id, priority, modified date, text in Base64, theme, category and
// alarm. The first four are always applied, so one left out empties its value, while a theme,
// category or alarm left out keeps what the note had.
void tst_NoteManager::synchronize_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<int>("priority");
    QTest::addColumn<QString>("modified");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("alarm");

    const QString wire = QString::fromLatin1(QByteArray("new text").toBase64());
    // The note starts with priority 3 and a text. With only an id sent, the priority becomes 0 and
    // the date and text become empty, but the theme stays "Old".
    QTest::newRow("id-only") << QStringList{"0042"} << 0 << ""
                             << ""
                             << "Old"
                             << "Cat"
                             << "0000-00-00 00:00:00";
    QTest::newRow("four-fields") << QStringList{"0042", "7", "2025-01-02 03:04:05", wire} << 7
                                 << "2025-01-02 03:04:05"
                                 << "new text"
                                 << "Old"
                                 << "Cat"
                                 << "0000-00-00 00:00:00";
    QTest::newRow("five-fields") << QStringList{"0042", "7", "m", wire, "Blue"} << 7 << "m"
                                 << "new text"
                                 << "Blue"
                                 << "Cat"
                                 << "0000-00-00 00:00:00";
    QTest::newRow("six-fields") << QStringList{"0042", "7", "m", wire, "Blue", "Work"} << 7 << "m"
                                << "new text"
                                << "Blue"
                                << "Work"
                                << "0000-00-00 00:00:00";
    QTest::newRow("seven-fields")
        << QStringList{"0042", "7", "m", wire, "Blue", "Work", "2026-05-06 07:08:09"} << 7 << "m"
        << "new text"
        << "Blue"
        << "Work"
        << "2026-05-06 07:08:09";
    // A priority that is no number is taken as 0 and does not stop the other fields.
    QTest::newRow("priority-letters") << QStringList{"0042", "abc", "m", wire} << 0 << "m"
                                      << "new text"
                                      << "Old"
                                      << "Cat"
                                      << "0000-00-00 00:00:00";
}

void tst_NoteManager::synchronize()
{
    QFETCH(QStringList, fields);
    QFETCH(int, priority);
    QFETCH(QString, modified);
    QFETCH(QString, message);
    QFETCH(QString, theme);
    QFETCH(QString, category);
    QFETCH(QString, alarm);

    // The defaults that noteXml writes are cut out, so each attribute appears once, with the value
    // given here.
    startWith(noteXml("0042", " origin=\"S\" theme=\"Old\" category=\"Cat\" priority=\"3\"")
                  .replace("origin=\"H\" theme=\"Default\" category=\"Default\" ", ""));
    // The fields travel as one text with character 4 between them, and the second argument names
    // the origin whose notes may be changed.
    zOrovSynchronizeOne(fields.join(QChar(4)), "S");
    const cNote &note = *fakes().first()->Note;
    QCOMPARE(note.Priority, priority);
    QCOMPARE(note.DateModified, modified);
    QCOMPARE(note.Message, message);
    QCOMPARE(note.Theme, theme);
    QCOMPARE(note.Category, category);
    QCOMPARE(gXml::gXmlFromDate(note.AlarmDate), alarm);
    // One redraw for the whole message, not one for each field changed.
    QCOMPARE(fakes().first()->redraws, 1);
}

// The notes come from H and L. A message for S names both ids and changes neither, since the
// origin has to match as well as the id. The same message sent for L then reaches the second note.
void tst_NoteManager::synchronizeLeavesOtherOriginsAlone()
{
    startWith(noteXml("0042") + noteXml("0043", " origin=\"L\"").replace("origin=\"H\" ", ""));
    const QString wire = QString::fromLatin1(QByteArray("changed").toBase64());
    zOrovSynchronizeOne(QStringList({"0042", "1", "m", wire}).join(QChar(4)), "S");
    zOrovSynchronizeOne(QStringList({"0043", "1", "m", wire}).join(QChar(4)), "S");
    zOrovSynchronizeThemeGroup("0042", "Blue", "Work", "S");
    QCOMPARE(fakes().at(0)->Note->Message, QStringLiteral("text of 0042"));
    QCOMPARE(fakes().at(1)->Note->Message, QStringLiteral("text of 0043"));
    QCOMPARE(fakes().at(0)->Note->Theme, QStringLiteral("Default"));
    zOrovSynchronizeOne(QStringList({"0043", "1", "m", wire}).join(QChar(4)), "L");
    QCOMPARE(fakes().at(1)->Note->Message, QStringLiteral("changed"));
}

void tst_NoteManager::failedDecodeKeepsText()
{
    startWith(noteXml("0042", " origin=\"S\"").replace("origin=\"H\" ", ""));
    // The text holds characters that Base64 does not have, so it cannot be decoded and the old
    // text stays. The rest of the message still counts: the priority becomes 1.
    zOrovSynchronizeOne(QStringList({"0042", "1", "m", "c2VjcmV0<ENCRYPTED>"}).join(QChar(4)), "S");
    QCOMPARE(fakes().first()->Note->Message, QStringLiteral("text of 0042"));
    QCOMPARE(fakes().first()->Note->Priority, 1);
}

void tst_NoteManager::serverNoteTestsEveryRecord()
{
    // Two records share the id 0042, and only the second comes from S. Looking at the first match
    // alone would say no, so every record with the id has to be tested. The record of origin L
    // counts for the other server only.
    startWith(noteXml("0042") + noteXml("0042", " origin=\"S\"").replace("origin=\"H\" ", "") +
              noteXml("0050", " origin=\"L\"").replace("origin=\"H\" ", ""));
    QVERIFY(zOrovIsServerNote("0042"));
    QVERIFY(!zOrovIsSubServerNote("0042"));
    QVERIFY(!zOrovIsServerNote("0050"));
    QVERIFY(zOrovIsSubServerNote("0050"));
    QVERIFY(!zOrovIsServerNote("0099"));
}

void tst_NoteManager::crcGetFollowsText()
{
    startWith(noteXml("0042"));
    QCOMPARE(zOrovCRCGet("0042"), zOrovCRCCalculate("text of 0042"));
    // The record is changed in memory and not saved, yet the answer follows it, so it is worked
    // out from the present text and not from the file. An unknown id gives an empty text.
    fakes().first()->Note->Message = "other";
    QCOMPARE(zOrovCRCGet("0042"), zOrovCRCCalculate("other"));
    QCOMPARE(zOrovCRCGet("0099"), QString());
}

void tst_NoteManager::resetThemeStepsProgressBar()
{
    startWith(noteXml("1000000000001", " theme=\"Blue\"").replace("theme=\"Default\" ", "") +
              noteXml("1000000000002") +
              noteXml("1000000000003", " theme=\"BLUE\"").replace("theme=\"Default\" ", ""));
    QProgressBar bar;
    QList<QPair<int, int>> steps; // value, maximum
    // The maximum is noted with each value, which shows that it was set to the number of matching
    // notes before the steps began. Case is ignored, so "Blue" and "BLUE" make two of the three. A
    // new bar stands at -1, so going to 0 is a change too and comes first.
    connect(&bar, &QProgressBar::valueChanged, &bar,
            [&](int value) { steps << qMakePair(value, bar.maximum()); });
    zOrovResetTheme("blue", &bar, true);
    QCOMPARE(steps, (QList<QPair<int, int>>{{0, 2}, {1, 2}, {2, 2}}));
    // The bar is left with no range once the work is done, and doing so adds no step to the list.
    QCOMPARE(bar.maximum(), 0);
    QCOMPARE(fakes().at(0)->redraws, 1);
    QCOMPARE(fakes().at(1)->redraws, 0);
    QCOMPARE(fakes().at(2)->redraws, 1);
}

void tst_NoteManager::renamedThemeFollowsNotes()
{
    startWith(noteXml("1000000000001", " theme=\"Blue\"").replace("theme=\"Default\" ", "") +
              noteXml("1000000000002", " alarmtheme=\"BLUE\"") + noteXml("1000000000003"));
    // The bytes are kept so that a rename that concerns no note can be shown to leave the file
    // alone.
    const QByteArray before = readBytes(notesPath());
    zOrovRenameTheme("Green", "Navy"); // no note of that theme: nothing is written
    QCOMPARE(readBytes(notesPath()), before);
    zOrovRenameTheme("blue", "Navy");
    QCOMPARE(fakes().at(0)->Note->Theme, QStringLiteral("Navy"));
    QCOMPARE(fakes().at(0)->redraws, 1);
    QCOMPARE(fakes().at(1)->Note->Theme, QStringLiteral("Default"));
    // A note can name a theme for its alarm as well, and this note uses it only there. Both places
    // are renamed, whatever their case.
    QCOMPARE(fakes().at(1)->Note->AlarmTheme, QStringLiteral("Navy"));
    QCOMPARE(fakes().at(2)->redraws, 0);
    const QByteArray after = readBytes(notesPath());
    QVERIFY(after.contains("theme=\"Navy\""));
    QVERIFY(after.contains("alarmtheme=\"Navy\""));
    QVERIFY(!after.contains("Blue") && !after.contains("BLUE"));
}

void tst_NoteManager::contactRestyle()
{
    startWith(noteXml("1000000000001", " from=\"Anne\"") + noteXml("1000000000002", " from=\"Bob\""));
    // Contact names are compared without regard to case. Only Anne's note changes; the other keeps
    // its default theme.
    zOrovContactTheme("ANNE", "Green");
    zOrovContactCategory("anne", "Friends");
    QCOMPARE(fakes().at(0)->Note->Theme, QStringLiteral("Green"));
    QCOMPARE(fakes().at(0)->Note->Category, QStringLiteral("Friends"));
    QCOMPARE(fakes().at(1)->Note->Theme, QStringLiteral("Default"));
    QVERIFY(readBytes(notesPath()).contains("theme=\"Green\""));
}

void tst_NoteManager::search()
{
    const auto message = [](const char *text) {
        return QString(" message=\"%1\"").arg(QString(QByteArray(text).toBase64()));
    };
    startWith(QByteArray("<note id=\"1000000000001\"") + message("nothing here").toUtf8() + "/>" +
              "<note id=\"1000000000002\"" + message("abc").toUtf8() + "/>" + "<note id=\"1000000000003\"" +
              message("xyz abc").toUtf8() + "/>");
    // Gives the places of the visible windows. Each search below starts with all windows hidden,
    // so this list is what the search brought forward.
    const auto shown = [] {
        QList<int> result;
        for (int i = 0; i < fakes().size(); ++i) {
            if (fakes().at(i)->isVisible())
                result << i;
        }
        return result;
    };
    for (FakeWindow *w : fakes())
        w->hide();

    // The text is a pattern in which the dot stands for any character, so "a.c" finds "abc". The
    // third note matches too, but the first match in order is shown.
    setZOrovSearchValue("a.c");
    zOrovSearchFirst();
    QCOMPARE(shown(), QList<int>{1});

    fakes().at(1)->hide();
    // An unfinished pattern finds nothing and brings nothing forward.
    setZOrovSearchValue("(");
    zOrovSearchFirst();
    QCOMPARE(shown(), QList<int>());

    setZOrovSearchValue("ABC");
    zOrovSearchFirst();
    QCOMPARE(shown(), QList<int>{1});
    fakes().at(1)->hide();
    // Goes on from the last match, so the third note is next.
    zOrovSearchNext();
    QCOMPARE(shown(), QList<int>{2});
    fakes().at(2)->hide();
    zOrovSearchNext(); // wraps to the first match
    QCOMPARE(shown(), QList<int>{1});

    fakes().at(1)->hide();
    setZOrovSearchValue("");
    // An empty text matches nothing here, although as a pattern it would match every note.
    zOrovSearchFirst();
    QCOMPARE(shown(), QList<int>());
}

void tst_NoteManager::findWindow()
{
    const auto message = [](const char *text) {
        return QString(" message=\"%1\"").arg(QString(QByteArray(text).toBase64()));
    };
    // A category without an "a", so only the messages can match while the text is typed.
    startWith(QByteArray("<note id=\"1000000000001\" category=\"Work\"") + message("nothing").toUtf8() +
              "/>" + "<note id=\"1000000000002\" category=\"Work\"" + message("abc").toUtf8() + "/>");
    for (FakeWindow *w : fakes())
        w->hide();

    QPointer<wSearch> window = wSearch::open();
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), QStringLiteral("Search"));
    // The field's area, under the shared menu bar.
    QCOMPARE(window->findChild<QWidget *>(QStringLiteral("content"))->size(), QSize(200, 30));
    QVERIFY(window->efSearch->text().isEmpty());
    QCOMPARE(wSearch::open(), window.data()); // one find window

    // Every key searches with what is typed so far: "a", then "a.", then "a.c". The first note's
    // text has no "a", so none of the three can show it.
    QTest::keyClicks(window->efSearch, "a.c");
    QCOMPARE(zOrovSearchValue(), QStringLiteral("a.c"));
    QVERIFY(!fakes().at(0)->isVisible());
    QVERIFY(fakes().at(1)->isVisible());

    window->move(150, 160);
    // The place is read back after the move, since the platform may not put the window exactly
    // where it was asked to.
    const QPoint place = window->pos();
    window->close();
    // The window is deleted after it closes, from the event loop, and the pointer then turns null.
    QTRY_VERIFY(!window);
    fakes().at(1)->hide();

    // A new window, yet the text and the place of the old one return, so both are remembered
    // outside the window.
    window = wSearch::open();
    QCOMPARE(window->efSearch->text(), QStringLiteral("a.c"));
    QVERIFY(!fakes().at(1)->isVisible()); // showing the remembered text does not search
    QCOMPARE(window->pos(), place);
    // The field's area, under the shared menu bar.
    QCOMPARE(window->findChild<QWidget *>(QStringLiteral("content"))->size(), QSize(200, 30));
    window->close();
    QTRY_VERIFY(!window);
}

void tst_NoteManager::findWindowKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("escape") << int(Qt::Key_Escape) << int(Qt::NoModifier);
    QTest::newRow("close-window") << int(Qt::Key_W) << int(Qt::ControlModifier);
}

// Esc and Close Window close the find window; a hit leaves it above the note found, with the typing.
void tst_NoteManager::findWindowKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    startWith(noteXml("1000000000001") + noteXml("1000000000002"));
    QPointer<wSearch> window = wSearch::open();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QSignalSpy focus(qApp, &QGuiApplication::focusWindowChanged);
    // The two texts differ in their last digit only: each part typed finds the first note, and the
    // whole text finds the second.
    QTest::keyClicks(window->efSearch, "text of 1000000000002");
    QVERIFY(fakes().at(1)->isVisible());
    // The note found comes forward; the find window stays above it with the focus.
    QVERIFY(!focus.wait(100));
    // The wait above sees only changes from then on. This also covers one that happened while the
    // keys were typed.
    QCOMPARE(QGuiApplication::focusWindow(), window->windowHandle());
    QTest::keyClick(window->efSearch, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTRY_VERIFY(!window);
}

void tst_NoteManager::findWindowTakesEveryKey_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("found"); // the note the whole text finds
    // The text names its note by number: group 7 of 50 notes and number 33 in it make 7 * 50 + 33
    // = 383.
    QTest::newRow("150-ms-a-key") << "Cat7 note 33" << 150 << 7 * 50 + 33;
    QTest::newRow("20-ms-a-key") << "Cat12 note 9" << 20 << 12 * 50 + 9;
}

// Every key typed into the find window lands in its field while each key searches 1,000 notes and
// brings the note found forward. Each key goes to the window that has the focus when it comes, as
// the window system sends it; on a desktop the window manager hands the focus over in its own time,
// so a search that let the note take the focus, even for a moment, lost the keys typed meanwhile.
void tst_NoteManager::findWindowTakesEveryKey()
{
    QFETCH(QString, typed);
    QFETCH(int, interval);
    QFETCH(int, found);
    QByteArray notes;
    // Builds 1,000 notes in 40 columns and 25 rows, 20 pixels apart, so no two share a corner.
    // Note 383 has the text "Cat7 note 33" and stands at 460,180, as 383 is 9 rows of 40 and 23
    // more.
    for (int i = 0; i < 1000; ++i) {
        const QByteArray message =
            QStringLiteral("Cat%1 note %2").arg(i / 50).arg(i % 50).toUtf8().toBase64();
        // Each in a place of its own, so the highlight names the note found.
        notes +=
            QStringLiteral("<note id=\"%1\" message=\"%2\" category=\"Work\" coordinates=\"%3,%4,150,100\"/>")
                .arg(1000000001000LL + i)
                .arg(QString::fromLatin1(message))
                .arg(i % 40 * 20)
                .arg(i / 40 * 20)
                .toUtf8();
    }
    startWith(notes);
    QCOMPARE(fakes().size(), 1000);
    delete wSearch::openInstance(); // a find window an earlier test left keeps its text
    QPointer<wSearch> window = wSearch::open();
    // Deletes the find window even when a check below ends the test early, so the next test does
    // not meet it.
    const auto closeFinder = qScopeGuard([&window] { delete window.data(); });
    QVERIFY(QTest::qWaitForWindowActive(window));

    QSignalSpy focus(qApp, &QGuiApplication::focusWindowChanged);
    QStringList lost; // keys that came while no window or another window had the focus
    qsizetype next = 0;
    QTimer typist;
    typist.setInterval(interval);
    // One key on each tick, sent to the window that has the focus at that moment and not to the
    // field directly. Typing into the field would hide a lost focus.
    connect(&typist, &QTimer::timeout, this, [&] {
        // The stop comes one whole interval after the last key.
        if (next >= typed.size()) {
            typist.stop();
            return;
        }
        const char key = typed.at(next++).toLatin1();
        QWindow *target = QGuiApplication::focusWindow();
        if (!window || target != window->windowHandle())
            lost << QString(QLatin1Char(key));
        if (target)
            QTest::keyClick(target, key);
    });
    typist.start();
    // The typist's last tick comes after the focus changes the last key asked for, if any.
    QTRY_VERIFY_WITH_TIMEOUT(!typist.isActive(), 30000);
    QVERIFY(window);
    QCOMPARE(window->efSearch->text(), typed);
    QCOMPARE(lost, QStringList());
    // The focus may not move even once. A change away and back would leave the right text in the
    // field here and still count as a failure.
    QCOMPARE(focus.size(), 0);
    // The whole text found its note.
    const QRect place = fakes().at(found)->geometry();
    // The second and third fields of the highlight's description are its left and top. As every
    // note has its own corner, they name the note that was found.
    QCOMPARE(zOrovDimOverlayInfo().section(QLatin1Char(','), 1, 2),
             QStringLiteral("%1,%2").arg(place.left()).arg(place.top()));
}

// The network decides where a note goes: onto this desktop, into the queue of one of the two
// clients, or, with "self", to the user's own name. Case is ignored. A copy goes into the archive
// only when the note could be sent and the archive word is "yes", so the rows without an account
// archive nothing.
void tst_NoteManager::scripting_data()
{
    QTest::addColumn<QString>("network");
    QTest::addColumn<QString>("archive");
    QTest::addColumn<bool>("account");
    QTest::addColumn<int>("desktopNotes");
    QTest::addColumn<QString>("serverRecipient"); // "" none queued
    QTest::addColumn<QString>("subServerRecipient");
    QTest::addColumn<bool>("archived");

    QTest::newRow("desktop-any-case") << "DeskTop"
                                      << "yes" << false << 1 << ""
                                      << "" << true;
    QTest::newRow("qls-with-account") << "qls"
                                      << "YES" << true << 0 << "Zoe"
                                      << "" << true;
    QTest::newRow("qls-without-account") << "qls"
                                         << "yes" << false << 0 << ""
                                         << "" << false;
    QTest::newRow("qlss-with-name") << "QLSS"
                                    << "yes" << true << 0 << ""
                                    << "Zoe" << true;
    // The recipient given is "Zoe", but the queued command names "Me", the user's own name.
    QTest::newRow("self-own-name") << "self"
                                   << "no" << true << 0 << "Me"
                                   << "" << false;
    QTest::newRow("self-without-account") << "self"
                                          << "yes" << false << 0 << ""
                                          << "" << false;
    QTest::newRow("empty-network") << ""
                                   << "yes" << true << 0 << ""
                                   << "" << false;
    QTest::newRow("unknown-network") << "fax"
                                     << "yes" << true << 0 << ""
                                     << "" << false;
}

void tst_NoteManager::scripting()
{
    QFETCH(QString, network);
    QFETCH(QString, archive);
    QFETCH(bool, account);
    QFETCH(int, desktopNotes);
    QFETCH(QString, serverRecipient);
    QFETCH(QString, subServerRecipient);
    QFETCH(bool, archived);

    startWith({});
    gArchive::gArchiveOpen();
    cPreferences &pref = gPreferences::gPref();
    // An id with spaces around it still counts as an account, and "0" counts as none.
    pref.NetworkID = account ? " 17 " : "0";
    pref.UserName = "Me";
    pref.SubServerUserName = account ? "MeLocal" : "";

    zOrovSendByAppleScript(network, "Zoe", "Blue", "Work", archive, "  hello  ");

    QCOMPARE(fakes().size(), desktopNotes);
    if (desktopNotes) {
        QCOMPARE(fakes().first()->Note->Message, QStringLiteral("hello"));
        QCOMPARE(fakes().first()->Note->Theme, QStringLiteral("Blue"));
    }
    // The recipient is the first field of the first queued command. An empty queue gives an empty
    // text, as a row that expects nothing does.
    const auto recipientOf = [](const QStringList &values) {
        return values.isEmpty() ? QString() : values.first().section(QChar(4), 0, 0);
    };
    QCOMPARE(recipientOf(gServer::iServerStackCommandValue()), serverRecipient);
    QCOMPARE(recipientOf(gQLSSServer::gQLSServerStackCommandValue()), subServerRecipient);
    for (const QStringList &values :
         {gServer::iServerStackCommandValue(), gQLSSServer::gQLSServerStackCommandValue()}) {
        if (values.isEmpty())
            continue;
        const QStringList fields = values.first().split(QChar(4));
        // The count is fixed: fields that have no value are sent empty, not left out. The text is
        // field 1, in Base64 and without the spaces around it, and its check value is field 4.
        QCOMPARE(fields.size(), 9);
        QCOMPARE(QString::fromUtf8(QByteArray::fromBase64(fields.at(1).toLatin1())), QStringLiteral("hello"));
        QCOMPARE(fields.at(4), zOrovCRCCalculate("hello"));
        QCOMPARE(fields.at(6), QStringLiteral("0000-00-00 00:00:00"));
        QCOMPARE(fields.at(7), QStringLiteral("0000-00-00 00:00:00"));
        QCOMPARE(fields.at(8), QString());
    }
    QSqlQuery query(gArchive::ArchiveDB());
    QVERIFY(query.exec("SELECT COUNT(*) FROM notesent"));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toInt(), archived ? 1 : 0);
    // The rows are removed so that the next row of the table counts from zero.
    QVERIFY(query.exec("DELETE FROM notesent"));
}

void tst_NoteManager::scriptingCutsTextButArchivesWhole()
{
    startWith({});
    gArchive::gArchiveOpen();
    // 5,000 characters: three spaces, 4,093 x and 904 y. The note is cut to 4,096 first and
    // trimmed after, which leaves the 4,093 x. Trimming first would let three y in. The archive
    // gets all 5,000, spaces included.
    const QString message = "   " + QString(4093, 'x') + QString(904, 'y');
    zOrovSendByAppleScript("desktop", "", "", "", "yes", message);
    QCOMPARE(fakes().size(), 1);
    QCOMPARE(fakes().first()->Note->Message, QString(4093, 'x'));
    QSqlQuery query(gArchive::ArchiveDB());
    QVERIFY(query.exec("SELECT xmessage FROM notesent"));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toString(), message);
    QVERIFY(query.exec("DELETE FROM notesent"));
}

void tst_NoteManager::scriptingSeparatorInThemeAddsNoField()
{
    startWith({});
    gPreferences::gPref().NetworkID = "5";
    // Character 4 parts the fields of a command, so one left inside the recipient and one inside
    // the theme would make eleven fields of nine and move the later ones along. Such characters
    // are taken out, and character 2 with them.
    zOrovSendByAppleScript("qls", QString("Zo") + QChar(4) + "e", QString("Bl") + QChar(4) + "ue",
                           QString("Wo") + QChar(2) + "rk", "no", "text");
    const QStringList fields = gServer::iServerStackCommandValue().value(0).split(QChar(4));
    QCOMPARE(fields.size(), 9);
    QCOMPARE(fields.at(0), QStringLiteral("Zoe"));
    QCOMPARE(fields.at(2), QStringLiteral("Blue"));
    QCOMPARE(fields.at(3), QStringLiteral("Work"));
}

void tst_NoteManager::quitSavesMovedFrames()
{
    startWith(noteXml("1000000000001", " coordinates=\"10,40,150,100\""));
    // The window is moved without its place being saved, so it is zOrovSaveAll that has to read
    // the frames before the windows close.
    fakes().first()->move(321, 222);
    zOrovSaveAll();
    zOrovCloseAll();
    QCOMPARE(fakes().size(), 0);
    QVERIFY(readBytes(notesPath()).contains("coordinates=\"321,222,"));
}

// The rows differ in whether there is something to lose and where it can go: to the Desktop first,
// and to the data folder when the Desktop cannot be used.
void tst_NoteManager::unsavedNotesKeptAtQuit_data()
{
    QTest::addColumn<bool>("noteMade");
    QTest::addColumn<bool>("desktopUsable");
    QTest::newRow("note-made-kept-on-desktop") << true << true;
    QTest::newRow("note-made-kept-in-data-folder") << true << false;
    QTest::newRow("nothing-changed-nothing-kept") << false << true;
}

void tst_NoteManager::unsavedNotesKeptAtQuit()
{
    QFETCH(bool, noteMade);
    QFETCH(bool, desktopUsable);
    // A notes file as this program writes it, then Documents turns read-only.
    startWith({});
    zOrovSaveAll();
    zOrovCloseAll();
    zOrovReset();
    // Taken after a full save, so that the file is already in the form the program writes and a
    // later start has nothing to change in it.
    const QByteArray saved = readBytes(notesPath());
    ReadOnlyFolder readOnly(documents());
    if (!readOnly.ok())
        QSKIP("this process may not mount a read-only folder");
    if (!desktopUsable)
        writeBytes(home().desktopFolder(), "a plain file where the Desktop folder should be");
    AlertSink alerts;
    // The preferences still name the same file, so this is a second start on it, now with its
    // folder read-only.
    zOrovInit();
    if (noteMade)
        zOrovCreateDesktopNote(0, "made while Documents is read-only", "", "");
    // The failure is told once while the program runs, whatever is saved after it.
    QCOMPARE(alerts.count(), 1);
    QCOMPARE(alerts.alerts().first().icon, gAlert::Icon::Warning);

    zOrovSaveAll();
    QCOMPARE(readBytes(notesPath()), saved);
    // The fixed clock gives the time in the name, 10:20:30, with full stops in place of the
    // colons.
    const QString name = "/Quillets (recovered 2025-03-04 10.20.30)";
    const QString kept = (desktopUsable ? home().desktopFolder() : home().dataFolder()) + name;
    if (!noteMade) {
        // Nothing the notes file lacks: nothing kept, nothing more said.
        QCOMPARE(alerts.count(), 1);
        QVERIFY(!QFileInfo::exists(kept));
        return;
    }
    // At quit the user is always told, and the notes are where the alert says.
    QCOMPARE(alerts.count(), 2);
    const gAlert::Request &told = alerts.alerts().last();
    QCOMPARE(told.icon, gAlert::Icon::Critical);
    QVERIFY2(told.explanation.contains(kept) && told.explanation.contains(notesPath()),
             qPrintable(told.explanation));
    const QByteArray copy = readBytes(kept);
    QVERIFY(copy.contains(QByteArray("made while Documents is read-only").toBase64()));
    // The copy is a notes file the program opens again.
    cNotes reopened;
    reopened.File = kept;
    QVERIFY(reopened.Load().ok());
    QCOMPARE(reopened.NoteArray.size(), 1);
    QFile::remove(home().desktopFolder());
}

// Another program (a sync client, a second device) puts a version of the notes file in place while
// the notes are open: the next save or the save at quit takes its new notes in (with a window each
// while the program runs), keeps it beside the file, and says so once.
void tst_NoteManager::notesFileChangedElsewhere_data()
{
    QTest::addColumn<QString>("change"); // "rename", "in place", "delete", "link", "" none
    QTest::addColumn<QString>("save");   // "drag" a moved note saved, "quit"
    QTest::addColumn<QString>("told");   // "changed", "removed", "link", "" nothing
    QTest::newRow("replaced-by-rename-then-a-save") << "rename"
                                                    << "drag"
                                                    << "changed";
    QTest::newRow("replaced-by-rename-then-quit") << "rename"
                                                  << "quit"
                                                  << "changed";
    QTest::newRow("rewritten-in-place-then-quit") << "in place"
                                                  << "quit"
                                                  << "changed";
    QTest::newRow("deleted-then-a-save") << "delete"
                                         << "drag"
                                         << "removed";
    // A link to a private file renamed over the notes file (a sync client that keeps links).
    QTest::newRow("link-put-there-then-a-save") << "link"
                                                << "drag"
                                                << "link";
    QTest::newRow("unchanged-no-alert") << ""
                                        << "drag"
                                        << "";
}

void tst_NoteManager::notesFileChangedElsewhere()
{
    QFETCH(QString, change);
    QFETCH(QString, save);
    QFETCH(QString, told);
    startWith(noteXml("1000000000001"));
    // Puts the file in the program's own form first, so that only the change made below differs
    // from what it last wrote.
    zOrovSave();
    QVERIFY(loopTurned()); // nothing from the start-up waits to be told
    AlertSink alerts;
    const QByteArray theirs =
        "<root><notes>" + noteXml("1000000000001") + noteXml("1000000000077") + "</notes></root>";
    const QString key = home().path() + QStringLiteral("/.ssh/id_test");
    // The four ways differ in what stands at the path afterwards: a new file, the same file with
    // new bytes, nothing, or a link. The manager has to notice each of them at its next save.
    if (change == "rename") {
        QVERIFY(FileIO::writeFileAtomically(notesPath(), theirs).isEmpty());
    } else if (change == "in place") {
        QFile file(notesPath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(theirs), theirs.size());
    } else if (change == "delete") {
        QVERIFY(QFile::remove(notesPath()));
    } else if (change == "link") {
        writeBytes(key, "private");
        const QString made = notesPath() + QStringLiteral(".sync-link");
        QVERIFY(QFile::link(key, made));
        // Renames the link itself over the notes file in one step. QFile::rename would refuse,
        // because the target exists.
        QCOMPARE(std::rename(QFile::encodeName(made).constData(), QFile::encodeName(notesPath()).constData()),
                 0);
    }
    // Moving the window and saving its place gives the manager a change of its own to write, as
    // when a user drags a note.
    if (save == "drag") {
        fakes().first()->move(321, 222);
        fakes().first()->DoSavePos();
        zOrovSave();
    } else {
        zOrovSaveAll();
    }
    // Said once, from the event loop; nothing more after the next save.
    QVERIFY(loopTurned());
    QCOMPARE(alerts.count(), told.isEmpty() ? 0 : 1);
    zOrovSave();
    QVERIFY(loopTurned());
    QCOMPARE(alerts.count(), told.isEmpty() ? 0 : 1);
    const QByteArray now = readBytes(notesPath());
    QVERIFY(now.contains("1000000000001"));
    // The other program's note comes in when its version could be read. After a deletion or a link
    // there is no such version, and only the note of this desktop is written back.
    QCOMPARE(now.contains("1000000000077"), told == "changed");
    // Its notes are all in the file now: no copy of it.
    const QStringList copies =
        QDir(documents()).entryList({QStringLiteral("Quillets (other version *")}, QDir::Files);
    QCOMPARE(copies.size(), 0);
    if (told.isEmpty())
        return;
    const gAlert::Request &alert = alerts.alerts().first();
    QVERIFY2(alert.message.contains(notesPath()), qPrintable(alerts.shown()));
    QVERIFY2(alert.message.contains(told == "changed" ? "changed"
                                    : told == "link"  ? "put a link"
                                                      : "removed"),
             qPrintable(alerts.shown()));
    if (told == "link") {
        // Not followed: the file it led to is as it was, and the notes replaced the link.
        QCOMPARE(readBytes(key), QByteArray("private"));
        QVERIFY(!QFileInfo(notesPath()).isSymLink());
        QVERIFY2(alert.explanation.contains(key) && alert.explanation.contains("did not follow"),
                 qPrintable(alerts.shown()));
    }
    if (told == "changed") {
        QVERIFY2(alert.explanation.contains("no copy of it was kept"), qPrintable(alerts.shown()));
        // While the program runs, the note taken in shows with the others.
        if (save == "drag") {
            // The window for the note taken in opens from the event loop, after the save has
            // returned, so it is waited for.
            QTRY_COMPARE(fakes().size(), 2);
            QCOMPARE(fakes().last()->Note->ID, QStringLiteral("1000000000077"));
            QVERIFY(fakes().last()->isVisible());
        }
    }
}

// A sync client puts one version after another in place while the program saves, each with one
// more note and a note of the desktop changed there while it is changed here too: one alert stands
// for them all and counts them as they come, says that the desktop keeps its own form and how to
// look at the copy. Once it is clicked away, the next version opens a new one.
void tst_NoteManager::otherVersionsToldInOneStandingAlert()
{
    startWith(noteXml("1000000000001"));
    zOrovSave();
    QVERIFY(loopTurned());
    AlertSink alerts;
    const QByteArray changedThere = noteXml("1000000000001", " files=\"made there\"");
    QByteArray added;
    // One round: this side changes note 1, the other side's file holds a different form of it and
    // one more note than the last, and the save meets that file. After round 3 the other side has
    // added the notes ending in 101, 102 and 103.
    const auto putVersion = [&](int round) {
        const std::shared_ptr<cNote> mine = iNotes()->GetNote(QStringLiteral("1000000000001"));
        mine->Files = QStringLiteral("made here %1").arg(round);
        mine->Save();
        added += noteXml(QString::number(1000000000100LL + round));
        const QString error = FileIO::writeFileAtomically(notesPath(), "<root><notes>" + changedThere +
                                                                           added + "</notes></root>");
        zOrovSave();
        // The alert is given from the event loop, so the round is over only when the loop has
        // turned.
        return error.isEmpty() && loopTurned();
    };
    const auto copies = [this] {
        // Sorted by time and reversed, so the oldest copy comes first and last() is the newest,
        // which is the one the alert has to name.
        return QDir(documents())
            .entryList({QStringLiteral("Quillets (other version *")}, QDir::Files,
                       QDir::Time | QDir::Reversed);
    };
    constexpr int kRounds = 4;
    for (int round = 1; round <= kRounds; ++round) {
        QVERIFY(putVersion(round));
        // Still one after each round: the later versions change the text of the open alert and do
        // not add another.
        QCOMPARE(alerts.count(), 1);
    }
    const gAlert::Request &standing = alerts.alerts().first();
    QVERIFY(!standing.standingKey.isEmpty());
    QVERIFY2(standing.message.contains(notesPath()) && standing.message.contains("4 times"),
             qPrintable(alerts.shown()));
    QVERIFY2(standing.explanation.contains("The 4 notes it held that were not on your desktop were added"),
             qPrintable(alerts.shown()));
    QVERIFY2(standing.explanation.contains("A note was changed both there and on your desktop: your desktop "
                                           "and the notes file keep your form of it."),
             qPrintable(alerts.shown()));
    QVERIFY2(standing.explanation.contains("File > Open file..."), qPrintable(alerts.shown()));
    QCOMPARE(copies().size(), kRounds); // each version held the other form, in other bytes
    QVERIFY2(standing.explanation.contains(documents() + "/" + copies().last()), qPrintable(alerts.shown()));
    // The first note and one for each round. After the fifth round below it is six.
    QTRY_COMPARE(fakes().size(), 1 + kRounds);
    // The desktop's form stays.
    QVERIFY(!readBytes(notesPath()).contains("made there"));

    // Clicked away: the next version is told on its own.
    alerts.clickAway();
    // The wording begins again as well: one version and one note, with no count carried over from
    // the alert that was clicked away.
    QVERIFY(putVersion(kRounds + 1));
    QCOMPARE(alerts.count(), 2);
    const gAlert::Request &next = alerts.alerts().last();
    QVERIFY2(!next.message.contains("times"), qPrintable(alerts.shown()));
    QVERIFY2(next.explanation.contains("The note it held that was not on your desktop was added"),
             qPrintable(alerts.shown()));
    QTRY_COMPARE(fakes().size(), 2 + kRounds);
}

// What the merge of another program's version did shows on the desktop as it is told: a note
// changed there is drawn anew with that text, one removed there closes and is in this computer's
// archive, one changed on both sides keeps its text here and the other in the copy the alert names.
void tst_NoteManager::desktopFollowsTheMergedVersion_data()
{
    QTest::addColumn<QByteArray>("theirs"); // their notes
    QTest::addColumn<QByteArray>("lists");  // their lists, before their notes
    QTest::addColumn<bool>("changedHere");  // note 1 was changed here first
    QTest::addColumn<QString>("firstText"); // note 1's text here afterwards
    QTest::addColumn<int>("windows");
    QTest::addColumn<QStringList>("archived"); // the archive's texts
    QTest::addColumn<QString>("told");
    QTest::addColumn<int>("copies");
    const QByteArray second = noteXml("1000000000002");
    // The same id as note 1 with another text, so the merge sees a change to a known note and not
    // a new one.
    const QByteArray firstThere = "<note id=\"1000000000001\" message=\"" +
                                  QByteArray("changed there").toBase64() +
                                  "\" origin=\"H\" theme=\"Default\" category=\"Default\"/>";
    QTest::newRow("changed-there-drawn-anew")
        << firstThere + second << QByteArray() << false << "changed there" << 2 << QStringList()
        << "A note changed there was changed on your desktop too" << 0;
    // Their file lacks note 2 and also lists it as removed.
    QTest::newRow("removed-there-closed-and-archived")
        << noteXml("1000000000001") << QByteArray("<merge><removed id=\"1000000000002\"/></merge>") << false
        << "text of 1000000000001" << 1 << QStringList{"text of 1000000000002"}
        << "A note removed there was removed from your desktop too; the archive holds it." << 0;
    // Only here is something left out of the merged file, namely their form of note 1, so only
    // here is a copy of their version kept.
    QTest::newRow("changed-on-both-sides-kept-here")
        << firstThere + second << QByteArray() << true << "changed here" << 2 << QStringList()
        << "A note was changed both there and on your desktop" << 1;
}

void tst_NoteManager::desktopFollowsTheMergedVersion()
{
    QFETCH(QByteArray, theirs);
    QFETCH(QByteArray, lists);
    QFETCH(bool, changedHere);
    QFETCH(QString, firstText);
    QFETCH(int, windows);
    QFETCH(QStringList, archived);
    QFETCH(QString, told);
    QFETCH(int, copies);
    // The archive is opened first, because the merge puts a note removed by the other side into
    // it.
    QVERIFY(gArchive::gArchiveOpen().ok());
    startWith(noteXml("1000000000001") + noteXml("1000000000002"));
    zOrovSave();
    QVERIFY(loopTurned());
    QCOMPARE(fakes().size(), 2);
    AlertSink alerts;
    FakeWindow *first = fakes().first();
    if (changedHere) {
        first->Note->Message = QStringLiteral("changed here");
        first->Note->Save();
    }
    // The count so far is kept, since the start may already have drawn the window.
    const int redrawn = first->redraws;
    QVERIFY(
        FileIO::writeFileAtomically(notesPath(), "<root>" + lists + "<notes>" + theirs + "</notes></root>")
            .isEmpty());
    zOrovSave();
    QVERIFY(loopTurned());
    QTRY_COMPARE(fakes().size(), windows);
    // The very same window: a changed note is drawn anew where it stands, not closed and opened
    // again.
    QCOMPARE(fakes().first(), first);
    QCOMPARE(first->Note->Message, firstText);
    // A redraw is expected exactly when the text came from the other side. When this side's text
    // stays, drawing it again would be needless.
    QCOMPARE(first->redraws > redrawn, firstText == "changed there");
    QSqlQuery rows(gArchive::ArchiveDB());
    QVERIFY(rows.exec(QStringLiteral("SELECT xmessage FROM notelocal")));
    QStringList inArchive;
    while (rows.next())
        inArchive << rows.value(0).toString();
    QCOMPARE(inArchive, archived);
    QCOMPARE(alerts.count(), 1);
    const QString explanation = alerts.alerts().first().explanation;
    QVERIFY2(explanation.contains(told), qPrintable(explanation));
    const QStringList kept =
        QDir(documents()).entryList({QStringLiteral("Quillets (other version *")}, QDir::Files);
    QCOMPARE(kept.size(), copies);
    for (const QString &copy : kept)
        QVERIFY2(explanation.contains(documents() + "/" + copy), qPrintable(explanation));
    // The file holds what the desktop shows.
    cNotes file;
    file.File = notesPath();
    QVERIFY(file.Load().ok());
    QCOMPARE(file.NoteArray.size(), qsizetype(windows));
    QCOMPARE(file.GetNote(QStringLiteral("1000000000001"))->Message, firstText);
}

// Two programs (two data folders naming one notes file) side by side for a minute, each adding
// notes (often in the same second as the other, so with the same identifier), editing and
// archiving its own and moving every note it shows to places of its own: after both have quit,
// the notes file holds every note as the last one to act on it left it, once each, no archived
// note, and no copy (nothing was changed on both sides, and places belong to each desktop).
void tst_NoteManager::twoProgramsOnOneFileSideBySide()
{
    const QString shared = documents() + QStringLiteral("/Shared notes");
    writeBytes(shared, "<root><notes></notes></root>");
    // The running time can be set from outside and is a minute otherwise. The limits further down
    // are worked out from it.
    const int seconds = qEnvironmentVariableIsSet("QUILLET_SIDE_SECONDS")
                            ? qEnvironmentVariableIntValue("QUILLET_SIDE_SECONDS")
                            : 60;
    QList<std::shared_ptr<QProcess>> sides;
    for (const QString &side : {QStringLiteral("A"), QStringLiteral("B")}) {
        auto process = std::make_shared<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QUILLET_SIDE_FILE", shared);
        env.insert("QUILLET_SIDE_NAME", side);
        // B goes on a little longer: its last saves take in A's last one.
        env.insert("QUILLET_SIDE_SECONDS", QString::number(seconds + (side == "B" ? 3 : 0)));
        env.insert("QUILLET_SIDE_LOG", home().path() + "/side " + side);
        process->setProcessEnvironment(env);
        // The child's error output goes straight through, while its normal output is kept to be
        // shown if it fails.
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Naming one test function makes the child run that one alone, with its orders in the
        // environment.
        process->start(QCoreApplication::applicationFilePath(), {QStringLiteral("sideBySideChild")});
        QVERIFY(process->waitForStarted());
        sides << process;
    }
    for (const std::shared_ptr<QProcess> &process : std::as_const(sides)) {
        // Two minutes more than the run itself, for the start and the last saves.
        QVERIFY(process->waitForFinished((seconds + 120) * 1000));
        const QByteArray said = process->readAllStandardOutput();
        QVERIFY2(process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0, said.constData());
    }
    const SideLog a = readSideLog(home().path() + "/side A");
    const SideLog b = readSideLog(home().path() + "/side B");
    // A side acts about eight times a second, as its pauses are 40 to 199 ms long. For a minute
    // the limit is more than 120 actions, low enough for a slow machine and high enough to show
    // that both sides were busy.
    QVERIFY2(
        a.actions > 2 * seconds && b.actions > 2 * seconds,
        qPrintable(
            QStringLiteral("%1 and %2 actions: the sides did too little").arg(a.actions).arg(b.actions)));
    QVERIFY2(a.lost.isEmpty() && b.lost.isEmpty(), qPrintable((a.lost + b.lost).join(' ')));

    // What the file holds: each note's tag (its text's first word) and text.
    cNotes file;
    file.File = shared;
    QVERIFY(file.Load().ok());
    // A list for each tag and not a single text, so that a note that ended up in the file twice is
    // seen.
    QHash<QString, QStringList> held;
    for (const std::shared_ptr<cNote> &record : std::as_const(file.NoteArray))
        held[record->Message.section(QLatin1Char(' '), 0, 0)] << record->Message;
    QStringList wrong;
    int archived = 0;
    for (const SideLog *log : {&a, &b}) {
        for (auto it = log->last.cbegin(); it != log->last.cend(); ++it) {
            // Taking the entry out leaves in held only the notes that neither log knows. Those are
            // checked after the loop.
            const QStringList there = held.take(it.key());
            archived += it.value().isEmpty() ? 1 : 0;
            // An archived note must be gone from the file. Any other must be there once with
            // exactly its last text: two equal copies make a list of two and fail as well.
            if (it.value().isEmpty() ? !there.isEmpty() : there != QStringList{it.value()})
                wrong << it.key() + QStringLiteral(": ") + (it.value().isEmpty() ? "archived" : it.value()) +
                             QStringLiteral(" / ") + there.join(QStringLiteral(", "));
        }
    }
    QVERIFY2(wrong.isEmpty(),
             qPrintable(QStringLiteral("%1 of %2 notes not as their last actor left them: %3")
                            .arg(wrong.size())
                            .arg(a.last.size() + b.last.size())
                            .arg(wrong.join(QStringLiteral("; ")))));
    QVERIFY2(held.isEmpty(), qPrintable(QStringList(held.keys()).join(' '))); // nobody made these
    // Makes sure that the run did include archiving; otherwise the checks on removed notes would
    // have had nothing to look at.
    QVERIFY(archived > 0);
    qInfo("%d actions of A, %d of B; %lld notes made, %d archived, %lld in the file", a.actions, b.actions,
          a.last.size() + b.last.size(), archived, file.NoteArray.size());
    // A note in an archive was archived by its owner, or removed by it and taken into the other's.
    for (const SideLog *log : {&a, &b}) {
        for (const QString &row : log->archived) {
            const QString tag = row.section(QLatin1Char(' '), 0, 0);
            QVERIFY2((a.last.contains(tag) && a.last.value(tag).isEmpty()) ||
                         (b.last.contains(tag) && b.last.value(tag).isEmpty()),
                     qPrintable(row));
        }
    }
    // Hidden files are listed too, so a journal, a lock or a temporary file left beside the notes
    // would show.
    const QStringList beside = QDir(documents()).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(beside, QStringList{QStringLiteral("Shared notes")});
}

// One side of twoProgramsOnOneFileSideBySide, in a process of its own (a home of its own, so a data
// folder and an archive of its own), driven by a timer from the event loop as the program is.
void tst_NoteManager::sideBySideChild()
{
    const QString file = qEnvironmentVariable("QUILLET_SIDE_FILE");
    // In an ordinary run the variable is not set and the test is passed over; it acts only when
    // the parent test starts it.
    if (file.isEmpty())
        QSKIP("run by twoProgramsOnOneFileSideBySide in processes of their own");
    const QString side = qEnvironmentVariable("QUILLET_SIDE_NAME");
    const qint64 runMs = qEnvironmentVariableIntValue("QUILLET_SIDE_SECONDS") * qint64(1000);
    QFile log(qEnvironmentVariable("QUILLET_SIDE_LOG"));
    QVERIFY(log.open(QIODevice::WriteOnly | QIODevice::Truncate));
    AlertSink alerts;  // the other side's versions are told here; nobody reads them
    zOrovSetClock({}); // both sides number their notes by the seconds of one clock
    gPreferences::gPref().LocalPath = file;
    QVERIFY(gArchive::gArchiveOpen().ok());
    zOrovInit();
    QVERIFY(iNotes());

    // Each side has a fixed seed of its own, so the two make different choices. The timing between
    // them still varies from run to run.
    QRandomGenerator random(side == "A" ? 1 : 2);
    QList<std::pair<QString, std::shared_ptr<cNote>>> mine; // tag, record
    int made = 0;
    const auto note = [&log](const QString &what) {
        log.write(QByteArray::number(QDateTime::currentMSecsSinceEpoch()) + ' ' + what.toUtf8() + '\n');
    };
    QElapsedTimer running;
    running.start();
    bool done = false;
    QTimer tick;
    tick.setSingleShot(true);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const int roll = int(random.bounded(100));
        // Done before anything is chosen, so the steps below only touch notes that still have an
        // element. A note this side archived itself has already left the list, so one found here
        // was lost to the other side and is logged.
        mine.removeIf([&](const auto &own) {
            if (own.second->Note)
                return false;
            note(QStringLiteral("lost ") + own.first);
            return true;
        });
        // The roll runs from 0 to 99: 30 in 100 add notes, 30 edit, 10 archive and 30 move a
        // window. With no note of its own, the side adds whatever the roll.
        if (roll < 30 || mine.isEmpty()) {
            // One or two new notes, as fast as the other side makes its own.
            for (int n = 1 + int(random.bounded(2)); n > 0; --n) {
                const QString tag = side + QString::number(++made);
                const QString text = tag + QStringLiteral(" v1");
                zOrovCreateDesktopNote(0, text, QString(), QString());
                const QList<std::shared_ptr<cNote>> records = iNotes()->NoteArray;
                // The new record is looked for from the end, by its text. The text is unique,
                // since it begins with the side's letter and a number that is not used twice.
                const auto record = std::find_if(records.crbegin(), records.crend(),
                                                 [&text](const auto &held) { return held->Message == text; });
                if (record != records.crend())
                    mine.append({tag, *record});
                note(QStringLiteral("add ") + tag + QLatin1Char(' ') + text);
            }
        } else if (roll < 60) {
            auto &[tag, record] = mine[int(random.bounded(int(mine.size())))];
            // The version is the number after the last "v": "A3 v2" gives 2, and the note becomes
            // "A3 v3".
            const int version = record->Message.section(QLatin1Char('v'), -1).toInt() + 1;
            record->Message = tag + QStringLiteral(" v") + QString::number(version);
            record->DateModified = gXml::gXmlFromDate(zOrovNow());
            record->Save();
            zOrovSave();
            note(QStringLiteral("edit ") + tag + QLatin1Char(' ') + record->Message);
        } else if (roll < 70) {
            // Taken out of the list first, so the next tick does not report it as lost. It is
            // archived before it is deleted, and it is deleted under its own origin.
            const auto [tag, record] = mine.takeAt(int(random.bounded(int(mine.size()))));
            QVERIFY(zOrov2Archive(record));
            zOrovDeleteOne(record->ID, false, record->Origin);
            note(QStringLiteral("archive ") + tag);
        } else {
            // A place of its own for any note on this desktop.
            const QList<FakeWindow *> shown = fakes();
            if (!shown.isEmpty()) {
                FakeWindow *window = shown.at(int(random.bounded(int(shown.size()))));
                window->move(int(random.bounded(1000)), int(random.bounded(700)));
                window->DoSavePos();
                zOrovSave();
            }
        }
        // The timer fires once and is set again only at the end of a step, so a slow save puts off
        // the next step and steps do not pile up.
        if (running.elapsed() < runMs)
            tick.start(40 + int(random.bounded(160)));
        else
            done = true;
    });
    tick.start(0);
    QVERIFY(waitFor([&done] { return done; }, int(runMs) + 60000));
    // The last places and texts are written before the archive is listed in the log, which is what
    // the parent compares.
    zOrovSaveAll();
    QSqlQuery rows(gArchive::ArchiveDB());
    QVERIFY(rows.exec(QStringLiteral("SELECT xmessage FROM ") + QLatin1String(gArchive::kTableLocal)));
    while (rows.next())
        note(QStringLiteral("archived ") + rows.value(0).toString());
}

// A version of 5,000 notes the desktop lacks, each at a place off every screen: their windows open
// a part at a time while the event loop goes on (a timer keeps firing), and the places the windows
// take are written once they are all open, not once a part.
void tst_NoteManager::manyNotesTakenInOpenInParts()
{
    startWith(noteXml("1000000000001"));
    zOrovSave();
    QVERIFY(loopTurned());
    AlertSink alerts;
    constexpr int kTaken = 5000;
    QByteArray theirs = "<root><notes>";
    // The places lie far outside any screen, so the manager has to give every window a new one.
    // That makes 5,000 changed places to write.
    for (int i = 0; i < kTaken; ++i)
        theirs += noteXml(QString::number(1000000010000LL + i), " coordinates=\"40000,40000,150,100\"");
    theirs += "</notes></root>";
    QVERIFY(FileIO::writeFileAtomically(notesPath(), theirs).isEmpty());
    zOrovSave();
    // Each atomic write puts a new file at the path, so the file's number tells one write from the
    // next. This one belongs to the save that took the notes in.
    const quint64 written = FileIdentity::of(notesPath()).node;
    // From the take-in's write on, each turn of the timer sees how many windows are open, and which
    // file stands there.
    QList<qsizetype> open{zOrovWindows().size()};
    QSet<quint64> files;
    QTimer tick;
    // An interval of 0 fires whenever the loop has nothing else waiting, so every pause between
    // two parts is seen.
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        open << zOrovWindows().size();
        files.insert(FileIdentity::of(notesPath()).node);
    });
    tick.start();
    QTRY_COMPARE_WITH_TIMEOUT(zOrovWindows().size(), qsizetype(1 + kTaken), 120000);
    QVERIFY(loopTurned());
    tick.stop();
    qsizetype most = 0;
    // Finds the largest jump between two neighbouring turns. Opening everything at once would show
    // as a single jump near 5,000, far over the limit of 500.
    for (qsizetype i = 1; i < open.size(); ++i)
        most = std::max(most, open.at(i) - open.at(i - 1));
    QVERIFY2(
        most > 0 && most <= 500,
        qPrintable(QStringLiteral("at most %1 windows opened between two turns of the timer").arg(most)));
    // The take-in's write, then one for the places.
    files.remove(written);
    // With the take-in's own file set aside, at most one more may have stood there. A write for
    // each part would leave a new number for every part.
    QVERIFY2(files.size() <= 1, qPrintable(QStringLiteral("the notes file was written %1 times while the "
                                                          "windows opened")
                                               .arg(files.size())));
    // None of the places off the screen is left, so the new places did reach the file.
    QCOMPARE(readBytes(notesPath()).count("40000,40000"), 0);
    QCOMPARE(alerts.count(), 1);
}

QUILLET_TEST_MAIN(tst_NoteManager)
#include "tst_notemanager.moc"
