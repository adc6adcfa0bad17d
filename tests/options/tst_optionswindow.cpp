/*
 * Drives the options window through its own buttons, lists and editors, and then compares the rows
 * shown with the stores in memory and with their files. writeStores() puts a small known set of
 * stores on disk before every test row, and the window is closed after it, so the next accessor()
 * call builds a window over fresh data. Row numbers and counts in the tests therefore rest on that
 * set. Alerts are answered by AlertSink objects and beeps are collected in a list, so nothing
 * waits for a user. Two tests need no window: they check the group name validator and the drawing
 * of layer areas directly.
 */
#include "CategoryEditing.h"
#include "FileLimits.h"
#include "LookShot.h"
#include "QuilletTest.h"

#include "StubNoteWindow.h"
#include "app/App.h"
#include "common/cItems.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "common/gWindow.h"
#include "contacts/stores/gAbbreviations.h"
#include "contacts/stores/gContacts.h"
#include "contacts/wAbbreviationMod.h"
#include "contacts/wContactMod.h"
#include "controls/WindowToolbar.h"
#include "controls/cAquaBevelButton.h"
#include "notes/manager/zOrovGlobals.h"
#include "notes/stores/CategoriesGlobals.h"
#include "notes/stores/cNote.h"
#include "notes/stores/cNotes.h"
#include "notes/stores/cThemes.h"
#include "notes/stores/gLayers.h"
#include "notes/stores/gTheme.h"
#include "notes/window/cOverlayWindow.h"
#include "options/cGroupNameDelegate.h"
#include "options/gLayerAreas.h"
#include "options/wCategoryMod.h"
#include "options/wOptions.h"
#include "shell/ConnectionPoints.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTranslator>
#include <QTreeWidget>

using namespace QuilletTest;

namespace {

// A second string table, in which the built-in name reads "Standard".
class StandardNames final : public QTranslator
{
public:
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (qstrcmp(context, "localizable") == 0 && qstrcmp(sourceText, "Default") == 0)
            return QStringLiteral("Standard");
        // A null result sends Qt on to the translators installed earlier and at last to the source
        // text, so no string but "Default" changes.
        return {};
    }
};

QString dataFile(const QString &name)
{
    return QDir(gPreferences::gPrefDataFolder()).filePath(name);
}

// The captions come in the order shown, from top to bottom, so comparing this list checks the
// sorting as well as the content.
QStringList column0(const QTreeWidget *list)
{
    QStringList texts;
    for (int r = 0; r < list->topLevelItemCount(); ++r)
        texts << list->topLevelItem(r)->text(0);
    return texts;
}

// The list's open in-place editor (a closed one may linger hidden until it is deleted).
QLineEdit *openEditor(const QTreeWidget *list)
{
    // findChildren() also returns hidden widgets and those nested deeper, hence the object name as
    // filter and the visibility check. With no edit going on the result is null, which the callers
    // test before they type into it or use to show that an edit has ended.
    for (QLineEdit *editor : list->findChildren<QLineEdit *>(QStringLiteral("groupNameEditor"))) {
        if (editor->isVisible())
            return editor;
    }
    return nullptr;
}

// Sets the current row from code, without a mouse click. Tests that depend on what a click does,
// such as turning on Remove or Duplicate, call listCellClick() themselves afterwards.
void selectRow(QTreeWidget *list, int row)
{
    list->setCurrentItem(list->topLevelItem(row));
}

void closeWindow()
{
    // accessor() creates the window when there is none, so openInstance() is asked first;
    // otherwise this would open a window just to close it.
    if (wOptions::openInstance())
        wOptions::accessor()->close();
    // The next accessor() call must not get the window that is still closing, so wait until it is
    // gone. On a timeout the macro returns from this helper only: the test is marked as failed but
    // its remaining lines still run.
    QTRY_VERIFY_WITH_TIMEOUT(!wOptions::openInstance(), 20000);
}

// A fresh set of small stores on disk.
void writeStores()
{
    // The whole folder goes, so that no file left by an earlier test is read back by the loads
    // below. gPrefCheckFolder() has to follow before the first store is saved into the folder.
    QDir(gPreferences::gPrefDataFolder()).removeRecursively();
    gPreferences::gPrefCheckFolder();

    gLayers::gLayersInit();
    gLayers::gLayersLoad(); // the built-in "Default" and "Free"
    // The table is copied, extended and handed back whole. "Home" follows the two built-in layers,
    // which makes it row 2 of the page and brings the count to "3 items". Its fifth to eighth
    // fields are left, top, width and height: here a 300 by 200 area at (10, 20).
    gLayers::LayerTable table = gLayers::Layers();
    table.append({QStringLiteral("Home"), QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("0"),
                  QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("300"), QStringLiteral("200"),
                  QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("V")});
    gLayers::gLayersReplaceAll(table);
    gLayers::gLayersSave();

    CategoriesGlobals::CategoriesInit();
    CategoriesGlobals::CategoriesLoad();
    // Three parallel lists: the entries at one index make up one category with its name, its layer
    // and its sync flag. "Work" thus lies in the layer "Home" and does not sync, and later checks
    // rely on both.
    CategoriesGlobals::CategoriesReplaceAll({QStringLiteral("Default"), QStringLiteral("Work")},
                                            {QStringLiteral("Default"), QStringLiteral("Home")},
                                            {true, false});
    CategoriesGlobals::CategoriesSave();

    gTheme::ThemeRelease();
    gTheme::ThemeInit();

    gAbbreviations::gAbbrInit();
    // "b" stands before "a" and only "b" is active. abbreviationBoxSwitchesAndSaves() needs this
    // order to tell store order from sorted order, and needs the inactive second entry to see it
    // switched on.
    gAbbreviations::gAbbrSet({{true, QStringLiteral("b"), QStringLiteral("bee")},
                              {false, QStringLiteral("a"), QStringLiteral("ay")}});
    gAbbreviations::gAbbrSave();

    gContacts::ContactsInit();
    gContacts::Contact ann;
    ann.User = QStringLiteral("ann");
    ann.Name = QStringLiteral("Ann");
    // contactKeyOnlyUnderItsRole() searches the row for the first word of this value, so a changed
    // key must still contain that word or the search proves nothing.
    ann.Key = QStringLiteral("secret-key-of-ann");
    ann.Emailaddress = QStringLiteral("ann@example.org");
    gContacts::ContactsAdd(ann);
    gContacts::Contact bob;
    bob.User = QStringLiteral("bob");
    bob.Name = QStringLiteral("Bob");
    gContacts::ContactsAdd(bob);
    gContacts::ContactsSave();

    gContacts::UserGroupsInit();
    gContacts::UserGroupsSet({QStringLiteral("Friends"), QStringLiteral("Work")});
    gContacts::UserGroupsSave();
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, and a slot whose name ends in
// _data supplies the rows for the slot it is named after. init() and cleanup() run around each of
// those rows, not just around each function, so rows don't see one another's stores or window.
class tst_OptionsWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void menuCommandOpensOneWindow();
    void frameKeptReachable_data();
    void frameKeptReachable();
    void turningToLayersShowsTheFile();
    void tabOrderListThenShow();
    void removeRefusesTheBuiltIns_data();
    void removeRefusesTheBuiltIns();
    void arrowKeysStayInTheList_data();
    void arrowKeysStayInTheList();
    void categoryEditorWritesTheRow_data();
    void categoryEditorWritesTheRow();
    void renamedCategoryKeepsItsNotes_data();
    void renamedCategoryKeepsItsNotes();
    void renamedCategoryTellsWhatWasNotWritten_data();
    void renamedCategoryTellsWhatWasNotWritten();
    void arrivingCategoryKeepsTheUsersInput();
    void arrivingCategoryWithoutEditorReloads();
    void themeRestore_data();
    void themeRestore();
    void themeRestoreCancelledChangesNothing();
    void themeEditorOpensOnlyThroughItsOpener();
    void abbreviationBoxSwitchesAndSaves();
    void newAbbreviationIsActive();
    void contactKeyOnlyUnderItsRole();
    void contactRowsFollowChangesElsewhere();
    void senderArrivingDuringAnEditIsKept();
    void learntSenderKeepsItsChannel_data();
    void learntSenderKeepsItsChannel();
    void groupNamesDropSeparators_data();
    void groupNamesDropSeparators();
    void groupEditsSaveInOrder();
    void groupAddEditorAndEscape();
    void layerAreasOnePerScreen();
    void layerAreaPicture_data();
    void layerAreaPicture();

private:
    // One entry for each beep the window asks for; init() empties it, so a count covers a single
    // test row.
    QStringList m_beeps;
    // Whatever else tells the user something (a missing keyring) answers at once.
    std::unique_ptr<AlertSink> m_alerts;
    // The row and the duplicate flag of each call to the theme editor opener, in the order of the
    // calls. Row -1 stands for a new theme.
    QList<std::pair<int, bool>> m_themeOpens;
};

