/*
 * Drives the note archive window against a real SQLite file: fixture rows are written, the window
 * is opened on one folder, and its rows, labels and alerts are compared with what was stored.
 * init() builds a new file before each test and cleanup() closes the window afterwards, so the
 * file is replaced while no window reads it. The window and the preferences are global, so
 * openOn() closes a leftover window and sets ArchiveType before asking for a new one. Loads and
 * searches continue in the event loop and end with fillFinished, which the tests wait for after
 * starting an action.
 */
#include "QuilletTest.h"
#include "StubNoteWindow.h"

#include "app/App.h"
#include "archive/cArchiveListModel.h"
#include "archive/cArchiveRowDelegate.h"
#include "archive/stores/gArchive.h"
#include "archive/wNoteArchive.h"
#include "common/cItems.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "common/gWindow.h"
#include "controls/HISearchField.h"
#include "controls/MacMenu.h"
#include "controls/cAquaBevelButton.h"
#include "notes/manager/zOrovGlobals.h"
#include "notes/stores/cNote.h"
#include "notes/stores/cNotes.h"
#include "shell/ConnectionPoints.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSqlQuery>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <QToolButton>

using namespace QuilletTest;

namespace {

// One archive row for the fixture. The lists below fill it by position, so the order of the fields
// matters: a new field belongs at the end, with a default, or every list entry shifts.
struct Record
{
    QString table;
    QString key;
    QString from;
    QString to;
    QString message;
    QString category;
    QString restored = "0";
    QString created = "2010-06-01 10:00:00";
    QString modified = "0000-00-00 00:00:00";
};

// The archive as another program would have written it, through a second connection.
void writeArchive(const QList<Record> &records, int extraReceived = 0)
{
    // The file is deleted while the connection is closed. The open and close that follow leave a
    // new file with its tables, which the INSERT statements below rely on because nothing here
    // creates them.
    gArchive::gArchiveClose();
    QFile::remove(gArchive::gArchivePath());
    gArchive::gArchiveOpen();
    gArchive::gArchiveClose();
    {
        // The block ends the life of the connection object and its queries before removeDatabase()
        // is called. Qt warns that a connection is still in use if one of them outlives it.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "fixture");
        db.setDatabaseName(gArchive::gArchivePath());
        QVERIFY(db.open());
        // One transaction covers all rows. Without it SQLite would commit after each INSERT, which
        // makes the archives of 20000 and 60000 rows very slow to write.
        QVERIFY(db.transaction());
        QSqlQuery query(db);
        for (const Record &r : records) {
            // The table name is joined into the text because a placeholder can stand for a value
            // but not for a table. The row has 11 columns: eight are bound and three are fixed.
            QVERIFY(query.prepare("INSERT INTO " + r.table +
                                  " VALUES (?, ?, ?, ?, ?, ?, 'Default', ?, 'R', '0', ?)"));
            // The order follows the columns, not the fields of Record: both dates come before the
            // category, and the restored flag is last.
            for (const QString &value :
                 {r.key, r.from, r.to, r.message, r.created, r.modified, r.category, r.restored})
                query.addBindValue(value);
            QVERIFY(query.exec());
        }
        QVERIFY(query.prepare(
            "INSERT INTO notereceived VALUES (?, 'sam', '', ?, '2012-01-01 10:00:00', '', 'Default', "
            "'Bulk', 'R', '0', '0')"));
        // The statement is prepared once and its two values are bound anew for each run. The
        // number is padded to six digits, so i = 42 gives the key "2012-000042" and keys sort in
        // the order of writing.
        for (int i = 0; i < extraReceived; ++i) {
            query.addBindValue(QString("2012-%1").arg(i, 6, 10, QChar('0')));
            query.addBindValue(QString("bulk text %1 with some words to read").arg(i));
            QVERIFY(query.exec());
        }
        QVERIFY(db.commit());
        db.close();
    }
    QSqlDatabase::removeDatabase("fixture");
}

// Local and sent rows are listed with the later key first, so a folder that shows them ascending
// must have sorted them. Two received rows share one key, which tests whether a record is told
// apart by more than its key. Only carl's row has a real modification date.
QList<Record> standardRecords()
{
    return {
        {"notelocal", "2011-03-04 10.22.34", "me", "", "second local", "Work", "1"},
        {"notelocal", "2011-03-04 10.22.33", "me", "", "first local", "Home"},
        {"notereceived", "2010-01-01 08.00.00", "ann", "", "Hello Harbour town", "Family"},
        {"notereceived", "2010-01-01 08.00.00", "bob", "", "same second, other text", ""},
        {"notereceived", "2009-05-05 09.09.09", "carl", "", "old one", "Work", "0", "2009-05-05 09:00:00",
         "2011-03-21 12:00:00"},
        {"notesent", "2012-02-02 12.00.00", "me", "dora", "to dora", "Work"},
        {"notesent", "2012-02-02 11.00.00", "me", "", "to nobody", "Work"},
    };
}

// Reads one role from all rows in list order, so a single comparison checks content, order and row
// count together.
QStringList column(const wNoteArchive *w, int role)
{
    QStringList values;
    for (int i = 0; i < w->model()->rowCount(); ++i)
        values << w->model()->index(i).data(role).toString();
    return values;
}

QLineEdit *searchEdit(wNoteArchive *w)
{
    return w->hisSearch;
}

// Asks openInstance() first, because accessor() makes a window when there is none. Closing may
// finish later, while a running fill is being stopped, so this waits until the instance is really
// gone.
void closeWindow()
{
    if (wNoteArchive::openInstance()) {
        wNoteArchive::accessor()->close();
        QTRY_VERIFY_WITH_TIMEOUT(!wNoteArchive::openInstance(), 20000);
    }
}

// Opens the window on a folder and waits for its first load.
wNoteArchive *openOn(const QString &type)
{
    // An open window would be handed back by accessor() and keep its folder, so it has to go
    // before the preference is set. The preference must be set before accessor(), as the new
    // window takes its folder from it.
    closeWindow();
    gPreferences::gPref().ArchiveType = type;
    wNoteArchive *w = wNoteArchive::accessor();
    // The spy is attached after the window exists, so it relies on the first load ending in the
    // event loop and not inside accessor(). On a timeout the result is null, which the tests check
    // before using the window.
    QSignalSpy filled(w, &wNoteArchive::fillFinished);
    if (!filled.wait(20000))
        return nullptr;
    return w;
}

// Replaces the selection and adds the rows one by one in the order given, so {1, 0} selects row 1
// before row 0. Each step sends its own selection change to the window.
void select(wNoteArchive *w, const QList<int> &rows)
{
    w->lbList->clearSelection();
    for (int row : rows)
        w->lbList->selectionModel()->select(w->model()->index(row), QItemSelectionModel::Select);
}

// Sees only fills that end after this call. Call it directly after the action that starts the
// fill, with no event processing in between, or the signal may already have passed.
bool waitFill(wNoteArchive *w, int timeout = 10000)
{
    QSignalSpy filled(w, &wNoteArchive::fillFinished);
    return filled.wait(timeout);
}

} // namespace

