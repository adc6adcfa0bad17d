/*
 * Tests the menu wrapper MacMenu and the search field HISearchField by calling their methods and
 * by sending key and mouse events to widgets on screen. Item indexes passed to MacMenu start at 1,
 * while the QMenu behind it counts its actions from 0, so the tests convert when they reach
 * through menu(). Signals are observed with QSignalSpy or with lambdas that store the arguments in
 * locals. Menus open and report asynchronously, so steps that depend on them poll with a 20-second
 * limit.
 */
#include "QuilletTest.h"

#include "controls/HISearchField.h"
#include "controls/MacMenu.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

using namespace QuilletTest;

namespace {

// Clicks an item of a menu that is on screen, the way a user does.
void clickItem(QMenu *menu, int index)
{
    // A failed wait returns from this helper alone, not from the calling test; the callers
    // therefore check the reported item themselves afterwards.
    QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), 20000);
    // Turns the 1-based item number into a 0-based action position: item 2 is actions().at(1). The
    // index must name an existing item.
    QAction *action = menu->actions().at(index - 1);
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
}

} // namespace

// Qt Test runs the private slots as test functions; a slot ending in _data supplies the rows for
// the test of the same name, which then runs once per row.
class tst_MenuSearch : public QObject
{
    Q_OBJECT

private slots:
    void textSize_data();
    void textSize();
    void insertPlacesItem_data();
    void insertPlacesItem();
    void stylesReplaceEachOther();
    void checkedEnabledIndentIcon();
    void indexOutOfRangeReported();
    void copyIsIndependent();
    void choiceReportsHoldingMenu_data();
    void choiceReportsHoldingMenu();
    void dismissedShowReportsNothing();

    void typingRaisesTextChanged();
    void returnAcceptsAndCancelKeepsText();
    void selection();
    void searchMenuItemSelected();
    void keyDownHandlerRefusesKeys();
};

// The test sets size 12 before applying each row, so an expected 12 means the new size was
// refused. Sizes 9 and 24 are the accepted ends, 8 and 25 lie just outside, and 0 is accepted as a
// value of its own.
void tst_MenuSearch::textSize_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("expected");
    QTest::newRow("8-ignored") << 8 << 12;
    QTest::newRow("25-ignored") << 25 << 12;
    QTest::newRow("0-system-default") << 0 << 0;
    QTest::newRow("9-applied") << 9 << 9;
    QTest::newRow("24-applied") << 24 << 24;
}

void tst_MenuSearch::textSize()
{
    QFETCH(int, size);
    MacMenu menu;
    menu.SetTextFont("DejaVu Serif");
    // Read back before any size is set, so the later comparison shows that changing the size
    // leaves the family alone.
    const QString family = menu.TextFont();
    menu.SetTextSize(12);
    menu.SetTextSize(size);
    QTEST(menu.TextSize(), "expected");
    QCOMPARE(menu.TextFont(), family);
    // Sizes 0 and 8 skip the pixel check. Row 25 enters it and compares with the retained 12,
    // proving that a refused size does not reach the QMenu font either.
    if (size >= 9)
        QCOMPARE(menu.menu()->font().pixelSize(), menu.TextSize());
}

// Valid positions run from 1 to Count() + 1; with two items present, 3 puts the new one at the
// end.
void tst_MenuSearch::insertPlacesItem_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("on-top") << 1 << QStringList{"new", "a", "b"};
    QTest::newRow("in-between") << 2 << QStringList{"a", "new", "b"};
    QTest::newRow("count-plus-one-appends") << 3 << QStringList{"a", "b", "new"};
}

void tst_MenuSearch::insertPlacesItem()
{
    QFETCH(int, index);
    QFETCH(QStringList, items);
    MacMenu menu;
    menu.Append("a");
    menu.Append("b");
    menu.Insert(index, "new");
    QStringList texts;
    for (int i = 1; i <= menu.Count(); ++i)
        texts << menu.Text(i);
    QCOMPARE(texts, items);
}

void tst_MenuSearch::stylesReplaceEachOther()
{
    MacMenu menu;
    menu.Append("item");
    menu.SetBold(1, true);
    QVERIFY(menu.Bold(1));
    // An item holds one style at a time, so setting underline drops bold.
    menu.SetUnderline(1, true);
    QVERIFY(!menu.Bold(1));
    QVERIFY(menu.Underline(1));
    menu.SetItalic(1, true);
    // Clearing italic leaves the item plain; the underline that italic replaced does not come
    // back.
    menu.SetItalic(1, false);
    QVERIFY(!menu.Italic(1));
    QVERIFY(!menu.Underline(1));
}