void tst_OptionsWindow::initTestCase()
{
    gApp::gAppLocalize();
    // Answers with the first button, index 0. A test that cares about the answer or counts the
    // alerts creates a sink of its own for its duration.
    m_alerts = std::make_unique<AlertSink>(0);
    wOptions::wOptionsInit();
    // Set once for the whole run and never taken back; the callback writes to this object, which
    // lives as long as the tests run.
    wOptions::setBeep([this] { m_beeps << QStringLiteral("beep"); });
}

void tst_OptionsWindow::init()
{
    writeStores();
    m_beeps.clear();
    m_themeOpens.clear();
    // The opener is set through a static call and is not tied to one window, so one installed by a
    // test would still be there for the next. With an empty opener the Themes page keeps its Add
    // button disabled, which menuCommandOpensOneWindow() checks.
    wOptions::setThemeEditorOpener({});
}

void tst_OptionsWindow::cleanup()
{
    // Runs after a failed test too, so a test that returned early can't leave its window open over
    // the stores that the next init() writes.
    closeWindow();
}

void tst_OptionsWindow::menuCommandOpensOneWindow()
{
    QVERIFY(ConnectionPoints::points().showOptions);
    ConnectionPoints::points().showOptions();
    QVERIFY(wOptions::openInstance());
    wOptions *w = wOptions::accessor();
    // This test is declared first, so the window opens here before any test has moved or resized
    // it; frameKeptReachable() later leaves other frames to be remembered.
    QCOMPARE(w->geometry().topLeft(), QPoint(100, 110));
    QVERIFY(w->width() >= 400);
    QCOMPARE(w->pp->currentIndex(), int(wOptions::PageLayers));
    QVERIFY(w->tbLayersButton->isChecked());
    QVERIFY(gWindow::gWinInfoIsWindowOpen(QStringLiteral("wOptions")));

    // A new window starts on Layers. Turning to Groups before the command is given again makes a
    // second opening show in the page index as well as in the pointer.
    w->doToolbarAction(QStringLiteral("Groups"));
    ConnectionPoints::points().showOptions();
    QCOMPARE(wOptions::accessor(), w);
    QCOMPARE(w->pp->currentIndex(), int(wOptions::PageGroups)); // not opened again

    // Pages, buttons, lists and count labels share one index. The Add button carries it in its
    // "index" property, and the count label must be tied to the list of the same page. No row has
    // been clicked yet, so Remove is off on all pages.
    for (int page = 0; page < wOptions::PageCount; ++page) {
        QVERIFY(w->abbAdd(page)->property("index").toInt() == page);
        QVERIFY(!w->abbRemove(page)->isEnabled());
        QCOMPARE(w->stItems(page)->ConnectedWith.data(), static_cast<QAbstractItemView *>(w->list(page)));
    }
    QVERIFY(!w->abbDuplicate->isEnabled());
    QVERIFY(w->abbAction->isEnabled());
    // Without a theme editor the Themes page adds nothing.
    QVERIFY(!w->abbAdd(wOptions::PageThemes)->isEnabled());
}

void tst_OptionsWindow::frameKeptReachable_data()
{
    QTest::addColumn<QPoint>("stored");
    QTest::addColumn<QPoint>("opened");
    // The rows use only the width and height of this screen, so the expected positions count on
    // the primary screen starting at (0, 0).
    const QRect main = QGuiApplication::primaryScreen()->geometry();
    // The corner must lie at least 110 below the top of the screen and at least 110 away from its
    // bottom and right edges. A coordinate that breaks this goes to 110 and is not moved to the
    // nearest allowed value: on a screen 1080 high a top of 970 stays, while 971 becomes 110. The
    // other coordinate is left alone.
    QTest::newRow("top-109") << QPoint(150, 109) << QPoint(150, 110);
    QTest::newRow("top-h-110-stays") << QPoint(150, main.height() - 110) << QPoint(150, main.height() - 110);
    QTest::newRow("top-h-109") << QPoint(150, main.height() - 109) << QPoint(150, 110);
    QTest::newRow("left-w-110-stays") << QPoint(main.width() - 110, 200) << QPoint(main.width() - 110, 200);
    QTest::newRow("left-w-109") << QPoint(main.width() - 109, 200) << QPoint(110, 200);
    if (QGuiApplication::screens().size() > 1) {
        // The rule measures the screen that holds the corner.
        const QRect second = QGuiApplication::screens().at(1)->geometry();
        // Both limits count from this screen's own corner. The left offset of 20 is kept in both
        // rows, so there is no lower limit for the left side as there is for the top; a top offset
        // of 109 still becomes 110.
        QTest::newRow("second-screen-kept")
            << second.topLeft() + QPoint(20, 200) << second.topLeft() + QPoint(20, 200);
        QTest::newRow("second-screen-top-109")
            << second.topLeft() + QPoint(20, 109) << second.topLeft() + QPoint(20, 110);
    }
}

void tst_OptionsWindow::frameKeptReachable()
{
    QFETCH(QPoint, stored);
    QFETCH(QPoint, opened);
    wOptions *w = wOptions::accessor();
    w->setGeometry(QRect(stored, QSize(520, 420)));
    // Makes sure the window really took this frame; if the window system had moved it, the
    // comparison after reopening would say nothing about the rule.
    QCOMPARE(w->geometry().topLeft(), stored);
    closeWindow(); // Ctrl+W and the close box both remember the frame
    // closeWindow() has ended the first window, so the old pointer must not be used any more. The
    // new window takes up the remembered frame, and the rule may move its corner but must leave
    // its size alone.
    w = wOptions::accessor();
    QCOMPARE(w->geometry().topLeft(), opened);
    QCOMPARE(w->size(), QSize(520, 420));
}

void tst_OptionsWindow::turningToLayersShowsTheFile()
{
    wOptions *w = wOptions::accessor();
    QCOMPARE(column0(w->lbListLayers), (QStringList{"Default", "Free", "Home"}));
    QCOMPARE(w->stItems(wOptions::PageLayers)->text(), QStringLiteral("3 items"));
    QCOMPARE(w->lbListLayers->sizeHintForRow(0), 18);

    // Another program run changed the file behind the window.
    gLayers::LayerTable table = gLayers::Layers();
    table.append({QStringLiteral("attic"), "0", "0", "0", "0", "0", "0", "0", "1", "1", "V"});
    gLayers::gLayersReplaceAll(table);
    // The save has to come before memory is emptied; in the other order the file would lose its
    // layers and there would be nothing to read back.
    gLayers::gLayersSave();
    gLayers::gLayersReplaceAll(gLayers::LayerTable()); // memory no longer knows it

    w->doToolbarAction(QStringLiteral("Layers")); // the page shown: from memory only
    QVERIFY(!column0(w->lbListLayers).contains(QStringLiteral("attic")));
    w->doToolbarAction(QStringLiteral("Themes"));
    w->doToolbarAction(QStringLiteral("Layers")); // turning to it reads the file
    // "attic" comes before "Default" although it is written in lower case, so the page sorts
    // without regard to case; a plain character comparison would put it last.
    QCOMPARE(column0(w->lbListLayers), (QStringList{"attic", "Default", "Free", "Home"}));
    QCOMPARE(w->modifiedPage, int(wOptions::PageLayers));
}

