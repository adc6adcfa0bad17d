/*
 * Checks the application's one shared menu bar, from the table it is built from to the commands
 * its items run. Table-driven tests compare the built items, the enabling rule and the stored show
 * filter with expected values; others drive real widgets, keys and popups. They work on the same
 * process-wide objects: the menu instance, the application instance, the connection points and the
 * preferences. What one test leaves there the next one meets, so tests that connect functions drop
 * them again and several put enabled states or flags back. Commands travel from an item or key to
 * a handler of the front window, then to a connected function, and tests count the calls on the
 * way.
 */
#include "QuilletTest.h"

#include "LookShot.h"
#include "account/wApplyValid.h"
#include "account/wEncryptionHelp.h"
#include "app/App.h"
#include "common/BundleResources.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "notes/manager/wSearch.h"
#include "notes/window/wNoteConfirm.h"
#include "options/wCategoryMod.h"
#include "options/wLayerMod.h"
#include "shell/ConnectionPoints.h"
#include "shell/MenuEN.h"
#include "shell/MenuLookup.h"
#include "shell/cMenuEnabling.h"
#include "shell/cOpenWindows.h"
#include "shell/cSleepNotification.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QHideEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QScreen>
#include <QShowEvent>

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

using namespace QuilletTest;

// Qt Test runs these slots in the order they are declared and feeds each one the rows of its
// namesake ending in _data. As the objects under test outlive a slot, moving a slot changes the
// state it starts from.
class tst_MenuBar : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void itemsAsBuilt_data();
    void itemsAsBuilt();
    void lookUpMissesGiveNull();
    void barsOfTwoWindowsShareTheActions();
    void lookUpFunctionsFindSubmenuItems();

    void enabling_data();
    void enabling();
    void refreshChangesNothingOutsideTheRun();
    void searchSubmenuReachable();

    void dispatch_data();
    void dispatch();
    void editCommandGoesToFocusedField();

    void initMenuRepairsFilter_data();
    void initMenuRepairsFilter();
    void showFilterSequences_data();
    void showFilterSequences();
    void storedCategoryInOtherCaseTicked();
    void manyCategoriesRebuiltLeaveNoExtras();
    void categoryNameWithSeparatorDisabled();

    void noteWindowKeys_data();
    void noteWindowKeys();
    void keyOfTwoEnabledItemsChoosesNone();
    void f10PopsTheMenusAtANote();
    void windowMenuEntries();
    void windowMenuEntriesMadeWhenShown();
    void longWindowMenuStaysOnTheScreen();
    void closingManyWindowsCostsLinearTime();
    void textsNameMenusAsBuilt_data();
    void textsNameMenusAsBuilt();
    void startupAndQuitStepsInOrder();
    void sheetsAndToolWindowsCarryTheBar_data();
    void sheetsAndToolWindowsCarryTheBar();
};

void tst_MenuBar::initTestCase()
{
    // Localization is set up before the application object is made; itemsAsBuilt later compares
    // captions with the texts gAppLocalizeGet returns.
    gApp::gAppLocalize();
    App::instance();
}

// Derives the expectations from the same table the bar is described by, so a new menu row is
// covered without touching the test.
void tst_MenuBar::itemsAsBuilt_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("shortcut");
    QTest::addColumn<bool>("autoEnable");

    for (const MenuEN::Row &row : MenuEN::rows()) {
        // Separators have the caption "-" and rows without a parent are the top of the tree;
        // neither is looked up as an item here.
        if (row.caption == "-" || row.parent.isEmpty())
            continue;
        QString path = row.parent;
        // Adds one level above the direct parent if that parent has a parent itself: an item under
        // P, with P under Q, gets the path "Q/P", while an item directly under a top menu P keeps
        // just "P".
        for (const MenuEN::Row &up : MenuEN::rows()) {
            if (up.name == row.parent && !up.parent.isEmpty())
                path = up.parent + "/" + path;
        }
        QTest::newRow(qPrintable(row.name))
            << row.name << path << row.caption << row.shortcut << row.autoEnable;
    }
}

// Looks each item up by name and compares identity, place, caption and shortcut with its table
// row.
void tst_MenuBar::itemsAsBuilt()
{
    QFETCH(QString, name);
    QFETCH(QString, path);
    QFETCH(QString, caption);
    QFETCH(QString, shortcut);
    QFETCH(bool, autoEnable);

    MenuEN *bar = MenuEN::instance();
    QAction *action = bar->item(name);
    QVERIFY(action);
    QCOMPARE(action->objectName(), name);
    QCOMPARE(action->property("AutoEnable").toBool(), autoEnable);
    // The item sits in the menu its path names.
    const QStringList parts = path.split('/');
    // Only the last part of the path is looked up, as this is the menu that must hold the item
    // directly.
    QMenu *parent = bar->menu(parts.last());
    QVERIFY(parent);
    // An item that opens a submenu may stand in its parent as itself or as the submenu's own
    // menuAction, so either one counts.
    QVERIFY(parent->actions().contains(action) ||
            (action->menu() && parent->actions().contains(action->menu()->menuAction())));
    // The categories item is left out because its text does not follow the caption rule;
    // lookUpMissesGiveNull expects it to be "NoName". For an item with a submenu the visible
    // caption is the submenu's title.
    if (name != "miCategoriesMenu")
        QCOMPARE(action->menu() ? action->menu()->title() : action->text(),
                 gApp::gAppLocalizeGet(caption, "menu"));
    if (name == "miNoteCollapseAll" || name == "miNoteExpandAll")
        return; // their shortcuts come with the first application of the enabling rule
    // Both sides pass through the same conversion, so a table text such as "Cmd+," is compared as
    // Ctrl with comma.
    QCOMPARE(action->shortcut(), MenuEN::shortcutFromText(shortcut));
}