// Qt Test runs the slots in the order declared and pairs each "_data" slot with the test of that
// name. init() and cleanup() run around every data row, so each row starts from a new archive
// file.
class tst_ArchiveWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void folderRows_data();
    void folderRows();
    void oneWindowAtMostAndFirstFrame();
    void frameRememberedOnMainScreen_data();
    void frameRememberedOnMainScreen();
    void menuCommandOpensAndCommandWCloses_data();
    void menuCommandOpensAndCommandWCloses();
    void sharedKeyShowDeleteRestore();
    void putBackMakesDesktopNotes();
    void failedChangesMarkNothing();
    void openFailureEndsWithUsableList();
    void sizeMenuStoresAndChecks();
    void damagedArchiveTypeShowsReceived();
    void restoredTrashedRowKeepsMarkClearOfWord();

    void search_data();
    void search();
    void searchTimerCoalescesTyping();
    void cancelBringsFolderBack();
    void folderSwitchDuringLongSearch();
    void closingDuringLongSearch();
    void archivingDuringLongLoad();
};

// Done once before the first test, since the tests compare words shown to the user and one looks
// up "TRASHED" through gAppLocalizeGet().
void tst_ArchiveWindow::initTestCase()
{
    gApp::gAppLocalize();
}

void tst_ArchiveWindow::init()
{
    writeArchive(standardRecords());
}

// Qt Test calls this after a failed test too, so a window left open halfway cannot hold the
// archive when the next init() deletes the file.
void tst_ArchiveWindow::cleanup()
{
    closeWindow();
}

