/*
 * Drives a real preferences window from end to end: each test sets values in the shared
 * preferences record, opens the window, acts on its controls, and then compares controls, record,
 * file and outside effects. Preference values travel as text, so one data table can cover
 * booleans, numbers, colours and names alike. The order matters throughout: the record must be set
 * before the window opens, because opening fills the controls from it, and a later click copies
 * the controls back. Sound playing and the notes file dialog are replaced by callbacks that record
 * into members of the test class. The window is closed after each data row, so no row meets the
 * window of the row before.
 */
#include "QuilletTest.h"

#include "app/App.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "common/gSND.h"
#include "common/gWindow.h"
#include "common/gXml.h"
#include "controls/cAquaBevelButton.h"
#include "controls/cCocoaColorBevel.h"
#include "net/cBonjourEvents.h"
#include "net/gBonjour.h"
#include "notes/stores/CategoriesGlobals.h"
#include "notes/stores/gTheme.h"
#include "platform/AutostartEntry.h"
#include "platform/HotKey.h"
#include "platform/SecretStore.h"
#include "platform/TrayIcon.h"
#include "prefswindow/wPreferences.h"
#include "shell/CocoaStatusGlobals.h"
#include "shell/ConnectionPoints.h"
#include "shell/MenuEN.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

#include <pugixml.hpp>

using namespace QuilletTest;

namespace {

// Hands out a reference to the one shared record, so an assignment through it is what the window
// reads when it opens, and what the window writes shows up here without any reload.
cPreferences &pref()
{
    return gPreferences::gPref();
}

// Linear search that ignores case and returns the first match, or null for an unknown name. The
// pointer leads into the table itself, so it relies on Table() handing out an object that lasts.
// Names must be spelled as the table has them, "magetic" for example, with only the case left
// free.
const cPreferences::Row *rowOf(const char *element)
{
    for (const cPreferences::Row &row : cPreferences::Table()) {
        if (qstricmp(row.element, element) == 0)
            return &row;
    }
    return nullptr;
}

// A preference as text, by its element name (the form the preferences file writes).
QString prefText(const char *element)
{
    // An unknown name yields a marker text instead of a crash, so a mistyped element in a data row
    // turns up as a readable mismatch in the comparison.
    const cPreferences::Row *row = rowOf(element);
    return row ? pref().ValueText(*row) : QStringLiteral("<no such element>");
}

// The value goes through the same text conversion that the preferences file uses. A failed
// QVERIFY2 leaves only this helper: the calling test is marked as failed but runs on with the old
// value.
void setPrefText(const char *element, const QString &text)
{
    const cPreferences::Row *row = rowOf(element);
    QVERIFY2(row, element);
    pref().SetValueText(*row, text);
}

// Takes a copy of every table row as text. Two snapshots can be compared as a whole, so a change
// to a preference that a test did not think of is caught too. The map is keyed by element name,
// which makes the comparison independent of table order.
QMap<QString, QString> snapshot()
{
    QMap<QString, QString> all;
    for (const cPreferences::Row &row : cPreferences::Table())
        all.insert(QString::fromLatin1(row.element), prefText(row.element));
    return all;
}

// What a control shows, as text.
QString showsText(QObject *control)
{
    // The casts are tried in turn and the first that fits decides the wording, which the "shows"
    // column of transfer_data() has to match. A radio button fits none of them and ends at the
    // unknown marker, which is why transfer() looks at radio buttons separately.
    if (auto *bevel = qobject_cast<cAquaBevelButton *>(control))
        return bevel->IsDown ? QStringLiteral("down") : QStringLiteral("up");
    if (auto *box = qobject_cast<QCheckBox *>(control))
        return box->isChecked() ? QStringLiteral("ticked") : QStringLiteral("clear");
    if (auto *field = qobject_cast<QLineEdit *>(control))
        return field->text();
    if (auto *popup = qobject_cast<QComboBox *>(control))
        return popup->currentText();
    if (auto *slider = qobject_cast<QSlider *>(control))
        return QString::number(slider->value());
    if (auto *label = qobject_cast<QLabel *>(control))
        return label->text();
    // A swatch is turned into the text form the record uses, so a colour stored as "10,20,30" can
    // be compared directly with what the control holds.
    if (auto *swatch = qobject_cast<cCocoaColorBevel *>(control))
        return gXml::gXmlFromColor(swatch->ProcessingColor);
    return QStringLiteral("<unknown control>");
}

// The caption of a button, else what the control shows.
QString captionOf(QObject *control)
{
    // Buttons are handled first because showsText() would answer "ticked" or "clear" for a check
    // box, while makeUp() wants the words printed beside it.
    if (auto *button = qobject_cast<QAbstractButton *>(control))
        return button->text();
    return showsText(control);
}

// The installed family that text set in a font of this name comes out in.
QString printedFamily(const QString &name)
{
    // QFontInfo reports the font that matching really arrives at: an installed family in its own
    // spelling, or the substitute for a name that is not installed. The result depends on the
    // machine, so expected values for the print font are computed with this rather than written
    // into the table.
    return QFontInfo(QFont(name)).family();
}

// Looks for the page that contains the widget at any depth. The result is -1 for a widget outside
// every page, which is the page number makeUp_data() gives to the off-window controls.
int pageOf(wPreferences *window, QWidget *widget)
{
    for (int page = 0; page < window->pp->count(); ++page) {
        if (window->pp->widget(page)->isAncestorOf(widget))
            return page;
    }
    return -1;
}

// Imitates a user's choice. setCurrentIndex() alone does not raise activated(), the signal Qt
// keeps for user action, so it is emitted by hand. The search ignores case and takes the first
// hit: with the categories Work, Home and WORK, asking for "WORK" would select "Work".
void choose(QComboBox *popup, const QString &text)
{
    const int row = popup->findText(text, Qt::MatchFixedString);
    QVERIFY2(row >= 0, qPrintable(text));
    popup->setCurrentIndex(row);
    emit popup->activated(row);
}

// Reads the file from disk, not the record in memory, so it shows what was really saved.
// Unreadable file, missing element and empty element give three different results, and a test that
// expects empty text therefore also proves that the element exists. XML names are case-sensitive
// here, unlike in rowOf(), so callers pass the lower-case spelling of the file.
QString prefsFileElement(const char *element)
{
    pugi::xml_document doc;
    const QByteArray path =
        QFile::encodeName(gPreferences::gPrefDataFolder() + QStringLiteral("/QuilletPrefs"));
    if (!doc.load_file(path.constData()))
        return QStringLiteral("<unreadable>");
    const pugi::xml_node node = doc.document_element().child(element);
    return node ? QString::fromUtf8(node.text().get()) : QStringLiteral("<missing>");
}

} // namespace

// Qt Test runs the private slots in the order they are declared: initTestCase() once, then init()
// and cleanup() around every test, or around every data row where a slot of the same name ending
// in _data supplies rows. State that must not leak from row to row therefore has to be reset in
// init() or cleanup().
class tst_PrefsWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void makeUp_data();
    void makeUp();
    void labelSetHoldsItsIndices();
    void tabWalksEachPageInCreationOrder_data();
    void tabWalksEachPageInCreationOrder();
    void framesAndPages_data();
    void framesAndPages();
    void toolbarSwitchesPage();
    void secondRequestRaisesTheOpenWindow();

    void openingChangesNothing();
    void transfer_data();
    void transfer();
    void userEdits_data();
    void userEdits();
    void copyBeforeOpenedWritesNothing();

    void loginItemFollowsTheBox();
    void hotKeyFollowsThePage();
    void statusItemFollowsTheBoxes();
    void soundsPlayWhenChosen();
    void notesFileSwitchAndCancel();
    void closingDuringASwitch();
    void smtpPasswordStaysSecret();

    void printSizeCorrectedWhenLeft_data();
    void printSizeCorrectedWhenLeft();
    void printSizeArrowsStopAtTheBounds();
    void printFontShowsWholeNames();
    void finderSliderLabel_data();
    void finderSliderLabel();
    void alarmSliderStoresWhenLeft();
    void alarmPopupsInOrder();

    void closeCommitsAndUnregisters();
    void lookAtEveryPage();
    void nameLeftRegistersOnlyWhenChanged_data();
    void nameLeftRegistersOnlyWhenChanged();

private:
    wPreferences *open();
    void closeWindow();
    // Not emptied by init(), so nameLeftRegistersOnlyWhenChanged() takes a count before it acts
    // and looks only at the difference.
    AlertSink m_alerts;
    // Filled by the player callback set in initTestCase(), in the order the sounds were requested.
    // Requests of kind None are left out, so choosing "Not in use" does not lengthen the list.
    QList<gSND::Sound> m_played;
    // What the replaced file chooser returns next. Empty text stands for a cancelled dialog, which
    // is also the state init() restores.
    QString m_chooserAnswer;
    // Counts how often a dialog would have appeared. That lets a test show that a button press
    // asked nothing at all, which the answer alone could not tell.
    int m_chooserAsked = 0;
};