void tst_MenuBar::lookUpMissesGiveNull()
{
    MenuEN *bar = MenuEN::instance();
    QVERIFY(!bar->item("miNoSuchItem"));
    QVERIFY(!bar->item(""));
    // Index 0 is the item that stands for no category, and it exists even with no categories. Real
    // categories count from 1, so the count plus one is the first index that must give null.
    QVERIFY(MenuLookup::miCategoriesMenu(0));
    QCOMPARE(MenuLookup::miCategoriesMenu(0)->text(), QStringLiteral("NoName"));
    QVERIFY(!MenuLookup::miCategoriesMenu(bar->categoryItemCount() + 1));
    // Shortcut forms: Command is Ctrl here.
    QCOMPARE(MenuEN::shortcutFromText("Cmd+,"), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    QCOMPARE(MenuEN::shortcutFromText("Cmd+M"), QKeySequence(Qt::CTRL | Qt::Key_M));
    QCOMPARE(MenuEN::shortcutFromText(""), QKeySequence());
}

void tst_MenuBar::barsOfTwoWindowsShareTheActions()
{
    QMainWindow one, two;
    QMenuBar *a = MenuEN::instance()->newMenuBar(&one);
    QMenuBar *b = MenuEN::instance()->newMenuBar(&two);
    QCOMPARE(a->actions().size(), 5);
    // Comparing the lists compares QAction pointers: the two bars must hold the same objects, not
    // equal copies. A state set once is then seen in both windows.
    QCOMPARE(a->actions(), b->actions());
    QAction *newNote = MenuLookup::miNewNote();
    newNote->setEnabled(false);
    QCOMPARE(a->actions().first()->menu()->actions().at(0), newNote);
    QCOMPARE(b->actions().first()->menu()->actions().at(0), newNote);
    // The item is shared by the whole process, so it is turned on again for the tests that follow.
    newNote->setEnabled(true);
    QCOMPARE(MenuEN::instance(), MenuEN::instance());
}

void tst_MenuBar::lookUpFunctionsFindSubmenuItems()
{
    QVERIFY(MenuLookup::miShowNotesAll());
    QCOMPARE(MenuLookup::miShowNotesAll()->objectName(), QStringLiteral("miShowNotesAll"));
    QVERIFY(MenuLookup::miLinksMail());
    QVERIFY(MenuLookup::miSearch()->menu());
    QVERIFY(MenuLookup::FileQuit());
    // Command-M belongs to two items; the two are distinct.
    QVERIFY(MenuLookup::miMinimize() != MenuLookup::miNewNoteDesktop());
}

using Enabled = QMap<QString, bool>;
// Lets the map travel through a test data column. The alias is needed because the comma in
// QMap<QString, bool> would split the macro's argument in two.
Q_DECLARE_METATYPE(Enabled)

void tst_MenuBar::enabling_data()
{
    QTest::addColumn<int>("front"); // 0 none, 1 note, 2 other
    QTest::addColumn<bool>("applyValid");
    QTest::addColumn<int>("windows");
    QTest::addColumn<int>("iPods");
    QTest::addColumn<QString>("networkID");
    QTest::addColumn<QString>("userName");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<Enabled>("expected");

    // Builds the expectation for the four edit items in the order cut, copy, paste, clear. A row
    // lists just the items it is about; the others are not checked in that row.
    auto edit = [](bool cut, bool copy, bool paste, bool clear) {
        return Enabled{{"EditCut", cut}, {"EditCopy", copy}, {"EditPaste", paste}, {"EditClear", clear}};
    };
    QTest::newRow("no-window") << 0 << false << 0 << 0 << ""
                               << "" << true << edit(false, false, false, false);
    // With the applyValid window open, a note in front keeps copy and paste but loses cut and
    // clear. The next row shows that another window in front then loses all four.
    QTest::newRow("note-front-applyvalid-open") << 1 << true << 3 << 0 << ""
                                                << "" << true << edit(false, true, true, false);
    QTest::newRow("other-front-applyvalid-open") << 2 << true << 2 << 0 << ""
                                                 << "" << true << edit(false, false, false, false);
    QTest::newRow("other-front") << 2 << false << 1 << 0 << ""
                                 << "" << true << edit(true, true, true, true);
    // Close window depends on the front window and the count together: a lone note can be closed,
    // a note in front of a second window cannot, and another kind of window in front of two can.
    QTest::newRow("one-note-close-on") << 1 << false << 1 << 0 << ""
                                       << "" << true << Enabled{{"miCloseWindow", true}};
    QTest::newRow("two-windows-note-front-close-off") << 1 << false << 2 << 0 << ""
                                                      << "" << true << Enabled{{"miCloseWindow", false}};
    QTest::newRow("two-windows-other-front-close-on") << 2 << false << 2 << 0 << ""
                                                      << "" << true << Enabled{{"miCloseWindow", true}};
    QTest::newRow("ipod-none") << 0 << false << 0 << 0 << ""
                               << "" << true << Enabled{{"miiPodSynch", false}};
    // A volume alone is not enough: the next row has the same single iPod but no connection, and
    // the item is off.
    QTest::newRow("ipod-one") << 0 << false << 0 << 1 << ""
                              << "" << true << Enabled{{"miiPodSynch", true}};
    QTest::newRow("ipod-one-unconnected") << 0 << false << 0 << 1 << ""
                                          << "" << false << Enabled{{"miiPodSynch", false}};
    // Synchronizing needs three things at once: an id above zero, a user name and a connection.
    // The rows from here to "sync-unconnected" take away one of them at a time, and only id 12345
    // with "anna" and a connection turns the item on.
    QTest::newRow("sync-empty-id") << 0 << false << 0 << 0 << ""
                                   << "anna" << true << Enabled{{"miSynchronize", false}};
    QTest::newRow("sync-id-0") << 0 << false << 0 << 0 << "0"
                               << "anna" << true << Enabled{{"miSynchronize", false}};
    QTest::newRow("sync-id-00") << 0 << false << 0 << 0 << "00"
                                << "anna" << true << Enabled{{"miSynchronize", false}};
    QTest::newRow("sync-id-12345") << 0 << false << 0 << 0 << "12345"
                                   << "anna" << true << Enabled{{"miSynchronize", true}};
    QTest::newRow("sync-no-user") << 0 << false << 0 << 0 << "12345"
                                  << "" << true << Enabled{{"miSynchronize", false}};
    QTest::newRow("sync-unconnected") << 0 << false << 0 << 0 << "12345"
                                      << "anna" << false << Enabled{{"miSynchronize", false}};
    // Windows, iPods, account and connection are all present here and these items still come out
    // off. For miSearch this is the rule's answer only; searchSubmenuReachable shows that the
    // submenu title itself stays enabled.
    QTest::newRow("never") << 2 << false << 5 << 3 << "12345"
                           << "anna" << true
                           << Enabled{{"EditUndo", false},
                                      {"miSearch", false},
                                      {"miMinimize", false},
                                      {"miBringToFront", false}};
    // The opposite extreme: no window, no account and nothing connected, yet these items must be
    // on.
    QTest::newRow("always") << 0 << false << 0 << 0 << ""
                            << "" << false
                            << Enabled{{"miNewFile", true},  {"miOpenFile", true}, {"miNewNoteDesktop", true},
                                       {"menuHelp", true},   {"FileQuit", true},   {"miShowNotesAll", true},
                                       {"miMarkRead", true}, {"miPrint", true}};
    // These items would open something through a connection point, so with an empty set of
    // connected items they are off. The row after this one turns the set on and expects the items
    // it lists to be on.
    QTest::newRow("windows-need-connection")
        << 0 << false << 0 << 0 << ""
        << "" << false
        << Enabled{{"miOptions", false},       {"miServerConfig", false}, {"miSMSGateway", false},
                   {"miArchivedNotes", false}, {"menuPrefs", false},      {"menuAbout", false},
                   {"miCheck", false},         {"miNewNote", false},      {"miPageSetup", false}};
    QTest::newRow("windows-connected") << 0 << false << 0 << 0 << ""
                                       << "" << true
                                       << Enabled{{"miOptions", true},
                                                  {"miServerConfig", true},
                                                  {"miCheck", true},
                                                  {"miSearchSearch", true},
                                                  {"miiPhoneSynch", true}};
}

// Fills a state by hand and asks the rule directly, so the number of windows or iPods is just a
// number and nothing has to be opened or plugged in.
void tst_MenuBar::enabling()
{
    QFETCH(int, front);
    QFETCH(bool, applyValid);
    QFETCH(int, windows);
    QFETCH(int, iPods);
    QFETCH(QString, networkID);
    QFETCH(QString, userName);
    QFETCH(bool, connected);
    QFETCH(Enabled, expected);

    cMenuEnabling::State state;
    state.windowCount = windows;
    state.frontIsNote = front == 1;
    // The title of the note case begins with the word that noteWord holds, as a real note's title
    // does in the Window menu tests.
    state.frontTitle = front == 1   ? QStringLiteral("Note, Anna: hello")
                       : front == 2 ? QStringLiteral("Options")
                                    : QString();
    state.noteWord = QStringLiteral("Note");
    state.applyValidOpen = applyValid;
    state.iPodVolumes = iPods;
    bool ok = false;
    // An empty text fails the conversion and leaves ok false, while "0" and "00" convert to 0 and
    // fail the test for a positive id. Of the ids in the rows only "12345" gives an account.
    const qlonglong id = networkID.trimmed().toLongLong(&ok);
    state.hasAccount = ok && id > 0 && networkID != "00";
    state.userName = userName;
    // Without a connection the set keeps its default; with one it holds the name of each item that
    // needs a connection, as if all of them were connected.
    if (connected)
        state.connected = cMenuEnabling::itemsNeedingConnection();
    const QHash<QString, bool> enabled = cMenuEnabling::enabledItems(state);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        // The key is looked for first because value() returns false for a missing key, which would
        // pass for an item that is expected to be off.
        QVERIFY2(enabled.contains(it.key()), qPrintable(it.key()));
        QVERIFY2(enabled.value(it.key()) == it.value(), qPrintable(it.key()));
    }
}

