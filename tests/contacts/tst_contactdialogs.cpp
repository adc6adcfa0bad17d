/*
 * Drives the contact editor, the new-sender defaults dialog and the abbreviation editor against
 * fake host windows. A typical test fetches a dialog through instance(), sets the row and host,
 * calls Init() to fill the fields, then clicks buttons or sends events. Results are read back from
 * the fakes, which record what a dialog hands over, and from the real contact, abbreviation and
 * preference stores. Those stores are shared by the whole process, so init() resets them before
 * each test and cleanup() closes the dialogs. Dialogs delete themselves after closing, which is
 * why tests hold them in a QPointer and wait for it to become null.
 */
#include "LookShot.h"
#include "QuilletTest.h"
#include "app/App.h"
#include "shell/MenuEN.h"

#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "common/gWindow.h"
#include "contacts/cContactsHosts.h"
#include "contacts/stores/gAbbreviations.h"
#include "contacts/stores/gContacts.h"
#include "contacts/stores/gContacts_p.h"
#include "contacts/wAbbreviationMod.h"
#include "contacts/wContactDefaults.h"
#include "contacts/wContactMod.h"
#include "notes/stores/CategoriesGlobals.h"
#include "notes/stores/gTheme.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace QuilletTest;
using gContacts::Contact;

namespace {

// Stands in for the options window: its two lists as plain rows.
class FakeOptions final : public cContactsOptionsHost
{
public:
    QWidget window;
    std::vector<Contact> contacts;
    std::vector<gAbbreviations::Abbreviation> abbreviations;
    // Both stay at -1 until a dialog calls contactRowSelect(), so a test can tell that the call
    // was made.
    int selected = -1;
    int firstVisible = -1;
    int contactSaves = 0;
    int abbreviationSaves = 0;

    QWidget *hostWindow() override { return &window; }
    // at() throws on a bad row. A row of -1 becomes a huge size_t, so reading a row for a new
    // entry fails at once instead of returning rubbish.
    Contact contactRow(int row) const override { return contacts.at(size_t(row)); }
    int contactRowAppend() override
    {
        // Adds an empty row and returns its index: with 21 rows present the new one is 21. The
        // dialog fills it afterwards through contactRowSet().
        contacts.emplace_back();
        return int(contacts.size()) - 1;
    }
    void contactRowSet(int row, const Contact &contact) override { contacts.at(size_t(row)) = contact; }
    void contactRowSelect(int row, int top) override
    {
        selected = row;
        firstVisible = top;
    }
    void doContactsSave() override { ++contactSaves; }
    gAbbreviations::Abbreviation abbreviationRow(int row) const override
    {
        return abbreviations.at(size_t(row));
    }
    int abbreviationRowAppend() override
    {
        abbreviations.emplace_back();
        return int(abbreviations.size()) - 1;
    }
    void abbreviationRowSet(int row, const gAbbreviations::Abbreviation &entry) override
    {
        abbreviations.at(size_t(row)) = entry;
    }
    void doAbbreviationsSave() override
    {
        // Unlike contact saves, which are only counted, this also goes through the real store, so
        // tests can look for the file on disk.
        ++abbreviationSaves;
        gAbbreviations::gAbbrSet(abbreviations);
        gAbbreviations::gAbbrSave();
    }
};

// Host without any rows. It only records the user names passed on after a save, so an empty list
// means that nothing was reported.
class FakeSend final : public cContactsSendHost
{
public:
    QWidget window;
    QStringList updated;
    QWidget *hostWindow() override { return &window; }
    void doUpdateAfterNewContact(const QString &user) override { updated << user; }
};

// The list's texts from top to bottom, so that content and order are compared together.
QStringList rows(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// Closes a dialog and waits until it has been deleted. The QPointer turns null on deletion, where
// a plain pointer would dangle. A failed QVERIFY leaves only this helper, but the running test is
// still marked as failed.
void closeAndSettle(QPointer<QDialog> dialog)
{
    if (dialog)
        dialog->reject();
    QVERIFY(waitFor([&] { return dialog.isNull(); }));
}

} // namespace

class tst_ContactDialogs : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs init() and cleanup() around each test function, and around each row of a
    // data-driven one.
    void init();
    void cleanup();

    void newContactInit_data();
    void newContactInit();
    void existingContactInit();
    void emailMarkOnlyForInvalidAddress_data();
    void emailMarkOnlyForInvalidAddress();
    void saveToOptionsHost();
    void saveToSendHostAddsAndSaves();
    void keyFilter_data();
    void keyFilter();
    void keyFieldPastes();
    void leavingFieldsFillsEmptyName();
    void tabbingOutOfFields();
    void droppingGroups();
    void closeWindowWritesNothing();
    void menuBarOnEachDialog_data();
    void menuBarOnEachDialog();