void tst_ArchiveWindow::folderRows_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QStringList>("persons");
    QTest::addColumn<QStringList>("restored");
    QTest::addColumn<QString>("personLabel");

    // The record with key 22.34 was written first and carries the restored flag "1". Sorted by key
    // it comes second, so the flags are expected as "0", "1".
    QTest::newRow("local") << "Local"
                           << "Local notes" << QStringList{"2011-03-04 10.22.33", "2011-03-04 10.22.34"}
                           << QStringList{"me", "me"} << QStringList{"0", "1"} << "Recipient";
    // ann and bob have the same key. Their order is the order of writing, so sorting by key must
    // leave ties alone.
    QTest::newRow("received-shared-key-in-storing-order")
        << "Received"
        << "Received notes"
        << QStringList{"2009-05-05 09.09.09", "2010-01-01 08.00.00", "2010-01-01 08.00.00"}
        << QStringList{"carl", "ann", "bob"} << QStringList{"0", "0", "0"} << "Recipient";
    // In this folder the person column takes the recipient instead of the sender, so the note to
    // nobody gives an empty string and the label changes to "Addressee".
    QTest::newRow("sent-shows-recipient")
        << "Sent"
        << "Sent notes" << QStringList{"2012-02-02 11.00.00", "2012-02-02 12.00.00"}
        << QStringList{"", "dora"} << QStringList{"0", "0"} << "Addressee";
}

void tst_ArchiveWindow::folderRows()
{
    QFETCH(QString, type);
    QFETCH(QString, heading);
    QFETCH(QStringList, keys);
    QFETCH(QStringList, persons);
    QFETCH(QStringList, restored);
    QFETCH(QString, personLabel);

    wNoteArchive *w = openOn(type);
    QVERIFY(w);
    QCOMPARE(column(w, cArchiveListModel::KeyRole), keys);
    QCOMPARE(column(w, cArchiveListModel::PersonRole), persons);
    QCOMPARE(column(w, cArchiveListModel::RestoredRole), restored);
    // A freshly loaded row has an empty deleted mark; the word "deleted" appears there only after
    // a delete in this window.
    QCOMPARE(column(w, cArchiveListModel::DeletedRole), QStringList(keys.size(), QString()));
    QCOMPARE(w->heading(), heading);
    QCOMPARE(w->delegate()->personLabel(), personLabel);
    QVERIFY(w->lbList->isEnabled());
    QVERIFY(!w->caDB->isVisible());
    QCOMPARE(w->stItems->text(), QString("%1 items").arg(keys.size()));
    // Nothing is selected after a load, so there is no note to put back yet.
    QVERIFY(!w->pbSend2Local->isEnabled());

    // Only the folder's button is pressed.
    const QList<QAction *> buttons = {w->tbLocalButton, w->tbReceivedButton, w->tbSentButton};
    // Each action carries its folder heading as data. For "Local" the heading is "Local notes", so
    // only tbLocalButton may be checked. The same texts are what doToolbarAction() takes.
    for (QAction *button : buttons)
        QCOMPARE(button->isChecked(), button->data().toString() == heading);

    // Rows paint without touching the database: a row image of the right height.
    QCOMPARE(w->lbList->sizeHintForRow(0), cArchiveRowDelegate::kRowHeight);
}

// Comes before frameRememberedOnMainScreen() on purpose or not, it depends on that order: once a
// moved frame has been stored, the window no longer opens at 100, 110.
void tst_ArchiveWindow::oneWindowAtMostAndFirstFrame()
{
    wNoteArchive *w = openOn("Local");
    QVERIFY(w);
    QCOMPARE(wNoteArchive::accessor(), w);
    QCOMPARE(w->geometry().topLeft(), QPoint(100, 110));
    QVERIFY(w->width() >= 690);
}

void tst_ArchiveWindow::frameRememberedOnMainScreen_data()
{
    QTest::addColumn<QPoint>("left");
    QTest::addColumn<QPoint>("opened");
    // A frame well inside the screen comes back unchanged. The next two rows cover positions that
    // are corrected: a top above 110 is lowered to 110, and the left edge is left as it was.
    QTest::newRow("kept") << QPoint(150, 200) << QPoint(150, 200);
    QTest::newRow("top-above-110") << QPoint(150, 40) << QPoint(150, 110);
    // A left edge 100 pixels from the right border would leave most of the window off the screen.
    // On a screen 1920 wide, 1820 is replaced by 110 while the top stays 200.
    QTest::newRow("left-near-right-edge")
        << QPoint(QGuiApplication::primaryScreen()->geometry().width() - 100, 200) << QPoint(110, 200);
}

void tst_ArchiveWindow::frameRememberedOnMainScreen()
{
    QFETCH(QPoint, left);
    QFETCH(QPoint, opened);
    wNoteArchive *w = openOn("Local");
    QVERIFY(w);
    // The frame is stored when the window goes away, so the test closes it and opens a second
    // window to read it back. The size must survive even when the position is corrected.
    w->setGeometry(QRect(left, QSize(720, 600)));
    closeWindow();
    w = openOn("Local");
    QVERIFY(w);
    QCOMPARE(w->geometry().topLeft(), opened);
    QCOMPARE(w->size(), QSize(720, 600));
}