// The enabling refresh may act only between the start of the program and its quit. The same call
// is made before, during and after that span, with an item whose right state differs from the one
// it has.
void tst_MenuBar::refreshChangesNothingOutsideTheRun()
{
    App *app = App::instance();
    QAction *options = MenuLookup::miOptions();
    options->setEnabled(true);
    app->ProgramStarted = false;
    app->Event_EnableMenuItems();
    QVERIFY(options->isEnabled()); // the options window is not connected, yet nothing changed
    app->ProgramStarted = true;
    // The program counts as started now, but a quit under way must hold the refresh back just the
    // same.
    app->GoingToQuit = true;
    app->Event_EnableMenuItems();
    QVERIFY(options->isEnabled());
    app->GoingToQuit = false;
    app->Event_EnableMenuItems();
    // Now the refresh acts, and with nothing connected to show the options the item goes off.
    QVERIFY(!options->isEnabled());
    // An empty function is enough: being set is what makes the item count as connected, whatever
    // the function does.
    ConnectionPoints::points().showOptions = [] {
    };
    app->Event_EnableMenuItems();
    QVERIFY(options->isEnabled());
    // The table row does not account for these two shortcuts; they appear once the refresh has
    // run, which is why itemsAsBuilt skips them.
    QCOMPARE(MenuLookup::miNoteCollapseAll()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Minus));
    QCOMPARE(MenuLookup::miNoteExpandAll()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Equal));
    ConnectionPoints::reset();
}

void tst_MenuBar::searchSubmenuReachable()
{
    // The "Search" title stays inert by having no command, not by being disabled: a disabled
    // submenu title greys out the whole submenu.
    App *app = App::instance();
    int shown = 0;
    ConnectionPoints::points().showSearch = [&] {
        ++shown;
    };
    // The flag is saved and put back at the end, since the refresh does nothing while it is false.
    const bool started = app->ProgramStarted;
    app->ProgramStarted = true;
    app->Event_EnableMenuItems();
    QAction *title = MenuLookup::miSearch();
    QVERIFY(title->menu());
    QVERIFY(title->isEnabled());
    QVERIFY(MenuEN::instance()->menu("EditMenu")->actions().contains(title));
    QAction *search = MenuLookup::miSearchSearch();
    QVERIFY(title->menu()->actions().contains(search));
    QVERIFY(search->isEnabled());
    search->trigger();
    QCOMPARE(shown, 1);
    title->trigger(); // the title itself runs nothing
    QCOMPARE(shown, 1);
    app->ProgramStarted = started;
    // The connected function refers to the local counter, so it must be dropped before this
    // function returns; a later call would reach a variable that is gone.
    ConnectionPoints::reset();
}

// The front window is asked first. Its handler ends the command by answering true; with false, or
// with no handler, the application's own function runs.
void tst_MenuBar::dispatch_data()
{
    QTest::addColumn<int>("frontHandler"); // -1 none, 0 answers false, 1 answers true
    QTest::addColumn<bool>("appRuns");
    QTest::newRow("front-true") << 1 << false;
    QTest::newRow("front-false") << 0 << true;
    QTest::newRow("front-none") << -1 << true;
}

// Triggers the real item and counts the calls on both levels, so a command that runs twice or is
// lost shows up.
void tst_MenuBar::dispatch()
{
    QFETCH(int, frontHandler);
    QFETCH(bool, appRuns);
    App *app = App::instance();
    int appCalls = 0;
    ConnectionPoints::points().showOptions = [&] {
        ++appCalls;
    };
    QWidget window;
    window.setWindowTitle("Options");
    int windowCalls = 0;
    // A value of -1 binds nothing, which leaves the window in front without a say in the command.
    if (frontHandler >= 0)
        app->bindWindowHandler(&window, "miOptions", [&] {
            ++windowCalls;
            return frontHandler == 1;
        });
    window.show();
    window.activateWindow();
    // Activation arrives through the event loop, so the test waits until the list names this
    // window as the front one; triggering earlier could ask another window or none.
    QTRY_COMPARE(app->openWindows()->front(), &window);
    // A disabled QAction does not emit when triggered, so the item is turned on whatever the last
    // refresh decided.
    MenuLookup::miOptions()->setEnabled(true);
    MenuLookup::miOptions()->trigger();
    QCOMPARE(windowCalls, frontHandler >= 0 ? 1 : 0);
    QCOMPARE(appCalls, appRuns ? 1 : 0);
    ConnectionPoints::reset();
    // A window handler goes with its window.
    window.close();
    // Closing takes the window off the list of open windows, so it can no longer be chosen as the
    // front one.
    QVERIFY(!app->openWindows()->windows().contains(&window));
}

void tst_MenuBar::editCommandGoesToFocusedField()
{
    QWidget window;
    auto *field = new QLineEdit(&window);
    field->setText("hello world");
    window.show();
    window.activateWindow();
    field->setFocus();
    // The command looks for the focused field, and focus comes only after the window system has
    // activated the window.
    QTRY_COMPARE(QApplication::focusWidget(), field);
    // Selects six characters, "hello" and the space after it, so that clearing the selection
    // leaves exactly "world".
    field->setSelection(0, 6);
    QVERIFY(App::instance()->dispatchMenuItem("EditClear"));
    QCOMPARE(field->text(), QStringLiteral("world"));
}