    void defaultsCancelWritesNothing();
    void defaultsSaveWritesBoth();

    void abbreviationAddWithEmptyFields();
    void abbreviationEditTicksInactiveRow();
    void abbreviationCancelWritesNothing();
};

void tst_ContactDialogs::init()
{
    // Tests check whether files exist in this folder, so it has to go before the stores are set up
    // again.
    QDir(gPreferences::gPrefDataFolder()).removeRecursively();
    gContacts::ContactsInit();
    gContacts::UserGroupsInit();
    gAbbreviations::gAbbrInit();
    gContacts::detail::keysReset();
    // Preferences live as long as the process and several tests change these two, so they are put
    // back here.
    gPreferences::gPref().DefaultCategory = QStringLiteral("Default");
    gPreferences::gPref().DefaultTheme = QStringLiteral("Default");
    gTheme::ThemeRelease();
    gTheme::ThemeInit();
    CategoriesGlobals::CategoriesInit();
    CategoriesGlobals::CategoriesLoad();
    // Together with the default category this gives the store two names, a count that
    // defaultsSaveWritesBoth() relies on.
    CategoriesGlobals::CategoriesCheckAdd(QStringLiteral("Work"));
}

// Runs after a failed test too, so a dialog left open cannot hand its field contents to the next
// test. Where no dialog is open, instance() makes one just to be closed.
void tst_ContactDialogs::cleanup()
{
    closeAndSettle(wContactMod::instance());
    closeAndSettle(wContactDefaults::instance());
    closeAndSettle(wAbbreviationMod::instance());
}

// The first two columns are the stored preferences, the others what the editor should show for a
// new contact. An empty category or theme means that the menu has no current entry.
void tst_ContactDialogs::newContactInit_data()
{
    QTest::addColumn<QString>("defaultCategory");
    QTest::addColumn<QString>("defaultTheme");
    QTest::addColumn<bool>("accepts");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("theme");
    // "@" stands for keeping the sender's own choice: it ticks the accept box and selects nothing
    // in the menu.
    QTest::newRow("keep-senders") << "@"
                                  << "@" << true << ""
                                  << "";
    // Stored names are matched without regard to case, and the menu shows the listed spelling:
    // "ocean" selects "Ocean".
    QTest::newRow("listed-theme-any-case") << "Default"
                                           << "ocean" << false << "Default"
                                           << "Ocean";
    QTest::newRow("localised-default-is-first-entry") << "Default"
                                                      << "Default" << false << "Default"
                                                      << "Default";
    // A name that is no longer listed leaves the menu without a choice; it does not fall back to
    // the first entry.
    QTest::newRow("unlisted-names") << "Gone"
                                    << "Gone" << false << ""
                                    << "";
}

void tst_ContactDialogs::newContactInit()
{
    QFETCH(QString, defaultCategory);
    QFETCH(QString, defaultTheme);
    QFETCH(bool, accepts);
    gPreferences::gPref().DefaultCategory = defaultCategory;
    gPreferences::gPref().DefaultTheme = defaultTheme;
    FakeSend send;
    wContactMod *editor = wContactMod::instance();
    QCOMPARE(gWindow::gWinType().count(QStringLiteral("wContactMod")), 1);
    // The row and the host must be in place before Init(), which fills the fields from them. A row
    // of -1 means a new contact.
    editor->showOn(&send.window);
    editor->selectedRow = -1;
    editor->setConnectedTo(&send);
    // Init() has to empty the fields itself, even when the same dialog object already holds text.
    editor->efName->setText(QStringLiteral("left over"));
    editor->Init();
    QVERIFY(editor->efName->text().isEmpty());
    QCOMPARE(editor->efType, 0);
    QCOMPARE(editor->cbAcceptCategory->isChecked(), accepts);
    QCOMPARE(editor->cbAcceptTheme->isChecked(), accepts);
    QTEST(editor->pmCategory->currentText(), "category");
    QTEST(editor->pmTheme->currentText(), "theme");
    QCOMPARE(editor->lbListGroupsYes->count(), 0);
    // The theme menu lists the default theme once, first; the category menu lists it twice.
    QCOMPARE(editor->pmTheme->itemText(0), QStringLiteral("Default"));
    // Each comparison adds 0 or 1, so the sum is the number of entries reading "default" in any
    // case.
    int defaults = 0;
    for (int i = 0; i < editor->pmTheme->count(); ++i)
        defaults += editor->pmTheme->itemText(i).compare(QStringLiteral("default"), Qt::CaseInsensitive) == 0;
    QCOMPARE(defaults, 1);
    QCOMPARE(editor->pmCategory->itemText(0), QStringLiteral("Default"));
    // The second Default comes at index 2, followed by Work, which init() added to the categories
    // store.
    QCOMPARE(editor->pmCategory->itemText(2), QStringLiteral("Default"));
    QCOMPARE(editor->pmCategory->itemText(3), QStringLiteral("Work"));
}