// One-time set-up. The sound files and categories have to exist before the first window opens,
// because its pop-ups list them and later tests count those rows. The callbacks capture this
// object, which lives as long as the test run.
void tst_PrefsWindow::initTestCase()
{
    gApp::gAppLocalize();
    gPreferences::gPrefInit();
    gWindow::gWinInit();
    TrayIcon::setAvailableForTests(true);
    // The system sounds: two files of a small sound theme in the test home.
    const QString sounds = home().path() + QStringLiteral("/.local/share/sounds/freedesktop/stereo");
    QVERIFY(QDir().mkpath(sounds));
    // The base names become the pop-up entries "bell" and "complete". Four bytes of content are
    // enough, since the player installed below only notes the request. Each file is closed, and so
    // written out, when its QFile goes out of scope at the end of the pass.
    for (const char *name : {"bell.oga", "complete.oga"}) {
        QFile file(sounds + QLatin1Char('/') + QLatin1String(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("OggS");
    }
    CategoriesGlobals::CategoriesInit();
    // "Work" and "WORK" differ only in case, which lets transfer() show that the last match wins:
    // a stored "work" is displayed as "WORK".
    CategoriesGlobals::CategoriesReplaceAll(
        {QStringLiteral("Work"), QStringLiteral("Home"), QStringLiteral("WORK")}, {}, {});
    gTheme::ThemeInit();
    gSND::gSNDSetPlayer([this](const gSND::Sound &sound) {
        if (sound.kind != gSND::Sound::Kind::None)
            m_played << sound;
    });
    // Takes the place of a dialog that would stop the test until somebody answered it. Both
    // arguments are ignored; the test decides the outcome beforehand through m_chooserAnswer.
    gApp::gAppSetNoteFileChooser([this](bool, const QString &) {
        ++m_chooserAsked;
        return m_chooserAnswer;
    });
    // Connects the window to the shared points once for the whole run.
    // secondRequestRaisesTheOpenWindow() depends on it, since it asks for the window through
    // showPreferences() and not directly.
    wPreferences::wPreferencesConnectPoints();
}

// Starts the record anew and then pins the values that reach outside the window, namely hot key,
// login item, status item and Bonjour, to off. A test that wants one of them switches it on
// itself. Page 0 and the name "Tester" are values that the data tables count on.
void tst_PrefsWindow::init()
{
    gPreferences::gPrefInit();
    cPreferences &p = pref();
    p.LastPrefWin = 0;
    p.HotKeyActive = false;
    p.StartDuringLogin = false;
    p.MenubarIconShow = false;
    p.BonjourActive = false;
    p.BonjourName = QStringLiteral("Tester");
    m_played.clear();
    m_chooserAnswer.clear();
    m_chooserAsked = 0;
}

// Runs even when a test has returned early from a failed check, so neither an open window nor an
// installed hot key reaches the next row.
void tst_PrefsWindow::cleanup()
{
    closeWindow();
    gApp::gAppHotkeyRemove();
}

// Goes through the public way of opening and then fetches the instance, which may be null. The
// outcome of waiting for activation is dropped on purpose: many tests need no focus, and those
// that type or tab wait for it themselves.
wPreferences *tst_PrefsWindow::open()
{
    wPreferences::showWindow();
    wPreferences *window = wPreferences::openInstance();
    if (window)
        (void)QTest::qWaitForWindowActive(window);
    return window;
}

// Closing may finish only after events have been processed, so this waits up to 20 seconds for the
// instance to disappear. With no window open it passes at once. Pointers obtained from open() must
// not be used after this.
void tst_PrefsWindow::closeWindow()
{
    if (wPreferences *window = wPreferences::openInstance())
        window->close();
    QTRY_VERIFY_WITH_TIMEOUT(!wPreferences::openInstance(), 20000);
}

// ---- make-up ----

void tst_PrefsWindow::makeUp_data()
{
    QTest::addColumn<QString>("className");
    // -1 marks a control that belongs to no page.
    QTest::addColumn<int>("page");
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<bool>("enabled");
    // Means "not explicitly hidden". A control on a page that is not in front still counts as
    // shown.
    QTest::addColumn<bool>("shown");
    // Empty text means that the caption is not checked for this row. It does not demand an empty
    // caption.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("takesFocus");

    // The row name doubles as the object name that makeUp() searches for, so it has to be spelled
    // exactly as in the window.
    auto row = [](const char *name, const char *cls, int page, QRect frame, bool enabled, bool shown,
                  const char *text, bool focus) {
        QTest::newRow(name) << QString::fromLatin1(cls) << page << frame << enabled << shown
                            << QString::fromUtf8(text) << focus;
    };
    const bool on = true;
    const bool off = false;
    // The off-window set: hidden, never focused.
    row("cvPaletteTabColor", "cCocoaColorBevel", -1, {725, 202, 60, 22}, on, off, "", off);
    // The rows of this group from x = 680 upwards lie to the right of the window, which is 600
    // wide.
    row("cbMagnetic", "QCheckBox", -1, {680, 333, 438, 20}, on, off, "Magnetic around sides", off);
    row("rbPower3", "QRadioButton", -1, {704, 363, 35, 20}, on, off, "3", off);
    row("rbPower4", "QRadioButton", -1, {744, 363, 35, 20}, on, off, "4", off);
    row("rbPower5", "QRadioButton", -1, {784, 363, 35, 20}, on, off, "5", off);
    row("rbPower10", "QRadioButton", -1, {824, 363, 35, 20}, on, off, "10", off);
    row("rbPower20", "QRadioButton", -1, {864, 363, 35, 20}, on, off, "20", off);
    row("cbPaletteTabShow", "QCheckBox", -1, {680, 158, 438, 20}, off, off, "Show palette", off);
    row("cbBackground", "QCheckBox", -1, {680, 268, 438, 20}, off, off, "Background only", off);
    row("cbDockless", "QCheckBox", -1, {680, 247, 438, 20}, off, off, "Hide menubar and dockicon", off);
    // The one off-window item on the left: it starts at -53 and is 41 wide, so it ends at -12,
    // just short of the visible area.
    row("Canvas1", "QWidget", -1, {-53, 0, 41, 220}, on, off, "", off);
    // General
    row("cbStartup", "QCheckBox", 0, {42, 46, 438, 30}, on, on, "Start program at login", on);
    row("cbCheckUpdates", "QCheckBox", 0, {42, 77, 438, 30}, on, on, "Check for updates during startup", on);
    row("cbMenubarIconShow", "QCheckBox", 0, {42, 108, 438, 30}, on, on, "Show a menubaricon", on);
    row("cbMenubarIconColor", "QCheckBox", 0, {61, 139, 419, 30}, on, on, "Show a color menubaricon", on);
    // LAN
    row("efBonjourName", "QLineEdit", 1, {62, 98, 295, 20}, on, on, "Tester", on);
    row("cbBonjourActive", "QCheckBox", 1, {42, 46, 220, 20}, on, on, "Active", on);
    row("cbNotifyNewBonjour", "QCheckBox", 1, {62, 131, 418, 20}, on, on, "Notify when new note arrives", on);
    row("pmNotifySound", "QComboBox", 1, {82, 158, 140, 20}, on, on, "", on);
    // Save
    row("cbBackupNoteFileBeforeUse", "QCheckBox", 2, {88, 193, 440, 20}, on, on,
        "Backup note file before use", on);
    row("bbFolder", "QPushButton", 2, {88, 116, 96, 20}, on, on, "Select", off);
    row("GroupBox1", "QGroupBox", 2, {196, 116, 332, 60}, on, on, "", off);
    row("stLocalPath", "QLabel", 2, {205, 123, 315, 46}, on, on, "", off);
    // Note
    row("cbSendStayOpen", "QCheckBox", 3, {42, 294, 438, 30}, on, on, "Keep 'New note' window open", on);
    row("cbWindowDrop", "QCheckBox", 3, {42, 46, 438, 30}, on, on, "Smooth movements of notes", on);
    row("cbWindowDropNew", "QCheckBox", 3, {63, 77, 417, 30}, on, on, "Only during receiving new notes", on);
    row("cbWindowDeletePoof", "QCheckBox", 3, {42, 108, 438, 30}, on, on, "Animations while deleting", on);
    row("cbWindowAutoFront", "QCheckBox", 3, {42, 139, 438, 30}, on, on,
        "Bring automatically to front when mouse moves over", on);
    row("cbWindowCommandDrag", "QCheckBox", 3, {42, 170, 438, 30}, on, on,
        "Drag and resize only when commandkey is pressed", on);
    row("cbNewNotesCollapsed", "QCheckBox", 3, {42, 201, 438, 30}, on, on, "Collapse new received notes", on);
    row("cbVisualNoteMarking", "QCheckBox", 3, {42, 232, 438, 30}, on, on,
        "Show visual markings when selecting a note", on);
    row("cbArchiveSentNote", "QCheckBox", 3, {42, 263, 438, 30}, on, on, "Automatically archive a sent note",
        on);
    // iPod
    row("cbOpenSyncWiniPod", "QCheckBox", 4, {42, 46, 438, 30}, on, on,
        "Open synchronize window when iPod is connected", on);
    // Finder: disabled, but the notice
    row("cbFinderSelectionChecker", "QCheckBox", 5, {42, 46, 219, 20}, off, on, "Active", on);
    row("slFinderSelectionCheckerMSeconds", "QSlider", 5, {100, 148, 255, 20}, off, on, "", on);
    row("stFinderSelectionCheckerMSeconds", "QLabel", 5, {366, 144, 100, 20}, off, on, "", off);
    row("stNotAvailable", "QLabel", 5, {20, 183, 560, 35}, on, on, "Currently Not Available", off);
    // SMTP
    row("efSMTPUsername", "QLineEdit", 6, {169, 46, 239, 20}, on, on, "", on);
    row("efSMTPPassword", "QLineEdit", 6, {169, 71, 239, 20}, on, on, "", on);
    row("efSMTPServer", "QLineEdit", 6, {169, 96, 189, 20}, on, on, "", on);
    row("efSMTPServerPort", "QLineEdit", 6, {364, 96, 44, 20}, on, on, "", on);
    // Disabled but still listed as taking focus, because the focus policy is a property of its own
    // that disabling does not change. Tab passes over the box all the same, so the SMTP row of the
    // tab test ends at the port field. The disabled Finder controls follow the same pattern.
    row("cbSMTPUseSSL", "QCheckBox", 6, {169, 120, 20, 20}, off, off, "", on);
    // Hotkey: the modifiers and the key field stay usable with Active off
    row("abbShiftKey", "cAquaBevelButton", 7, {149, 104, 41, 19}, on, on, "", off);
    row("abbControlKey", "cAquaBevelButton", 7, {149, 127, 41, 19}, on, on, "", off);
    row("abbOptionKey", "cAquaBevelButton", 7, {194, 127, 41, 19}, on, on, "", off);
    row("abbCommandKey", "cAquaBevelButton", 7, {239, 127, 41, 19}, on, on, "", off);
    row("efHotKeyStroke", "QLineEdit", 7, {318, 115, 25, 20}, on, on, "", on);
    row("cbHotKeyActive", "QCheckBox", 7, {42, 46, 361, 20}, on, on, "Active", on);
    // Print
    row("pmPrintFont", "QComboBox", 8, {42, 46, 140, 20}, on, on, "", on);
    row("efPrintFontSize", "QLineEdit", 8, {42, 72, 36, 20}, on, on, "", on);
    row("laPrintFont", "QWidget", 8, {82, 71, 13, 23}, on, on, "", off);
    // Alarm
    row("slAlarmNoteTime", "QSlider", 9, {42, 68, 255, 20}, on, on, "", on);
    row("stAlarmNoteTime", "QLabel", 9, {308, 64, 170, 20}, on, on, "", off);
    row("cbAlarmSendToFront", "QCheckBox", 9, {265, 115, 20, 20}, on, on, "", on);
    row("pmAlarmCategory", "QComboBox", 9, {267, 139, 130, 20}, on, on, "Not in use", on);
    row("pmAlarmTheme", "QComboBox", 9, {267, 162, 130, 20}, on, on, "", on);
    row("pmAlarmSound", "QComboBox", 9, {267, 185, 130, 20}, on, on, "", on);
    row("pmAlarmAnimation", "QComboBox", 9, {267, 208, 130, 20}, on, on, "Not in use", on);
}

void tst_PrefsWindow::makeUp()
{
    QFETCH(QString, className);
    QFETCH(int, page);
    QFETCH(QRect, frame);
    QFETCH(bool, enabled);
    QFETCH(bool, shown);
    QFETCH(QString, text);
    QFETCH(bool, takesFocus);

    wPreferences *window = open();
    QVERIFY(window);
    // The row's tag is the object name, so the table needs no extra column for it.
    const QString name = QString::fromLatin1(QTest::currentDataTag());
    const QList<QWidget *> found = window->findChildren<QWidget *>(name);
    // Exactly one match is required. A second control with the same name would make the
    // findChild() calls of other tests ambiguous.
    QCOMPARE(found.size(), 1);
    QWidget *control = found.constFirst();
    // Compares the exact class, so a subclass with its own Q_OBJECT would not pass for its base.
    QCOMPARE(QString::fromLatin1(control->metaObject()->className()), className);
    QCOMPARE(pageOf(window, control), page);
    QCOMPARE(control->geometry().topLeft(), frame.topLeft());
    // The width has to match to the pixel. Height is looser in one case: a listed 20 accepts 20 to
    // 24, while a listed 30 accepts only 30.
    QCOMPARE(control->width(), frame.width());
    // A 20-pixel field or pop-up may take up to 4 more below rather than clip its text.
    QVERIFY2(control->height() >= frame.height() &&
                 control->height() <= frame.height() + (frame.height() == 20 ? 4 : 0),
             qPrintable(QString::number(control->height())));
    QCOMPARE(control->isEnabled(), enabled);
    // isHidden() tells only whether the control itself was hidden. isVisible() would be false for
    // everything on the nine pages behind the current one and would make most rows fail.
    QCOMPARE(!control->isHidden(), shown);
    if (!text.isEmpty())
        QCOMPARE(captionOf(control), text);
    QCOMPARE(control->focusPolicy() != Qt::NoFocus, takesFocus);
}

void tst_PrefsWindow::labelSetHoldsItsIndices()
{
    wPreferences *window = open();
    // The labels are addressed by fixed numbers with gaps: 12, for instance, has no label and
    // st(12) is null. Code that walks the slots has to test for null, as the loop below does.
    const QList<int> expected{0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 13, 14,
                              22, 25, 26, 28, 29, 30, 32, 33, 39, 40, 42, 44, 45, 46};
    QList<int> present;
    for (int i = 0; i < wPreferences::kLabelSlots; ++i) {
        if (window->st(i))
            present << i;
    }
    QCOMPARE(present, expected);
    // The labels share the object name "st", so this counts them independently of the slot array.
    // The 28 matches the length of the expected list; a surplus label outside the array would
    // raise it.
    QCOMPARE(window->findChildren<QLabel *>(QStringLiteral("st")).size(), 28);
    // The toolbar holds the ten items in page order, within the window's width.
    QStringList items;
    for (QAction *action : window->toolbar()->actions())
        items << action->objectName();
    QCOMPARE(items, QStringList({"tbiGeneral", "tbiBonjour", "tbiSave", "tbiWindow", "tbiiPod", "tbiFinder",
                                 "tbiSMTP", "tbiHotKey", "tbiPrint", "tbiAlarm"}));
    QCOMPARE(window->width(), 600);
    // A QToolBar that runs out of room moves its last buttons into an extension menu and hides
    // them. Checking that each button is visible and ends inside the bar catches a caption that
    // has grown too wide.
    for (QAction *action : window->toolbar()->actions()) {
        QWidget *button = window->toolbar()->widgetForAction(action);
        QVERIFY2(button && button->isVisible(), qPrintable(action->objectName()));
        QVERIFY(button->geometry().right() < window->toolbar()->width());
    }
    // The notice is shown as it stands; the explanation of the SMTP page comes from the code table.
    QCOMPARE(window->stNotAvailable->text(), QStringLiteral("Currently Not Available"));
    QCOMPARE(window->st(40)->text(), gApp::gAppLocalizeGet(QStringLiteral("@@0401")));
    // The comparison above would also hold if the lookup simply returned its key. This check rules
    // that out, so the text must really have been found.
    QVERIFY(window->st(40)->text() != QLatin1String("@@0401"));
    // A label can exist in its slot and still be hidden, so being present in the list above says
    // nothing about being seen.
    QVERIFY(window->st(1)->isHidden());
}

void tst_PrefsWindow::tabWalksEachPageInCreationOrder_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QStringList>("order");
    QTest::newRow("general") << 0
                             << QStringList{"cbStartup", "cbCheckUpdates", "cbMenubarIconShow",
                                            "cbMenubarIconColor"};
    // The order follows creation, not position: the name field at y = 98 comes before the Active
    // box at y = 46. Creating the controls in another order changes this walk.
    QTest::newRow("lan") << 1
                         << QStringList{"efBonjourName", "cbBonjourActive", "cbNotifyNewBonjour",
                                        "pmNotifySound"};
    QTest::newRow("note") << 3
                          << QStringList{"cbSendStayOpen",      "cbWindowDrop",        "cbWindowDropNew",
                                         "cbWindowDeletePoof",  "cbWindowAutoFront",   "cbWindowCommandDrag",
                                         "cbNewNotesCollapsed", "cbVisualNoteMarking", "cbArchiveSentNote"};
    QTest::newRow("smtp") << 6
                          << QStringList{"efSMTPUsername", "efSMTPPassword", "efSMTPServer",
                                         "efSMTPServerPort"};
    QTest::newRow("hotkey") << 7 << QStringList{"efHotKeyStroke", "cbHotKeyActive"};
    QTest::newRow("alarm") << 9 << QStringList{"slAlarmNoteTime", "cbAlarmSendToFront", "pmAlarmCategory",
                                               "pmAlarmTheme",    "pmAlarmSound",       "pmAlarmAnimation"};
}

void tst_PrefsWindow::tabWalksEachPageInCreationOrder()
{
    QFETCH(int, page);
    QFETCH(QStringList, order);
    // The page must be chosen before opening, since controls on a page that is not in front cannot
    // take the focus.
    pref().LastPrefWin = page;
    wPreferences *window = open();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QWidget *first = window->findChild<QWidget *>(order.constFirst());
    // Focus is placed explicitly, so the walk does not depend on which control the window focuses
    // when it opens.
    first->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY_WITH_TIMEOUT(first->hasFocus(), 20000);
    QStringList walked{first->objectName()};
    // Starts at 1 because the first name is already in the list. The focus widget is asked for
    // anew at each step, as every Tab has to be sent to whichever control holds the focus by then.
    for (qsizetype i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        walked << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(walked, order);
}

// ---- frame and pages ----

void tst_PrefsWindow::framesAndPages_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<QRect>("remembered"); // null: none
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("storedAfter");
    QTest::addColumn<QPoint>("place"); // (-1, -1): not checked

    // The cases near the edges are worked out from the real screen size, so they stay off the edge
    // on any test machine.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QTest::newRow("hotkey, no frame") << 7 << QRect() << 7 << 7 << QPoint(-1, -1);
    // A page number outside 0 to 9 falls back to page 0, and the corrected number is already in
    // the record once the window is open, without any click.
    QTest::newRow("page 12") << 12 << QRect() << 0 << 0 << QPoint(-1, -1);
    QTest::newRow("page -1") << -1 << QRect() << 0 << 0 << QPoint(-1, -1);
    // Each coordinate is corrected on its own: a top of 20 is replaced by 110 while the left of
    // 200 is kept. In the rows further down it is the other way round, and a left of -5 becomes
    // 110 with the top unchanged.
    QTest::newRow("top 20") << 0 << QRect(200, 20, 600, 190) << 0 << 0 << QPoint(200, 110);
    QTest::newRow("top low") << 0 << QRect(200, screen.height() - 100, 600, 190) << 0 << 0
                             << QPoint(200, 110);
    QTest::newRow("left -5") << 0 << QRect(-5, 200, 600, 190) << 0 << 0 << QPoint(110, 200);
    QTest::newRow("left far") << 0 << QRect(screen.width() - 100, 200, 600, 190) << 0 << 0
                              << QPoint(110, 200);
    // Only the place is taken from a remembered frame. The height of 350 belongs to another page
    // and is dropped in favour of the height of page 4.
    QTest::newRow("height of another page") << 4 << QRect(150, 160, 600, 350) << 4 << 4 << QPoint(150, 160);
}

void tst_PrefsWindow::framesAndPages()
{
    QFETCH(int, stored);
    QFETCH(QRect, remembered);
    QFETCH(int, page);
    QFETCH(int, storedAfter);
    QFETCH(QPoint, place);

    // Called for each row before a frame is stored, so the remembered place comes from this row's
    // data and not from a window closed earlier.
    gWindow::gWinInit();
    if (!remembered.isNull()) {
        // A widget that is never shown serves only to carry the geometry into the store under the
        // window's key. It is gone before the preferences window opens.
        QWidget stand;
        stand.setGeometry(remembered);
        gWindow::gWinCoordSet(QStringLiteral("preferences"), &stand);
    }
    pref().LastPrefWin = stored;
    wPreferences *window = open();
    QCOMPARE(window->pp->currentIndex(), page);
    QCOMPARE(window->content()->size(), QSize(600, wPreferences::pageHeight(page)));
    QCOMPARE(pref().LastPrefWin, storedAfter);
    if (place != QPoint(-1, -1))
        QCOMPARE(window->geometry().topLeft(), place);
    // The user cannot resize it.
    QCOMPARE(window->minimumSize(), window->maximumSize());
    QCOMPARE(window->width(), 600);
}

void tst_PrefsWindow::toolbarSwitchesPage()
{
    pref().LastPrefWin = 7;
    wPreferences *window = open();
    // Page 7 is 160 high and page 3 is 350, so the switch below must change the size and not
    // merely the contents.
    QCOMPARE(window->content()->size(), QSize(600, 160));
    QTest::mouseClick(window->toolbar()->widgetForAction(window->tbiWindow), Qt::LeftButton);
    QCOMPARE(pref().LastPrefWin, 3);
    QCOMPARE(window->pp->currentIndex(), 3);
    // The record and the page index change at once, but the size is given time to arrive, as the
    // growth from 160 to 350 need not be finished when the click returns.
    QTRY_COMPARE_WITH_TIMEOUT(window->content()->size(), QSize(600, 350), 20000);
    QVERIFY(window->tbiWindow->isChecked());
    // isVisible() is the right question here, unlike in makeUp(), because it takes into account
    // whether the page is in front.
    QVERIFY(window->cbArchiveSentNote->isVisible());
    QVERIFY(!window->cbStartup->isVisible());
}

void tst_PrefsWindow::secondRequestRaisesTheOpenWindow()
{
    wPreferences *window = open();
    // Field and record are made to differ on purpose. If the second request filled the window
    // again, the field would show "changed elsewhere" and the user's typing would be lost.
    window->efSMTPServer->setText(QStringLiteral("typed, not saved"));
    pref().SMTPServer = QStringLiteral("changed elsewhere");
    ConnectionPoints::points().showPreferences();
    QCOMPARE(wPreferences::openInstance(), window);
    // Rules out that the same window was built a second time, which would leave two fields of this
    // name.
    QCOMPARE(window->findChildren<QLineEdit *>(QStringLiteral("efSMTPServer")).size(), 1);
    QCOMPARE(window->efSMTPServer->text(), QStringLiteral("typed, not saved"));
    // Reached from the menu bar and the status item while the point is filled.
    QVERIFY(MenuEN::instance()->item(QStringLiteral("menuPrefs")));
    QVERIFY(gWindow::gWinInfoIsWindowOpen(QStringLiteral("wPreferences")));
}

// ---- transfer ----

void tst_PrefsWindow::openingChangesNothing()
{
    // Each of these four values is one that the first write-back alters: 7 becomes 3, 9 becomes 0,
    // True becomes False and 1234 becomes 5000. If merely opening the window wrote anything, the
    // snapshots would differ.
    pref().MagneticPower = 7;
    pref().AlarmDefaultAnimation = 9;
    pref().BackgroundOnly = true;
    pref().FinderSelectionCheckerMSeconds = 1234;
    const QMap<QString, QString> before = snapshot();
    open();
    QCOMPARE(snapshot(), before);
    // Selecting the stored sounds while the pop-ups are filled must stay silent.
    QVERIFY(m_played.isEmpty());
}

void tst_PrefsWindow::transfer_data()
{
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("shows");
    QTest::addColumn<QString>("storedAfter");

    // The columns form a round trip: the text put into the record, the control to look at, what it
    // shows after opening, and the record's text after one write-back.
    auto row = [](const char *tag, const char *element, const char *stored, const char *control,
                  const char *shows, const char *after) {
        QTest::newRow(tag) << QString::fromLatin1(element) << QString::fromUtf8(stored)
                           << QString::fromLatin1(control) << QString::fromUtf8(shows)
                           << QString::fromUtf8(after);
    };
    row("start at login", "StartDuringLogin", "True", "cbStartup", "ticked", "True");
    row("send window stays", "SendStayOpen", "False", "cbSendStayOpen", "clear", "False");
    row("colour icon", "MenubarIconColor", "False", "cbMenubarIconColor", "clear", "False");
    // Forced-off preferences come in two kinds. This one is already shown as clear although True
    // is stored, while the palette row below shows ticked and still stores False.
    row("background only forced off", "BackgroundOnly", "True", "cbBackground", "clear", "False");
    row("dockless forced off", "Dockless", "True", "cbDockless", "clear", "False");
    row("palette forced off", "PaletteTabShow", "True", "cbPaletteTabShow", "ticked", "False");
    row("palette colour", "PaletteTabColor", "10,20,30", "cvPaletteTabColor", "10,20,30", "10,20,30");
    // The double space and the trailing space have to survive both directions, so the name may not
    // be trimmed or simplified.
    row("lan name", "rendezvousname", "Desk  B ", "efBonjourName", "Desk  B ", "Desk  B ");
    // Names are matched without regard to case, and the spelling of the list is then written back:
    // "BELL" selects "bell" and is stored as "bell".
    row("notify sound by case", "notifynewrendezvoussound", "BELL", "pmNotifySound", "bell", "bell");
    row("notify sound gone", "notifynewrendezvoussound", "Gong", "pmNotifySound", "Not in use", "Not in use");
    row("backup", "BackupNoteFileBeforeUse", "False", "cbBackupNoteFileBeforeUse", "clear", "False");
    row("magnetic forced off", "magetic", "True", "cbMagnetic", "ticked", "False");
    // The radio buttons offer only 3, 4, 5, 10 and 20. A stored 7 fits none, so 3 is chosen and
    // replaces the 7 at the next write. The "shows" column stays empty because transfer() checks
    // the button's state instead.
    row("power 7", "MagneticPower", "7", "rbPower3", "", "3");
    row("power 10", "MagneticPower", "10", "rbPower10", "", "10");
    row("archive sent", "ArchiveSentNote", "True", "cbArchiveSentNote", "ticked", "True");
    row("alarm time", "NoteCheckAlarmTime", "45", "slAlarmNoteTime", "45", "45");
    row("finder forced off", "FinderSelectionChecker", "True", "cbFinderSelectionChecker", "ticked", "False");
    // Display and storage part here: the slider shows 1234 as 1200, yet the write-back stores a
    // fixed 5000 and not the slider's value.
    row("finder reset", "FinderSelectionCheckerMSeconds", "1234", "slFinderSelectionCheckerMSeconds", "1200",
        "5000");
    row("smtp server", "SMTPServer", "mail.example", "efSMTPServer", "mail.example", "mail.example");
    row("smtp port", "SMTPServerPort", "587", "efSMTPServerPort", "587", "587");
    row("ssl passes unchanged", "SMTPUseSSL", "True", "cbSMTPUseSSL", "ticked", "True");
    row("hot key on", "HotKeyActive", "True", "cbHotKeyActive", "ticked", "True");
    row("shift", "HotKeyWithShift", "True", "abbShiftKey", "down", "True");
    row("command", "HotKeyWithCommand", "True", "abbCommandKey", "down", "True");
    row("key A", "HotKeyStroke", "65", "efHotKeyStroke", "A", "65");
    row("key none", "HotKeyStroke", "0", "efHotKeyStroke", "", "0");
    // Code 7 is a control character with nothing to show, so the field stays empty, and an empty
    // field is written back as 0.
    row("key control code", "HotKeyStroke", "7", "efHotKeyStroke", "", "0");
    row("print size", "PrintFontSize", "14", "efPrintFontSize", "14", "14");
    // Both texts are empty because the expected family depends on the installed fonts; transfer()
    // works it out.
    row("print font installed", "PrintFont", "dejavu sans mono", "pmPrintFont", "", "");
    row("print font gone", "PrintFont", "No Such Font", "pmPrintFont", "", "");
    row("alarm to front", "AlarmSendAppToFront", "True", "cbAlarmSendToFront", "ticked", "True");
    row("category last match", "AlarmDefaultCategory", "work", "pmAlarmCategory", "WORK", "WORK");
    row("category gone", "AlarmDefaultCategory", "Gone", "pmAlarmCategory", "Not in use", "Not in use");
    row("theme gone", "AlarmDefaultTheme", "Gone", "pmAlarmTheme", "Not in use", "Not in use");
    row("alarm sound", "AlarmDefaultSound", "complete", "pmAlarmSound", "complete", "complete");
    // The stored number is the row in the pop-up: 0 is "Not in use", 1 the separator, 2 Shake, 3
    // Spinning and 4 Pointing. So 9 lies past the end and 1 names no animation, and the two rows
    // that follow expect both to become 0.
    row("animation 4", "AlarmDefaultAnimation", "4", "pmAlarmAnimation", "Pointing", "4");
    row("animation 9", "AlarmDefaultAnimation", "9", "pmAlarmAnimation", "Not in use", "0");
    row("animation separator", "AlarmDefaultAnimation", "1", "pmAlarmAnimation", "Not in use", "0");
}

void tst_PrefsWindow::transfer()
{
    QFETCH(QString, element);
    QFETCH(QString, stored);
    QFETCH(QString, control);
    QFETCH(QString, shows);
    QFETCH(QString, storedAfter);

    const QByteArray key = element.toLatin1();
    setPrefText(key.constData(), stored);
    wPreferences *window = open();
    QObject *target = window->findChild<QObject *>(control);
    QVERIFY(target);
    // A radio button has no text form in showsText(), and a print font has no fixed expected text,
    // so these two get their own checks before the general comparison.
    if (auto *radio = qobject_cast<QRadioButton *>(target))
        QVERIFY(radio->isChecked());
    else if (element == QLatin1String("PrintFont")) {
        // What printing would use for the stored name, never the first family of the list.
        QCOMPARE(window->pmPrintFont->currentText(), printedFamily(stored));
        QVERIFY(window->pmPrintFont->currentIndex() >= 0);
    } else
        QCOMPARE(showsText(target), shows);

    // One click anywhere writes the whole window back.
    window->cbCheckUpdates->click();
    // The write-back stores the family that is shown, so a font that is not installed is replaced
    // in the record by its substitute.
    if (element == QLatin1String("PrintFont"))
        storedAfter = printedFamily(stored);
    QCOMPARE(prefText(key.constData()), storedAfter);
    // The click used to trigger the write-back also toggled its own box, and that new state must
    // have gone out with the rest.
    QCOMPARE(pref().CheckUpdates, window->cbCheckUpdates->isChecked());
}

void tst_PrefsWindow::userEdits_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("storedAfter");
    // The port is read from the leading digits, so "25abc" gives 25. With nothing to read, as in
    // the next row, it becomes 0.
    QTest::newRow("port with letters") << "efSMTPServerPort"
                                       << "25abc"
                                       << "SMTPServerPort"
                                       << "25";
    QTest::newRow("port empty") << "efSMTPServerPort"
                                << ""
                                << "SMTPServerPort"
                                << "0";
    QTest::newRow("user name") << "efSMTPUsername"
                               << "me@example"
                               << "SMTPUsername"
                               << "me@example";
    // The record gets the whole part, 12, while typing. What the field itself shows after such
    // input is covered by printSizeCorrectedWhenLeft().
    QTest::newRow("print size fraction") << "efPrintFontSize"
                                         << "12.5"
                                         << "PrintFontSize"
                                         << "12";
    QTest::newRow("pointing") << "pmAlarmAnimation"
                              << "Pointing"
                              << "AlarmDefaultAnimation"
                              << "4";
    QTest::newRow("shake") << "pmAlarmAnimation"
                           << "Shake"
                           << "AlarmDefaultAnimation"
                           << "2";
    QTest::newRow("category") << "pmAlarmCategory"
                              << "Home"
                              << "AlarmDefaultCategory"
                              << "Home";
}