namespace {

// Joins the names of the ticked fixed items and then the texts of the ticked categories.
// Categories are read in menu order from index 1, so the result does not depend on the order in
// which they were ticked.
QString checkedShowItems()
{
    QStringList checked;
    for (const char *name : {"miShowNotesAll", "miShowNotesNone", "miShowNotesNew", "miShowNotesAlarm"}) {
        if (MenuEN::instance()->item(name)->isChecked())
            checked << name;
    }
    for (int i = 1; i <= MenuEN::instance()->categoryItemCount(); ++i) {
        if (MenuLookup::miCategoriesMenu(i)->isChecked())
            checked << MenuLookup::miCategoriesMenu(i)->text();
    }
    return checked.join(',');
}

} // namespace

// The four fixed filters are stored as "##1##" for all, "##2##" for none, "##3##" for new and
// "##4##" for alarm; a choice of categories is stored as names between "@@". An empty value or "0"
// is neither and must become "##1##".
void tst_MenuBar::initMenuRepairsFilter_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("checked");
    QTest::newRow("empty") << ""
                           << "##1##"
                           << "miShowNotesAll";
    QTest::newRow("zero") << "0"
                          << "##1##"
                          << "miShowNotesAll";
    QTest::newRow("none") << "##2##"
                          << "##2##"
                          << "miShowNotesNone";
    QTest::newRow("alarm") << "##4##"
                           << "##4##"
                           << "miShowNotesAlarm";
    // No categories are connected in this test, so nothing can be ticked, yet the stored list must
    // survive unchanged: a name without a menu item is no reason to reset the filter.
    QTest::newRow("list") << "@@Work@@"
                          << "@@Work@@"
                          << "";
}

void tst_MenuBar::initMenuRepairsFilter()
{
    QFETCH(QString, stored);
    QFETCH(QString, value);
    QFETCH(QString, checked);
    // Drops connections left by an earlier test; a category list still connected could tick "Work"
    // in the last row.
    ConnectionPoints::reset();
    gPreferences::gPref().NoteShow = stored;
    // The filter is put right first, then the categories are built, as their ticks are taken from
    // the stored value.
    App::instance()->doInitMenu();
    App::instance()->doBuildCategoriesMenu();
    QCOMPARE(gPreferences::gPref().NoteShow, value);
    QCOMPARE(checkedShowItems(), checked);
    // The item at index 0 stays in the menu but must not be seen by the user.
    QVERIFY(!MenuLookup::miCategoriesMenu(0)->isVisible());
}

// Each row starts from a stored filter, runs commands one after another and gives the stored value
// and the ticks expected at the end.
void tst_MenuBar::showFilterSequences_data()
{
    QTest::addColumn<QString>("start");
    // A fixed item's name, "+Work" to toggle a category by name, "*Work" to choose it in the menu
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("checked");
    QTest::newRow("none") << "##1##" << QStringList{"miShowNotesNone"} << "##2##"
                          << "miShowNotesNone";
    QTest::newRow("none-then-all") << "##1##" << QStringList{"miShowNotesNone", "miShowNotesAll"} << "##1##"
                                   << "miShowNotesAll";
    // Ticking a category while a fixed filter is on replaces the filter: "##1##" becomes
    // "@@Work@@" and the tick leaves "miShowNotesAll".
    QTest::newRow("tick-while-all") << "##1##" << QStringList{"+Work"} << "@@Work@@"
                                    << "Work";
    // Home is ticked before Work, but the value lists Work first: the stored order is that of the
    // menu, not that of the clicks.
    QTest::newRow("two-in-menu-order") << "##1##" << QStringList{"+Home", "+Work"} << "@@Work@@Home@@"
                                       << "Work,Home";
    // Unticking the last category leaves the bare separator "@@" and no tick at all; the filter
    // does not fall back to showing all.
    QTest::newRow("untick-last") << "##1##" << QStringList{"+Work", "+Work"} << "@@"
                                 << "";
    QTest::newRow("tick-while-alarm") << "##4##" << QStringList{"+Home"} << "@@Home@@"
                                      << "Home";
    QTest::newRow("chosen-in-menu") << "##1##" << QStringList{"*Work"} << "@@Work@@"
                                    << "Work";
    // Work is ticked, Home is added and the second Work takes the first one away, so "@@Home@@"
    // remains.
    QTest::newRow("chosen-twice-in-menu") << "##1##" << QStringList{"*Work", "*Home", "*Work"} << "@@Home@@"
                                          << "Home";
    // The reverse of a tick replacing a fixed filter: choosing a fixed item drops the ticked
    // categories from the stored value.
    QTest::newRow("fixed-after-category") << "##1##" << QStringList{"+Home", "miShowNotesNew"} << "##3##"
                                          << "miShowNotesNew";
}

void tst_MenuBar::showFilterSequences()
{
    QFETCH(QString, start);
    QFETCH(QStringList, commands);
    QFETCH(QString, value);
    QFETCH(QString, checked);
    ConnectionPoints::reset();
    ConnectionPoints::points().CategoriesName = [] {
        return QStringList{"Work", "Home"};
    };
    App *app = App::instance();
    gPreferences::gPref().NoteShow = start;
    app->doInitMenu();
    app->doBuildCategoriesMenu();
    for (const QString &command : commands) {
        if (command.startsWith('+') || command.startsWith('*')) {
            // Matches the list connected above, where Work is the first category and Home the
            // second. The comparison on the next line stops the test if the menu was built in
            // another order.
            const int index = command.mid(1) == "Work" ? 1 : 2;
            QCOMPARE(MenuLookup::miCategoriesMenu(index)->text(), command.mid(1));
            // Triggering goes through the QAction, where a checkable action changes its own mark
            // before the command runs; the other branch calls the command directly with the index.
            // Both ways must end in the same stored value.
            if (command.startsWith('*'))
                MenuLookup::miCategoriesMenu(index)->trigger();
            else
                app->dispatchMenuItem("miCategoriesMenu", index);
        } else {
            app->dispatchMenuItem(command);
        }
    }
    QCOMPARE(gPreferences::gPref().NoteShow, value);
    // Rows that expect categories skip the rebuild, so there the ticks must already be right from
    // the commands themselves. The names of the fixed items all contain "miShow", which tells the
    // two kinds of rows apart.
    if (checked.contains("miShow") || checked.isEmpty())
        app->doBuildCategoriesMenu(); // the categories' marks follow the filter at the rebuild
    QCOMPARE(checkedShowItems(), checked);
    ConnectionPoints::reset();
}