// With a row of 0 or more, Init() copies that host row into the fields. Names that the menus do
// not list must not select some other entry by accident.
void tst_ContactDialogs::existingContactInit()
{
    FakeOptions options;
    Contact row;
    row.Name = QStringLiteral("Ann");
    row.User = QStringLiteral("ann");
    row.Emailaddress = QStringLiteral("ann@example.org");
    row.Key = QStringLiteral("the-key");
    // The text is split at the commas and empty parts are dropped, but spaces are kept: this gives
    // "Family" and " Work", with its leading space.
    row.Group = QStringLiteral("Family,, Work");
    row.Type = 3;
    row.AcceptCategory = true;
    // Not among the themes, so the theme menu ends at -1. The category was left empty, and its
    // menu ends at -1 as well.
    row.Theme = QStringLiteral("Deleted theme");
    options.contacts = {row};
    wContactMod *editor = wContactMod::instance();
    editor->showOn(&options.window);
    editor->selectedRow = 0;
    editor->setConnectedTo(&options);
    editor->Init();
    QCOMPARE(editor->efName->text(), QStringLiteral("Ann"));
    QCOMPARE(rows(editor->lbListGroupsYes), (QStringList{"Family", " Work"}));
    QCOMPARE(editor->efType, 3);
    QVERIFY(editor->cbAcceptCategory->isChecked());
    QCOMPARE(editor->pmCategory->currentIndex(), -1);
    QCOMPARE(editor->pmTheme->currentIndex(), -1);
    QVERIFY(editor->ciStop->isHidden());
    // The key is shown masked only.
    QCOMPARE(editor->efKey->echoMode(), QLineEdit::Password);
    QVERIFY(!editor->efKey->displayText().contains(QStringLiteral("the-key")));
}

// The mark is for an address that is present but invalid. An empty one is not marked, whether the
// contact is new or already exists.
void tst_ContactDialogs::emailMarkOnlyForInvalidAddress_data()
{
    QTest::addColumn<int>("selectedRow");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("marked");
    QTest::newRow("new-contact-empty") << -1 << "" << false;
    QTest::newRow("existing-without-address") << 0 << "" << false;
    QTest::newRow("existing-valid") << 0 << "ann@example.org" << false;
    QTest::newRow("existing-invalid") << 0 << "ann at example" << true;
}

void tst_ContactDialogs::emailMarkOnlyForInvalidAddress()
{
    QFETCH(int, selectedRow);
    QFETCH(QString, address);
    FakeOptions options;
    Contact row;
    row.User = QStringLiteral("ann");
    row.Emailaddress = address;
    options.contacts = {row};
    wContactMod *editor = wContactMod::instance();
    editor->showOn(&options.window);
    editor->selectedRow = selectedRow;
    editor->setConnectedTo(&options);
    editor->Init();
    // isHidden() reports the widget's own state. isVisible() would also depend on its parent
    // windows being on screen.
    QTEST(!editor->ciStop->isHidden(), "marked");
}

// Saves an edited row first, then a new one, through the same host. The edit must replace row 20
// in place, while the new contact must add row 21.
void tst_ContactDialogs::saveToOptionsHost()
{
    FakeOptions options;
    // Enough rows for the scroll position to matter: saving row 20 asks for row 15 at the top,
    // five rows above the selected one.
    for (int i = 0; i < 21; ++i) {
        Contact row;
        row.User = QStringLiteral("u%1").arg(i);
        options.contacts.push_back(row);
    }
    // The test never touches the type in the editor, so finding 2 after saving shows that Init()
    // and the save carry it through.
    options.contacts[20].Type = 2;
    wContactMod *editor = wContactMod::instance();
    editor->showOn(&options.window);
    editor->selectedRow = 20;
    editor->setConnectedTo(&options);
    editor->Init();
    editor->efName->setText(QStringLiteral("Zoe"));
    // Spaces and the tab at both ends are cut off while the inner space stays, so "padded key" is
    // stored.
    editor->efKey->setText(QStringLiteral("  padded key \t"));
    QMimeData family, work;
    family.setData(wContactMod::groupMimeType(), "Family");
    work.setData(wContactMod::groupMimeType(), "Work");
    // Dropped in reverse order on purpose: the list sorts itself, and the saved group text reads
    // "Family,Work".
    editor->lbListGroupsYes_DropObject(&work);
    editor->lbListGroupsYes_DropObject(&family);
    // Accepting the sender's theme also means that no theme name is stored, as the empty Theme
    // below shows.
    editor->cbAcceptTheme->click();
    // Saving closes the dialog and leads to its deletion, so from here on only the guard can tell
    // whether the editor still exists.
    QPointer<QDialog> guard(editor);
    editor->pbSave->click();
    QCOMPARE(options.contacts.size(), size_t(21));
    // Refers into the vector. Appending a row, as the second half does, may move the elements, so
    // it must not be used after that.
    const Contact &saved = options.contacts[20];
    QCOMPARE(saved.Name, QStringLiteral("Zoe"));
    QCOMPARE(saved.User, QStringLiteral("u20"));
    QCOMPARE(saved.Key, QStringLiteral("padded key"));
    QCOMPARE(saved.Group, QStringLiteral("Family,Work"));
    QCOMPARE(saved.Type, 2);
    QVERIFY(saved.AcceptTheme);
    QCOMPARE(saved.Theme, QString());
    QCOMPARE(options.selected, 20);
    QCOMPARE(options.firstVisible, 15);
    QCOMPARE(options.contactSaves, 1);
    // The old dialog has to be gone before instance() is called again; otherwise the second half
    // could get the one that is closing.
    QVERIFY(waitFor([&] { return guard.isNull(); }));

    // A new contact appends a row.
    editor = wContactMod::instance();
    editor->showOn(&options.window);
    editor->selectedRow = -1;
    editor->setConnectedTo(&options);
    editor->Init();
    editor->pbSave->click();
    QCOMPARE(options.contacts.size(), size_t(22));
    QCOMPARE(options.selected, 21);
}