void tst_OptionsWindow::tabOrderListThenShow()
{
    wOptions *w = wOptions::accessor();
    w->activateWindow();
    // Keyboard focus exists only in an active window, and QApplication::focusWidget() is null
    // without one. Activation is up to the window system, so both this step and the focus below
    // are waited for.
    QVERIFY(QTest::qWaitForWindowActive(w, 20000));
    w->lbListLayers->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(w->lbListLayers->hasFocus(), 20000);
    QTest::keyClick(w->lbListLayers, Qt::Key_Tab);
    // QCOMPARE needs the same type on both sides, hence the cast to QWidget.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->cbShowLayerRects));
    // The picture buttons and Default never take the focus.
    for (int page = 0; page < wOptions::PageCount; ++page)
        QCOMPARE(w->abbAdd(page)->focusPolicy(), Qt::NoFocus);
    QCOMPARE(w->bbDefault->focusPolicy(), Qt::NoFocus);
}

void tst_OptionsWindow::removeRefusesTheBuiltIns_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("beeps");
    QTest::addColumn<bool>("translated"); // "Default" reads "Standard"; both rows listed
    QTest::newRow("layer-default") << "Layers"
                                   << "Default" << true << false;
    // The built-in name is protected in any spelling of upper and lower case, so "DEFAULT" is
    // refused with a beep like "Default".
    QTest::newRow("layer-default-capitals") << "Layers"
                                            << "DEFAULT" << true << false;
    // "Free" is built in too but is not protected on the page: its row goes without a beep, and
    // the store brings the layer back by itself.
    QTest::newRow("layer-free-removed") << "Layers"
                                        << "Free" << false << false;
    QTest::newRow("layer-home-removed") << "Layers"
                                        << "Home" << false << false;
    QTest::newRow("category-default") << "Categories"
                                      << "Default" << true << false;
    QTest::newRow("category-work-removed") << "Categories"
                                           << "Work" << false << false;
    QTest::newRow("theme-default") << "Themes"
                                   << "Default" << true << false;
    QTest::newRow("abbreviation-unprotected") << "Abbreviations"
                                              << "a" << false << false;
    QTest::newRow("contact-unprotected") << "Contacts"
                                         << "Bob" << false << false;
    QTest::newRow("group-removed") << "Groups"
                                   << "Work" << false << false;
    // An empty name stands for no selected row. Remove must then do nothing at all: no beep and no
    // row less.
    QTest::newRow("no-selection") << "Categories"
                                  << "" << false << false;
    // With the second table in force the protected name is the translated one. "Standard" and
    // "STANDARD" are refused, while a row that reads "Default" is an ordinary row and can be
    // removed.
    QTest::newRow("layer-translated-default") << "Layers"
                                              << "Standard" << true << true;
    QTest::newRow("layer-english-beside-translated") << "Layers"
                                                     << "Default" << false << true;
    QTest::newRow("category-translated-default") << "Categories"
                                                 << "STANDARD" << true << true;
    QTest::newRow("category-english-beside-translated") << "Categories"
                                                        << "Default" << false << true;
}

void tst_OptionsWindow::removeRefusesTheBuiltIns()
{
    QFETCH(QString, page);
    QFETCH(QString, name);
    QFETCH(bool, beeps);
    QFETCH(bool, translated);
    StandardNames standardNames;
    if (translated) {
        // Installed before accessor() opens the window, so the window finds the translated name
        // from the start.
        QCoreApplication::installTranslator(&standardNames);
        // The built-in rows under their translated name, beside rows named with the English word.
        gLayers::LayerTable table = gLayers::Layers();
        table.append({QStringLiteral("Standard"), QStringLiteral("0"), QStringLiteral("1"),
                      QStringLiteral("0"), QStringLiteral("20"), QStringLiteral("40"), QStringLiteral("400"),
                      QStringLiteral("300"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("V")});
        gLayers::gLayersReplaceAll(table);
        // The category is spelled "STANDARD" where the layer is "Standard", so the translated name
        // is tested in another case as well. The categories are also saved, so that memory and
        // file agree; the layer table above is changed in memory only.
        CategoriesGlobals::CategoriesReplaceAll({QStringLiteral("Default"), QStringLiteral("STANDARD")},
                                                {QStringLiteral("Default"), QStringLiteral("Standard")},
                                                {true, true});
        QVERIFY(CategoriesGlobals::CategoriesSave().ok());
    }
    // Declared after standardNames, so it runs first and takes the translator off while that
    // object still exists, also when one of the checks below returns early. In rows without
    // translation nothing was installed and the call has no effect.
    const auto englishAgain = qScopeGuard([&] { QCoreApplication::removeTranslator(&standardNames); });
    wOptions *w = wOptions::accessor();
    if (name == QLatin1String("DEFAULT")) {
        // The window is already open on Layers, and choosing the page that is shown lists the
        // table from memory. That is why this unsaved name appears in the list; after a read of
        // the file the row would be called "Default" again and the search below would not find it.
        gLayers::LayerTable table = gLayers::Layers();
        table.LayersDesc[0] = QStringLiteral("DEFAULT");
        gLayers::gLayersReplaceAll(table);
    }
    w->doToolbarAction(page);
    const int index = w->pp->currentIndex();
    QTreeWidget *list = w->list(index);
    // On the Abbreviations page column 0 holds the check box and the text stands in column 1; the
    // other pages have the name in column 0.
    const int textColumn = index == wOptions::PageAbbreviations ? 1 : 0;
    int row = -1;
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
        if (list->topLevelItem(r)->text(textColumn) == name)
            row = r;
    }
    QVERIFY(name.isEmpty() || row >= 0);
    const int before = list->topLevelItemCount();
    if (row >= 0) {
        // Selecting and clicking are two steps: the click handler is what turns Remove on, and the
        // button stays off when no row was found.
        selectRow(list, row);
        w->listCellClick(index, row, textColumn);
        QVERIFY(w->abbRemove(index)->isEnabled());
    }
    // Calls the handler directly, so it also runs in the row without a selection, where the
    // disabled button could not be pressed.
    w->abbRemove_Pressed(index);

    QCOMPARE(m_beeps.size(), beeps ? 1 : 0);
    // A row disappears only if one was found and it was not refused. For "Work" among the two
    // categories, before is 2, one row remains and the label must read "1 item" in the singular;
    // with more rows left it reads "items".
    const bool removed = !beeps && row >= 0;
    QCOMPARE(list->topLevelItemCount(), before - (removed ? 1 : 0));
    if (removed) {
        QVERIFY(!w->abbRemove(index)->isEnabled());
        QCOMPARE(w->stItems(index)->text(),
                 before - 1 == 1 ? QStringLiteral("1 item") : QStringLiteral("%1 items").arg(before - 1));
    }
    // The file says the same.
    const QString fileName = index == wOptions::PageLayers          ? QStringLiteral("QuilletLayers")
                             : index == wOptions::PageCategories    ? QStringLiteral("QuilletCategories")
                             : index == wOptions::PageThemes        ? QStringLiteral("QuilletThemes")
                             : index == wOptions::PageAbbreviations ? QStringLiteral("QuilletAbbreviations")
                             : index == wOptions::PageContacts      ? QStringLiteral("QuilletContacts")
                                                                    : QStringLiteral("QuilletContactGroups");
    const QString text = readText(dataFile(fileName));
    // The quotes keep a short name such as "a" from matching inside other values. Three names are
    // left out: "Free" because the store writes it back, "DEFAULT" and "Standard" because those
    // layers exist only in memory and a refused removal saves nothing.
    if (!name.isEmpty() && name != QLatin1String("Free") && name != QLatin1String("DEFAULT") &&
        name != QLatin1String("Standard")) {
        QCOMPARE(text.contains(QStringLiteral("\"") + name + QStringLiteral("\"")), !removed);
    }
    if (name == QLatin1String("Free")) // the store writes its built-in layer back
        QVERIFY(gLayers::gLayersExists(QStringLiteral("Free")));
}

void tst_OptionsWindow::arrowKeysStayInTheList_data()
{
    QTest::addColumn<int>("selected");
    QTest::addColumn<bool>("up");
    QTest::addColumn<int>("expected");
    QTest::newRow("up-on-first") << 0 << true << 0;
    QTest::newRow("down-on-last") << 2 << false << 2;
    QTest::newRow("down-from-first") << 0 << false << 1;
    // -2 is no row number but this test's sign to empty the list. With no rows left, the window's
    // selectedRow must become -1.
    QTest::newRow("empty-list") << -2 << true << -1;
}