// The stored name "work" must tick the category "Work", so the match between filter and menu
// ignores case.
void tst_MenuBar::storedCategoryInOtherCaseTicked()
{
    ConnectionPoints::points().CategoriesName = [] {
        return QStringList{"Work", "Home"};
    };
    gPreferences::gPref().NoteShow = "@@work@@";
    App::instance()->doInitMenu();
    App::instance()->doBuildCategoriesMenu();
    QCOMPARE(checkedShowItems(), QStringLiteral("Work"));
    ConnectionPoints::reset();
}

// Uses more than a thousand categories and rebuilds the menu repeatedly, to catch items left over
// from a previous build and indexes that stop working past three digits.
void tst_MenuBar::manyCategoriesRebuiltLeaveNoExtras()
{
    QStringList names;
    for (int i = 0; i < 1200; ++i)
        names << QStringLiteral("Category %1").arg(i);
    ConnectionPoints::points().CategoriesName = [names] {
        return names;
    };
    gPreferences::gPref().NoteShow = "@@Category 1100@@";
    for (int i = 0; i < 3; ++i)
        App::instance()->doBuildCategoriesMenu();
    QCOMPARE(MenuEN::instance()->categoryItemCount(), 1200);
    // The sum is 1,206: the 1,200 categories and six entries that stay through a rebuild.
    // Leftovers from the three builds would make it larger.
    QCOMPARE(MenuEN::instance()->menu("miNoteShow")->actions().size(), 4 + 1 + 1 + 1200);
    // Names count from 0 and items from 1, so "Category 1100" is item 1101; likewise index 1150 in
    // the next command ticks "Category 1149".
    QVERIFY(MenuLookup::miCategoriesMenu(1101)->isChecked());
    // Ticking one past 999 is read back too.
    App::instance()->dispatchMenuItem("miCategoriesMenu", 1150);
    QCOMPARE(gPreferences::gPref().NoteShow, QStringLiteral("@@Category 1100@@Category 1149@@"));
    ConnectionPoints::reset();
    // With no category list connected the rebuild must empty the section again, which also spares
    // later tests the long menu.
    App::instance()->doBuildCategoriesMenu();
    QCOMPARE(MenuEN::instance()->categoryItemCount(), 0);
}

// A name that contains "@@" cannot be stored: "A@@B" would become "@@A@@B@@" and read back as the
// two categories A and B. Its item is therefore disabled, while its neighbour C stays usable.
void tst_MenuBar::categoryNameWithSeparatorDisabled()
{
    ConnectionPoints::points().CategoriesName = [] {
        return QStringList{"A@@B", "C"};
    };
    App::instance()->doBuildCategoriesMenu();
    QVERIFY(!MenuLookup::miCategoriesMenu(1)->isEnabled());
    QVERIFY(MenuLookup::miCategoriesMenu(2)->isEnabled());
    ConnectionPoints::reset();
}

namespace {

// A frameless window like a note, counting the keys that reach it.
class KeyWindow final : public QWidget
{
public:
    KeyWindow()
    {
        setWindowFlags(Qt::FramelessWindowHint | Qt::Tool);
        // The window has no child to take the focus, so it must accept it itself to receive keys
        // at all.
        setFocusPolicy(Qt::StrongFocus);
        // A frameless window has no bar of its own; this call is what lets its key presses choose
        // items of the shared menus.
        MenuEN::instance()->attachToFramelessWindow(this);
    }
    // Counts the presses that were not taken by a menu item, so a test can tell which of the two
    // got the key.
    int keys = 0;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // A simulated Ctrl combination also sends a press of the Control key itself; counting it
        // would turn one expected key into two.
        if (event->key() != Qt::Key_Control)
            ++keys;
    }
};

} // namespace

void tst_MenuBar::noteWindowKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("optionsWindow"); // whether Options... can act (its item enabled)
    QTest::addColumn<QString>("chosen");     // empty: no item, the window gets the key
    QTest::newRow("command-key-chooses-item")
        << int(Qt::Key_L) << int(Qt::ControlModifier) << true << "miOptions";
    QTest::newRow("show-filter-key") << int(Qt::Key_1) << int(Qt::ControlModifier) << true
                                     << "miShowNotesAll";
    // With its item disabled, the same Ctrl+L is not swallowed by the menu but goes on to the
    // window.
    QTest::newRow("disabled-item-not-chosen") << int(Qt::Key_L) << int(Qt::ControlModifier) << false << "";
    QTest::newRow("plain-letter-reaches-window") << int(Qt::Key_L) << int(Qt::NoModifier) << true << "";
}

// A key press must end in exactly one place: either one item is chosen and the window sees
// nothing, or no item is chosen and the window counts one key.
void tst_MenuBar::noteWindowKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, optionsWindow);
    QFETCH(QString, chosen);
    int optionsShown = 0;
    if (optionsWindow)
        ConnectionPoints::points().showOptions = [&] {
            ++optionsShown;
        };
    // Set by hand rather than by the refresh, so the row decides whether the item can act.
    MenuLookup::miOptions()->setEnabled(optionsWindow);
    KeyWindow window;
    window.show();
    window.activateWindow();
    window.setFocus();
    QTRY_VERIFY(window.hasFocus());
    // Listens for the choice itself, which also covers items such as miShowNotesAll that do not
    // call the options function.
    QSignalSpy spy(MenuEN::instance(), &MenuEN::itemChosen);
    QTest::keyClick(&window, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(spy.count(), chosen.isEmpty() ? 0 : 1);
    if (!chosen.isEmpty())
        QCOMPARE(spy.first().first().toString(), chosen);
    QCOMPARE(window.keys, chosen.isEmpty() ? 1 : 0);
    QCOMPARE(optionsShown, chosen == QLatin1String("miOptions") ? 1 : 0);
    // Besides clearing the state for other tests, this drops the function that refers to the local
    // counter.
    ConnectionPoints::reset();
    MenuLookup::miOptions()->setEnabled(true);
}

void tst_MenuBar::keyOfTwoEnabledItemsChoosesNone()
{
    // New desktop note and Minimize share Command-M: with both enabled the key is ambiguous.
    QAction *newDesktop = MenuEN::instance()->item("miNewNoteDesktop");
    QAction *minimize = MenuEN::instance()->item("miMinimize");
    // Both items are shared with the other tests, so their states are kept here and restored at
    // the end.
    const bool wereEnabled[] = {newDesktop->isEnabled(), minimize->isEnabled()};
    newDesktop->setEnabled(true);
    minimize->setEnabled(true);
    QCOMPARE(MenuEN::instance()->itemForKey(Qt::CTRL | Qt::Key_M), nullptr);
    minimize->setEnabled(false);
    // As soon as one of the two is disabled the key is no longer ambiguous and finds the one still
    // enabled.
    QCOMPARE(MenuEN::instance()->itemForKey(Qt::CTRL | Qt::Key_M), newDesktop);
    newDesktop->setEnabled(wereEnabled[0]);
    minimize->setEnabled(wereEnabled[1]);
}