// With this host a new contact goes into the global contacts store, and the host is told the user
// name afterwards.
void tst_ContactDialogs::saveToSendHostAddsAndSaves()
{
    FakeSend send;
    wContactMod *editor = wContactMod::instance();
    editor->showOn(&send.window);
    editor->selectedRow = -1;
    editor->setConnectedTo(&send);
    editor->Init();
    editor->efUser->setText(QStringLiteral("newbie"));
    editor->efEmailaddress->setText(QStringLiteral("Bonjour"));
    // A new contact starts with type 0 in the editor, so the type 1 found below must come from the
    // store's own rules for adding.
    editor->pbSave->click();
    QCOMPARE(send.updated, QStringList{"newbie"});
    QCOMPARE(gContacts::ContactsCount(), 1);
    QCOMPARE(gContacts::Contacts().front().Type, 1); // the add rules still apply
    // Saved at once: a reload keeps it.
    gContacts::ContactsLoad();
    QVERIFY(!gContacts::ContactsIsANewUser(QStringLiteral("newbie")));
}

// Refused keys must leave text and cursor alone; the others must have an effect. Return, Enter and
// Escape matter most, since a QDialog would otherwise take them as its default button or as
// cancel.
void tst_ContactDialogs::keyFilter_data()
{
    QTest::addColumn<int>("key");
    // Key and modifiers travel as plain numbers and are cast back in keyFilter().
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("refused");
    QTest::newRow("return") << int(Qt::Key_Return) << 0 << true;
    QTest::newRow("enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true;
    QTest::newRow("escape") << int(Qt::Key_Escape) << 0 << true;
    QTest::newRow("forward-delete") << int(Qt::Key_Delete) << 0 << true;
    QTest::newRow("home") << int(Qt::Key_Home) << 0 << true;
    QTest::newRow("end") << int(Qt::Key_End) << 0 << true;
    QTest::newRow("page-up") << int(Qt::Key_PageUp) << 0 << true;
    QTest::newRow("page-down") << int(Qt::Key_PageDown) << 0 << true;
    QTest::newRow("backspace") << int(Qt::Key_Backspace) << 0 << false;
    QTest::newRow("left-arrow") << int(Qt::Key_Left) << 0 << false;
    QTest::newRow("letter") << int(Qt::Key_K) << 0 << false;
    QTest::newRow("ctrl-a") << int(Qt::Key_A) << int(Qt::ControlModifier) << false;
}

void tst_ContactDialogs::keyFilter()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, refused);
    FakeSend send;
    wContactMod *editor = wContactMod::instance();
    editor->showOn(&send.window);
    editor->selectedRow = -1;
    editor->setConnectedTo(&send);
    editor->Init();
    editor->efKey->setFocus();
    editor->efKey->setText(QStringLiteral("abc"));
    // With the cursor after "a" each accepted key leaves a trace: Backspace gives "bc", Left moves
    // to 0, K adds a letter and Ctrl+A selects. Of the refused ones, Delete would remove "b", Home
    // would move to 0 and End to 3.
    editor->efKey->setCursorPosition(1);
    QPointer<QDialog> guard(editor);
    QTest::keyClick(editor->efKey, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // The guard is checked first, because the editor pointer must not be used if the key closed
    // and deleted the dialog.
    QVERIFY(guard);
    QVERIFY(editor->isVisible()); // a refused Return or Escape neither saves nor cancels
    QCOMPARE(send.updated.size(), 0);
    if (refused) {
        QCOMPARE(editor->efKey->text(), QStringLiteral("abc"));
        QCOMPARE(editor->efKey->cursorPosition(), 1);
    } else {
        // Any one of the three changes is enough, since the accepted keys act in different ways.
        QVERIFY(editor->efKey->text() != QStringLiteral("abc") || editor->efKey->cursorPosition() != 1 ||
                editor->efKey->hasSelectedText());
    }
}