void tst_MenuSearch::checkedEnabledIndentIcon()
{
    MacMenu menu;
    // The ampersand matters because Qt reads a single one in an action's text as a shortcut
    // marker.
    menu.Append("Name & address");
    menu.Append("Text");
    QVERIFY(!menu.Checked(1));
    menu.SetChecked(2, true);
    QVERIFY(menu.Checked(2));
    QVERIFY(!menu.Checked(1));
    menu.SetEnabled(1, false);
    QVERIFY(!menu.Enabled(1));
    menu.SetEnabled(1, true);
    QVERIFY(menu.Enabled(1));
    menu.SetIndent(1, 2);
    QCOMPARE(menu.Indent(1), 2);
    QCOMPARE(menu.Text(1), QStringLiteral("Name & address")); // the blanks and "&&" stay out of Text
    // The indent is carried as leading blanks in the action's own text, so SetText has to put them
    // back, as the next checks confirm.
    QVERIFY(menu.menu()->actions().at(0)->text().startsWith("  "));
    menu.SetText(1, "Renamed");
    QCOMPARE(menu.Text(1), QStringLiteral("Renamed"));
    QCOMPARE(menu.Indent(1), 2);
    menu.SetIcon(2, "note");
    QCOMPARE(menu.IconCode(2), QStringLiteral("note"));
}

void tst_MenuSearch::indexOutOfRangeReported()
{
    MacMenu menu;
    menu.Append("only");
    QSignalSpy errors(&menu, &MacMenu::MacOSError);
    // Three calls report here: Text past the end, SetText below 1 and Submenu past the end. Text
    // still returns an empty string.
    QCOMPARE(menu.Text(2), QString());
    menu.SetText(0, "x");
    QVERIFY(!menu.Submenu(5));
    QCOMPARE(errors.count(), 3);
    QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("GetText"));
    // Calls that never reported keep silent.
    QVERIFY(!menu.Checked(9));
    menu.Remove(9);
    QCOMPARE(errors.count(), 3);
    QCOMPARE(menu.Count(), 1);
    // A submenu query of an item without one is no error.
    QVERIFY(!menu.Submenu(1));
    QCOMPARE(errors.count(), 3);
}

void tst_MenuSearch::copyIsIndependent()
{
    MacMenu source;
    source.Append("one");
    MacMenu sub;
    sub.Append("inner");
    source.SetSubmenu(1, &sub);
    // The copy is deep: items added or renamed in it leave the source alone, and the submenu gets
    // a QMenu of its own with the same items.
    MacMenu copy(&source);
    copy.Append("two");
    copy.SetText(1, "changed");
    QCOMPARE(source.Count(), 1);
    QCOMPARE(source.Text(1), QStringLiteral("one"));
    QCOMPARE(copy.Count(), 2);
    QVERIFY(copy.Submenu(1));
    QCOMPARE(copy.Submenu(1)->Text(1), QStringLiteral("inner"));
    QVERIFY(copy.Submenu(1)->menu() != source.Submenu(1)->menu());
}

// The number is both how many submenus are built and which one is opened, so the choice is made in
// the last.
void tst_MenuSearch::choiceReportsHoldingMenu_data()
{
    QTest::addColumn<int>("submenus");
    QTest::newRow("first-submenu") << 1;
    QTest::newRow("thirty-seventh-submenu") << 37;
}