void tst_ArchiveWindow::menuCommandOpensAndCommandWCloses_data()
{
    QTest::addColumn<bool>("shift");
    QTest::newRow("close-window-command") << false;
    QTest::newRow("command-shift-w") << true;
}

void tst_ArchiveWindow::menuCommandOpensAndCommandWCloses()
{
    QFETCH(bool, shift);
    // Event_Open() has to run before the menu action, as showArchive must be set by then; the next
    // check makes a missing connection fail here and not later as a window that never appears.
    App::instance()->Event_Open();
    QVERIFY(ConnectionPoints::points().showArchive);
    App::instance()->_miArchivedNotes_Action();
    QVERIFY(wNoteArchive::openInstance());
    wNoteArchive *w = wNoteArchive::accessor();
    App::instance()->_miArchivedNotes_Action();
    QCOMPARE(wNoteArchive::accessor(), w);
    const QWidgetList windows = QApplication::topLevelWidgets();
    // Comparing accessor() results alone would miss a second window that is not the registered
    // instance, so all top-level widgets are counted, hidden ones included.
    QCOMPARE(std::count_if(windows.begin(), windows.end(),
                           [](QWidget *widget) { return qobject_cast<wNoteArchive *>(widget) != nullptr; }),
             1);
    // Keyboard shortcuts go to the active window, so the key press below would be lost if it came
    // before activation.
    QVERIFY(QTest::qWaitForWindowActive(w));
    App::instance()->Event_EnableMenuItems(); // the refresh a menu opening runs
    // The two data rows take different routes: the shifted key is sent to the window itself, the
    // other goes through the application's menu dispatch. ControlModifier is the Command key on
    // macOS.
    if (shift)
        QTest::keyClick(w, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
    else
        QVERIFY(App::instance()->dispatchMenuItem("miCloseWindow")); // Command-W in the menu bar
    QTRY_VERIFY_WITH_TIMEOUT(!wNoteArchive::openInstance(), 20000);
}

void tst_ArchiveWindow::sharedKeyShowDeleteRestore()
{
    wNoteArchive *w = openOn("Received");
    QVERIFY(w);
    // Rows 1 and 2 share a key; the second shows its own text.
    select(w, {2});
    QCOMPARE(w->efNote->toPlainText(), QString("same second, other text"));
    QCOMPARE(w->stFrom->text(), QString("bob"));
    QVERIFY(w->pbSend2Local->isEnabled());
    QVERIFY(!w->pbSend2iPod->isEnabled()); // no music player mounted

    // Putting it back flags only it.
    w->pbSend2Local_Action();
    QCOMPARE(column(w, cArchiveListModel::RestoredRole), QStringList({"0", "0", "1"}));

    // Deleting it leaves the other record of that second.
    w->abbDelete_Pressed();
    // The row stays in the list with a mark instead of being removed. Row numbers therefore do not
    // move, the label still says 3 items, and row 2 can be selected again below.
    QCOMPARE(column(w, cArchiveListModel::DeletedRole), QStringList({"", "", "deleted"}));
    QVERIFY(w->lbList->selectionModel()->selectedRows().isEmpty());
    QVERIFY(w->efNote->toPlainText().isEmpty());
    QCOMPARE(w->stItems->text(), QString("3 items"));

    QSqlQuery query(gArchive::ArchiveDB());
    // Both records had this key. Finding ann alone, with her flag still "0", shows that neither
    // the put-back nor the delete went by key only.
    QVERIFY(
        query.exec("SELECT xuserfrom, xtolocalagain FROM notereceived WHERE xname = '2010-01-01 08.00.00'"));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toString(), QString("ann"));
    QCOMPARE(query.value(1).toString(), QString("0"));
    QVERIFY(!query.next());

    // The row of a record that is gone shows nothing.
    select(w, {2});
    QVERIFY(w->efNote->toPlainText().isEmpty());
    QCOMPARE(w->stFrom->text(), QString());
    QVERIFY(!w->pbSend2Local->isEnabled());

    // Several rows: the view shows the first chosen; delete removes exactly them.
    select(w, {1, 0});
    // Row 1 was selected before row 0, yet carl from row 0 is expected: the position in the list
    // decides, not the order of selecting.
    QCOMPARE(w->stFrom->text(), QString("carl"));
    QCOMPARE(w->stDateModified->text().isEmpty(), false);
    w->abbDelete_Pressed();
    QVERIFY(query.exec("SELECT count(*) FROM notereceived"));
    QVERIFY(query.next());
    // bob's record went in the first delete and rows 0 and 1 in this one, so the table must be
    // empty.
    QCOMPARE(query.value(0).toInt(), 0);
}