// Goes through the real clipboard and a real Ctrl+V, to show that the key filter lets the shortcut
// pass.
void tst_ContactDialogs::keyFieldPastes()
{
    FakeSend send;
    wContactMod *editor = wContactMod::instance();
    editor->showOn(&send.window);
    editor->setConnectedTo(&send);
    editor->Init();
    QApplication::clipboard()->setText(QStringLiteral("pasted-key"));
    editor->efKey->setFocus();
    QTest::keyClick(editor->efKey, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(editor->efKey->text(), QStringLiteral("pasted-key"));
}

// Calls the focus handlers directly, so no window has to be active. The user name or the address
// fills the name only while that is empty.
void tst_ContactDialogs::leavingFieldsFillsEmptyName()
{
    FakeSend send;
    wContactMod *editor = wContactMod::instance();
    editor->showOn(&send.window);
    editor->setConnectedTo(&send);
    editor->Init();
    editor->efUser->setText(QStringLiteral("alice"));
    editor->efUser_LostFocus();
    QCOMPARE(editor->efName->text(), QStringLiteral("alice"));
    // A name that is already there wins: leaving the user field again must not replace "Bob" with
    // "alice".
    editor->efName->setText(QStringLiteral("Bob"));
    editor->efUser_LostFocus();
    QCOMPARE(editor->efName->text(), QStringLiteral("Bob"));
    // Emptied again so that the address gets its turn to fill the name.
    editor->efName->clear();
    editor->efEmailaddress->setText(QStringLiteral("b@example.org"));
    editor->efEmailaddress_LostFocus();
    QCOMPARE(editor->efName->text(), QStringLiteral("b@example.org"));
    editor->efKey->setText(QStringLiteral("  k  "));
    editor->efKey_LostFocus();
    QCOMPARE(editor->efKey->text(), QStringLiteral("k"));
}

void tst_ContactDialogs::tabbingOutOfFields()
{
    // The same rules when the user really moves the focus on.
    FakeSend send;
    send.window.show();
    wContactMod *editor = wContactMod::instance();
    editor->showOn(&send.window);
    editor->setConnectedTo(&send);
    editor->Init();
    // Keyboard focus, and with it the focus-out events under test, works only in an active window.
    QVERIFY(QTest::qWaitForWindowActive(editor));
    editor->efUser->setFocus();
    QVERIFY(waitFor([&] { return editor->efUser->hasFocus(); }));
    QTest::keyClicks(editor->efUser, QStringLiteral("carol"));
    QTest::keyClick(editor->efUser, Qt::Key_Tab);
    QVERIFY(waitFor([&] { return !editor->efUser->hasFocus(); }));
    QCOMPARE(editor->efName->text(), QStringLiteral("carol"));
    editor->efKey->setFocus();
    QVERIFY(waitFor([&] { return editor->efKey->hasFocus(); }));
    QTest::keyClicks(editor->efKey, QStringLiteral("  spaced  "));
    // Any other control would do here; moving the focus away is what trims the key.
    editor->cbBlack->setFocus();
    QVERIFY(waitFor([&] { return !editor->efKey->hasFocus(); }));
    QCOMPARE(editor->efKey->text(), QStringLiteral("spaced"));
}

// Covers dropping, sorting, duplicates and removal by direct calls first, then repeats a drop with
// real drag events.
void tst_ContactDialogs::droppingGroups()
{
    FakeSend send;
    wContactMod *editor = wContactMod::instance();
    editor->showOn(&send.window);
    editor->setConnectedTo(&send);
    editor->Init();
    for (const char *name : {"Gamma", "Beta", "Work"}) {
        QMimeData data;
        data.setData(wContactMod::groupMimeType(), name);
        editor->lbListGroupsYes_DropObject(&data);
    }
    QMimeData lower, alpha, foreign;
    // Of these three only "Alpha" is added. "work" equals the listed "Work" apart from case, and
    // the plain text lacks the group format, so three rows become four.
    lower.setData(wContactMod::groupMimeType(), "work");
    alpha.setData(wContactMod::groupMimeType(), "Alpha");
    foreign.setText(QStringLiteral("Plain"));
    editor->lbListGroupsYes_DropObject(&lower);
    editor->lbListGroupsYes_DropObject(&alpha);
    editor->lbListGroupsYes_DropObject(&foreign);
    QCOMPARE(rows(editor->lbListGroupsYes), (QStringList{"Alpha", "Beta", "Gamma", "Work"}));
    editor->bbRemoveGroup_Action(); // nothing selected
    QCOMPARE(editor->lbListGroupsYes->count(), 4);
    // Row 1 of the sorted list is "Beta".
    editor->lbListGroupsYes->setCurrentRow(1);
    editor->bbRemoveGroup_Action();
    QCOMPARE(rows(editor->lbListGroupsYes), (QStringList{"Alpha", "Gamma", "Work"}));

    // A row dragged out of "Available" and dropped on "Classified", through the lists' own events.
    gContacts::UserGroupsSet({QStringLiteral("Club")});
    QVERIFY(gContacts::UserGroupsSave());
    // Init() filled this list before "Club" existed, so it has to be loaded again.
    editor->doLoadListGroupsNo();
    QListWidget *available = editor->lbListGroupsNo;
    // The list's own model builds the data, just as for a real drag. The caller owns the result,
    // and it must outlive both events below, which keep only a plain pointer to it.
    std::unique_ptr<QMimeData> dragged(available->model()->mimeData({available->model()->index(0, 0)}));
    QVERIFY(dragged);
    // Item views receive their drag and drop events on the viewport, not on the list widget
    // itself.
    QWidget *target = editor->lbListGroupsYes->viewport();
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, dragged.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    // A target that refuses the enter event would not be sent a drop in a real drag, so this is
    // checked first.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, dragged.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    QCOMPARE(rows(editor->lbListGroupsYes), (QStringList{"Alpha", "Club", "Gamma", "Work"}));
    QCOMPARE(rows(available), QStringList{"Club"}); // the dragged row stays
}

// Closes the editor with the menu shortcut after a change. Neither the row nor the save counter
// may move, and the window type must be taken off the list again.
void tst_ContactDialogs::closeWindowWritesNothing()
{
    FakeOptions options;
    options.contacts.emplace_back();
    options.window.show();
    wContactMod *editor = wContactMod::instance();
    editor->showOn(&options.window);
    editor->selectedRow = 0;
    editor->setConnectedTo(&options);
    editor->Init();
    // The shortcut is sent to the focus widget, which is null unless one of the program's windows
    // is active.
    QVERIFY(QTest::qWaitForWindowActive(editor));
    editor->efName->setText(QStringLiteral("changed"));
    QPointer<QDialog> guard(editor);
    // Close window of the dialog's menu bar, enabled as in the started program.
    App::instance()->ProgramStarted = true;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_W, Qt::ControlModifier);
    // The flag belongs to the whole program, so it is set back before any check can end the test
    // early.
    App::instance()->ProgramStarted = false;
    QVERIFY(waitFor([&] { return guard.isNull(); }));
    QCOMPARE(options.contactSaves, 0);
    QVERIFY(options.contacts.front().Name.isEmpty());
    QCOMPARE(gWindow::gWinType().count(QStringLiteral("wContactMod")), 0);
}