void tst_OptionsWindow::arrowKeysStayInTheList()
{
    QFETCH(int, selected);
    QFETCH(bool, up);
    QFETCH(int, expected);
    wOptions *w = wOptions::accessor();
    QTreeWidget *list = w->lbListLayers;
    // Only the widget loses its rows here; the layer store keeps its table.
    if (selected == -2)
        list->clear();
    else
        selectRow(list, selected);
    list->setFocus();
    QTest::keyClick(list, up ? Qt::Key_Up : Qt::Key_Down);
    QCOMPARE(w->selectedRow, expected);
    // An arrow key turns Remove on even when the list is empty. The handler has to cope with a
    // missing row itself, as the "no-selection" case of removeRefusesTheBuiltIns() checks.
    QVERIFY(w->abbRemove(wOptions::PageLayers)->isEnabled());
    if (expected >= 0) {
        QCOMPARE(wOptions::selectedIndex(list), expected); // the list moved its selection too
        QCOMPARE(w->selectedDesc(), list->topLevelItem(expected)->text(0));
    }
}

void tst_OptionsWindow::categoryEditorWritesTheRow_data()
{
    QTest::addColumn<int>("row"); // -1: Add
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("stored");
    QTest::newRow("new-trimmed") << -1 << "  Travel  " << QStringList{"Default", "Travel", "Work"};
    // Blanks are trimmed before the name is judged, so three blanks count as an empty name and no
    // row is added. In the next case the emptied name of an existing row removes that row.
    QTest::newRow("new-empty-not-stored") << -1 << "   " << QStringList{"Default", "Work"};
    QTest::newRow("cleared-removed") << 1 << "" << QStringList{"Default"};
    // Names that differ only in case are not merged: the new "work" is stored beside the old
    // "Work".
    QTest::newRow("duplicate-by-case-stored") << -1 << "work" << QStringList{"Default", "Work", "work"};
}

void tst_OptionsWindow::categoryEditorWritesTheRow()
{
    QFETCH(int, row);
    QFETCH(QString, typed);
    QFETCH(QStringList, stored);
    wOptions *w = wOptions::accessor();
    w->doToolbarAction(QStringLiteral("Categories"));
    // A double click edits the selected row, Add starts with an empty one; after that both ways go
    // through the same sheet and the same OK button.
    if (row >= 0) {
        selectRow(w->lbListCategories, row);
        w->listDoubleClick(wOptions::PageCategories);
    } else {
        w->abbAdd_Pressed(wOptions::PageCategories);
    }
    QVERIFY(wCategoryMod::openInstance());
    wCategoryMod *editor = wCategoryMod::accessor();
    QCOMPARE(editor->windowModality(), Qt::WindowModal);
    QVERIFY(!editor->efDesc->isReadOnly());
    editor->efDesc->setText(typed);
    if (row < 0) {
        QVERIFY(editor->cbSync->isChecked()); // new categories sync
        // findText() looks the layer up by its name, so the test doesn't depend on the order of
        // the menu.
        editor->pmLayer->setCurrentIndex(editor->pmLayer->findText(QStringLiteral("Home")));
    }
    QTest::mouseClick(editor->pbOK, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!wCategoryMod::openInstance(), 20000);

    // Loading replaces what is in memory, so the comparisons below see what OK really wrote to the
    // file.
    CategoriesGlobals::CategoriesLoad(); // read back from the file
    QStringList names = CategoriesGlobals::CategoriesName();
    QCOMPARE(names, stored);
    // Only the "new-trimmed" case stores "Travel"; in the others the index is -1 and must not be
    // used to look up the layer and the sync flag.
    const int travel = int(names.indexOf(QStringLiteral("Travel")));
    if (travel >= 0) {
        QCOMPARE(CategoriesGlobals::CategoriesLayer().at(travel), QStringLiteral("Home"));
        QCOMPARE(CategoriesGlobals::CategoriesSync().at(travel), true);
    }
    // A category with sync off keeps it through an edit.
    if (row < 0 && typed == QLatin1String("work"))
        QCOMPARE(CategoriesGlobals::CategoriesSync().at(names.indexOf(QStringLiteral("Work"))), false);
}

void tst_OptionsWindow::renamedCategoryKeepsItsNotes_data()
{
    QTest::addColumn<QStringList>("categories"); // besides "Default" and "Work"
    QTest::addColumn<QString>("typed");          // the new name of "Home"
    QTest::addColumn<QString>("kept");           // the category its notes have afterwards
    QTest::addColumn<bool>("restart");           // the category is still there for a restart
    QTest::newRow("renamed") << QStringList{"Home"} << "Household"
                             << "Household" << true;
    QTest::newRow("renamed-blanks-trimmed") << QStringList{"Home"} << "  Household "
                                            << "Household" << true;
    // Typing the same name in capitals is not treated as a rename: the notes and the show filter
    // keep "Home".
    QTest::newRow("case-only") << QStringList{"Home"} << "HOME"
                               << "Home" << true;
    // "home" still exists after the first row was renamed, and names are matched here without
    // regard to case. The notes therefore still have a category and keep their name.
    QTest::newRow("another-row-keeps-the-name") << QStringList{"Home", "home"} << "Household"
                                                << "Home" << true;
    // A category removed leaves its notes to the default category of the next start; it gives
    // them no empty name.
    QTest::newRow("cleared-is-no-rename") << QStringList{"Home"} << ""
                                          << "Home" << false;
}

// The notes of a renamed category take its new name (its alarm's too), with or without a window,
// also after a restart, and a show filter for the category shows them under the new name.
void tst_OptionsWindow::renamedCategoryKeepsItsNotes()
{
    QFETCH(QStringList, categories);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QFETCH(bool, restart);
    QStringList names{QStringLiteral("Default"), QStringLiteral("Work")};
    QStringList layers{QStringLiteral("Default"), QStringLiteral("Default")};
    for (const QString &name : categories) {
        names << name;
        layers << QStringLiteral("Home");
    }
    CategoriesGlobals::CategoriesReplaceAll(names, layers, QList<bool>(names.size(), false));
    CategoriesGlobals::CategoriesSave();
    const QString notesPath = home().documentsFolder() + QStringLiteral("/Quillets");
    QByteArray file = "<root><notes>";
    // 520 notes are in "Home" and 20 more in "Work", 540 in all. Notes with an odd number have
    // "Home" as their alarm category, the others have none, and this holds for the "Work" notes
    // too, so a note outside the renamed category must still get its alarm category changed.
    const int homeNotes = 520;
    for (int i = 0; i < homeNotes + 20; ++i) {
        const bool home = i < homeNotes;
        // The notes stand in a grid of 20 columns, 30 apart across and 20 apart down. Note 25 has
        // column 5 and row 1 and so lies at (20 + 150, 40 + 20) = (170, 60). The ids count up from
        // a number too large for 32 bits, hence the LL.
        file += QStringLiteral("<note id=\"%1\" message=\"\" theme=\"Default\" category=\"%2\" from=\"Anna\" "
                               "coordinates=\"%3,%4,150,100\" alarmcategory=\"%5\"/>")
                    .arg(1000000000000LL + i)
                    .arg(QLatin1String(home ? "Home" : "Work"))
                    .arg(20 + i % 20 * 30)
                    .arg(40 + i / 20 * 20)
                    .arg(QLatin1String(i % 2 ? "Home" : ""))
                    .toUtf8();
    }
    writeBytes(notesPath, file + "</notes></root>");
    gPreferences::gPref().LocalPath = notesPath;
    gPreferences::gPref().NoteShow = QStringLiteral("@@Work@@Home@@");
    // Must be set before zOrovInit(), which opens the windows; the stub stands in for the real
    // note window.
    zOrovGlobals::zOrovSetWindowFactory([] { return new StubNoteWindow; });
    // Also runs when a check returns early. Without it 540 windows, their notes and the stub
    // factory would stay behind for the tests that follow.
    const auto stop = qScopeGuard([] {
        zOrovGlobals::zOrovCloseAll();
        zOrovGlobals::zOrovReset();
        zOrovGlobals::zOrovSetWindowFactory({});
    });
    zOrovGlobals::zOrovInit();
    // The windows are not all there when zOrovInit() returns, so wait for the full number before
    // renaming.
    QTRY_COMPARE(zOrovGlobals::zOrovWindows().size(), qsizetype(homeNotes + 20));

    QVERIFY(CategoryEditing::renameInEditor(QStringLiteral("Home"), typed));

    const QString filter = kept == QLatin1String("Household") ? QStringLiteral("@@Work@@Household@@")
                                                              : QStringLiteral("@@Work@@Home@@");
    QCOMPARE(gPreferences::gPref().NoteShow, filter);
    // The windows place their notes by the layer of the new name (these windows set it only then).
    const bool renamed = kept == QLatin1String("Household");
    // A failing check inside this lambda returns from the lambda only, which is why the caller
    // asks currentTestFailed() afterwards. The count inKept makes sure that all 520 notes were
    // seen and none was lost or moved to "Work".
    const auto check = [&](bool windowLayers) {
        int inKept = 0;
        for (const std::shared_ptr<cNote> &note : std::as_const(zOrovGlobals::iNotes()->NoteArray)) {
            if (note->Category != QLatin1String("Work")) {
                QCOMPARE(note->Category, kept);
                ++inKept;
            }
            QVERIFY(note->AlarmCategory.isEmpty() || note->AlarmCategory == kept);
        }
        QCOMPARE(inKept, homeNotes);
        // Looked up under the name the notes have now, so the category row must have kept its
        // layer through the rename.
        const QString layer = CategoriesGlobals::CategoriesGetLayer(kept);
        for (const QPointer<NoteWindowBase> &window : zOrovGlobals::zOrovWindows()) {
            QVERIFY(zOrovGlobals::zOrovPassesFilter(*window, filter));
            if (windowLayers && window->Note->Category == kept)
                QCOMPARE(window->Layer, layer);
        }
    };
    // Window layers are compared only after a real rename, since the stub windows have no layer
    // set before that.
    check(renamed);
    if (QTest::currentTestFailed() || !restart)
        return;
    // A restart reads the notes file and the categories again.
    zOrovGlobals::zOrovCloseAll();
    // The order follows a real start: windows closed, notes dropped, categories loaded again, and
    // only then the notes read. The categories must be there first, because notes whose category
    // is unknown at the start go to the default one.
    zOrovGlobals::zOrovReset();
    CategoriesGlobals::CategoriesInit();
    CategoriesGlobals::CategoriesLoad();
    zOrovGlobals::zOrovInit();
    QTRY_COMPARE(zOrovGlobals::zOrovWindows().size(), qsizetype(homeNotes + 20));
    // These windows are new and no rename has given them a layer, so only the notes and the filter
    // are compared.
    check(false);
}