// The note manager's windows, without drawing.
class PlainNoteWindow final : public QuilletTest::StubNoteWindow
{
public:
    // Counts the requests to show the options, so the test can check that each new note window got
    // exactly one.
    int optionsOpened = 0;
    void DoShowNoteOptions(int) override { ++optionsOpened; }
};

void tst_ArchiveWindow::putBackMakesDesktopNotes()
{
    const QString notesFile = home().documentsFolder() + "/Quillets";
    {
        // The block closes the file, and so writes it out, before zOrovInit() runs with this path.
        // The notes element is empty, so notes found later come from the put-backs.
        QFile file(notesFile);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("<root><notes></notes></root>");
    }
    gPreferences::gPref().LocalPath = notesFile;
    gPreferences::gPref().NoteShow = "##1##";
    // The factory has to be in place before zOrovInit(), so that the windows made for notes are
    // PlainNoteWindow objects. The static_cast further down relies on it.
    zOrovGlobals::zOrovSetWindowFactory([] { return new PlainNoteWindow; });
    zOrovGlobals::zOrovInit();
    QVERIFY(zOrovGlobals::iNotes());

    wNoteArchive *w = openOn("Received");
    QVERIFY(w);
    select(w, {2}); // bob's note, no category
    w->pbSend2Local_Action();
    // The second call is deliberate: a record already marked can be put back again. It makes
    // another note with its own ID, while the mark simply stays "1".
    w->pbSend2Local_Action();
    QCOMPARE(column(w, cArchiveListModel::RestoredRole), QStringList({"0", "0", "1"}));

    const auto notes = zOrovGlobals::iNotes()->NoteArray;
    QCOMPARE(notes.size(), 2);
    for (const auto &note : notes) {
        QCOMPARE(note->Message, QString("same second, other text"));
        // The record has an empty category, and the note made from it must carry "Default"
        // instead.
        QCOMPARE(note->Category, QString("Default"));
        QCOMPARE(note->Theme, QString("Default"));
        QCOMPARE(note->Origin, QString("H"));
    }
    QVERIFY(notes.at(0)->ID != notes.at(1)->ID);
    for (const QPointer<NoteWindowBase> &window : zOrovGlobals::zOrovWindows())
        QCOMPARE(static_cast<PlainNoteWindow *>(window.data())->optionsOpened, 1);

    // Only that record carries the mark.
    QSqlQuery query(gArchive::ArchiveDB());
    QVERIFY(query.exec("SELECT xuserfrom FROM notereceived WHERE xtolocalagain = '1'"));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toString(), QString("bob"));
    QVERIFY(!query.next());

    // The note manager is global, so its windows are closed and its state reset before other tests
    // run.
    zOrovGlobals::zOrovCloseAll();
    zOrovGlobals::zOrovReset();
}

void tst_ArchiveWindow::failedChangesMarkNothing()
{
    wNoteArchive *w = openOn("Sent");
    QVERIFY(w);
    select(w, {1});
    QCOMPARE(w->efNote->toPlainText(), QString("to dora"));
    // Another program takes the table away while the entry is on show.
    {
        // A separate connection stands for the other program. The block destroys it and its query
        // before the name is removed.
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other");
        other.setDatabaseName(gArchive::gArchivePath());
        QVERIFY(other.open());
        QSqlQuery drop(other);
        QVERIFY(drop.exec("DROP TABLE notesent"));
        other.close();
    }
    QSqlDatabase::removeDatabase("other");

    AlertSink alerts;
    w->pbSend2Local_Action();
    QCOMPARE(alerts.count(), 1);
    // The row is marked only once the database has taken the change, so a failed update must leave
    // both flags at "0".
    QCOMPARE(column(w, cArchiveListModel::RestoredRole), QStringList({"0", "0"}));

    select(w, {0, 1});
    w->abbDelete_Pressed();
    // Two rows were to be deleted, but the count rises by one only: a failed delete gives one
    // alert for the whole selection.
    QCOMPARE(alerts.count(), 2);
    QVERIFY(alerts.alerts().last().explanation.contains("notesent"));
    QCOMPARE(column(w, cArchiveListModel::DeletedRole), QStringList({"", ""}));
}