void tst_PrefsWindow::userEdits()
{
    QFETCH(QString, control);
    QFETCH(QString, input);
    QFETCH(QString, element);
    QFETCH(QString, storedAfter);

    wPreferences *window = open();
    QObject *target = window->findChild<QObject *>(control);
    if (auto *field = qobject_cast<QLineEdit *>(target)) {
        // The old text is removed first as its own step, because for empty input keyClicks() sends
        // nothing and the deletion alone has to reach the record.
        field->selectAll();
        field->del();
        QTest::keyClicks(field, input);
    } else if (auto *popup = qobject_cast<QComboBox *>(target)) {
        choose(popup, input);
    }
    const QByteArray key = element.toLatin1();
    // Nothing leaves the field or closes the window before this check, so the edit itself must
    // have stored the value.
    QCOMPARE(prefText(key.constData()), storedAfter);
}

void tst_PrefsWindow::copyBeforeOpenedWritesNothing()
{
    // The fill itself raises change events: none of them may write.
    pref().SMTPServerPort = 25;
    // 2 is below the smallest size the page accepts and is turned into 11 when the field is left.
    // Finding it unchanged shows that neither the correction nor a write ran during filling.
    pref().PrintFontSize = 2;
    pref().MagneticPower = 20;
    wPreferences *window = open();
    QVERIFY(window->initOK());
    QCOMPARE(pref().PrintFontSize, 2);
    QCOMPARE(pref().MagneticPower, 20);
    QVERIFY(window->rbPower20->isChecked());
}