void tst_OptionsWindow::renamedCategoryTellsWhatWasNotWritten_data()
{
    QTest::addColumn<QString>("file"); // the data file that names the category and cannot be written
    QTest::newRow("contacts") << "QuilletContacts";
    QTest::newRow("preferences") << "QuilletPrefs";
}

// A rename saves each store that names the category; one that cannot be written is told, its old
// file stays and the new name is kept in memory for the next save.
void tst_OptionsWindow::renamedCategoryTellsWhatWasNotWritten()
{
    QFETCH(QString, file);
    const bool contacts = file == QLatin1String("QuilletContacts");
    cPreferences &pref = gPreferences::gPref();
    // Exactly one of the two stores may name "Work". In the contacts case all the preferences name
    // something else, and in the preferences case no contact has a category; otherwise a second
    // failing save would raise a second alert.
    pref.DefaultCategory = contacts ? QStringLiteral("Default") : QStringLiteral("Work");
    pref.AlarmDefaultCategory.clear();
    pref.NoteShow = cPreferences::kNoteShowAll;
    QVERIFY(pref.Save().ok());
    if (contacts) {
        // Forty contacts make the file larger than the limit set below and give each of them the
        // category that is renamed.
        for (int i = 0; i < 40; ++i) {
            gContacts::Contact worker;
            worker.User = QStringLiteral("worker%1").arg(i);
            worker.Name = QStringLiteral("Worker %1").arg(i);
            worker.Category = QStringLiteral("Work");
            gContacts::ContactsAdd(worker);
        }
        QVERIFY(gContacts::ContactsSave().ok());
    }
    // The file that names the category is larger than what may be written, the categories' not.
    constexpr qint64 limit = 3000;
    // Both sizes are checked first because the test depends on them: this file must fail to be
    // written, while the categories file must still fit after "Work" has grown by three letters to
    // "Travail".
    QVERIFY(QFileInfo(dataFile(file)).size() > limit);
    QVERIFY(QFileInfo(dataFile(QStringLiteral("QuilletCategories"))).size() < limit / 2);
    const QByteArray before = readBytes(dataFile(file));

    AlertSink alerts;
    {
        // The limit holds for this block only, so it covers the rename and its saves but not the
        // checks that follow.
        FileSizeLimit small(limit);
        QVERIFY(small.ok());
        QVERIFY(CategoryEditing::renameInEditor(QStringLiteral("Work"), QStringLiteral("Travail")));
    }
    // One alert, which names the file that was not written. The bytes on disk must be the old
    // ones, so the failed save may not have cut the file short or emptied it.
    QCOMPARE(alerts.count(), 1);
    QVERIFY2(alerts.alerts().first().message.contains(dataFile(file)), qPrintable(alerts.shown()));
    QCOMPARE(readBytes(dataFile(file)), before);
    // Memory has the new name although the file does not. Any of the forty workers would do for
    // the lookup.
    if (contacts)
        QCOMPARE(gContacts::ContactsGetSpecialCategory(QStringLiteral("worker7")), QStringLiteral("Travail"));
    else
        QCOMPARE(pref.DefaultCategory, QStringLiteral("Travail"));
}

void tst_OptionsWindow::arrivingCategoryKeepsTheUsersInput()
{
    wOptions *w = wOptions::accessor();
    w->doToolbarAction(QStringLiteral("Categories"));
    selectRow(w->lbListCategories, 0);
    w->listDoubleClick(wOptions::PageCategories);
    wCategoryMod *editor = wCategoryMod::accessor();
    // The built-in category cannot be renamed away.
    QVERIFY(editor->efDesc->isReadOnly());
    // Closes the sheet without saving; the next double click must wait until it is gone, or it
    // would meet the old sheet.
    editor->reject();
    QTRY_VERIFY_WITH_TIMEOUT(!wCategoryMod::openInstance(), 20000);

    selectRow(w->lbListCategories, 1);
    w->listDoubleClick(wOptions::PageCategories);
    editor = wCategoryMod::accessor();
    editor->efDesc->setText(QStringLiteral("Wor"));

    // A received note brings a new category.
    CategoriesGlobals::CategoriesCheckAdd(QStringLiteral("Travel"));
    QVERIFY(wCategoryMod::openInstance());
    QCOMPARE(editor->efDesc->text(), QStringLiteral("Wor"));
    // While the editor is open the new category is put at the end, so "Work" keeps the row 1 it
    // had when the edit began; sorted in, "Travel" would push it down to row 2. The order is
    // restored by OK, as the list loaded below shows.
    QCOMPARE(column0(w->lbListCategories), (QStringList{"Default", "Work", "Travel"}));

    QTest::mouseClick(editor->pbOK, Qt::LeftButton);
    CategoriesGlobals::CategoriesLoad();
    QCOMPARE(CategoriesGlobals::CategoriesName(), (QStringList{"Default", "Travel", "Wor"}));
}

void tst_OptionsWindow::arrivingCategoryWithoutEditorReloads()
{
    wOptions *w = wOptions::accessor();
    w->doToolbarAction(QStringLiteral("Categories"));
    CategoriesGlobals::CategoriesCheckAdd(QStringLiteral("Garden"));
    // With no editor open there is no input to protect, so the page lists the newcomer in its
    // sorted place at once, without being turned to again.
    QCOMPARE(column0(w->lbListCategories), (QStringList{"Default", "Garden", "Work"}));
}

void tst_OptionsWindow::themeRestore_data()
{
    QTest::addColumn<QString>("set");
    for (const char *set : {"Aqua", "Bevel", "Border", "Candy", "Color"})
        QTest::newRow(set) << QString::fromLatin1(set);
}