// F10 at a window without a bar opens a popup that lists the menus, so they can be reached by
// keyboard there too.
void tst_MenuBar::f10PopsTheMenusAtANote()
{
    KeyWindow window;
    window.show();
    window.activateWindow();
    window.setFocus();
    QTRY_VERIFY(window.hasFocus());
    QTest::keyClick(&window, Qt::Key_F10);
    // The popup is made as a child of the note window, which is how it can be found here.
    auto *popup = window.findChild<QMenu *>();
    QVERIFY(popup);
    QTRY_VERIFY(popup->isVisible());
    QCOMPARE(popup->actions().size(), MenuEN::instance()->menus().size());
    // F10 was used up by the popup and must not be counted as a key typed into the window.
    QCOMPARE(window.keys, 0);
    popup->close();
}

// Two windows share the title "Options" on purpose: an entry has to belong to its window, since
// the title cannot tell them apart.
void tst_MenuBar::windowMenuEntries()
{
    App *app = App::instance();
    QMenu *menu = MenuEN::instance()->menu("WindowMenu");
    const int fixed = int(menu->actions().size());
    QCOMPARE(fixed, 3);
    QWidget first, second;
    // Made on the heap because it is deleted halfway through, while its entry is still in the
    // menu.
    auto *third = new QWidget;
    first.setWindowTitle("Options");
    second.setWindowTitle("Options");
    third->setWindowTitle("Note, Anna: hi");
    app->doWindowsMenuAppend(&first);
    app->doWindowsMenuAppend(third);
    app->doWindowsMenuAppend(&second);
    QCOMPARE(menu->actions().size(), fixed + 3);
    // The menu enabling turns every entry on.
    for (int i = fixed; i < fixed + 3; ++i)
        QVERIFY(menu->actions().at(i)->property("AutoEnable").toBool());
    // A re-titled note keeps its place.
    third->setWindowTitle("Note, Anna: hello again");
    app->doWindowsMenuUpdate(third);
    QCOMPARE(menu->actions().at(fixed + 1)->text(), QStringLiteral("Note, Anna: hello again"));
    // Closing one of two equal titles removes only its own entry.
    app->doWindowsMenuRemove(&first);
    QCOMPARE(menu->actions().size(), fixed + 2);
    // With the first window's entry gone, the note sits at the first free place and the second
    // window right after it. Triggering that entry must show the second window and not the first
    // one of the same title.
    menu->actions().at(fixed + 1)->trigger();
    QTRY_VERIFY(second.isVisible());
    QVERIFY(!first.isVisible());
    // A window destroyed without its Close step takes its entry along.
    delete third;
    QCOMPARE(menu->actions().size(), fixed + 1);
    app->doWindowsMenuRemove(&first); // nothing left for it: no change
    app->doWindowsMenuRemove(&second);
    QCOMPARE(menu->actions().size(), fixed);
}

// Entries of windows that open by the thousand are made when the menu shows: in the order the
// windows came, with the titles they have then, without the windows closed or gone meanwhile.
void tst_MenuBar::windowMenuEntriesMadeWhenShown()
{
    App *app = App::instance();
    QMenu *menu = MenuEN::instance()->menu("WindowMenu");
    const int fixed = int(menu->actions().size());
    // Reads the entries after the fixed ones without opening the menu, so it shows what has been
    // made so far and not what is still waiting.
    auto texts = [menu, fixed] {
        QStringList result;
        const auto actions = menu->actions();
        for (qsizetype i = fixed; i < actions.size(); ++i)
            result << actions.at(i)->text();
        return result;
    };
    QWidget options, other;
    options.setWindowTitle("Options");
    other.setWindowTitle("Other");
    std::vector<std::unique_ptr<QWidget>> notes;
    for (int i = 0; i < 4; ++i) {
        notes.push_back(std::make_unique<QWidget>());
        notes.back()->setWindowTitle(QStringLiteral("Note, %1").arg(i));
    }
    app->doWindowsMenuAppend(&options);
    for (const auto &note : notes)
        app->doWindowsMenuAppendLater(note.get());
    // The four notes are only noted down; just the window appended at once has an entry yet.
    QCOMPARE(texts(), QStringList({"Options"}));
    app->doWindowsMenuRemove(notes[1].get()); // closed
    notes[2]->setWindowTitle("Note, 2 again");
    app->doWindowsMenuUpdate(notes[2].get());
    notes[3].reset();                         // gone without its close step
    app->doWindowsMenuRemove(notes[0].get()); // closed and opened again: last now
    app->doWindowsMenuAppendLater(notes[0].get());
    // Showing the menu makes the waiting entries. Of the notes, 1 was closed and 3 destroyed, and
    // 0 was taken out and put back at the end, so note 2 comes first under its new title and note
    // 0 follows.
    menu->popup(QPoint(0, 0));
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(texts(), QStringList({"Options", "Note, 2 again", "Note, 0"}));
    // A window whose entry is made at once comes after those still waiting.
    menu->hide();
    app->doWindowsMenuAppendLater(notes[1].get());
    // Making this entry at once first makes the one still waiting for note 1, otherwise "Other"
    // would stand before a window that came earlier.
    app->doWindowsMenuAppend(&other);
    QCOMPARE(texts(), QStringList({"Options", "Note, 2 again", "Note, 0", "Note, 1", "Other"}));
    // An entry made late still brings its window to the front.
    menu->actions().at(fixed + 1)->trigger();
    QTRY_VERIFY(notes[2]->isVisible());
    // Note 3 is left out because its pointer was reset above.
    for (QWidget *window : {&options, &other, notes[0].get(), notes[1].get(), notes[2].get()})
        app->doWindowsMenuRemove(window);
    QCOMPARE(texts(), QStringList());
    // Many opened and closed with the menu never shown: those still open keep their order.
    std::vector<std::unique_ptr<QWidget>> many;
    for (int i = 0; i < 200; ++i) {
        many.push_back(std::make_unique<QWidget>());
        many.back()->setWindowTitle(QStringLiteral("Many, %1").arg(i));
        app->doWindowsMenuAppendLater(many.back().get());
        // Keeps one window in fifty open: 7, 57, 107 and 157. The other 196 are closed while their
        // entries are still waiting and must leave no trace.
        if (i % 50 != 7)
            app->doWindowsMenuRemove(many.back().get());
    }
    menu->popup(QPoint(0, 0));
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(texts(), QStringList({"Many, 7", "Many, 57", "Many, 107", "Many, 157"}));
    menu->hide();
    for (const auto &window : many)
        app->doWindowsMenuRemove(window.get());
}