// Places are relative to the content area, without the menu bar. In each dialog the button ends 20
// pixels from the right and bottom edges: for the contact 550 + 100 = 650 of 670, and 440 + 20 =
// 460 of 480.
void tst_ContactDialogs::menuBarOnEachDialog_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QSize>("content");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QRect>("place");
    QTest::newRow("contact") << "wContactMod" << QSize(670, 480) << "pbSave" << QRect(550, 440, 100, 20);
    QTest::newRow("new-sender-defaults")
        << "wContactDefaults" << QSize(279, 276) << "pbSave" << QRect(159, 236, 100, 20);
    QTest::newRow("abbreviation") << "wAbbreviationMod" << QSize(500, 220) << "pbOK"
                                  << QRect(380, 180, 100, 20);
}

// Opens the dialog named in the row, checks its bar and layout, then closes it by shortcut. One
// body serves all three, so whatever follows the branches uses only the common QDialog pointer.
void tst_ContactDialogs::menuBarOnEachDialog()
{
    QFETCH(QString, dialog);
    QFETCH(QSize, content);
    QFETCH(QString, control);
    QFETCH(QRect, place);
    FakeOptions options;
    options.window.show();
    QDialog *shown = nullptr;
    if (dialog == QLatin1String("wContactMod")) {
        wContactMod *editor = wContactMod::instance();
        editor->showOn(&options.window);
        editor->selectedRow = -1;
        editor->setConnectedTo(&options);
        editor->Init();
        shown = editor;
    } else if (dialog == QLatin1String("wContactDefaults")) {
        // This dialog edits preferences instead of a host row, so it takes no row, host or Init().
        wContactDefaults *defaults = wContactDefaults::instance();
        defaults->showOn(&options.window);
        shown = defaults;
    } else {
        wAbbreviationMod *abbreviation = wAbbreviationMod::instance();
        abbreviation->showOn(&options.window);
        abbreviation->selectedRow = -1;
        abbreviation->setConnectedTo(&options);
        abbreviation->Init();
        shown = abbreviation;
    }
    QVERIFY(QTest::qWaitForWindowActive(shown));

    // The shared bar heads the dialog; the controls keep their places in the content area below it.
    const auto *bar = shown->findChild<QMenuBar *>(QStringLiteral("MenuEN"));
    QVERIFY(bar);
    QCOMPARE(bar->actions().size(), 5);
    // Compares pointers: the dialog must show the very same menu object as the shared menu bar,
    // not a copy of it.
    QCOMPARE(bar->actions().at(0)->menu(), MenuEN::instance()->menu(QStringLiteral("FileMenu")));
    const QWidget *area = shown->findChild<QWidget *>(QStringLiteral("content"));
    QVERIFY(area);
    QCOMPARE(area->size(), content);
    // The bar adds its height on top and leaves the content size alone. With a bar 22 pixels high,
    // a content area of 670 by 480 would need a dialog of 670 by 502.
    QCOMPARE(area->y(), bar->height());
    QCOMPARE(shown->size(), content + QSize(0, bar->height()));
    QCOMPARE(area->findChild<QWidget *>(control)->geometry(), place);
    QVERIFY(lookShot(shown, dialog + QStringLiteral("-menu-bar")));

    // Close window closes the dialog without writing, as the Cancel button does.
    QPointer<QDialog> guard(shown);
    App::instance()->ProgramStarted = true;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_W, Qt::ControlModifier);
    App::instance()->ProgramStarted = false;
    QVERIFY(waitFor([&] { return guard.isNull(); }));
    // Both counters only ever go up, so a sum of 0 means that neither kind of save took place.
    QCOMPARE(options.contactSaves + options.abbreviationSaves, 0);
}