void tst_OptionsWindow::themeRestore()
{
    QFETCH(QString, set);
    AlertSink alerts(0); // "Restore"
    wOptions *w = wOptions::accessor();
    w->doToolbarAction(QStringLiteral("Themes"));
    // A theme that none of the sets should bring back. Its absence afterwards shows that the
    // themes were replaced and not merged, and it marks the old file that is looked for in the
    // Trash.
    gTheme::Themes()->CreateTheme(QStringLiteral("Mine"));
    gTheme::Themes()->Save();
    const QByteArray oldFile = readText(cThemes::themesFilePath()).toUtf8();

    QAction *item = nullptr;
    for (QAction *a : w->abbAction->Menu->actions()) {
        if (a->data().toString() == set)
            item = a;
    }
    QVERIFY(item);
    // The set travels in the item's data, whatever its caption says.
    item->setText(QStringLiteral("Xx: Yy: Zz"));
    w->abbAction_MenuChanged(item);
    QCOMPARE(alerts.count(), 1);
    QVERIFY(alerts.alerts().first().explanation.contains(QStringLiteral("Trash")));

    // The set is loaded a second time into an object of its own to get the expected names.
    // GetThemeNames() returns them in one string, divided by the character with code 4.
    cThemes expected;
    expected.Load(set);
    QStringList names = expected.GetThemeNames().split(QChar(4));
    // The page lists "Default" after a restore even if the chosen set does not contain it.
    if (!names.contains(QStringLiteral("Default")))
        names << QStringLiteral("Default");
    QStringList listed = column0(w->lbListThemes);
    // Both lists are sorted the same way, so this compares which themes are there and not their
    // order.
    names.sort(Qt::CaseInsensitive);
    listed.sort(Qt::CaseInsensitive);
    QCOMPARE(listed, names);
    QVERIFY(!listed.contains(QStringLiteral("Mine")));
    // After the restore "Default" is the selected theme, and since it is built in, Remove stays
    // off.
    const int selected = wOptions::selectedIndex(w->lbListThemes);
    QVERIFY(selected >= 0);
    QCOMPARE(w->lbListThemes->topLevelItem(selected)->text(0), QStringLiteral("Default"));
    QCOMPARE(w->selectedDesc(), QStringLiteral("Default"));
    QVERIFY(!w->abbRemove(wOptions::PageThemes)->isEnabled());

    // The old file lies in the Trash.
    const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                          QStringLiteral("/Trash/files");
    bool found = false;
    // Found by content and not by name, because a trashed file gets another name when its own is
    // already taken there.
    for (const QString &entry : QDir(trash).entryList(QDir::Files)) {
        QFile f(QDir(trash).filePath(entry));
        if (f.open(QIODevice::ReadOnly) && f.readAll() == oldFile)
            found = true;
    }
    QVERIFY(found);
}

void tst_OptionsWindow::themeRestoreCancelledChangesNothing()
{
    AlertSink alerts(1); // "Cancel"
    wOptions *w = wOptions::accessor();
    w->doToolbarAction(QStringLiteral("Themes"));
    const QString before = readText(cThemes::themesFilePath());
    const QStringList rows = column0(w->lbListThemes);
    // Which set is chosen does not matter here. The alert count below shows that the question was
    // asked and cancelled, and that the page did not simply ignore the choice.
    w->abbAction_MenuChanged(w->abbAction->Menu->actions().value(3));
    QCOMPARE(alerts.count(), 1);
    QCOMPARE(readText(cThemes::themesFilePath()), before);
    QCOMPARE(column0(w->lbListThemes), rows);
}

void tst_OptionsWindow::themeEditorOpensOnlyThroughItsOpener()
{
    wOptions *w = wOptions::accessor();
    w->doToolbarAction(QStringLiteral("Themes"));
    QVERIFY(!w->abbAdd(wOptions::PageThemes)->isEnabled());
    // Installing an opener takes effect on the window that is already open: its Add button on the
    // Themes page turns on at once.
    wOptions::setThemeEditorOpener([this](wOptions *, int row, bool duplicate) {
        m_themeOpens.append({row, duplicate});
    });
    QVERIFY(w->abbAdd(wOptions::PageThemes)->isEnabled());

    // No selection: nothing opens.
    w->listDoubleClick(wOptions::PageThemes);
    w->abbDuplicate_Pressed();
    QVERIFY(m_themeOpens.isEmpty());

    selectRow(w->lbListThemes, 0);
    w->listCellClick(wOptions::PageThemes, 0, 0);
    QVERIFY(w->abbDuplicate->isEnabled());
    w->listDoubleClick(wOptions::PageThemes);
    // The double click turns the Duplicate button off but leaves the row selected, so calling its
    // handler directly still reports row 0.
    QVERIFY(!w->abbDuplicate->isEnabled());
    w->abbDuplicate_Pressed();
    w->abbAdd_Pressed(wOptions::PageThemes);
    // The three calls in order: the double click edits row 0, Duplicate copies row 0, and Add
    // passes -1 because it has no source row.
    QCOMPARE(m_themeOpens, (QList<std::pair<int, bool>>{{0, false}, {0, true}, {-1, false}}));
}

void tst_OptionsWindow::abbreviationBoxSwitchesAndSaves()
{
    wOptions *w = wOptions::accessor();
    w->doToolbarAction(QStringLiteral("Abbreviations"));
    QTreeWidget *list = w->lbListAbbreviations;
    // Store order, not sorted.
    QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("b"));
    QCOMPARE(list->topLevelItem(1)->text(1), QStringLiteral("a"));
    QCOMPARE(list->sizeHintForRow(0), 20);
    selectRow(list, 0);
    list->setFocus();

    // A press on row 1's box switches entry 1 and keeps the selection.
    const QRect box = list->visualItemRect(list->topLevelItem(1));
    // The position comes from visualItemRect(), which is relative to the viewport, so the click
    // goes to the viewport. x = 10 lies in the check box column, and y is the middle of row 1.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(10, box.center().y()));
    QCOMPARE(wOptions::selectedIndex(list), 0);
    // A press on the box is no click on the row: the selection stays on row 0 and Remove is not
    // turned on.
    QVERIFY(!w->abbRemove(wOptions::PageAbbreviations)->isEnabled());
    // The entries are loaded from the file again, which shows that the switch was saved at once,
    // and that "b" still comes first.
    gAbbreviations::gAbbrLoad();
    QCOMPARE(gAbbreviations::Abbreviations().at(1).Active, true);
    QCOMPARE(gAbbreviations::Abbreviations().at(0).Desc, QStringLiteral("b"));

    // Space switches the current entry; twice restores.
    QTest::keyClick(list, Qt::Key_Space);
    gAbbreviations::gAbbrLoad();
    QCOMPARE(gAbbreviations::Abbreviations().at(0).Active, false);
    QTest::keyClick(list, Qt::Key_Space);
    gAbbreviations::gAbbrLoad();
    QCOMPARE(gAbbreviations::Abbreviations().at(0).Active, true);
}

void tst_OptionsWindow::newAbbreviationIsActive()
{
    wOptions *w = wOptions::accessor();
    w->doToolbarAction(QStringLiteral("Abbreviations"));
    w->abbAdd_Pressed(wOptions::PageAbbreviations);
    wAbbreviationMod *editor = wAbbreviationMod::instance();
    // -1 tells the sheet that it makes a new entry and does not edit a row.
    QCOMPARE(editor->selectedRow, -1);
    editor->efDesc->setText(QStringLiteral("sig"));
    editor->pbOK_Action();
    gAbbreviations::gAbbrLoad();
    QCOMPARE(int(gAbbreviations::Abbreviations().size()), 3);
    // The new entry goes to the end of the store, after the two that were there, and is active
    // although the test never touches a check box.
    QCOMPARE(gAbbreviations::Abbreviations().back().Desc, QStringLiteral("sig"));
    QCOMPARE(gAbbreviations::Abbreviations().back().Active, true);
}