void tst_ArchiveWindow::openFailureEndsWithUsableList()
{
    gArchive::gArchiveClose();
    QFile file(gArchive::gArchivePath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The text is 22 bytes long, so the file holds 2200 bytes without a valid header. An empty
    // file would not do, because SQLite accepts it as a new database.
    file.write(QByteArray("not a database at all ").repeated(100));
    file.close();

    // Created before the window, because the alert is raised during its first load. That openOn()
    // returns a window also shows that fillFinished is sent when the load fails.
    AlertSink alerts;
    wNoteArchive *w = openOn("Local");
    QVERIFY(w);
    QCOMPARE(alerts.count(), 1);
    QVERIFY(w->lbList->isEnabled());
    QCOMPARE(w->model()->rowCount(), 0);
    QCOMPARE(w->stItems->text(), QString("No items"));
    QVERIFY(!w->caDB->isVisible());
    // Asked again, it says so again.
    w->abbReload_Pressed();
    QVERIFY(waitFill(w));
    QCOMPARE(alerts.count(), 2);
}

void tst_ArchiveWindow::sizeMenuStoresAndChecks()
{
    wNoteArchive *w = openOn("Local");
    QVERIFY(w);
    QMenu *sizes = w->abbSize->Menu;
    QStringList texts;
    for (QAction *item : sizes->actions())
        texts << item->text();
    QCOMPARE(texts, QStringList({"8", "9", "10", "11", "13", "15", "18"}));
    // Index 4 is the fifth entry, "13". The choice must reach three places: the preference, the
    // font of the note text and the check mark.
    w->abbSize_MenuChanged(sizes->actions().at(4));
    QCOMPARE(gPreferences::gPref().ArchiveFontSize, 13);
    QCOMPARE(w->efNote->font().pixelSize(), 13);
    for (QAction *item : sizes->actions())
        QCOMPARE(item->isChecked(), item->text() == "13");

    // The next window takes the size again.
    closeWindow();
    w = openOn("Local");
    QVERIFY(w);
    QCOMPARE(w->efNote->font().pixelSize(), 13);
    QVERIFY(w->abbSize->Menu->actions().at(4)->isChecked());
}

void tst_ArchiveWindow::damagedArchiveTypeShowsReceived()
{
    wNoteArchive *w = openOn("Bogus");
    QVERIFY(w);
    // The unknown folder name is also replaced in the preference itself, so the next window starts
    // from a valid value.
    QCOMPARE(gPreferences::gPref().ArchiveType, QString("Received"));
    QVERIFY(w->tbReceivedButton->isChecked());
    QCOMPARE(w->model()->rowCount(), 3);
}

void tst_ArchiveWindow::search_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("keys");

    // The numbers choose the searched field: 1 text, 2 addressee, 3 sender, 4 category, 5 dates.
    // Patterns are regular expressions that ignore case, so "harbour" finds "Hello Harbour town".
    QTest::newRow("text-other-case") << "Received" << 1 << "harbour" << QStringList{"2010-01-01 08.00.00"};
    QTest::newRow("addressee-empty") << "Sent" << 2 << "^$" << QStringList{"2012-02-02 11.00.00"};
    QTest::newRow("recipient") << "Received" << 3 << "^b" << QStringList{"2010-01-01 08.00.00"};
    QTest::newRow("category-anchored") << "Local" << 4 << "^Work" << QStringList{"2011-03-04 10.22.34"};
    // ann and bob have the default creation date in June 2010, which gives the same key twice.
    // carl's record was created in 2009 and is left out.
    QTest::newRow("date-created") << "Received" << 5 << "^2010-06"
                                  << QStringList{"2010-01-01 08.00.00", "2010-01-01 08.00.00"};
    // Only carl's modification date contains 2011-03; his creation date does not. Field 5 must
    // therefore look at both dates.
    QTest::newRow("date-modified-only") << "Received" << 5 << "2011-03" << QStringList{"2009-05-05 09.09.09"};
    QTest::newRow("empty-pattern-lists-all")
        << "Local" << 1 << "" << QStringList{"2011-03-04 10.22.33", "2011-03-04 10.22.34"};
    // An unfinished expression is normal while typing, so it gives an empty list and no alert.
    QTest::newRow("invalid-pattern-empty-list") << "Local" << 1 << "(" << QStringList{};
}

void tst_ArchiveWindow::search()
{
    QFETCH(QString, type);
    QFETCH(int, field);
    QFETCH(QString, pattern);
    QFETCH(QStringList, keys);

    wNoteArchive *w = openOn(type);
    QVERIFY(w);
    AlertSink alerts;
    w->hisSearch_MenuItemSelected(field);
    // A new window has no search text, and a text equal to the last one starts no search.
    // Searching for "zzz" first makes the empty pattern a real change.
    if (pattern.isEmpty()) {
        // An emptied field searches with the empty pattern.
        w->hisSearch->SetText("zzz");
        w->tmDoSearch_Action();
        QVERIFY(waitFill(w));
    }
    w->hisSearch->SetText(pattern);
    w->tmDoSearch_Action();
    // Until the search has an answer the label says it searches, not that nothing was found.
    QVERIFY(w->fill()->isRunning());
    QCOMPARE(w->stItems->text(), QString("Searching..."));
    QVERIFY(waitFill(w));
    QCOMPARE(column(w, cArchiveListModel::KeyRole), keys);
    QVERIFY(w->lbList->isEnabled());
    QVERIFY(!w->caDB->isVisible());
    QCOMPARE(alerts.count(), 0);
    // The label has three forms: 0 keys give "No items", 1 gives "1 item" and 2 give "2 items".
    QCOMPARE(w->stItems->text(), keys.isEmpty()     ? QString("No items")
                                 : keys.size() == 1 ? QString("1 item")
                                                    : QString("%1 items").arg(keys.size()));
}