void tst_MenuBar::closingManyWindowsCostsLinearTime()
{
    // Thousands of note windows close at quit: four times the windows must cost about four times the
    // time, not sixteen. Show, close and hide are sent as events, so only the list's own work is timed.
    cOpenWindows *open = App::instance()->openWindows();
    // Returns the time in nanoseconds that taking the windows off the list took, or -1 if one of
    // them is still listed afterwards.
    const auto closeAll = [open](int count) {
        std::vector<std::unique_ptr<QWidget>> windows;
        for (int i = 0; i < count; ++i) {
            windows.push_back(std::make_unique<QWidget>());
            QShowEvent show;
            QCoreApplication::sendEvent(windows.back().get(), &show);
        }
        // All windows are closed before the first hide is sent, so the list is at its full length
        // when the timed part begins, and the closes are not timed.
        for (const auto &window : windows) {
            QCloseEvent close;
            QCoreApplication::sendEvent(window.get(), &close);
        }
        // The hides that follow the accepted closes take the windows off the list.
        // The thread's own processor time, so other work on a loaded machine does not count.
        const qint64 start = QuilletTest::threadCpuNs();
        for (const auto &window : windows) {
            QHideEvent hide;
            QCoreApplication::sendEvent(window.get(), &hide);
        }
        const qint64 elapsed = QuilletTest::threadCpuNs() - start;
        // Taken after the clock has stopped, so the check does not add to the measured time.
        const QList<QWidget *> listed = open->windows();
        for (const auto &window : windows)
            if (listed.contains(window.get()))
                return qint64(-1);
        return elapsed;
    };
    // The quickest of three runs of each size, so a busy machine's pause in one run is not taken
    // for the list's cost.
    const auto quickest = [&closeAll](int count) {
        qint64 best = std::numeric_limits<qint64>::max();
        for (int run = 0; run < 3; ++run) {
            const qint64 elapsed = closeAll(count);
            // A failure must be passed on at once; as the smallest value it would otherwise be
            // mistaken for the quickest run.
            if (elapsed < 0)
                return elapsed;
            best = std::min(best, elapsed);
        }
        return best;
    };
    // The result is thrown away; the run only brings memory and caches into the state the measured
    // runs will find.
    closeAll(500); // warm-up
    const qint64 few = quickest(3000);
    const qint64 many = quickest(12000);
    QVERIFY2(few >= 0 && many >= 0, "a closed window is still listed");
    // Growth in line with the count gives four times the time and quadratic growth sixteen, so the
    // limit of eight lies between them. The extra 20 ms keep tiny measurements from failing on
    // noise: with 10 ms for the small run the limit is 100 ms, where linear cost needs 40 and
    // quadratic 160.
    QVERIFY2(many < 8 * few + 20'000'000,
             qPrintable(
                 QStringLiteral("3,000 windows %1 ms, 12,000 windows %2 ms").arg(few / 1e6).arg(many / 1e6)));

    // A window closed and shown again is listed once, in front.
    QWidget window;
    QShowEvent show;
    QCoreApplication::sendEvent(&window, &show);
    QCloseEvent close;
    QCoreApplication::sendEvent(&window, &close);
    QHideEvent hide;
    QCoreApplication::sendEvent(&window, &hide);
    // The second show after a close and a hide must add the window again, and just once: neither
    // the old entry nor the earlier close may get in the way.
    QCoreApplication::sendEvent(&window, &show);
    const QList<QWidget *> listed = open->windows();
    QCOMPARE(listed.count(&window), 1);
    QCOMPARE(listed.first(), &window);
}

void tst_MenuBar::longWindowMenuStaysOnTheScreen()
{
    // Far more notes than the screen has room for rows: the menu scrolls instead of opening one
    // column after another past the screen's right edge, where no entry can be reached.
    App *app = App::instance();
    QMenu *menu = MenuEN::instance()->menu("WindowMenu");
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    std::vector<std::unique_ptr<QWidget>> notes;
    // Counts the rows from the text height alone, for three times what fits: a screen 900 pixels
    // high with text 15 pixels high gives 180 notes.
    const int count = 3 * screen.height() / menu->fontMetrics().height();
    for (int i = 0; i < count; ++i) {
        notes.push_back(std::make_unique<QWidget>());
        notes.back()->setWindowTitle(QStringLiteral("Note, Anna, note number %1 with some words").arg(i));
        app->doWindowsMenuAppend(notes.back().get());
    }
    menu->popup(screen.topLeft());
    QTRY_VERIFY(menu->isVisible());
    // One column, no taller than the screen.
    QVERIFY2(menu->width() < screen.width() / 2 && menu->height() <= screen.height(),
             qPrintable(QStringLiteral("%1x%2").arg(menu->width()).arg(menu->height())));
    // Up from the first entry wraps to the last note's entry, which the menu then shows.
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Up);
    QAction *last = menu->actions().constLast();
    QCOMPARE(menu->activeAction(), last);
    // Being the active entry is not enough: its rectangle has to lie inside the menu, which shows
    // that the menu scrolled down to it.
    QVERIFY(menu->rect().contains(menu->actionGeometry(last)));
    menu->hide();
    // The Window menu is shared, so the entries are removed before the windows they belong to are
    // destroyed.
    for (const auto &note : notes)
        app->doWindowsMenuRemove(note.get());
}

void tst_MenuBar::startupAndQuitStepsInOrder()
{
    AlertSink alerts;
    App *app = App::instance();
    app->Event_Open();
    QVERIFY(app->ProgramStarted);
    const QStringList steps = app->stepsRun();
    // Lists the steps whose relative order matters; other steps may run in between.
    const QStringList order = {"gPrefInit",
                               "doInitMenu",
                               "gWinInit",
                               "zOrovInit",
                               "gArchiveOpen",
                               "gAppUpdateDockTileNewNotes",
                               "doSetMenus",
                               "status item",
                               "GoingToQuit := False",
                               "QLSInfoLoaderInit",
                               "iServerInit",
                               "BackgroundInit",
                               "welcome",
                               "gAppInstallCarbonEvents",
                               "giPod.iPodWindowCheck",
                               "gAppHotkeyInstall",
                               "gAppOSXLoginItemsAdd",
                               "App.SleepNotification"};
    // Comparing neighbours chains into the whole order. A step that did not run has the index -1,
    // which fails the pair in which it comes second.
    for (int i = 1; i < order.size(); ++i)
        QVERIFY2(steps.indexOf(order.at(i - 1)) < steps.indexOf(order.at(i)), qPrintable(order.at(i)));
    QVERIFY(app->SleepNotification);

    app->doQuit();
    const QStringList quit = app->stepsRun();
    // The quit raises its flag before anything else in this list, and closing the windows comes
    // last, after the preferences have been saved.
    const QStringList quitOrder = {"GoingToQuit := True", "iServerQuit",      "zOrovCloseAll",
                                   "BackgroundQuit",      "gArchiveClose",    "gWinCoordSave",
                                   "CocoaStatusMenuDie",  "preferences save", "gAppRestoreDockTile",
                                   "close windows"};
    for (int i = 1; i < quitOrder.size(); ++i)
        QVERIFY2(quit.indexOf(quitOrder.at(i - 1)) < quit.indexOf(quitOrder.at(i)),
                 qPrintable(quitOrder.at(i)));
    // The quit leaves the flag set, and while it is set the enabling refresh changes nothing.
    app->GoingToQuit = false;
}