void tst_OptionsWindow::contactKeyOnlyUnderItsRole()
{
    wOptions *w = wOptions::accessor();
    w->doToolbarAction(QStringLiteral("Contacts"));
    QTreeWidget *list = w->lbListContacts;
    QCOMPARE(column0(list), (QStringList{"Ann", "Bob"}));
    const QTreeWidgetItem *ann = list->topLevelItem(0);
    for (int c = 0; c < list->columnCount(); ++c) {
        // These are the roles whose text a list shows, explains or passes to a screen reader,
        // together with the window's own tag role. The key may be in none of them, in no column.
        // The casts give the list a single type to loop over.
        for (int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole), int(Qt::AccessibleTextRole),
                         int(Qt::StatusTipRole), int(Qt::WhatsThisRole), int(wOptions::kTagRole)})
            QVERIFY(!ann->data(c, role).toString().contains(QStringLiteral("secret")));
    }
    // The key travels with the row under a role of its own in column 5, and contactRow() reads it
    // back from there, so a save of the page does not lose it.
    QCOMPARE(ann->data(5, wOptions::kContactKeyRole).toString(), QStringLiteral("secret-key-of-ann"));
    QCOMPARE(w->contactRow(0).Key, QStringLiteral("secret-key-of-ann"));

    // "Bonjour" stays in the row after the page's own save; the store keeps it empty.
    gContacts::Contact bob = w->contactRow(1);
    bob.Emailaddress = QStringLiteral("Bonjour");
    w->contactRowSet(1, bob);
    w->doContactsSave();
    // After the save the row shows the word and the stored contact differs from it: the word has
    // become the local network type and the address is empty. The page must not refill this row
    // from the store after its own save.
    QCOMPARE(list->topLevelItem(1)->text(2), QStringLiteral("Bonjour"));
    QCOMPARE(gContacts::Contacts().at(1).Emailaddress, QString());
    QCOMPARE(gContacts::Contacts().at(1).Type, gContacts::kTypeLocalNetwork);
}

void tst_OptionsWindow::contactRowsFollowChangesElsewhere()
{
    wOptions *w = wOptions::accessor();
    w->doToolbarAction(QStringLiteral("Contacts"));
    selectRow(w->lbListContacts, 1);
    // The send window records the channel used for Ann.
    gContacts::ContactsSetLastSendMethod(QStringLiteral("ann@example.org"), gContacts::kTypeMail);
    QCOMPARE(w->contactRow(0).Type, gContacts::kTypeMail);
    QCOMPARE(wOptions::selectedIndex(w->lbListContacts), 1); // Bob stays chosen

    // A page save afterwards keeps it.
    w->doContactsSave();
    gContacts::ContactsLoad();
    QCOMPARE(gContacts::Contacts().at(0).Type, gContacts::kTypeMail);
}

void tst_OptionsWindow::senderArrivingDuringAnEditIsKept()
{
    wOptions *w = wOptions::accessor();
    w->doToolbarAction(QStringLiteral("Contacts"));
    selectRow(w->lbListContacts, 1);
    w->listDoubleClick(wOptions::PageContacts);
    wContactMod *editor = wContactMod::instance();
    QCOMPARE(editor->efName->text(), QStringLiteral("Bob"));
    editor->efName->setText(QStringLiteral("Robert"));

    // A note from someone new arrives on the local network while the sheet is open.
    gContacts::ReceivedNote note;
    note.sender = QStringLiteral("carol");
    // The receive rules add an unknown sender to the contact store, so from here on the store has
    // a contact that the rows on the page don't show.
    const gContacts::ReceiveDecision decision =
        gContacts::ContactsReceiveRules(gContacts::Transport::LocalNetwork, note);
    QVERIFY(decision.senderAdded);
    QCOMPARE(w->lbListContacts->topLevelItemCount(), 2); // rows left alone while the sheet is open

    // The save starts from two rows but must keep the third contact. "Bob" has to be gone as well,
    // which shows that the row was renamed and not added a second time.
    editor->pbSave_Action();
    gContacts::ContactsLoad();
    QStringList users;
    QStringList names;
    for (const gContacts::Contact &c : gContacts::Contacts()) {
        users << c.User;
        names << c.Name;
    }
    QVERIFY(users.contains(QStringLiteral("carol")));
    QVERIFY(names.contains(QStringLiteral("Robert")));
    QVERIFY(!names.contains(QStringLiteral("Bob")));
}

void tst_OptionsWindow::learntSenderKeepsItsChannel_data()
{
    QTest::addColumn<QString>("user"); // the user id typed in the contact sheet ("": kept as it is)
    QTest::addColumn<QString>("learnt");
    QTest::newRow("page-saved") << ""
                                << "R";
    // The sheet gets the same user id typed again. That is no change, so the mark stays; only a
    // different id, as in the next case, clears it.
    QTest::newRow("edited-in-the-sheet") << "carol"
                                         << "R";
    QTest::newRow("user-id-typed-anew") << "carol.online"
                                        << "";
}

void tst_OptionsWindow::learntSenderKeepsItsChannel()
{
    // A sender learnt from the local network keeps that mark (its user id is a name there, no online
    // user) through the page's save and the contact sheet, until its user id is typed anew.
    QFETCH(QString, user);
    QFETCH(QString, learnt);
    gContacts::ReceivedNote note;
    note.sender = QStringLiteral("carol");
    QVERIFY(gContacts::ContactsReceiveRules(gContacts::Transport::LocalNetwork, note).senderAdded);
    // The learnt contact is written to the file as well, before the window is opened and turned to
    // Contacts.
    QVERIFY(gContacts::ContactsSaveLearnt().ok());
    wOptions *w = wOptions::accessor();
    w->doToolbarAction(QStringLiteral("Contacts"));
    QCOMPARE(column0(w->lbListContacts), (QStringList{"Ann", "Bob", "carol"}));
    if (user.isEmpty()) {
        w->doContactsSave();
    } else {
        selectRow(w->lbListContacts, 2);
        w->listDoubleClick(wOptions::PageContacts);
        wContactMod *editor = wContactMod::instance();
        QCOMPARE(editor->efUser->text(), QStringLiteral("carol"));
        editor->efName->setText(QStringLiteral("Carol"));
        editor->efUser->setText(user);
        editor->pbSave_Action();
    }
    QVERIFY(gContacts::ContactsLoad().ok());
    // Searched by the start of the user id, because the last case has turned "carol" into
    // "carol.online". The result is checked against end() before it is read.
    const auto carol = std::find_if(gContacts::Contacts().begin(), gContacts::Contacts().end(),
                                    [](const gContacts::Contact &c) { return c.User.startsWith("carol"); });
    QVERIFY(carol != gContacts::Contacts().end());
    QCOMPARE(carol->User, user.isEmpty() ? QStringLiteral("carol") : user);
    QCOMPARE(carol->Learnt, learnt);
}

void tst_OptionsWindow::groupNamesDropSeparators_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("kept");
    QTest::newRow("comma-typed") << "a,"
                                 << "a";
    // A comma and a dot are dropped from pasted text while the rest is kept: the input is cleaned
    // and not refused as a whole.
    QTest::newRow("pasted") << "a,b.c"
                            << "abc";
    QTest::newRow("plain") << "Family"
                           << "Family";
}

void tst_OptionsWindow::groupNamesDropSeparators()
{
    QFETCH(QString, input);
    QFETCH(QString, kept);
    QLineEdit field;
    field.setValidator(new cGroupNameValidator(&field));
    // insert() hands the validator the whole text at once, as a paste does; the second field below
    // gets the same text one key at a time. Both ways must end with the same name.
    field.insert(input);
    QCOMPARE(field.text(), kept);
    QLineEdit typed;
    typed.setValidator(new cGroupNameValidator(&typed));
    QTest::keyClicks(&typed, input);
    QCOMPARE(typed.text(), kept);
}