// Changes both choices and cancels, then compares the preferences twice: in memory, and after
// reading them back from the file.
void tst_ContactDialogs::defaultsCancelWritesNothing()
{
    gPreferences::gPref().DefaultCategory = QStringLiteral("@");
    gPreferences::gPref().DefaultTheme = QStringLiteral("ocean");
    // Puts the starting values into the file, so that the reload at the end has something to
    // compare with.
    QVERIFY(gPreferences::gPrefSave());
    // instance() alone fills this dialog from the preferences, so they have to be set before it is
    // called.
    wContactDefaults *dialog = wContactDefaults::instance();
    QCOMPARE(gWindow::gWinType().count(QStringLiteral("wContactDefaults")), 1);
    QVERIFY(dialog->rbCategorieAccept->isChecked());
    QVERIFY(!dialog->pmCategory->isEnabled());
    QVERIFY(dialog->rbThemeDefault->isChecked());
    QVERIFY(dialog->pmTheme->isEnabled());
    // Only the display uses the listed spelling; the stored "ocean" must still be in small letters
    // after the cancel.
    QCOMPARE(dialog->pmTheme->currentText(), QStringLiteral("Ocean"));
    dialog->rbCategorieDefault->click();
    dialog->rbThemeAccept->click();
    // Each menu is enabled only while its "default" button is chosen, so the two clicks swap which
    // menu can be used.
    QVERIFY(dialog->pmCategory->isEnabled());
    QVERIFY(!dialog->pmTheme->isEnabled());
    dialog->pbCancel->click();
    QCOMPARE(gPreferences::gPref().DefaultCategory, QStringLiteral("@"));
    QCOMPARE(gPreferences::gPref().DefaultTheme, QStringLiteral("ocean"));
    gPreferences::gPrefInit(); // what the file holds
    QCOMPARE(gPreferences::gPref().DefaultCategory, QStringLiteral("@"));
    QCOMPARE(gPreferences::gPref().DefaultTheme, QStringLiteral("ocean"));
}