void tst_ArchiveWindow::searchTimerCoalescesTyping()
{
    wNoteArchive *w = openOn("Received");
    QVERIFY(w);
    // Attached after the first load has ended, so the count holds searches only.
    QSignalSpy filled(w, &wNoteArchive::fillFinished);
    QTest::keyClicks(searchEdit(w), "ha");
    QVERIFY(w->tmDoSearch->isActive());
    // Typed while the timer is still running. One fill with the text "har" is expected, not one
    // for "ha" and another for "har".
    QTest::keyClicks(searchEdit(w), "r");
    QTRY_COMPARE_WITH_TIMEOUT(filled.count(), 1, 20000);
    QCOMPARE(w->lastSearchText(), QString("har"));
    QCOMPARE(column(w, cArchiveListModel::KeyRole), QStringList({"2010-01-01 08.00.00"}));
    QVERIFY(!w->tmDoSearch->isActive());

    // Only the letter case changed: no new search.
    searchEdit(w)->selectAll();
    QTest::keyClicks(searchEdit(w), "HAR");
    QTRY_VERIFY_WITH_TIMEOUT(!w->tmDoSearch->isActive(), 20000);
    // Once the timer has run out, this short wait gives a search started by mistake the chance to
    // finish and be counted.
    QTest::qWait(50);
    QCOMPARE(filled.count(), 1);
}

void tst_ArchiveWindow::cancelBringsFolderBack()
{
    wNoteArchive *w = openOn("Received");
    QVERIFY(w);
    w->hisSearch_MenuItemSelected(4);
    QCOMPARE(searchEdit(w)->placeholderText(), QString("Category"));
    w->hisSearch->SetText("Family");
    w->tmDoSearch_Action();
    QVERIFY(waitFill(w));
    QCOMPARE(w->model()->rowCount(), 1);

    w->hisSearch_Cancel();
    QCOMPARE(searchEdit(w)->text(), QString());
    // The placeholder returns to "Search", but the chosen field is kept: the type is still
    // Category and entry 4 stays checked, so the next search uses it.
    QCOMPARE(searchEdit(w)->placeholderText(), QString("Search"));
    QCOMPARE(w->searchType(), QString("Category"));
    QVERIFY(w->searchMenu()->Checked(4));
    QVERIFY(!w->searchMenu()->Checked(1));
    QTRY_COMPARE_WITH_TIMEOUT(w->model()->rowCount(), 3, 20000);

    // The same text searches again after a cancel.
    w->hisSearch->SetText("Family");
    w->tmDoSearch_Action();
    QVERIFY(waitFill(w));
    QCOMPARE(w->model()->rowCount(), 1);
}

void tst_ArchiveWindow::folderSwitchDuringLongSearch()
{
    writeArchive(standardRecords(), 20000);
    wNoteArchive *w = openOn("Received");
    QVERIFY(w);
    QCOMPARE(w->model()->rowCount(), 20003);

    // Each bulk text contains "some words to", so the search matches 20000 rows and is still
    // running when the folder is changed.
    w->hisSearch->SetText("o");
    w->tmDoSearch_Action();
    QVERIFY(w->fill()->isRunning());
    QTRY_VERIFY_WITH_TIMEOUT(w->model()->rowCount() > 0, 20000); // the search is under way
    w->doToolbarAction("Sent notes");
    QVERIFY(waitFill(w));
    // Exactly the two sent rows may be there. A search that was not fully stopped would add
    // received rows to them.
    QCOMPARE(column(w, cArchiveListModel::KeyRole),
             QStringList({"2012-02-02 11.00.00", "2012-02-02 12.00.00"}));
    QVERIFY(w->tbSentButton->isChecked());
    // The stopped search keeps nothing of its text.
    QCOMPARE(w->lastSearchText(), QString());
}

void tst_ArchiveWindow::closingDuringLongSearch()
{
    writeArchive(standardRecords(), 20000);
    wNoteArchive *w = openOn("Received");
    QVERIFY(w);
    w->hisSearch->SetText("bulk");
    w->tmDoSearch_Action();
    QVERIFY(w->fill()->isRunning());
    w->close();
    QTRY_VERIFY_WITH_TIMEOUT(!wNoteArchive::openInstance(), 20000);
    // The connection can close now: no statement is left on it.
    gArchive::gArchiveClose();
    QVERIFY(!gArchive::gArchiveIsOpen());
}