void tst_OptionsWindow::groupEditsSaveInOrder()
{
    wOptions *w = wOptions::accessor();
    w->activateWindow();
    w->doToolbarAction(QStringLiteral("Groups"));
    QTreeWidget *list = w->lbListGroups;
    const QString path = dataFile(gContacts::UserGroupsFileName());
    const QString before = readText(path);

    // Add twice without typing: nothing stored.
    for (int i = 0; i < 2; ++i) {
        w->abbAdd_Pressed(wOptions::PageGroups);
        QLineEdit *empty = openEditor(list);
        QVERIFY(empty);
        QTest::keyClick(empty, Qt::Key_Return); // the edit ends
        // The window sets selectedRow to -1 when an in-place edit has ended, so this is the sign
        // to wait for before the next step.
        QTRY_COMPARE_WITH_TIMEOUT(w->selectedRow, -1, 20000);
        QVERIFY(!openEditor(list));
    }
    // The two stored groups and the two rows left empty make four. Empty names stay in the list
    // but are not written, so the file has not changed.
    QCOMPARE(list->topLevelItemCount(), 4);
    QCOMPARE(readText(path), before);

    // Rename "Work" in place to "Alpha": it moves into order.
    const int row = int(column0(list).indexOf(QStringLiteral("Work")));
    selectRow(list, row);
    w->listCellClick(wOptions::PageGroups, row, 0);
    w->listDoubleClick(wOptions::PageGroups);
    QLineEdit *editor = openEditor(list);
    QVERIFY(editor);
    QCOMPARE(editor->font().pixelSize(), 20);
    QVERIFY(!w->abbRemove(wOptions::PageGroups)->isEnabled());
    // With the old name selected the typed letters replace it. The comma is dropped on the way, so
    // "Al,pha" becomes "Alpha".
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Al,pha"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(w->selectedRow, -1, 20000);
    gContacts::UserGroupsLoad();
    QCOMPARE(gContacts::UserGroups(), (QStringList{"Alpha", "Friends"}));
    // Only the last two rows are compared, since the empty rows from above may still stand before
    // them.
    QCOMPARE(column0(list).mid(column0(list).size() - 2), (QStringList{"Alpha", "Friends"}));
}

void tst_OptionsWindow::groupAddEditorAndEscape()
{
    wOptions *w = wOptions::accessor();
    w->activateWindow();
    w->doToolbarAction(QStringLiteral("Groups"));
    QTreeWidget *list = w->lbListGroups;
    const QStringList before = column0(list);
    const QString file = readText(dataFile(gContacts::UserGroupsFileName()));

    w->abbAdd_Pressed(wOptions::PageGroups);
    QLineEdit *editor = openEditor(list);
    QVERIFY(editor);
    // The editor lies on its own row: it covers none of the row above, nor the one it edits falls short.
    const int added = list->topLevelItemCount() - 1;
    const QRect above = list->visualItemRect(list->topLevelItem(added - 1));
    // The rows may still be laid out anew just after the editor opens, so its position is waited
    // for. The editor's geometry and the row rectangles can be compared because both are relative
    // to the list's viewport.
    QTRY_VERIFY(!editor->geometry().intersects(above));
    QVERIFY(list->visualItemRect(list->topLevelItem(added)).contains(editor->geometry()));
    QVERIFY(lookShot(w, QStringLiteral("groups-new-row-editor")));

    // Escape takes the new row back; the list and the file are as before.
    QTest::keyClick(editor, Qt::Key_Escape);
    QTRY_COMPARE_WITH_TIMEOUT(w->selectedRow, -1, 20000);
    QCOMPARE(column0(list), before);
    QCOMPARE(readText(dataFile(gContacts::UserGroupsFileName())), file);
    // With no editor open the rows have their plain height of 18.
    QCOMPARE(list->visualItemRect(list->topLevelItem(0)).height(), 18);
}

void tst_OptionsWindow::layerAreasOnePerScreen()
{
    wOptions *w = wOptions::accessor();
    const int screens = int(QGuiApplication::screens().size());
    w->cbShowLayerRects->setChecked(true);
    QCOMPARE(int(w->LayersOverlay.size()), screens);
    for (int i = 0; i < screens; ++i)
        QCOMPARE(w->LayersOverlay.at(size_t(i))->geometry(), QGuiApplication::screens().at(i)->geometry());
    w->cbShowLayerRects->setChecked(false);
    QVERIFY(w->LayersOverlay.empty());
    w->cbShowLayerRects->setChecked(true);
    QCOMPARE(int(w->LayersOverlay.size()), screens);
    QVERIFY(!w->LayersOverlay.front()->picture().isNull());

    // A save while shown rebuilds; a load turns "Show" off.
    selectRow(w->lbListLayers, 2);
    w->abbRemove_Pressed(wOptions::PageLayers);
    QCOMPARE(int(w->LayersOverlay.size()), screens);
    w->doToolbarAction(QStringLiteral("Layers"));
    QVERIFY(!w->cbShowLayerRects->isChecked());
    QVERIFY(w->LayersOverlay.empty());
}

void tst_OptionsWindow::layerAreaPicture_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<bool>("filled");
    QTest::newRow("marked-ignores-case") << "Home"
                                         << "HOME" << QRect(100, 100, 200, 150) << true;
    QTest::newRow("other-not-filled") << "Home"
                                      << "Work" << QRect(100, 100, 200, 150) << false;
    // An empty selection is compared like any other name, so it marks a layer whose name is empty
    // too.
    QTest::newRow("empty-selection-marks-empty-name") << ""
                                                      << "" << QRect(100, 100, 200, 150) << true;
    QTest::newRow("narrow-area-drawn") << "Slim"
                                       << "Slim" << QRect(100, 100, 12, 150) << true;
    QTest::newRow("cut-at-the-edge") << "Edge"
                                     << "Edge" << QRect(-50, 100, 200, 150) << true;
}

void tst_OptionsWindow::layerAreaPicture()
{
    QFETCH(QString, name);
    QFETCH(QString, selected);
    QFETCH(QRect, area);
    QFETCH(bool, filled);
    gLayers::LayerTable table;
    table.append({name, "0", "0", "0", QString::number(area.left()), QString::number(area.top()),
                  QString::number(area.width()), QString::number(area.height()), "1", "1", "V"});
    const QRect screen(0, 0, 640, 480);
    const QImage image = gLayerAreas::picture(screen, table, selected, QStringLiteral("Sans"));
    QCOMPARE(image.size(), screen.size());
    // A point well inside the visible part of the area, near its bottom and away from the name.
    // For the area from 100 with width 200 it is x = 200; for the one starting at -50 it is 0 +
    // 100 + 25 = 125, left of its last column 149. In both, y is 249 - 10 = 239.
    const QPoint inside(std::max(area.left(), 0) + area.width() / 2 - (area.left() < 0 ? area.left() / 2 : 0),
                        area.bottom() - 10);
    const QColor fill = image.pixelColor(inside);
    if (filled) {
        // The fill is about half transparent. The small tolerances allow for rounding in the
        // stored colours.
        QVERIFY2(qAbs(fill.alpha() - 128) <= 2, qPrintable(QString::number(fill.alpha())));
        QVERIFY(qAbs(fill.red() - 170) <= 3);
    } else {
        QCOMPARE(fill.alpha(), 0);
    }
    // The outline lies on the area's left edge (when on the screen); nothing outside it.
    if (area.left() >= 0)
        QVERIFY(image.pixelColor(area.left(), area.center().y()).alpha() > 0);
    QCOMPARE(image.pixelColor(area.right() + 20, area.bottom() + 20).alpha(), 0);
    // The name's black copy starts 30 right of the left edge, its baseline 48 below the top.
    if (!name.isEmpty() && area.left() >= 0) {
        bool dark = false;
        // For an area at (100, 100) this looks at x from 130 to 159 and y from 130 to 148. Letters
        // have soft edges, so a single dark and nearly opaque pixel is enough; the half
        // transparent fill can't pass for one. In the area only 12 wide these pixels lie right of
        // its edge, so the name is not cut off at the area.
        for (int x = area.left() + 30; x < area.left() + 60 && !dark; ++x) {
            for (int y = area.top() + 30; y <= area.top() + 48 && !dark; ++y) {
                const QColor c = image.pixelColor(x, y);
                dark = c.alpha() > 200 && c.red() < 60;
            }
        }
        QVERIFY(dark);
    }
    // Without a compositor the shape holds the strokes and names, not the fill.
    const QRegion shape = gLayerAreas::shapeWithoutCompositor(screen, table, QStringLiteral("Sans"));
    // Areas narrower than 30 are excused: with a width of 12 the middle is only 6 from either
    // edge, where the stroke of the outline may lie.
    QVERIFY(!shape.contains(QPoint(area.left() + area.width() / 2, area.bottom() - 10)) || area.width() < 30);
}

QUILLET_TEST_MAIN(tst_OptionsWindow)
#include "tst_optionswindow.moc"