void tst_MenuSearch::choiceReportsHoldingMenu()
{
    QFETCH(int, submenus);
    QWidget window;
    window.resize(200, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    MacMenu root;
    QMenu *last = nullptr;
    for (int i = 1; i <= submenus; ++i) {
        root.Append(QString("sub %1").arg(i));
        MacMenu sub;
        sub.Append("first");
        sub.Append("second");
        root.SetSubmenu(i, &sub);
        // Keeps the raw QMenu, since the wrapper is destroyed at the end of each pass.
        last = sub.menu();
    }
    // The submenu lives on in its parent after its own wrapper is gone.
    QVERIFY(root.Submenu(submenus));
    QCOMPARE(root.Submenu(submenus)->menu(), last);

    QMenu *reportedMenu = nullptr;
    int reportedItem = 0;
    // The connection is on the root, yet the choice is made in a submenu: the signal must surface
    // at the root and name the menu holding the item.
    connect(&root, &MacMenu::Action, this, [&](MacMenu *menu, int item) {
        reportedMenu = menu->menu();
        reportedItem = item;
    });
    // Show has to return while the menu is still open, because the following lines operate it.
    root.Show(10, 10, &window);
    QTRY_VERIFY_WITH_TIMEOUT(root.menu()->isVisible(), 20000);
    QMenu *rootMenu = root.menu();
    QAction *opener = rootMenu->actions().at(submenus - 1);
    // The right arrow key opens the submenu of the active action, so the opener is made active
    // first.
    rootMenu->setActiveAction(opener);
    QTest::keyClick(rootMenu, Qt::Key_Right);
    QTRY_VERIFY_WITH_TIMEOUT(last->isVisible(), 20000);
    clickItem(last, 2);
    QTRY_COMPARE_WITH_TIMEOUT(reportedItem, 2, 20000);
    QCOMPARE(reportedMenu, last);
}

void tst_MenuSearch::dismissedShowReportsNothing()
{
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    MacMenu menu;
    menu.Append("a");
    QSignalSpy actions(&menu, &MacMenu::Action);
    menu.Show(5, 5, &window);
    QTRY_VERIFY_WITH_TIMEOUT(menu.menu()->isVisible(), 20000);
    QTest::keyClick(menu.menu(), Qt::Key_Escape);
    // Waits until the menu has closed before counting, so the check covers the whole dismissal.
    QTRY_VERIFY_WITH_TIMEOUT(!menu.menu()->isVisible(), 20000);
    QCOMPARE(actions.count(), 0);
}

void tst_MenuSearch::typingRaisesTextChanged()
{
    HISearchField field;
    // The spy must exist before show(), which raises Open.
    QSignalSpy opened(&field, &HISearchField::Open);
    field.show();
    QVERIFY(QTest::qWaitForWindowExposed(&field));
    QCOMPARE(opened.count(), 1);
    QSignalSpy changed(&field, &HISearchField::TextChanged);
    QTest::keyClicks(&field, "abc");
    QCOMPARE(changed.count(), 3);
    // Text set from code replaces the content without raising TextChanged; the count stays at the
    // three typed keys.
    field.SetText("set in code");
    QCOMPARE(changed.count(), 3);
    QCOMPARE(field.Text(), QStringLiteral("set in code"));
    QCOMPARE(opened.count(), 1);
}

void tst_MenuSearch::returnAcceptsAndCancelKeepsText()
{
    HISearchField field;
    field.SetDescriptiveText("Search");
    field.SetCancelButton(true);
    field.show();
    QVERIFY(QTest::qWaitForWindowExposed(&field));
    // Nothing to cancel in an empty field: no button shows.
    auto cancelShown = [&field] {
        const auto buttons = field.findChildren<QToolButton *>();
        for (QToolButton *button : buttons)
            if (button->defaultAction() == field.cancelAction())
                return button->isVisibleTo(&field);
        return false;
    };
    QVERIFY(!field.cancelAction()->isVisible());
    QVERIFY(!cancelShown());
    QSignalSpy accepted(&field, &HISearchField::TextAccepted);
    QSignalSpy cancelled(&field, &HISearchField::Cancel);
    QTest::keyClicks(&field, "note");
    QVERIFY(field.cancelAction()->isVisible());
    QVERIFY(cancelShown());
    QTest::keyClick(&field, Qt::Key_Return);
    QCOMPARE(accepted.count(), 1);
    // Cancelling raises the signal but leaves the text in place.
    field.cancelAction()->trigger();
    QCOMPARE(cancelled.count(), 1);
    QCOMPARE(field.Text(), QStringLiteral("note"));
    // Switching the button off hides it even though the field still holds text.
    field.SetCancelButton(false);
    QVERIFY(!field.cancelAction()->isVisible());
}

void tst_MenuSearch::selection()
{
    HISearchField field;
    field.SetText("abcdefgh");
    field.SetSelStart(1);
    field.SetSelLength(3);
    // Moving the start keeps the length: from 0-based position 2, three characters give "cde". A
    // zero length later keeps the start at 2.
    field.SetSelStart(2);
    QCOMPARE(field.SelStart(), 2);
    QCOMPARE(field.SelLength(), 3);
    QCOMPARE(field.selectedText(), QStringLiteral("cde"));
    field.SetSelLength(0);
    QCOMPARE(field.SelStart(), 2);
    QCOMPARE(field.SelLength(), 0);
}

void tst_MenuSearch::searchMenuItemSelected()
{
    HISearchField field;
    // Before SetMenu, Menu() already returns a wrapper, but one with no QMenu inside.
    QVERIFY(field.Menu());
    QVERIFY(!field.Menu()->menu());
    field.SetSearchIcon(true);
    field.show();
    QVERIFY(QTest::qWaitForWindowExposed(&field));
    MacMenu menu;
    menu.SetTextSize(11);
    menu.Append("Name");
    menu.Append("Text");
    field.SetMenu(&menu);
    // Identity is compared on the underlying QMenu, so the field may hold a different wrapper
    // around the same menu.
    QCOMPARE(field.Menu()->menu(), menu.menu());
    QMenu *shown = nullptr;
    int chosen = 0;
    connect(&field, &HISearchField::MenuItemSelected, this, [&](MacMenu *holder, int item) {
        shown = holder->menu();
        chosen = item;
    });
    field.searchAction()->trigger();
    clickItem(menu.menu(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(chosen, 2, 20000);
    QCOMPARE(shown, menu.menu());
}

void tst_MenuSearch::keyDownHandlerRefusesKeys()
{
    HISearchField field;
    QStringList seen;
    // Returning true swallows the key. The handler sees "a", "x" and "b", but "x" never reaches
    // the text.
    field.setKeyDownHandler([&seen](const QString &key) {
        seen << key;
        return key == "x";
    });
    field.show();
    QVERIFY(QTest::qWaitForWindowExposed(&field));
    QTest::keyClicks(&field, "axb");
    QCOMPARE(field.Text(), QStringLiteral("ab"));
    QCOMPARE(seen, (QStringList{"a", "x", "b"}));
}

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
QUILLET_TEST_MAIN(tst_MenuSearch)
#include "tst_menusearch.moc"