// Starts with an unlisted category and an accepted theme, then picks a theme only. Both
// preferences are written, including the category that has no choice.
void tst_ContactDialogs::defaultsSaveWritesBoth()
{
    gPreferences::gPref().DefaultCategory = QStringLiteral("Gone");
    gPreferences::gPref().DefaultTheme = QStringLiteral("@");
    wContactDefaults *dialog = wContactDefaults::instance();
    QVERIFY(dialog->rbCategorieDefault->isChecked());
    // "Gone" is a name and not "@", so its button is set to default, but no menu entry matches it.
    QCOMPARE(dialog->pmCategory->currentIndex(), -1);
    QVERIFY(dialog->rbThemeAccept->isChecked());
    QCOMPARE(dialog->pmCategory->count(), 2); // the categories store's names
    // Leaves the accept choice; without this click the theme menu would not be the one that
    // decides.
    dialog->rbThemeDefault->click();
    dialog->pmTheme->setCurrentIndex(dialog->pmTheme->findText(QStringLiteral("Lime")));
    dialog->pbSave->click();
    QCOMPARE(gPreferences::gPref().DefaultCategory, QString()); // no entry chosen
    QCOMPARE(gPreferences::gPref().DefaultTheme, QStringLiteral("Lime"));
    // Reads the file again, so the checks below cover what was written and not just the values in
    // memory.
    gPreferences::gPrefInit();
    QCOMPARE(gPreferences::gPref().DefaultTheme, QStringLiteral("Lime"));
    // An empty choice reads back as the localised "Default".
    QCOMPARE(gPreferences::gPref().DefaultCategory, gApp::gAppLocalizeGet(QStringLiteral("Default")));
}

// Adding needs no text: OK on an untouched form still appends a row, and that row is active.
void tst_ContactDialogs::abbreviationAddWithEmptyFields()
{
    FakeOptions options;
    // The fields are the active flag, the description and the abbreviation text, in this order.
    options.abbreviations = {{false, QStringLiteral("first"), QStringLiteral("x")}};
    wAbbreviationMod *dialog = wAbbreviationMod::instance();
    dialog->showOn(&options.window);
    dialog->selectedRow = -1;
    dialog->setConnectedTo(&options);
    dialog->Init();
    dialog->pbOK->click();
    QCOMPARE(options.abbreviations.size(), size_t(2));
    QVERIFY(options.abbreviations.back().Active);
    QVERIFY(options.abbreviations.back().Desc.isEmpty());
    QCOMPARE(options.abbreviationSaves, 1);
    // Written by the fake host's save through the real store; init() had removed the folder
    // before.
    QVERIFY(QFile::exists(gPreferences::gPrefDataFolder() + QStringLiteral("/QuilletAbbreviations")));
}

// Pressing OK turns an inactive row active, even though the test only changes its text. The row is
// replaced in place, so the count stays at two.
void tst_ContactDialogs::abbreviationEditTicksInactiveRow()
{
    FakeOptions options;
    options.abbreviations = {{true, QStringLiteral("a"), QStringLiteral("1")},
                             {false, QStringLiteral("b"), QStringLiteral("2")}};
    options.selected = 1;
    wAbbreviationMod *dialog = wAbbreviationMod::instance();
    QCOMPARE(gWindow::gWinType().count(QStringLiteral("wAbbreviationMod")), 1);
    dialog->showOn(&options.window);
    dialog->selectedRow = 1;
    dialog->setConnectedTo(&options);
    dialog->Init();
    QCOMPARE(dialog->efDesc->text(), QStringLiteral("b"));
    QCOMPARE(dialog->efAbbr->toPlainText(), QStringLiteral("2"));
    // The line break must survive the trip from the text box to the row.
    dialog->efAbbr->setPlainText(QStringLiteral("two\nlines"));
    QPointer<QDialog> guard(dialog);
    dialog->pbOK->click();
    QCOMPARE(options.abbreviations.size(), size_t(2));
    QVERIFY(options.abbreviations[1].Active);
    QCOMPARE(options.abbreviations[1].Abbr, QStringLiteral("two\nlines"));
    // The window type is taken off the list as the dialog goes away, so the count is checked only
    // after the deletion.
    QVERIFY(waitFor([&] { return guard.isNull(); }));
    QCOMPARE(gWindow::gWinType().count(QStringLiteral("wAbbreviationMod")), 0);
}

void tst_ContactDialogs::abbreviationCancelWritesNothing()
{
    FakeOptions options;
    options.abbreviations = {{false, QStringLiteral("a"), QStringLiteral("1")}};
    wAbbreviationMod *dialog = wAbbreviationMod::instance();
    dialog->showOn(&options.window);
    dialog->selectedRow = 0;
    dialog->setConnectedTo(&options);
    dialog->Init();
    dialog->efDesc->setText(QStringLiteral("changed"));
    dialog->pbCancel->click();
    QCOMPARE(options.abbreviations.front().Desc, QStringLiteral("a"));
    QCOMPARE(options.abbreviationSaves, 0);
    // init() removed the data folder, so a file found here could only come from a save during this
    // test.
    QVERIFY(!QFile::exists(gPreferences::gPrefDataFolder() + QStringLiteral("/QuilletAbbreviations")));
}

QUILLET_TEST_MAIN(tst_ContactDialogs)
#include "tst_contactdialogs.moc"