void tst_MenuBar::textsNameMenusAsBuilt_data()
{
    // Every menu path the help and the welcome notes name ("Note > Show > All"), as the user reads it.
    QTest::addColumn<QStringList>("paths");
    QFile help(QStringLiteral(QUILLET_HELP_HTML));
    QVERIFY(help.open(QIODevice::ReadOnly));
    QStringList helpPaths;
    const QString html = QString::fromUtf8(help.readAll());
    // Takes bold text that contains an escaped greater-than sign, so other bold words in the help
    // are passed over, and turns the escape back into the plain sign used for splitting.
    for (const QRegularExpressionMatch &m : QRegularExpression("<b>([^<]*&gt;[^<]*)</b>").globalMatch(html))
        helpPaths << m.captured(1).replace("&gt;", ">");
    QTest::newRow("help") << helpPaths;

    QStringList notePaths;
    const QString notes = BundleResources::text("defaultnotes.txt");
    for (const QRegularExpressionMatch &m : QRegularExpression("message=\"([^\"]*)\"").globalMatch(notes)) {
        // The notes' messages are stored in base64, so a path can be searched for only after
        // decoding.
        const QString text = QString::fromUtf8(QByteArray::fromBase64(m.captured(1).toLatin1()));
        for (const QRegularExpressionMatch &p : QRegularExpression("\"([^\"]* > [^\"]*)\"").globalMatch(text))
            notePaths << p.captured(1);
        // Refuses the wording "from the ... menu", because a menu named that way would not be
        // found by the search for quoted paths and would go unchecked.
        QVERIFY2(!text.contains(QRegularExpression(" from the \\w+ menu")), qPrintable(text));
    }
    QTest::newRow("welcome-notes") << notePaths;
}

// Walks each path through the real menus by the titles the user sees, so renaming or moving an
// item without changing the texts fails here.
void tst_MenuBar::textsNameMenusAsBuilt()
{
    QFETCH(QStringList, paths);
    // An empty list would pass the loop without checking anything, for instance if the search
    // pattern stopped matching the text.
    QVERIFY(!paths.isEmpty());
    MenuEN *bar = MenuEN::instance();
    for (const QString &path : paths) {
        const QStringList parts = path.split(" > ");
        QMenu *menu = nullptr;
        // The first part has to be the title of one of the bar's menus; the search goes down from
        // there.
        for (QMenu *top : bar->menus()) {
            if (top->title() == parts.first())
                menu = top;
        }
        QVERIFY2(menu, qPrintable(path));
        for (qsizetype i = 1; i < parts.size(); ++i) {
            QAction *found = nullptr;
            for (QAction *action : menu->actions()) {
                // An item with a submenu is known to the user by the submenu's title, the others
                // by their own text.
                const QString text = action->menu() ? action->menu()->title() : action->text();
                if (text == parts.at(i))
                    found = action;
            }
            QVERIFY2(found, qPrintable(path));
            // Only the last part may be a plain item; a part before it must open a submenu, or
            // there would be nowhere to look for the next one.
            QVERIFY2(i == parts.size() - 1 || found->menu(), qPrintable(path));
            if (found->menu())
                menu = found->menu();
        }
    }
}

void tst_MenuBar::sheetsAndToolWindowsCarryTheBar_data()
{
    // The size is that of the controls' area alone, without the bar above it.
    QTest::addColumn<QString>("window");
    QTest::addColumn<QSize>("content");
    QTest::addColumn<bool>("closeWindowCloses"); // the window binds File > Close window itself
    QTest::newRow("layer-editor") << "wLayerMod" << QSize(508, 409) << true;
    QTest::newRow("category-editor") << "wCategoryMod" << QSize(385, 150) << true;
    QTest::newRow("find-window") << "wSearch" << QSize(200, 30) << true;
    QTest::newRow("delete-confirmation") << "wNoteConfirm" << QSize(406, 143) << false;
    QTest::newRow("encryption-help") << "wEncryptionHelp" << QSize(400, 260) << false;
    QTest::newRow("signup-accepted") << "wApplyValid" << QSize(440, 390) << false;
}

// Each window heads its controls with the shared bar; the controls keep their places below it.
void tst_MenuBar::sheetsAndToolWindowsCarryTheBar()
{
    QFETCH(QString, window);
    QFETCH(QSize, content);
    QFETCH(bool, closeWindowCloses);
    // Two of the windows are shown on an opener, so one is kept open for the whole test.
    QWidget opener;
    opener.resize(600, 500);
    opener.show();
    QWidget *shown = nullptr;
    if (window == "wLayerMod")
        shown = wLayerMod::accessor();
    else if (window == "wCategoryMod")
        shown = wCategoryMod::accessor();
    else if (window == "wSearch")
        shown = wSearch::open();
    else if (window == "wNoteConfirm")
        shown = new wNoteConfirm(nullptr);
    else if (window == "wEncryptionHelp") {
        wEncryptionHelp::showOn(&opener);
        shown = wEncryptionHelp::openInstance();
    } else {
        wApplyValid::showOn(&opener, nullptr);
        shown = wApplyValid::openInstance();
    }
    QVERIFY(shown);
    // The pointer clears itself when the window is deleted. Together with the delete-on-close
    // attribute this makes a null pointer the sign that the window really closed.
    QPointer<QWidget> guard(shown);
    shown->setAttribute(Qt::WA_DeleteOnClose);
    shown->show();
    QVERIFY(QTest::qWaitForWindowExposed(shown));
    const auto *bar = shown->findChild<QMenuBar *>(QStringLiteral("MenuEN"));
    QVERIFY(bar);
    QCOMPARE(bar->actions().size(), 5);
    // The bar is the window's own, but its first menu must be the very object the shared instance
    // holds.
    QCOMPARE(bar->actions().at(0)->menu(), MenuEN::instance()->menu(QStringLiteral("FileMenu")));
    const QWidget *area = shown->findChild<QWidget *>(QStringLiteral("content"));
    QVERIFY(area);
    QCOMPARE(area->size(), content);
    // The area begins where the bar ends and the window is taller by the same amount: if the bar
    // is 22 pixels high, the 508 by 409 layer editor becomes 508 by 431.
    QCOMPARE(area->y(), bar->height());
    QCOMPARE(shown->size(), content + QSize(0, bar->height()));
    QVERIFY(lookShot(shown, window + QStringLiteral("-menu-bar")));
    if (closeWindowCloses) {
        shown->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(shown));
        App::instance()->ProgramStarted = true;
        QWidget *focus = QApplication::focusWidget();
        // Sends the key where a user's press would go, to the focused control in this window, or
        // to the window itself if the focus is elsewhere or nowhere.
        QTest::keyClick(focus && focus->window() == shown ? focus : shown, Qt::Key_W, Qt::ControlModifier);
        App::instance()->ProgramStarted = false;
        QTRY_VERIFY(guard.isNull());
    }
    // Deletes the windows that were not closed by the key; for the others the pointer is already
    // null and this does nothing.
    delete guard.data();
}

// The class with Q_OBJECT is defined in this .cpp and not in a header, so its generated moc code
// has to be included at the end, after the class is known.
QUILLET_TEST_MAIN(tst_MenuBar)
#include "tst_menubar.moc"