void tst_ArchiveWindow::archivingDuringLongLoad()
{
    writeArchive(standardRecords(), 60000);
    wNoteArchive *w = openOn("Local");
    QVERIFY(w);
    // Attached before the folder changes, so the first rows of the long load cannot be missed. The
    // window starts on "Local" to keep this load apart from the opening one.
    QSignalSpy firstSlice(w->model(), &QAbstractItemModel::rowsInserted);
    w->doToolbarAction("Received notes");
    QVERIFY(firstSlice.wait(20000));
    QVERIFY(w->fill()->isRunning());
    // A note archived meanwhile (same connection, the load's statement open) is stored at once.
    const gArchive::Stored stored = gArchive::gArchiveNewRecord(
        "notelocal", "me", "", "archived during a load", "", "", "", "", "H", "0", "0");
    QVERIFY2(stored.stored, qPrintable(stored.error));
    {
        // A second connection sees committed rows only. Two local records from the fixture plus
        // the new one make 3, so the note was not held back until the load ended.
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other");
        other.setDatabaseName(gArchive::gArchivePath());
        QVERIFY(other.open());
        QSqlQuery query(other);
        QVERIFY(query.exec("SELECT count(*) FROM notelocal"));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toInt(), 3);
    }
    QSqlDatabase::removeDatabase("other");
    QVERIFY(waitFill(w));
    QCOMPARE(w->model()->rowCount(), 60003);
}

void tst_ArchiveWindow::restoredTrashedRowKeepsMarkClearOfWord()
{
    // A note put back on the desktop and then deleted here: the put-back mark and "TRASHED" both show.
    cArchiveListModel model;
    cArchiveRowDelegate delegate;
    // Magenta is unlikely to be mistaken for anything else in the row when the saved picture is
    // looked at.
    QImage mark(16, 16, QImage::Format_ARGB32_Premultiplied);
    mark.fill(QColor(255, 0, 255));
    delegate.setSnapback(mark);

    const QSize cellSize(300, cArchiveRowDelegate::kRowHeight);
    // Paints a single deleted row on white, without any window. Two calls differ only in the
    // restored flag, so pixels that differ between the images belong to the mark.
    const auto paintRow = [&](const QString &restored) {
        cArchiveRow row;
        row.key = QStringLiteral("Shopping");
        row.restored = restored;
        row.deleted = true;
        model.reset(QStringLiteral("Local"));
        model.append({row});
        QImage image(cellSize, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter g(&image);
        QStyleOptionViewItem option;
        option.rect = QRect(QPoint(), cellSize);
        option.palette = QApplication::palette();
        option.state = QStyle::State_Enabled;
        delegate.paint(&g, option, model.index(0));
        return image;
    };
    const QImage withMark = paintRow(QStringLiteral("1"));
    const QImage without = paintRow(QStringLiteral("0"));
    // Saves the picture for viewing when the variable names a folder; the checks do not depend on
    // it.
    if (const QString look = qEnvironmentVariable("QUILLET_LOOK_DIR"); !look.isEmpty())
        withMark.save(look + QStringLiteral("/archive-restored-trashed-row.png"));

    QFont trashedFont(gWindow::gPrefScreenFont());
    trashedFont.setPixelSize(28);
    // Works out where the word is drawn; size 28, the left offset 5 and this baseline must match
    // the delegate. With a row 60 high it would be 60 - (60 - 28) / 2 = 44. boundingRect() is
    // relative to the baseline, so it is moved there.
    const int baseline = cellSize.height() - (cellSize.height() - 28) / 2;
    const QRect word = QFontMetrics(trashedFont)
                           .boundingRect(gApp::gAppLocalizeGet(QStringLiteral("TRASHED")))
                           .translated(5, baseline);
    int markPixels = 0;
    for (int y = 0; y < cellSize.height(); ++y) {
        for (int x = 0; x < cellSize.width(); ++x) {
            if (withMark.pixel(x, y) == without.pixel(x, y))
                continue;
            ++markPixels;
            QVERIFY2(!word.contains(x, y),
                     qPrintable(QStringLiteral("mark at %1,%2 on the word").arg(x).arg(y)));
        }
    }
    // Without this check the test would also pass if the mark were not painted at all.
    QVERIFY(markPixels > 0);
}

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// after it.
QUILLET_TEST_MAIN(tst_ArchiveWindow)
#include "tst_archivewindow.moc"