// ---- side effects ----

void tst_PrefsWindow::loginItemFollowsTheBox()
{
    const QString folder = AutostartEntry::folder();
    QVERIFY(QDir().mkpath(folder));
    auto write = [&folder](const QString &name, const QByteArray &text) {
        QFile file(folder + QLatin1Char('/') + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    // This entry carries the program's own marker line but an old file name and path. The other
    // file has a name that begins like the program's but no marker, so the test shows that entries
    // are recognised by content and not by name.
    const QByteArray marked =
        "[Desktop Entry]\nType=Application\nName=Quillet\nExec=/old/quillet\nX-Quillet-Autostart=true\n";
    write(QStringLiteral("quillet-old.desktop"), marked);
    write(QStringLiteral("Quillet-todo.desktop"),
          "[Desktop Entry]\nType=Application\nName=My todo\nExec=todo\n");
    auto entries = [&folder] {
        return QDir(folder).entryList(QDir::Files, QDir::Name);
    };

    // Opening with it on touches nothing.
    pref().StartDuringLogin = true;
    wPreferences *window = open();
    QCOMPARE(entries(), QStringList({"Quillet-todo.desktop", "quillet-old.desktop"}));
    window->cbStartup->click(); // off
    QVERIFY(!pref().StartDuringLogin);
    QCOMPARE(entries(), QStringList({"Quillet-todo.desktop"}));
    // The old entry is put back so that switching on has something to replace. Only one marked
    // entry may remain, under the current name, or the program would be started twice at login.
    write(QStringLiteral("quillet-old.desktop"), marked);
    window->cbStartup->click(); // on
    QVERIFY(pref().StartDuringLogin);
    QCOMPARE(entries(), QStringList({"Quillet-todo.desktop", "quillet.desktop"}));
    const QString own = readText(AutostartEntry::ownEntryPath());
    // The new entry must name the running executable. The path goes through execValue() because
    // the Exec line has quoting rules of its own.
    QVERIFY2(own.contains(QStringLiteral("Exec=") +
                          AutostartEntry::execValue(QCoreApplication::applicationFilePath())),
             qPrintable(own));
    // Takes the user's stand-alone entry away as well, so later tests find no login entries.
    QDir(folder).removeRecursively();
}

void tst_PrefsWindow::hotKeyFollowsThePage()
{
    pref().HotKeyActive = true;
    pref().HotKeyStroke = 65;
    pref().HotKeyWithShift = false;
    pref().HotKeyWithControl = false;
    pref().HotKeyWithOption = false;
    pref().HotKeyWithCommand = false;
    pref().LastPrefWin = 7;
    // Installs the key as stored before the window opens, so the changes below act on a key that
    // is already held.
    gApp::gAppHotkeyInstall();
    wPreferences *window = open();
    QCOMPARE(window->efHotKeyStroke->text(), QStringLiteral("A"));

    // Without Shift the K key types a small k, whose code is 107, whereas the stored 65 was a
    // capital A. The code of the typed character is stored, not the number of the key.
    QTest::keyClick(window->efHotKeyStroke, Qt::Key_K, Qt::NoModifier);
    QCOMPARE(window->efHotKeyStroke->text(), QStringLiteral("k"));
    QCOMPARE(pref().HotKeyStroke, 107);
    QCOMPARE(gApp::gAppHotkeyRequest().characterCode, 107);
    QVERIFY(gApp::gAppHotkeyRequest().held);

    // A modifier pressed down, then up again: both reach the record and the key held.
    QTest::mouseClick(window->abbShiftKey, Qt::LeftButton);
    QVERIFY(window->abbShiftKey->IsDown);
    QVERIFY(pref().HotKeyWithShift);
    QCOMPARE(gApp::gAppHotkeyRequest().modifiers, int(HotKey::Shift));
    QTest::mouseClick(window->abbShiftKey, Qt::LeftButton);
    QVERIFY(!window->abbShiftKey->IsDown);
    QVERIFY(!pref().HotKeyWithShift);
    QCOMPARE(gApp::gAppHotkeyRequest().modifiers, 0);

    // Keys that type no plain character change nothing, yet install again.
    gApp::gAppHotkeyRemove();
    // The key was released just before. Return and F5 leave both field and record alone, so
    // finding the hot key held again can only be the work of these presses.
    QTest::keyClick(window->efHotKeyStroke, Qt::Key_Return);
    QTest::keyClick(window->efHotKeyStroke, Qt::Key_F5);
    QCOMPARE(window->efHotKeyStroke->text(), QStringLiteral("k"));
    QCOMPARE(pref().HotKeyStroke, 107);
    QVERIFY(gApp::gAppHotkeyRequest().held);

    // Tab moves on.
    QVERIFY(QTest::qWaitForWindowActive(window));
    window->efHotKeyStroke->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY_WITH_TIMEOUT(window->efHotKeyStroke->hasFocus(), 20000);
    // The field takes in other key presses itself, but Tab has to pass through or a keyboard user
    // could not get out of it.
    QTest::keyClick(window->efHotKeyStroke, Qt::Key_Tab);
    QVERIFY(!window->efHotKeyStroke->hasFocus());
    QCOMPARE(window->efHotKeyStroke->text(), QStringLiteral("k"));

    // Active off releases it; typing then stores without installing; on installs what the page shows.
    window->cbHotKeyActive->click();
    QVERIFY(!pref().HotKeyActive);
    QVERIFY(!gApp::gAppHotkeyRequest().held);
    // The letter is stored even while the hot key is off, and switching on later picks it up: the
    // request then carries the code of m.
    QTest::keyClick(window->efHotKeyStroke, Qt::Key_M, Qt::NoModifier);
    QCOMPARE(pref().HotKeyStroke, int('m'));
    QVERIFY(!gApp::gAppHotkeyRequest().held);
    window->cbHotKeyActive->click();
    QVERIFY(gApp::gAppHotkeyRequest().held);
    QCOMPARE(gApp::gAppHotkeyRequest().characterCode, int('m'));
}

void tst_PrefsWindow::statusItemFollowsTheBoxes()
{
    pref().MenubarIconShow = true;
    pref().MenubarIconColor = true;
    // Brings the status item up by hand, since opening the preferences window does not do it. The
    // two calls belong in this order: the item first, then its menu.
    CocoaStatusGlobals::CocoaStatusMenuArise();
    CocoaStatusGlobals::CocoaStatusMenuFill();
    QVERIFY(CocoaStatusGlobals::CocoaMenuPlaced());
    wPreferences *window = open();
    QVERIFY(CocoaStatusGlobals::CocoaMenuPlaced());

    window->cbMenubarIconShow->click();
    QVERIFY(!pref().MenubarIconShow);
    QVERIFY(!CocoaStatusGlobals::CocoaMenuPlaced());
    // While hidden the colour box only stores.
    window->cbMenubarIconColor->click();
    QVERIFY(!pref().MenubarIconColor);
    QVERIFY(!CocoaStatusGlobals::CocoaMenuPlaced());
    window->cbMenubarIconShow->click();
    QVERIFY(pref().MenubarIconShow);
    QVERIFY(CocoaStatusGlobals::CocoaMenuPlaced());
    QVERIFY(CocoaStatusGlobals::CocoaStatusMenu());
    // With the item on display a colour change has to redraw it, and it must still be in place
    // afterwards.
    window->cbMenubarIconColor->click();
    QVERIFY(pref().MenubarIconColor);
    QVERIFY(CocoaStatusGlobals::CocoaMenuPlaced());
    // Removes the item again; cleanup() does not do so, and it would otherwise stay for the tests
    // that follow.
    CocoaStatusGlobals::CocoaStatusMenuDie();
}

void tst_PrefsWindow::soundsPlayWhenChosen()
{
    pref().AlarmDefaultSound = QStringLiteral("bell");
    pref().NotifyNewBonjourSound = QStringLiteral("complete");
    wPreferences *window = open();
    QVERIFY(m_played.isEmpty());
    // Rows: "Not in use", separator, "Built-in", separator, the system sounds.
    QCOMPARE(window->pmAlarmSound->count(), 6);
    QCOMPARE(window->pmAlarmSound->itemText(2), gApp::gAppLocalizeGet(QStringLiteral("Built-in")));

    choose(window->pmAlarmSound, QStringLiteral("complete"));
    QCOMPARE(m_played.size(), 1);
    QVERIFY(m_played.constLast().path.endsWith(QLatin1String("complete.oga")));
    QCOMPARE(pref().AlarmDefaultSound, QStringLiteral("complete"));

    choose(window->pmNotifySound, QStringLiteral("bell"));
    QCOMPARE(m_played.size(), 2);
    QVERIFY(m_played.constLast().path.endsWith(QLatin1String("bell.oga")));
    QCOMPARE(pref().NotifyNewBonjourSound, QStringLiteral("bell"));

    // The localized words themselves are stored as the value. The request for no sound has the
    // kind None, which the player callback drops, so the count stays at 2.
    choose(window->pmAlarmSound, gApp::gAppLocalizeGet(QStringLiteral("Not in use")));
    QCOMPARE(m_played.size(), 2);
    QCOMPARE(pref().AlarmDefaultSound, gApp::gAppLocalizeGet(QStringLiteral("Not in use")));

    choose(window->pmAlarmSound, gApp::gAppLocalizeGet(QStringLiteral("Built-in")));
    QCOMPARE(m_played.size(), 3);
    // The built-in sound is recognised by its kind, not by a file path as the system sounds are.
    QCOMPARE(m_played.constLast().kind, gSND::Sound::Kind::BuiltIn);
}

void tst_PrefsWindow::notesFileSwitchAndCancel()
{
    const QString current = home().documentsFolder() + QStringLiteral("/Quillets");
    pref().LocalPath = current;
    pref().CheckServerAuto = true;
    pref().CheckServerManual = false;
    pref().LastPrefWin = 2;
    wPreferences *window = open();
    QCOMPARE(window->stLocalPath->text(), current);

    // Cancel: the current path, nothing changed.
    m_chooserAnswer.clear();
    // With an empty answer the chooser counts as cancelled. The automatic check still being on
    // shows that nothing of a switch had begun.
    QTest::mouseClick(window->bbFolder, Qt::LeftButton);
    QCOMPARE(m_chooserAsked, 1);
    QCOMPARE(window->stLocalPath->text(), current);
    QCOMPARE(pref().LocalPath, current);
    QVERIFY(pref().CheckServerAuto);

    // A chosen notes file: in use, shown, automatic checks off.
    const QString other = home().documentsFolder() + QStringLiteral("/Other notes");
    QFile file(other);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><notes/></root>");
    // Closing writes the text to disk, so the switch started by the next click can read a complete
    // file.
    file.close();
    m_chooserAnswer = other;
    QTest::mouseClick(window->bbFolder, Qt::LeftButton);
    QCOMPARE(m_chooserAsked, 2);
    QCOMPARE(pref().LocalPath, other);
    QCOMPARE(window->stLocalPath->text(), other);
    // Moving to another notes file turns automatic server checks into manual ones. The two flags
    // change together.
    QVERIFY(pref().CheckServerManual);
    QVERIFY(!pref().CheckServerAuto);

    // Open file... from the menu while the window is open: the label follows.
    m_chooserAnswer = current;
    QFile back(current);
    QVERIFY(back.open(QIODevice::WriteOnly));
    back.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><notes/></root>");
    back.close();
    // This switch starts outside the window, so the label has to be told about it and cannot rely
    // on its own button.
    gApp::gAppOpenNoteFile();
    QCOMPARE(window->stLocalPath->text(), current);

    // No notes file: the Documents folder is shown, the record stays empty.
    window->close();
    QTRY_VERIFY_WITH_TIMEOUT(!wPreferences::openInstance(), 20000);
    // The path is cleared while no window is open, because the label takes it over on opening.
    pref().LocalPath.clear();
    window = open();
    // The Documents folder is only a display for "none chosen". The write-back below must not copy
    // it from the label into the record.
    QCOMPARE(window->stLocalPath->text(), QDir(home().documentsFolder()).absolutePath());
    window->cbCheckUpdates->click();
    QVERIFY(pref().LocalPath.isEmpty());
}

void tst_PrefsWindow::closingDuringASwitch()
{
    // A server run that does not stop holds the switch until the (shortened) time limit.
    ConnectionPoints::Points &points = ConnectionPoints::points();
    // Reports a server run that is still going, so the switch has to wait for it.
    points.iServerCommunicatorRunning = [] {
        return true;
    };
    // Accepts the request to stop and drops the callback. The switch therefore never hears that
    // the run has ended, and only its time limit can let it go on.
    points.iServerStopRun = [](std::function<void()>) {
    };
    gApp::gAppSetNoteFileSwitchTimeout(300);
    const QString other = home().documentsFolder() + QStringLiteral("/Switch notes");
    QFile file(other);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><notes/></root>");
    file.close();
    m_chooserAnswer = other;
    pref().LastPrefWin = 2;
    wPreferences *window = open();
    QTest::mouseClick(window->bbFolder, Qt::LeftButton);
    QVERIFY(gApp::gAppNoteFileSwitching());
    // A second press while the switch runs does nothing.
    QTest::mouseClick(window->bbFolder, Qt::LeftButton);
    QCOMPARE(m_chooserAsked, 1);
    // The window goes away in the middle of the switch. The switch must still complete and store
    // the path, so it may not depend on the window being alive.
    window->close();
    QTRY_VERIFY_WITH_TIMEOUT(!wPreferences::openInstance(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!gApp::gAppNoteFileSwitching(), 20000);
    QCOMPARE(pref().LocalPath, other);
    // The points are shared by the whole program. Left in place, these answers would make every
    // later switch wait for its time limit, so they are emptied and the limit is set back.
    points.iServerCommunicatorRunning = {};
    points.iServerStopRun = {};
    gApp::gAppSetNoteFileSwitchTimeout(120000);
}

void tst_PrefsWindow::smtpPasswordStaysSecret()
{
    // Logging is switched on so that the search through the logs further down has something to
    // examine.
    gApp::gAppSetDebug(true);
    pref().LastPrefWin = 6;
    wPreferences *window = open();
    const QString secret = QStringLiteral("p@ss:wörd");
    // Typed as far as the test keyboard goes, the rest pasted.
    QTest::keyClicks(window->efSMTPPassword, QStringLiteral("p@ss:w"));
    window->efSMTPPassword->insert(QStringLiteral("örd"));
    // The record in memory does hold the password in plain form; only the ways out of it, meaning
    // file, logs and descriptions, are checked for its absence.
    QCOMPARE(pref().SMTPPassword, secret);
    QCOMPARE(window->efSMTPPassword->echoMode(), QLineEdit::Password);
    QVERIFY(!window->efSMTPPassword->toolTip().contains(secret));
    QVERIFY(!window->efSMTPPassword->accessibleName().contains(secret));
    window->close();
    QTRY_VERIFY_WITH_TIMEOUT(!wPreferences::openInstance(), 20000);
    // The element is expected to be present and empty. A missing element would come back as a
    // marker text and fail here.
    QCOMPARE(prefsFileElement("smtppassword"), QString());
    // The secret store may be written after the window has gone, so the read is repeated until the
    // password arrives or the time is up.
    QTRY_COMPARE_WITH_TIMEOUT(
        SecretStore::readSecretBlocking(QStringLiteral("Quillet3"), QStringLiteral("smtppassword")).secret,
        secret, 20000);
    for (const QString &log : {gApp::gAppDebugLogPath(), gApp::gAppTraceLogPath()})
        QVERIFY2(!readText(log).contains(secret), qPrintable(log));
    gApp::gAppSetDebug(false);

    window = open();
    // Neither file nor logs contain the password, yet a newly opened window shows it again, still
    // masked.
    QCOMPARE(window->efSMTPPassword->text(), secret);
    QCOMPARE(window->efSMTPPassword->echoMode(), QLineEdit::Password);
}

// ---- page rules ----

void tst_PrefsWindow::printSizeCorrectedWhenLeft_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shows");
    QTest::addColumn<int>("stored");
    // Input that gives no number, or one below 3, falls back to 11 and not to the nearest bound.
    // Only the upper end is clamped, so 300 becomes 255.
    QTest::newRow("letters") << "abc"
                             << "11" << 11;
    QTest::newRow("empty") << ""
                           << "11" << 11;
    QTest::newRow("zero") << "0"
                          << "11" << 11;
    QTest::newRow("two") << "2"
                         << "11" << 11;
    QTest::newRow("negative") << "-4"
                              << "11" << 11;
    QTest::newRow("three stays") << "3"
                                 << "3" << 3;
    QTest::newRow("too large") << "300"
                               << "255" << 255;
    QTest::newRow("leading zeros") << "007"
                                   << "7" << 7;
    // The fraction is left standing in the field while the record gets 12. The correction rewrites
    // only what is out of range or not written as a plain number.
    QTest::newRow("fraction") << "12.5"
                              << "12.5" << 12;
    QTest::newRow("number then letters") << "14pt"
                                         << "14" << 14;
}

void tst_PrefsWindow::printSizeCorrectedWhenLeft()
{
    QFETCH(QString, typed);
    QFETCH(QString, shows);
    QFETCH(int, stored);
    pref().LastPrefWin = 8;
    wPreferences *window = open();
    // The correction hangs on losing the focus, so the field must really hold it first; otherwise
    // clearFocus() below would raise no event.
    window->efPrintFontSize->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY_WITH_TIMEOUT(window->efPrintFontSize->hasFocus(), 20000);
    window->efPrintFontSize->selectAll();
    window->efPrintFontSize->del();
    QTest::keyClicks(window->efPrintFontSize, typed);
    window->efPrintFontSize->clearFocus();
    QCOMPARE(window->efPrintFontSize->text(), shows);
    QCOMPARE(pref().PrintFontSize, stored);
}

void tst_PrefsWindow::printFontShowsWholeNames()
{
    // The box keeps its designed width, too narrow for the longest family: it shows the whole name
    // of the chosen one as its tool tip.
    pref().LastPrefWin = 8;
    wPreferences *window = open();
    QComboBox *box = window->pmPrintFont;
    QCOMPARE(box->width(), 140);
    QString longest;
    // Longest means the most characters, not the widest in pixels, and the first of several
    // equally long names is kept.
    for (const QString &family : QFontDatabase::families())
        if (family.size() > longest.size())
            longest = family;
    QVERIFY(!longest.isEmpty());
    const int row = box->findText(longest);
    QVERIFY(row >= 0);

    box->setCurrentIndex(row);
    const QPoint inside(box->width() / 2, box->height() / 2);
    // The help event is built by hand, with the position in both local and global coordinates, so
    // the test need not wait for the pointer to rest on the box.
    QHelpEvent help(QEvent::ToolTip, inside, box->mapToGlobal(inside));
    QApplication::sendEvent(box, &help);
    QTRY_COMPARE_WITH_TIMEOUT(QToolTip::text(), longest, 20000);
    // Tool tip text is shared by the whole application, so it is cleared away for the tests that
    // follow.
    QToolTip::hideText();
}

void tst_PrefsWindow::printSizeArrowsStopAtTheBounds()
{
    pref().PrintFontSize = 4;
    pref().LastPrefWin = 8;
    wPreferences *window = open();
    // The first press goes from 4 to 3 and the second stays at 3. Unlike a typed value below the
    // range, a press at the bound does not jump to 11.
    QTest::mouseClick(window->laPrintFontDown(), Qt::LeftButton);
    QCOMPARE(window->efPrintFontSize->text(), QStringLiteral("3"));
    QTest::mouseClick(window->laPrintFontDown(), Qt::LeftButton);
    QCOMPARE(window->efPrintFontSize->text(), QStringLiteral("3"));
    QCOMPARE(pref().PrintFontSize, 3);
    // Starting at 254 reaches the upper bound with one press and tests it with the next.
    window->efPrintFontSize->setText(QStringLiteral("254"));
    QTest::mouseClick(window->laPrintFontUp(), Qt::LeftButton);
    QTest::mouseClick(window->laPrintFontUp(), Qt::LeftButton);
    QCOMPARE(window->efPrintFontSize->text(), QStringLiteral("255"));
    QCOMPARE(pref().PrintFontSize, 255);
}

void tst_PrefsWindow::finderSliderLabel_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("number");
    // Milliseconds are shown as seconds with no needless zeros: 5000 gives "5", not "5.0". The
    // 1234 is brought down to 1200 by the slider first, so the label reads 1.2.
    QTest::newRow("100") << 100 << 100 << "0.1";
    QTest::newRow("1234") << 1234 << 1200 << "1.2";
    QTest::newRow("5000") << 5000 << 5000 << "5";
}

void tst_PrefsWindow::finderSliderLabel()
{
    QFETCH(int, stored);
    QFETCH(int, value);
    QFETCH(QString, number);
    pref().FinderSelectionCheckerMSeconds = stored;
    wPreferences *window = open();
    QCOMPARE(window->slFinderSelectionCheckerMSeconds->value(), value);
    QCOMPARE(window->stFinderSelectionCheckerMSeconds->text(),
             number + QLatin1Char(' ') + gApp::gAppLocalizeGet(QStringLiteral("seconds")));
}

void tst_PrefsWindow::alarmSliderStoresWhenLeft()
{
    pref().NoteCheckAlarmTime = 20;
    pref().LastPrefWin = 9;
    wPreferences *window = open();
    QCOMPARE(window->stAlarmNoteTime->text(),
             QStringLiteral("20 ") + gApp::gAppLocalizeGet(QStringLiteral("seconds")));
    window->slAlarmNoteTime->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY_WITH_TIMEOUT(window->slAlarmNoteTime->hasFocus(), 20000);
    // Each arrow press moves the slider by one second. The label follows at once from 20 to 22,
    // while the record keeps 20 until the slider is left.
    QTest::keyClick(window->slAlarmNoteTime, Qt::Key_Right);
    QTest::keyClick(window->slAlarmNoteTime, Qt::Key_Right);
    QCOMPARE(window->stAlarmNoteTime->text(),
             QStringLiteral("22 ") + gApp::gAppLocalizeGet(QStringLiteral("seconds")));
    QCOMPARE(pref().NoteCheckAlarmTime, 20);
    QTest::keyClick(window->slAlarmNoteTime, Qt::Key_Tab);
    QCOMPARE(pref().NoteCheckAlarmTime, 22);

    // The pointer leaving it stores as well.
    window->slAlarmNoteTime->setValue(3);
    QCOMPARE(window->stAlarmNoteTime->text(),
             QStringLiteral("3 ") + gApp::gAppLocalizeGet(QStringLiteral("seconds")));
    QCOMPARE(pref().NoteCheckAlarmTime, 22);
    // The leave event is sent directly, so the test needs no real pointer. It covers a user who
    // drags the slider with the mouse and never moves the keyboard focus.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(window->slAlarmNoteTime, &leave);
    QCOMPARE(pref().NoteCheckAlarmTime, 3);
}

void tst_PrefsWindow::alarmPopupsInOrder()
{
    wPreferences *window = open();
    auto rows = [](QComboBox *popup) {
        QStringList texts;
        for (int i = 0; i < popup->count(); ++i)
            texts << popup->itemText(i);
        return texts;
    };
    const QString none = gApp::gAppLocalizeGet(QStringLiteral("Not in use"));
    // A separator reads as an empty text and takes up a row of its own. Categories keep the order
    // they were given in, unlike the themes below.
    QCOMPARE(rows(window->pmAlarmCategory), QStringList({none, "", "Work", "Home", "WORK"}));
    // Skips "Not in use" and the separator, which stay on top and take no part in the sorting.
    QStringList themes = rows(window->pmAlarmTheme).mid(2);
    QVERIFY(!themes.isEmpty());
    QStringList sorted = themes;
    std::sort(sorted.begin(), sorted.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    QCOMPARE(themes, sorted);
    QCOMPARE(rows(window->pmAlarmAnimation), QStringList({none, "", "Shake", "Spinning", "Pointing"}));
    QVERIFY(window->pmPrintFont->count() > 0);
}

// ---- close ----

void tst_PrefsWindow::closeCommitsAndUnregisters()
{
    pref().LastPrefWin = 8;
    wPreferences *window = open();
    QMenu *windowMenu = MenuEN::instance()->menu(QStringLiteral("WindowMenu"));
    // Goes through the menu afresh at each call, since the entry is expected before closing and
    // must be gone afterwards.
    auto listed = [windowMenu] {
        for (QAction *action : windowMenu->actions()) {
            if (action->text() == gApp::gAppLocalizeGet(QStringLiteral("Preferences")))
                return true;
        }
        return false;
    };
    QVERIFY(listed());
    window->efPrintFontSize->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY_WITH_TIMEOUT(window->efPrintFontSize->hasFocus(), 20000);
    window->efPrintFontSize->selectAll();
    QTest::keyClicks(window->efPrintFontSize, QStringLiteral("2"));
    // While typing, even a size that is too small is stored at once. That makes the 11 read from
    // the file below a proof that closing corrected the field before saving.
    QCOMPARE(pref().PrintFontSize, 2);
    // Closed through the menu command of its own menu bar.
    QVERIFY(App::instance()->dispatchMenuItem(QStringLiteral("miCloseWindow")));
    // The window is waited for here because the checks that follow concern what closing leaves
    // behind: the saved file, the remembered frame and the lists of open windows.
    QTRY_VERIFY_WITH_TIMEOUT(!wPreferences::openInstance(), 20000);
    QCOMPARE(prefsFileElement("printfontsize"), QStringLiteral("11"));
    QVERIFY(gWindow::gWinCoordName().contains(QStringLiteral("preferences"), Qt::CaseInsensitive));
    QVERIFY(!gWindow::gWinInfoIsWindowOpen(QStringLiteral("wPreferences")));
    QVERIFY(!listed());
}

// Every page rendered: no single-line text cut off, every control inside the page's height. The
// pictures are written when QUILLET_LOOK_DIR names a folder.
void tst_PrefsWindow::lookAtEveryPage()
{
    const QString lookDir = qEnvironmentVariable("QUILLET_LOOK_DIR");
    for (int page = 0; page < wPreferences::kPageCount; ++page) {
        // The page is read only on opening, so each pass opens a new window and closes it again at
        // the end.
        pref().LastPrefWin = page;
        wPreferences *window = open();
        QCOMPARE(window->content()->height(), wPreferences::pageHeight(page));
        const QList<QWidget *> controls =
            window->pp->widget(page)->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        for (QWidget *control : controls) {
            if (control->isHidden())
                continue;
            // The size hint is the room the text needs in the current font. Labels that wrap are
            // left out, because they may go on to another line where a single-line label would be
            // cut.
            if (auto *label = qobject_cast<QLabel *>(control); label && !label->wordWrap())
                QVERIFY2(label->sizeHint().width() <= label->width(), qPrintable(label->text()));
            if (auto *box = qobject_cast<QCheckBox *>(control))
                QVERIFY2(box->sizeHint().width() <= box->width() || box->text().isEmpty(),
                         qPrintable(box->text()));
        }
        if (!lookDir.isEmpty())
            QVERIFY(window->grab().save(QStringLiteral("%1/preferences-page%2.png").arg(lookDir).arg(page)));
        closeWindow();
    }
}

void tst_PrefsWindow::nameLeftRegistersOnlyWhenChanged_data()
{
    // The name in the field each time it is left (it opens with "Tester"); no daemon runs here.
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("registrations");
    // A registration is expected only where the name differs from the one before: Desk, Desk, Home
    // Desk makes two, since leaving the field with Desk unchanged adds none.
    QTest::newRow("left-unchanged") << QStringList{"Tester", "Tester"} << 0;
    QTest::newRow("renamed") << QStringList{"Desk"} << 1;
    QTest::newRow("renamed-then-left") << QStringList{"Desk", "Desk", "Home Desk"} << 2;
}

void tst_PrefsWindow::nameLeftRegistersOnlyWhenChanged()
{
    QFETCH(QStringList, names);
    QFETCH(int, registrations);
    // Static, so that it adds up over the data rows. The limit of one message applies to the whole
    // run, and the row that triggers it need not be the first.
    static int toldThisRun = 0;
    const QString failed = gApp::gAppLocalizeGet(QStringLiteral("Bonjour registering failed"));
    const auto told = [this, &failed] {
        int count = 0;
        for (const gAlert::Request &request : m_alerts.alerts())
            count += request.message == failed ? 1 : 0;
        return count;
    };
    wPreferences *window = open();
    QVERIFY(window);
    const int before = told();
    // The spy has to be listening before the first focus event, or a registration started by that
    // event would be missed.
    QSignalSpy started(gBonjour::events(), &cBonjourEvents::registrationStarted);
    for (const QString &name : names) {
        window->efBonjourName->setText(name);
        // Sending the focus event by hand makes the field believe it was left, without needing an
        // active window or another control to move to.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(window->efBonjourName, &out);
    }
    QCOMPARE(pref().BonjourName, names.last());
    QCOMPARE(int(started.size()), registrations);
    // The failure is told once a run, however often the name changes.
    toldThisRun += told() - before;
    QVERIFY2(toldThisRun <= 1, qPrintable(m_alerts.shown()));
}

// The generated moc source is included after this line because the Q_OBJECT class is defined in a
// source file and not in a header; its slots could not be found and run without it.
QUILLET_TEST_MAIN(tst_PrefsWindow)
#include "tst_prefswindow.moc"
