/*
 * Drives the theme editor by key presses, clicks and drops, and compares its controls and the
 * themes stored after Save with expected values. init() stores a small set of themes and shows a
 * fresh list host; a test then opens the editor, often through openBlue(), acts on it, and after a
 * Save waits until the QPointer m_editor turns null before it reads the store. The sound player,
 * the picture chooser, the clock and the screen grab are static hooks filled with functions of the
 * tests, so sounds, chosen files and times are known in advance. cleanup() takes down what a test
 * left open.
 */
#include "ThemeEditTestSupport.h"

#include "app/App.h"
#include "common/TotalSeconds.h"
#include "common/gSND.h"
#include "common/gWindow.h"
#include "contacts/stores/gAbbreviations.h"
#include "contacts/stores/gContacts.h"
#include "controls/cCocoaColorBevel.h"
#include "controls/cCocoaColorPanel.h"
#include "notes/faces/cThemeExample.h"
#include "notes/faces/gNoteBuild.h"
#include "notes/manager/zOrovGlobals.h"
#include "notes/stores/CategoriesGlobals.h"
#include "notes/stores/gLayers.h"
#include "options/wOptions.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>
#include <QTreeWidget>

using namespace QuilletTest;
using namespace ThemeEditTest;

namespace {

// Turns "Dots" into another word, as a translation would.
class DotsTranslator final : public QTranslator
{
public:
    // Only the exact source "Dots" in the context "localizable" is answered. The null string for
    // the rest tells Qt that this translator knows nothing, so the source text is used.
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        if (qstrcmp(context, "localizable") == 0 && qstrcmp(source, "Dots") == 0)
            return QStringLiteral("Punkte");
        return {};
    }
    // A QTranslator without a loaded file counts as empty, and installTranslator() does not take
    // an empty one as a successful install. This one answers from code, so it has to say that it
    // is not empty.
    bool isEmpty() const override { return false; }
};

// Gives the control's rectangle in the coordinates of the editor's content, however deep it is
// nested. mapTo() needs content() to be an ancestor of the control, and the result is meaningful
// only once the control's page has been laid out.
QRect windowRect(wThemeMod *editor, QWidget *control)
{
    return QRect(control->mapTo(editor->content(), QPoint(0, 0)), control->size());
}

// Finds the tab page that holds the control at any depth and gives its object name. A control
// outside the pages, such as pbSave or the tab widget itself, gives an empty string, which is what
// the table of makeUp_data() has for them.
QString pageOf(wThemeMod *editor, QWidget *control)
{
    for (int i = 0; i < editor->tpPrefs->count(); ++i) {
        if (editor->tpPrefs->widget(i)->isAncestorOf(control))
            return editor->tpPrefs->widget(i)->objectName();
    }
    return QString();
}

// Chooses a row of a pop-up from the keyboard: to the first row, then down to it.
void chooseByKeyboard(QComboBox *menu, const QString &text)
{
    // findText() gives -1 for a text that is not listed. A failed check here returns from this
    // helper only: the test is marked as failed, but its caller goes on with the menu as it was.
    const int row = menu->findText(text);
    QVERIFY(row >= 0);
    menu->setFocus();
    // Keys are used because a combo box emits activated() for a user's choice and not for
    // setCurrentIndex(). The rows on the way count as choices too: for "Border", row 2 of the
    // sticky types, the editor sees Aqua, Bevel and then Border.
    QTest::keyClick(menu, Qt::Key_Home);
    for (int i = 0; i < row; ++i)
        QTest::keyClick(menu, Qt::Key_Down);
    QCOMPARE(menu->currentText(), text);
}

// Presses and releases the left button at a point in the widget's own coordinates.
void press(QWidget *widget, const QPoint &at)
{
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at);
}

// Writes a 40 by 30 picture of one green into the test's home and gives its path. The format is
// passed outright, so the data is JPEG whatever the name ends in; drops() uses this to put JPEG
// content under a .png name.
QString jpegFile(const QString &name)
{
    const QString path = home().path() + QLatin1Char('/') + name;
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(QColor(20, 140, 60));
    image.save(path, "JPEG");
    return path;
}

// Writes the same picture as PNG data, for the drop that has to be refused because of its content.
QString pngFile(const QString &name)
{
    const QString path = home().path() + QLatin1Char('/') + name;
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(QColor(20, 140, 60));
    image.save(path, "PNG");
    return path;
}

} // namespace

class tst_ThemeEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test runs init() and cleanup() around each row of a test's _data table, so no row sees
    // the editor, the host or the stored themes of the row before.
    void init();
    void cleanup();

    void makeUp_data();
    void makeUp();
    void tabOrder();
    void oneWindow();
    void opening_data();
    void opening();
    void fillAndWrite_data();
    void fillAndWrite();
    void emptyElementEdges();
    void everyAttributeWritten();
    void translatedSeparator();
    void enabling_data();
    void enabling();
    void enablingRules();
    void stickyTypesAsStored();
    void newThemeStartsReadable_data();
    void newThemeStartsReadable();
    void names_data();
    void names();
    void unwritableThemesFile();
    void widthAndSizeFields_data();
    void widthAndSizeFields();
    void sizeArrows_data();
    void sizeArrows();
    void presetStrips_data();
    void presetStrips();
    void transparencyLabel();
    void colourPanel();
    void soundPlaysOnce();
    void pictureChoice();
    void drops_data();
    void drops();
    void waysOutWriteNothing_data();
    void waysOutWriteNothing();
    void optionsWindowOpensTheEditor_data();
    void optionsWindowOpensTheEditor();

private:
    void openBlue(const QString &extra = QString(), const QString &type = QStringLiteral("Aqua"));
    wThemeMod *editor() const { return m_editor; }
    // A successful save closes the editor, but not before this call returns for certain, so tests
    // wait for m_editor to turn null before they look at the store.
    void save() { QTest::mouseClick(m_editor->pbSave, Qt::LeftButton); }

    std::unique_ptr<ThemeListHost> m_host;
    // The editor deletes itself when it closes. The QPointer then turns null, which the tests take
    // as the sign that a save or a cancel is finished, and which keeps cleanup() from deleting it
    // twice.
    QPointer<wThemeMod> m_editor;
    AlertSink m_alerts;
    QStringList m_sounds;
    // The clock function set in initTestCase() reads this field at each call. The name that a
    // theme saved without one receives is made from it.
    QDateTime m_now = QDateTime(QDate(2025, 3, 4), QTime(10, 0, 17));
};

void tst_ThemeEditor::initTestCase()
{
    gApp::gAppLocalize();
    zOrovGlobals::zOrovSetClock([this] { return m_now; });
    // The grab gives a null picture, so nothing in these tests depends on what the screen shows.
    wThemeMod::setScreenGrab([](const QRect &) { return QPixmap(); });
}

void tst_ThemeEditor::init()
{
    m_alerts.clear();
    m_sounds.clear();
    // Records sounds instead of playing them. Those of kind None are left out, so m_sounds holds
    // only what would be heard: "Built-in" or the path of a file.
    gSND::gSNDSetPlayer([this](const gSND::Sound &sound) {
        if (sound.kind != gSND::Sound::Kind::None)
            m_sounds << (sound.kind == gSND::Sound::Kind::BuiltIn ? QStringLiteral("Built-in") : sound.path);
    });
    startWithThemes({{QStringLiteral("Default"), themeAttributes(QStringLiteral("Aqua"))},
                     {QStringLiteral("Green"), themeAttributes(QStringLiteral("Color"))}});
    // The host's list is not loaded here. Tests that open a stored theme store their own set and
    // load it themselves, which keeps m_host->loads at a count they can check; a new theme needs
    // no row.
    m_host = std::make_unique<ThemeListHost>();
    m_host->window.show();
}

void tst_ThemeEditor::cleanup()
{
    // The editor's parent is the host's window, so the editor is deleted while that window still
    // stands. After a test that closed it, the pointer is null.
    if (m_editor)
        delete m_editor.data();
    m_host.reset();
    gSND::gSNDSetPlayer({});
    // The chooser set in pictureChoice() holds references to that test's local variables, which
    // are gone by now, so it must not stay for the next test.
    wThemeMod::setPictureChooser({});
}

// Stores Default, Green and a Blue of the given type, reloads the host's list to match and opens
// Blue. The text in extra goes into the theme's attributes as it stands, so it has to be well
// formed, for example custom="keep me". The load made here counts as 1 in m_host->loads. Failures
// inside return to the caller, as in chooseByKeyboard().
void tst_ThemeEditor::openBlue(const QString &extra, const QString &type)
{
    startWithThemes({{QStringLiteral("Default"), themeAttributes(QStringLiteral("Aqua"))},
                     {QStringLiteral("Green"), themeAttributes(QStringLiteral("Color"))},
                     {QStringLiteral("Blue"), themeAttributes(type, extra)}});
    m_host->doThemesLoad();
    m_host->themesListSort();
    m_editor = openTheme(*m_host, QStringLiteral("Blue"));
    QVERIFY(QTest::qWaitForWindowExposed(m_editor));
}

// ---- make-up ----

void tst_ThemeEditor::makeUp_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("state"); // e, d (disabled), h (hidden), c (checked)

    // The name serves as the row's tag and as the object name to look up, so a failure names its
    // control. In the state only d, h, c and ? are looked at: a control without d must be enabled,
    // one without h visible, and a checkable one without c unchecked. The e is there for the
    // reader.
    const auto row = [](const char *name, const char *cls, const char *page, QRect r, const char *state) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(cls)
                            << QString::fromLatin1(page) << r << QString::fromLatin1(state);
    };
    // The content is 500 wide and the tab widget runs from -12 to 512, so it reaches 12 past the
    // content on both sides.
    row("tpPrefs", "QTabWidget", "", QRect(-12, 3, 524, 392), "e");
    row("efName", "QLineEdit", "General", QRect(176, 44, 112, 20), "e");
    row("pmStickyType", "QComboBox", "General", QRect(176, 70, 112, 20), "e");
    row("cbStickyResizable", "QCheckBox", "General", QRect(176, 94, 20, 20), "ec");
    row("efStickyDefWidth", "QLineEdit", "General", QRect(176, 119, 40, 20), "e");
    row("pmBodyFont", "QComboBox", "General", QRect(176, 145, 164, 20), "e");
    row("efBodyFontSize", "QLineEdit", "General", QRect(352, 144, 28, 20), "e");
    row("bbBodyFontBold", "QToolButton", "General", QRect(388, 144, 20, 20), "e");
    row("bbBodyFontItalic", "QToolButton", "General", QRect(407, 144, 20, 20), "e");
    row("cvBodyFontColor", "cCocoaColorBevel", "General", QRect(434, 146, 30, 15), "e");
    row("cvStickyColor", "cCocoaColorBevel", "General", QRect(176, 188, 30, 15), "e");
    row("cvStickyColorBottom", "cCocoaColorBevel", "General", QRect(210, 188, 30, 15), "e");
    row("cvPresetColor1", "QLabel", "General", QRect(246, 185, 123, 12), "e");
    row("cvPresetColor2", "QLabel", "General", QRect(246, 197, 123, 12), "e");
    row("cbStickyBorder", "QCheckBox", "General", QRect(176, 210, 20, 20), "ec");
    row("cvStickyBorderColor", "cCocoaColorBevel", "General", QRect(200, 212, 30, 15), "e");
    row("slStickyTransparency", "QSlider", "General", QRect(176, 256, 220, 20), "e");
    row("stStickyTransparency", "QLabel", "General", QRect(404, 254, 30, 18), "e");
    row("cbStickyPlaySound", "QCheckBox", "General", QRect(176, 278, 20, 20), "ec");
    row("pmStickySound", "QComboBox", "General", QRect(201, 279, 139, 20), "e");
    row("cbStickyShadow", "QCheckBox", "General", QRect(176, 303, 20, 20), "ec");
    row("cbStickyTornEdges", "QCheckBox", "General", QRect(176, 328, 20, 20), "e");
    row("cbStickyLightEffect", "QCheckBox", "General", QRect(176, 353, 20, 20), "ec");
    row("rbStickyLightEffectType_0", "QRadioButton", "General", QRect(204, 351, 32, 22), "ec");
    row("rbStickyLightEffectType_3", "QRadioButton", "General", QRect(303, 351, 32, 22), "e");
    row("rbStickyLightEffectType_4", "QRadioButton", "General", QRect(336, 352, 32, 22), "e");
    row("st_29", "QLabel", "General", QRect(26, 44, 140, 20), "e");
    row("st_31", "QLabel", "General", QRect(26, 353, 140, 20), "e");
    row("cbHeaderShow", "QCheckBox", "Header", QRect(144, 54, 20, 20), "ec");
    row("cvHeaderRecipientColor", "cCocoaColorBevel", "Header", QRect(195, 119, 30, 15), "e");
    row("cbHeaderSeparatorShow", "QCheckBox", "Header", QRect(170, 217, 20, 20), "ec");
    row("pmHeaderSeparatorType", "QComboBox", "Header", QRect(195, 218, 143, 20), "e");
    row("st_40", "QLabel", "Header", QRect(-6, 54, 140, 20), "e");
    row("st_28", "QLabel", "Header", QRect(20, 217, 140, 20), "e");
    row("bbStickyPictureSelect", "QPushButton", "Picture", QRect(34, 62, 99, 20), "e");
    row("gbPath", "QGroupBox", "Picture", QRect(93, 92, 271, 104), "e");
    row("stStickyPicturePath", "QLabel", "Picture", QRect(104, 104, 250, 80), "e");
    row("cbStickyPuzzleEffect", "QCheckBox", "Picture", QRect(93, 217, 20, 20), "e");
    row("stStickyScaleHeight", "QLabel", "Picture", QRect(116, 267, 140, 20), "e");
    row("iwExample", "QLabel", "", QRect(20, 407, 460, 201), "e");
    row("cvExample", "cThemeExample", "", QRect(74, 460, 352, 120), "e?"); // shown by the first build
    row("pgbReset", "QProgressBar", "", QRect(20, 625, 80, 12), "h");
    row("pbApply", "QPushButton", "", QRect(156, 620, 100, 20), "d");
    row("pbCancel", "QPushButton", "", QRect(268, 620, 100, 20), "e");
    row("pbSave", "QPushButton", "", QRect(380, 620, 100, 20), "e");
    // The last four rows lie above the content's upper edge and have to stay hidden. They are
    // still live: the value of slBrightness is checked in enabling().
    row("slBrightness", "QSlider", "", QRect(584, -38, 120, 20), "h");
    row("stBrightness", "QLabel", "", QRect(712, -40, 30, 18), "h");
    row("st_32", "QLabel", "", QRect(434, -41, 140, 20), "h");
    row("laBodyFont", "QWidget", "", QRect(74, -41, 13, 23), "h");
}

void tst_ThemeEditor::makeUp()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QString, page);
    QFETCH(QRect, geometry);
    QFETCH(QString, state);
    // As built, before Init fills it.
    m_editor = wThemeMod::accessor();
    m_editor->showOn(m_host.get());
    QVERIFY(QTest::qWaitForWindowExposed(m_editor));
    QCOMPARE(m_editor->content()->size(), QSize(500, 660));
    // Equal smallest and largest sizes mean that the window cannot be resized.
    QCOMPARE(m_editor->minimumSize(), m_editor->maximumSize());
    QCOMPARE(m_editor->windowModality(), Qt::WindowModal);
    QCOMPARE(m_editor->parentWidget(), &m_host->window);

    auto *control = m_editor->findChild<QWidget *>(name);
    QVERIFY(control);
    QCOMPARE(QString::fromLatin1(control->metaObject()->className()), className);
    // Each page is shown in turn, so its controls are laid out.
    const int tab = page == QLatin1String("Header") ? 1 : page == QLatin1String("Picture") ? 2 : 0;
    // isVisible() is false for a control on a page that is not current, so the visibility check
    // below needs the right tab too. Controls outside the pages are looked at with the first tab
    // open.
    m_editor->tpPrefs->setCurrentIndex(tab);
    QCOMPARE(pageOf(m_editor, control), page);
    QCOMPARE(windowRect(m_editor, control), geometry);
    QCOMPARE(control->isEnabled(), !state.contains(QLatin1Char('d')));
    // The example appears with the first build, which may or may not have come by now, so its row
    // carries a ? and its visibility is left open.
    if (!state.contains(QLatin1Char('?')))
        QCOMPARE(control->isVisible(), !state.contains(QLatin1Char('h')));
    // Labels, fields and buttons that cannot be checked have no checked state to compare.
    if (auto *box = qobject_cast<QAbstractButton *>(control); box && box->isCheckable())
        QCOMPARE(box->isChecked(), state.contains(QLatin1Char('c')));
}

void tst_ThemeEditor::tabOrder()
{
    m_editor = openEditor(*m_host, -1);
    QVERIFY(QTest::qWaitForWindowExposed(m_editor));
    // Focus belongs to the active window: without one, focusWidget() gives null and the walk below
    // could not start.
    m_editor->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_editor));
    m_editor->efName->setFocus();
    QStringList walked = {QApplication::focusWidget()->objectName()};
    // Each Tab goes to the control that has the focus at that moment, as it would for a user. The
    // start and fourteen steps make the fifteen names of the expected list, which ends on the tab
    // bar.
    for (int i = 0; i < 14; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        walked << QApplication::focusWidget()->objectName();
    }
    // A new theme is "Glass": its colour, border and light controls are disabled and skipped.
    const QStringList expected = {
        "efName",         "pmStickyType",   "cbStickyResizable", "efStickyDefWidth", "pmBodyFont",
        "efBodyFontSize", "bbBodyFontBold", "bbBodyFontItalic",  "cvBodyFontColor",  "cbStickyPlaySound",
        "pmStickySound",  "cbStickyShadow", "pbCancel",          "pbSave",           "qt_tabwidget_tabbar"};
    QCOMPARE(walked, expected);
}

void tst_ThemeEditor::oneWindow()
{
    // The first call makes the window, and later calls give the same one until it is closed; only
    // then does accessor() make another.
    wThemeMod *first = wThemeMod::accessor();
    QCOMPARE(wThemeMod::accessor(), first);
    QCOMPARE(wThemeMod::accessor(), first);
    QVERIFY(gWindow::gWinInfoIsWindowOpen(QStringLiteral("wThemeMod")));
    first->showOn(m_host.get());
    // Row -1 and tab 2 both differ from what a new window starts with. If closing left anything
    // behind, the checks on row 0 and tab 0 at the end would show it.
    first->selectedRow = -1;
    first->Init(false);
    first->tpPrefs->setCurrentIndex(2);
    // After the close the plain pointer first no longer points to anything, so the wait watches
    // this one.
    QPointer<wThemeMod> gone(first);
    first->close();
    QTRY_VERIFY_WITH_TIMEOUT(!gone, 20000);
    QVERIFY(!gWindow::gWinInfoIsWindowOpen(QStringLiteral("wThemeMod")));
    m_editor = wThemeMod::accessor();
    QVERIFY(m_editor.data() != nullptr);
    QCOMPARE(m_editor->tpPrefs->currentIndex(), 0);
    QCOMPARE(m_editor->selectedRow, 0);
}

// ---- opening ----

void tst_ThemeEditor::opening_data()
{
    QTest::addColumn<QString>("how"); // add, edit, duplicate, gone
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type");
    // Only the sign counts. -1 means that the editor holds a theme not stored yet; 0 stands for
    // the row that was opened, which opening() looks up with rowOf().
    QTest::addColumn<int>("rowAfterInit");
    QTest::addColumn<QStringList>("storedAfterSave");

    // The name field is left empty, so the theme is saved under "Theme " and the seconds of the
    // fixed clock, worked out here from the same moment as m_now.
    QTest::newRow("add") << "add"
                         << ""
                         << "Glass" << -1
                         << QStringList{"Blue", "Default", "Green",
                                        "Theme " + QString::number(TotalSeconds::fromDateTime(
                                                       QDateTime(QDate(2025, 3, 4), QTime(10, 0, 17))))};
    QTest::newRow("double-click-blue") << "edit"
                                       << "Blue"
                                       << "Paper" << 0 << QStringList{"Blue", "Default", "Green"};
    // A copy opens with an empty name and the source's values. opening() then types "Blue", which
    // is taken, so the copy is stored as "Blue 1".
    QTest::newRow("duplicate-blue") << "duplicate"
                                    << ""
                                    << "Paper" << -1 << QStringList{"Blue", "Blue 1", "Default", "Green"};
    // The store has no Blue any more, so the editor shows Aqua and not the Paper that Blue had. It
    // keeps the name from the row, and Save stores Blue again.
    QTest::newRow("row-whose-theme-is-gone") << "gone"
                                             << "Blue"
                                             << "Aqua" << 0 << QStringList{"Blue", "Default", "Green"};
}

void tst_ThemeEditor::opening()
{
    QFETCH(QString, how);
    QFETCH(QString, name);
    QFETCH(QString, type);
    QFETCH(int, rowAfterInit);
    QFETCH(QStringList, storedAfterSave);

    startWithThemes(
        {{QStringLiteral("Default"), themeAttributes(QStringLiteral("Aqua"))},
         {QStringLiteral("Green"), themeAttributes(QStringLiteral("Color"))},
         {QStringLiteral("Blue"), themeAttributes(QStringLiteral("Paper"), "bodyfontsize=\"17\"")}});
    m_host->doThemesLoad();
    m_host->themesListSort();
    if (how == QLatin1String("gone")) {
        gTheme::Themes()->DeleteTheme(QStringLiteral("Blue"));
        m_host->list->addItem(QStringLiteral("Blue")); // the list still shows it
        m_host->themesListSort();
    }
    const int row = how == QLatin1String("add") ? -1 : m_host->rowOf(QStringLiteral("Blue"));
    // The last argument asks for a copy of the row's theme, whose values the editor takes over
    // while selectedRow becomes -1.
    m_editor = openEditor(*m_host, row, how == QLatin1String("duplicate"));
    QVERIFY(QTest::qWaitForWindowExposed(m_editor));
    QCOMPARE(m_editor->efName->text(), name);
    QCOMPARE(m_editor->pmStickyType->currentText(), type);
    if (how == QLatin1String("duplicate"))
        m_editor->efName->setText(QStringLiteral("Blue")); // the copy is named after its source
    QCOMPARE(m_editor->selectedRow, rowAfterInit < 0 ? -1 : row);
    // Opening is no change, so Apply stays off, also after the copy's name was set from code just
    // above.
    QVERIFY(!m_editor->pbApply->isEnabled());
    const QString font = m_editor->pmBodyFont->currentText();
    if (how == QLatin1String("add") || how == QLatin1String("gone")) {
        // QFontInfo gives the family that the system really uses for Lucida Grande. If the pop-up
        // does not list it, findText() gives -1 and std::max turns that into the first row. A
        // theme that is gone starts on the first row in any case.
        const int lucida = m_editor->pmBodyFont->findText(
            QFontInfo(QFont(QStringLiteral("Lucida Grande"))).family(), Qt::MatchFixedString);
        QCOMPARE(m_editor->pmBodyFont->currentIndex(), how == QLatin1String("add") ? std::max(lucida, 0) : 0);
    } else {
        QCOMPARE(m_editor->efBodyFontSize->text(), QStringLiteral("17"));
    }
    // Read before Save, so that the duplicate row can show that the source's element stays the
    // same, byte for byte, while its copy is written.
    const QByteArray blueBefore = gTheme::Themes()->GetThemeAsString(QStringLiteral("Blue")).toUtf8();
    save();
    QTRY_VERIFY_WITH_TIMEOUT(!m_editor, 20000);
    QCOMPARE(storedNames(), storedAfterSave);
    if (how == QLatin1String("duplicate")) {
        QCOMPARE(storedAttribute(QStringLiteral("Blue 1"), QStringLiteral("bodyfontsize")),
                 QStringLiteral("17"));
        QCOMPARE(gTheme::Themes()->GetThemeAsString(QStringLiteral("Blue")).toUtf8(), blueBefore);
    }
    // After an edit the saved theme's row is selected in the host; after an added theme or a copy
    // no row is.
    if (how == QLatin1String("edit") || how == QLatin1String("gone"))
        QCOMPARE(m_host->selected, m_host->rowOf(QStringLiteral("Blue")));
    else
        QCOMPARE(m_host->selected, -1);
    // One load was made by this test, the other by the save.
    QCOMPARE(m_host->loads, 2);
    Q_UNUSED(font);
}

// ---- fill and write ----

void tst_ThemeEditor::fillAndWrite_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("stored");    // attributes given to Blue
    QTest::addColumn<QString>("attribute"); // read back after Save
    QTest::addColumn<QString>("written");

    // This row and the next belong together: TRUE in capitals is read as true and written as True,
    // while 1 is not read as true and comes back as False.
    QTest::newRow("true-in-capitals") << "Aqua"
                                      << "stickyshadow=\"TRUE\""
                                      << "stickyshadow"
                                      << "True";
    QTest::newRow("one-is-not-true") << "Aqua"
                                     << "stickyresizable=\"1\""
                                     << "stickyresizable"
                                     << "False";
    // A single number fills the red field, and the missing green and blue count as 0.
    QTest::newRow("colour-of-one-field") << "Aqua"
                                         << "stickycolor=\"255\""
                                         << "stickycolor"
                                         << "255,0,0";
    // Each field is held to 0 to 255 by itself: 300 becomes 255, -4 becomes 0 and 20 stays.
    QTest::newRow("colour-out-of-range") << "Aqua"
                                         << "stickycolor=\"300,-4,20\""
                                         << "stickycolor"
                                         << "255,0,20";
    // The number in front is taken and the unit after it is dropped.
    QTest::newRow("width-with-unit") << "Aqua"
                                     << "stickydefwidth=\"200px\""
                                     << "stickydefwidth"
                                     << "200";
    // A sound that the pop-up does not list falls back to Built-in, its first row.
    QTest::newRow("unlisted-sound") << "Aqua"
                                    << "stickyplaysound=\"True\" stickysound=\"NoSuchSound\""
                                    << "stickysound"
                                    << "Built-in";
    QTest::newRow("light-type-3") << "Aqua"
                                  << "stickylighteffecttype=\"3\""
                                  << "stickylighteffecttype"
                                  << "3";
    // 7 belongs to none of the light effect buttons, so type 0 is chosen, whereas the 3 of the row
    // above has a button and is kept.
    QTest::newRow("light-type-outside") << "Aqua"
                                        << "stickylighteffecttype=\"7\""
                                        << "stickylighteffecttype"
                                        << "0";
    // The stored word is matched without regard to case and written back in the list's own
    // spelling.
    QTest::newRow("separator-lower-case") << "Aqua"
                                          << "headerseparatortype=\"dots\""
                                          << "headerseparatortype"
                                          << "Dots";
    // The slider starts at 0 for Border, so -40 is raised to 0. Glass would allow it, with a
    // minimum of -90 in the table of enabling_data().
    QTest::newRow("border-transparency-below-range") << "Border"
                                                     << "stickytransparancy=\"-40\""
                                                     << "stickytransparancy"
                                                     << "0";
    // The stored top colour is not kept: Save writes the value of stickycolor into both
    // attributes.
    QTest::newRow("top-colour-follows") << "Aqua"
                                        << "stickycolor=\"1,2,3\" stickycolortop=\"9,9,9\""
                                        << "stickycolortop"
                                        << "1,2,3";
    // An attribute that is no part of the editor's own set outlives a save unchanged.
    QTest::newRow("unrelated-attribute-kept") << "Aqua"
                                              << "custom=\"keep me\""
                                              << "custom"
                                              << "keep me";
    // Glass disables the colour swatch, and the colour is then written as black instead of the
    // stored 1,2,3.
    QTest::newRow("disabled-colour-black") << "Glass"
                                           << "stickycolor=\"1,2,3\""
                                           << "stickycolor"
                                           << "0,0,0";
    // The brightness slider stands at 100 whatever is stored, and that is the value written.
    QTest::newRow("brightness-always-100") << "Aqua"
                                           << "stickybrightness=\"40\""
                                           << "stickybrightness"
                                           << "100";
}

void tst_ThemeEditor::fillAndWrite()
{
    QFETCH(QString, type);
    QFETCH(QString, stored);
    QFETCH(QString, attribute);
    QFETCH(QString, written);
    openBlue(stored, type);
    // For the light effect the opened editor is checked before it is saved: the button and the
    // field stickyligtheffecttype have to agree. The stored 7 therefore has to show as button 0
    // already, not only in the file.
    if (attribute == QLatin1String("stickylighteffecttype")) {
        const int shown = written.toInt();
        QVERIFY(m_editor->rbStickyLightEffectType(shown)->isChecked());
        QCOMPARE(m_editor->stickyligtheffecttype, shown);
        QTRY_VERIFY_WITH_TIMEOUT(m_editor->cvExample->isVisible(), 20000);
    }
    save();
    QTRY_VERIFY_WITH_TIMEOUT(!m_editor, 20000);
    QCOMPARE(storedAttribute(QStringLiteral("Blue"), attribute), written);
}

void tst_ThemeEditor::emptyElementEdges()
{
    startWithThemes({{QStringLiteral("Default"), themeAttributes(QStringLiteral("Aqua"))},
                     {QStringLiteral("Bare"), QString()}});
    m_host->doThemesLoad();
    m_host->themesListSort();
    // Bare has no attributes besides its name. Ticks, colour and slider then read as off, black
    // and 0 and the number fields stay empty, while each pop-up still has to stand on a row.
    m_editor = openTheme(*m_host, QStringLiteral("Bare"));
    QCOMPARE(m_editor->pmStickyType->currentText(), QStringLiteral("Aqua"));
    for (QCheckBox *box : {m_editor->cbStickyResizable, m_editor->cbStickyShadow, m_editor->cbStickyBorder,
                           m_editor->cbHeaderShow, m_editor->cbHeaderSeparatorShow})
        QVERIFY(!box->isChecked());
    QCOMPARE(m_editor->cvStickyColor->GetColor(), QColor(0, 0, 0));
    QCOMPARE(m_editor->slStickyTransparency->value(), 0);
    QCOMPARE(m_editor->efStickyDefWidth->text(), QString());
    QCOMPARE(m_editor->efBodyFontSize->text(), QString());
    QVERIFY(m_editor->rbStickyLightEffectType(0)->isChecked());
    QCOMPARE(m_editor->pmStickySound->currentText(), QStringLiteral("Built-in"));
    // The row's data holds the word that themes store; its text may be a translation, as
    // translatedSeparator() shows.
    QCOMPARE(m_editor->pmHeaderSeparatorType->currentData().toString(), QStringLiteral("Line"));
    // With no font stored, the editor takes the preferred screen font, under the family name that
    // the system resolves it to, or the first row if that family is not listed.
    const int screenFont = m_editor->pmBodyFont->findText(
        QFontInfo(QFont(gWindow::gPrefScreenFont())).family(), Qt::MatchFixedString);
    QCOMPARE(m_editor->pmBodyFont->currentIndex(), std::max(screenFont, 0));
    // Saved from the keyboard: Return leaves the fields by their rules first.
    QTest::keyClick(m_editor->efBodyFontSize, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!m_editor, 20000);
    // The empty fields are not stored as they are. Leaving them applies the rules of
    // widthAndSizeFields(): the width becomes 60 and the size 13.
    QCOMPARE(storedAttribute(QStringLiteral("Bare"), QStringLiteral("stickydefwidth")), QStringLiteral("60"));
    QCOMPARE(storedAttribute(QStringLiteral("Bare"), QStringLiteral("bodyfontsize")), QStringLiteral("13"));
}

void tst_ThemeEditor::everyAttributeWritten()
{
    // The size is stored as 12abc. Return in the field applies the field's rule before the save,
    // and only the 12 in front is left.
    openBlue(QStringLiteral("bodyfontsize=\"12abc\""));
    m_editor->efBodyFontSize->setFocus();
    QTest::keyClick(m_editor->efBodyFontSize, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!m_editor, 20000);
    // The themes are loaded into a separate object after the save, so the check does not rest on
    // the one that the editor works with.
    cThemes fresh;
    fresh.Load(QStringLiteral("Aqua"));
    const pugi::xml_node blue = fresh.GetTheme(QStringLiteral("Blue")).node();
    QStringList names;
    for (pugi::xml_attribute a = blue.first_attribute(); a; a = a.next_attribute())
        names << QString::fromUtf8(a.name());
    const QStringList expected = {"name",
                                  "stickytype",
                                  "stickyresizable",
                                  "stickydefwidth",
                                  "stickycolor",
                                  "stickycolortop",
                                  "stickycolorbottom",
                                  "stickybrightness",
                                  "stickyplaysound",
                                  "stickysound",
                                  "stickyshadow",
                                  "stickytornedges",
                                  "stickytransparancy",
                                  "stickyborder",
                                  "stickybordercolor",
                                  "stickylighteffect",
                                  "stickylighteffecttype",
                                  "stickypicturepath",
                                  "stickyscalewidth",
                                  "stickyscaleheight",
                                  "stickypuzzleeffect",
                                  "bodyfont",
                                  "bodyfontsize",
                                  "bodyfontbold",
                                  "bodyfontitalic",
                                  "bodyfontcolor",
                                  "headershow",
                                  "headericonshow",
                                  "headerrecipientshow",
                                  "headerrecipientcolor",
                                  "headerdatecreatedshow",
                                  "headerdatecreatedcolor",
                                  "headerdatemodifiedshow",
                                  "headerdatemodifiedcolor",
                                  "headeralarmshow",
                                  "headerseparatorshow",
                                  "headerseparatortype"};
    // Both lists are sorted because the order of attributes does not matter. A name that is
    // missing, unexpected or written twice still makes them differ.
    QStringList sortedNames = names;
    QStringList sortedExpected = expected;
    sortedNames.sort();
    sortedExpected.sort();
    QCOMPARE(sortedNames, sortedExpected);
    // Return left the size field by its rule before the theme was written.
    QCOMPARE(QString::fromUtf8(blue.attribute("bodyfontsize").value()), QStringLiteral("12"));
    const QString helvetica = QFontInfo(QFont(QStringLiteral("Helvetica"))).family();
    Q_UNUSED(helvetica);
}

void tst_ThemeEditor::translatedSeparator()
{
    DotsTranslator translator;
    // Installed before the editor is made, so that its separator pop-up offers "Punkte" in place
    // of "Dots".
    QCoreApplication::installTranslator(&translator);
    // The theme holds the translated word instead of "Dots". The editor must recognise it, show
    // it, and write the untranslated word on Save, so that a theme does not depend on the language
    // it was saved in.
    openBlue(QStringLiteral("headerseparatortype=\"Punkte\" bodyfont=\"Helvetica\""));
    QCOMPARE(m_editor->pmHeaderSeparatorType->currentText(), QStringLiteral("Punkte"));
    // Helvetica need not be installed. The pop-up then shows the family that the system uses
    // instead, or the first family of the font database if even that one is not listed, and Save
    // writes the name shown.
    const QString resolved = QFontInfo(QFont(QStringLiteral("Helvetica"))).family();
    const QString shownFont =
        QFontDatabase::families().contains(resolved) ? resolved : QFontDatabase::families().value(0);
    QCOMPARE(m_editor->pmBodyFont->currentText(), shownFont);
    save();
    QCoreApplication::removeTranslator(&translator);
    QTRY_VERIFY_WITH_TIMEOUT(!m_editor, 20000);
    QCOMPARE(storedAttribute(QStringLiteral("Blue"), QStringLiteral("headerseparatortype")),
             QStringLiteral("Dots"));
    QCOMPARE(storedAttribute(QStringLiteral("Blue"), QStringLiteral("bodyfont")), shownFont);
}

// ---- enabling ----

namespace {

// The controls the sticky type governs, in this order; a row of the table is the enabled set.
QList<QWidget *> governed(wThemeMod *e)
{
    // Buttons 0 and 4 stand for the whole group of light effect buttons. slBrightness has no
    // letter in the table of enabling_data(), so the test fails if a type ever enables it.
    return {e->cbStickyResizable,
            e->efStickyDefWidth,
            e->cvStickyColor,
            e->cvPresetColor1,
            e->cvPresetColor2,
            e->cvStickyColorBottom,
            e->cbStickyTornEdges,
            e->cbStickyBorder,
            e->cvStickyBorderColor,
            e->cbStickyLightEffect,
            e->cbStickyShadow,
            e->slStickyTransparency,
            e->bbStickyPictureSelect,
            e->cbStickyPuzzleEffect,
            e->cbStickyScaleWidth,
            e->cbStickyScaleHeight,
            e->rbStickyLightEffectType(0),
            e->rbStickyLightEffectType(4),
            e->slBrightness};
}

// isEnabled() is also false for a control inside a disabled parent, so this lists what a user can
// really operate.
QStringList enabledOf(wThemeMod *e)
{
    QStringList names;
    for (QWidget *w : governed(e)) {
        if (w->isEnabled())
            names << w->objectName();
    }
    return names;
}

} // namespace

void tst_ThemeEditor::newThemeStartsReadable_data()
{
    // A new theme starts as Glass, which disables the colour swatch. These three types enable it,
    // so the ground colour comes into play with the switch.
    QTest::addColumn<QString>("type");
    QTest::newRow("Color") << "Color";
    QTest::newRow("Aqua") << "Aqua";
    QTest::newRow("Border") << "Border";
}

// A new theme's text stands out from its ground whatever type is chosen first.
void tst_ThemeEditor::newThemeStartsReadable()
{
    QFETCH(QString, type);
    m_editor = wThemeMod::accessor();
    m_editor->showOn(m_host.get());
    // A new window stands on row 0, so the row has to be set to -1 before Init() for the editor to
    // start a new theme.
    m_editor->selectedRow = -1;
    m_editor->Init(false);
    chooseByKeyboard(m_editor->pmStickyType, type);
    const QColor text = m_editor->cvBodyFontColor->GetColor();
    // Both ground colours have to differ enough from the text, also for Color and Border, which
    // leave the bottom swatch disabled.
    for (cCocoaColorBevel *ground : {m_editor->cvStickyColor, m_editor->cvStickyColorBottom})
        QVERIFY2(contrast(text, ground->GetColor()) >= 3.0, qPrintable(ground->objectName()));
}

void tst_ThemeEditor::enabling_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("enabled"); // letters: s size, c colour, b bottom, t torn, r border, R border
                                          // colour, l light, w shadow, x transparency, p picture
    QTest::addColumn<int>("minimum");
    QTest::newRow("Aqua") << "Aqua"
                          << "scbtrRlwx" << 0;
    QTest::newRow("Bevel") << "Bevel"
                           << "scwx" << 0;
    // The border box is enabled but its colour is not: r without R. Only Aqua has both.
    QTest::newRow("Border") << "Border"
                            << "scrwx" << 0;
    QTest::newRow("Button") << "Button"
                            << "scwx" << 0;
    QTest::newRow("Candy") << "Candy"
                           << "scwx" << 0;
    QTest::newRow("Color") << "Color"
                           << "sclwx" << 0;
    QTest::newRow("Emboss") << "Emboss"
                            << "scwx" << 0;
    QTest::newRow("Empty") << "Empty"
                           << "s" << 0;
    // Glass is the one type whose slider reaches below 0, although the slider itself is disabled,
    // as the missing x says.
    QTest::newRow("Glass") << "Glass"
                           << "sw" << -90;
    QTest::newRow("Imprint") << "Imprint"
                             << "sw" << 0;
    QTest::newRow("Leopard") << "Leopard"
                             << "swx" << 0;
    QTest::newRow("List") << "List"
                          << "scbwx" << 0;
    QTest::newRow("Note") << "Note"
                          << "stwx" << 0;
    QTest::newRow("Paper") << "Paper"
                           << "scwx" << 0;
    // Picture is the one type without s, so its width field and resize box are disabled, and the
    // only one with the picture controls of p.
    QTest::newRow("Picture") << "Picture"
                             << "lwxp" << 0;
    QTest::newRow("Socks") << "Socks"
                           << "sclwx" << 0;
    QTest::newRow("Stripes") << "Stripes"
                             << "swx" << 0;
}

void tst_ThemeEditor::enabling()
{
    QFETCH(QString, type);
    QFETCH(QString, enabled);
    QFETCH(int, minimum);
    // The editor has to start on another type than the one chosen, because a combo box reports no
    // choice when its row stays the same. Aqua therefore starts from Paper, and the others start
    // from Aqua.
    openBlue(QString(), type == QLatin1String("Aqua") ? QStringLiteral("Paper") : QStringLiteral("Aqua"));
    // The border colour also depends on this box, as enablingRules() shows. The R in Aqua's row is
    // right only while the box is ticked.
    QVERIFY(m_editor->cbStickyBorder->isChecked());
    chooseByKeyboard(m_editor->pmStickyType, type);
    QStringList expected;
    // Upper and lower case are different letters here, so r adds the border box and R its colour.
    const auto add = [&](QChar letter, std::initializer_list<const char *> names) {
        if (enabled.contains(letter)) {
            for (const char *n : names)
                expected << QString::fromLatin1(n);
        }
    };
    add(u's', {"cbStickyResizable", "efStickyDefWidth"});
    add(u'c', {"cvStickyColor", "cvPresetColor1", "cvPresetColor2"});
    add(u'b', {"cvStickyColorBottom"});
    add(u't', {"cbStickyTornEdges"});
    add(u'r', {"cbStickyBorder"});
    add(u'R', {"cvStickyBorderColor"});
    add(u'l', {"cbStickyLightEffect"});
    add(u'w', {"cbStickyShadow"});
    add(u'x', {"slStickyTransparency"});
    add(u'p', {"bbStickyPictureSelect", "cbStickyPuzzleEffect", "cbStickyScaleWidth", "cbStickyScaleHeight"});
    // The letter l is used a second time, for the buttons that go with the light effect box. Order
    // does not matter, as both lists are sorted before they are compared.
    add(u'l', {"rbStickyLightEffectType_0", "rbStickyLightEffectType_4"});
    QStringList actual = enabledOf(m_editor);
    actual.sort();
    expected.sort();
    QCOMPARE(actual, expected);
    QCOMPARE(m_editor->slStickyTransparency->minimum(), minimum);
    QCOMPARE(m_editor->slStickyTransparency->maximum(), 90);
    // A type without transparency does not keep the 20 percent that the theme was opened with: the
    // slider goes to 0.
    if (!enabled.contains(u'x'))
        QCOMPARE(m_editor->slStickyTransparency->value(), 0);
    QCOMPARE(m_editor->slBrightness->value(), 100);
    QCOMPARE(m_editor->stStickyTransparency->text(),
             QString::number(m_editor->slStickyTransparency->value()) + QLatin1Char('%'));
    QVERIFY(m_editor->pbApply->isEnabled()); // a stored theme was changed
}

void tst_ThemeEditor::enablingRules()
{
    openBlue();
    // The editor stays open to the end of this test, so a plain pointer is enough.
    wThemeMod *e = m_editor;
    // Aqua: the border colour follows the border box.
    QVERIFY(e->cvStickyBorderColor->isEnabled());
    // openBlue() leaves the border box ticked, so this click clears it and the colour has to go
    // with it.
    QTest::mouseClick(e->cbStickyBorder, Qt::LeftButton);
    QVERIFY(!e->cvStickyBorderColor->isEnabled());
    chooseByKeyboard(e->pmStickyType, QStringLiteral("Border"));
    QTest::mouseClick(e->cbStickyBorder, Qt::LeftButton);
    QVERIFY(e->cbStickyBorder->isChecked());
    QVERIFY(!e->cvStickyBorderColor->isEnabled() || e->cbStickyBorder->isChecked()); // Border: box acts on it
    // Light effect: an enabled but unticked box leaves the buttons usable only by its own click.
    chooseByKeyboard(e->pmStickyType, QStringLiteral("Aqua"));
    QTest::mouseClick(e->cbStickyLightEffect, Qt::LeftButton);
    QVERIFY(!e->cbStickyLightEffect->isChecked());
    // The click that cleared the box has disabled its buttons. The switch to Color below enables
    // them again, although the box is still not ticked.
    QVERIFY(!e->rbStickyLightEffectType(3)->isEnabled());
    chooseByKeyboard(e->pmStickyType, QStringLiteral("Color"));
    QVERIFY(e->rbStickyLightEffectType(3)->isEnabled()); // the pass follows the box's enabled state
    // Bevel has no light effect at all, so the box is disabled and its buttons follow.
    chooseByKeyboard(e->pmStickyType, QStringLiteral("Bevel"));
    QVERIFY(!e->rbStickyLightEffectType(3)->isEnabled());
    // Picture: the puzzle box switches the scale boxes.
    chooseByKeyboard(e->pmStickyType, QStringLiteral("Picture"));
    e->tpPrefs->setCurrentIndex(2);
    // The first click ticks the puzzle box and takes the two scale boxes away; the second clears
    // it and brings them back.
    QTest::mouseClick(e->cbStickyPuzzleEffect, Qt::LeftButton);
    QVERIFY(!e->cbStickyScaleWidth->isEnabled() && !e->cbStickyScaleHeight->isEnabled());
    QTest::mouseClick(e->cbStickyPuzzleEffect, Qt::LeftButton);
    QVERIFY(e->cbStickyScaleWidth->isEnabled() && e->cbStickyScaleHeight->isEnabled());
    // Header off: every item, swatch and the separator pop-up go.
    e->tpPrefs->setCurrentIndex(1);
    // This click clears the recipient box. Its colour stays enabled all the same, unlike the
    // border colour, which goes when its box is cleared.
    QTest::mouseClick(e->cbHeaderRecipientShow, Qt::LeftButton);
    QVERIFY(e->cvHeaderRecipientColor->isEnabled()); // follows the box's enabled state
    QTest::mouseClick(e->cbHeaderShow, Qt::LeftButton);
    for (QWidget *w : std::initializer_list<QWidget *>{
             e->cbHeaderIconShow, e->cbHeaderRecipientShow, e->cbHeaderDateCreatedShow,
             e->cbHeaderDateModifiedShow, e->cbHeaderAlarmShow, e->cbHeaderSeparatorShow,
             e->cvHeaderRecipientColor, e->cvHeaderDateCreatedColor, e->cvHeaderDateModifiedColor,
             e->pmHeaderSeparatorType})
        QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
    QTest::mouseClick(e->cbHeaderShow, Qt::LeftButton);
    QVERIFY(e->pmHeaderSeparatorType->isEnabled());
    // The separator box governs only its own pop-up, and the header stays on.
    QTest::mouseClick(e->cbHeaderSeparatorShow, Qt::LeftButton);
    QVERIFY(!e->pmHeaderSeparatorType->isEnabled());
    // Ticked again, so that the disabled pop-up under Leopard below cannot be the work of this
    // box.
    QTest::mouseClick(e->cbHeaderSeparatorShow, Qt::LeftButton);
    // Leopard: no separator, whatever the header says.
    e->tpPrefs->setCurrentIndex(0);
    chooseByKeyboard(e->pmStickyType, QStringLiteral("Leopard"));
    QVERIFY(!e->cbHeaderSeparatorShow->isEnabled() && !e->pmHeaderSeparatorType->isEnabled());
    // Leopard takes away the separator only; the other header items stay usable.
    QVERIFY(e->cbHeaderIconShow->isEnabled());
}

// The one list of sticky types holds the values themes store, in the editor's order, and the
// pop-up and the faces are made from it: a type renamed, dropped or moved in it shows here.
void tst_ThemeEditor::stickyTypesAsStored()
{
    const QStringList stored = {"Aqua",   "Bevel", "Border",  "Button",  "Candy",   "Color",
                                "Emboss", "Empty", "Glass",   "Imprint", "Leopard", "List",
                                "Note",   "Paper", "Picture", "Socks",   "Stripes"};
    QStringList types;
    // The loop has to run over references, because the lookup below is compared by address with
    // the entry of the list itself.
    for (const gNoteBuild::StickyType &type : gNoteBuild::kStickyTypes) {
        types << QString::fromLatin1(type.name);
        // A name in capitals has to find this very entry. So the lookup ignores case, and no two
        // types may differ by case alone.
        QCOMPARE(gNoteBuild::gNoteBuildStickyType(types.last().toUpper()), &type);
        // Empty is the only type without a builder, so code that calls one has to allow for null.
        QCOMPARE(type.builder == nullptr, types.last() == QLatin1String("Empty"));
    }
    QCOMPARE(types, stored);
    // A name that is not in the list gives null and no substitute.
    QVERIFY(!gNoteBuild::gNoteBuildStickyType(QStringLiteral("Notepaper")));
    m_editor = wThemeMod::accessor();
    QStringList items;
    for (int i = 0; i < m_editor->pmStickyType->count(); ++i)
        items << m_editor->pmStickyType->itemText(i);
    // The pop-up has to list the same words in the same order as the stored names.
    QCOMPARE(items, stored);
}

// ---- names ----

void tst_ThemeEditor::names_data()
{
    QTest::addColumn<QStringList>("store"); // besides Default
    QTest::addColumn<QString>("opened");    // "" = Add
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("expected"); // besides Default
    QTest::addColumn<QString>("savedAs");

    // The name given to a theme saved without one, worked out from the same moment as the fixed
    // clock.
    const QString stamp =
        QStringLiteral("Theme ") +
        QString::number(TotalSeconds::fromDateTime(QDateTime(QDate(2025, 3, 4), QTime(10, 0, 17))));
    // The number goes up until a name is free: "Blue" and "Blue 1" are taken, so "Blue 2" is used.
    QTest::newRow("taken-twice") << QStringList{"Blue", "Blue 1"} << ""
                                 << "Blue" << QStringList{"Blue", "Blue 1", "Blue 2"} << "Blue 2";
    // BLUE takes the name for Blue as well, as names are compared without regard to case.
    QTest::newRow("taken-other-case") << QStringList{"BLUE"} << ""
                                      << "Blue" << QStringList{"BLUE", "Blue 1"} << "Blue 1";
    QTest::newRow("empty-gets-stamp") << QStringList{} << ""
                                      << "" << QStringList{stamp} << stamp;
    // The control character cannot stand in XML and is dropped, which leaves "Blue", a name
    // already taken. The literal is split in two because the B of Blue is a hex digit and would be
    // read as part of the escape.
    QTest::newRow("control-character") << QStringList{"Blue"} << "" << QStringLiteral("\x01") + "Blue"
                                       << QStringList{"Blue", "Blue 1"} << "Blue 1";
    // The typed name differs from the theme's own only by case. That is neither a rename nor a
    // clash, so the theme keeps "Blue" and gets no number.
    QTest::newRow("case-only-no-rename") << QStringList{"Blue"} << "Blue"
                                         << "blue" << QStringList{"Blue"} << "Blue";
    QTest::newRow("rename") << QStringList{"Blue"} << "Blue"
                            << "Green" << QStringList{"Green"} << "Green";
    // A rename to another theme's name does not replace that theme: Green stays, and Blue becomes
    // "Green 1".
    QTest::newRow("rename-taken") << QStringList{"Blue", "Green"} << "Blue"
                                  << "Green" << QStringList{"Green", "Green 1"} << "Green 1";
}

void tst_ThemeEditor::names()
{
    QFETCH(QStringList, store);
    QFETCH(QString, opened);
    QFETCH(QString, typed);
    QFETCH(QStringList, expected);
    QFETCH(QString, savedAs);
    QList<std::pair<QString, QString>> themes = {
        {QStringLiteral("Default"), themeAttributes(QStringLiteral("Aqua"))}};
    for (const QString &name : store)
        themes.append({name, themeAttributes(QStringLiteral("Paper"))});
    startWithThemes(themes);
    m_host->doThemesLoad();
    m_host->themesListSort();
    m_editor = opened.isEmpty() ? openEditor(*m_host, -1) : openTheme(*m_host, opened);
    m_editor->efName->setText(typed);
    save();
    QTRY_VERIFY_WITH_TIMEOUT(!m_editor, 20000);
    QStringList names = storedNames();
    // Default is in each store, and the table leaves it out of the expected names.
    names.removeAll(QStringLiteral("Default"));
    expected.sort();
    QCOMPARE(names, expected);
    // The list has to show the name that was really stored, which can differ from the typed one,
    // as in "Blue 1" for "Blue".
    QCOMPARE(m_host->list->item(m_host->rowOf(savedAs))->text(), savedAs);
    QCOMPARE(m_host->selected, opened.isEmpty() ? -1 : m_host->rowOf(savedAs));
}

void tst_ThemeEditor::unwritableThemesFile()
{
    openBlue();
    const QByteArray before = fileBytes(themesFile());
    const QString folder = home().dataFolder();
    // Bound onto itself, the folder becomes a mount of its own that can be made read-only without
    // touching the rest of the file system. Changing file permissions would not do, as root, whom
    // the mount needs, may write regardless of them.
    if (QProcess::execute(QStringLiteral("mount"), {QStringLiteral("--bind"), folder, folder}) != 0)
        QSKIP("bind mounts need root");
    // The mount becomes read-only only in this second step, a remount of the bind made above. The
    // save is tried only if it worked.
    const bool readOnly =
        QProcess::execute(QStringLiteral("mount"),
                          {QStringLiteral("-o"), QStringLiteral("remount,bind,ro"), folder}) == 0;
    if (readOnly) {
        m_editor->efName->setText(QStringLiteral("Navy"));
        save();
    }
    // Unmounted before the first check: a skip or a failed check returns at once and would leave
    // the folder read-only for the tests that follow.
    QProcess::execute(QStringLiteral("umount"), {folder});
    if (!readOnly)
        QSKIP("read-only remount refused");
    // A save that fails gives one alert and leaves the editor open. The file is unchanged, and the
    // themes in memory hold Blue and not Navy, so the rename has left no trace there either.
    QCOMPARE(m_alerts.count(), 1);
    QVERIFY(m_editor);
    QVERIFY(m_editor->isVisible());
    QCOMPARE(fileBytes(themesFile()), before);
    QVERIFY(gTheme::Themes()->Exists(QStringLiteral("Blue")));
    QVERIFY(!gTheme::Themes()->Exists(QStringLiteral("Navy")));
}

// ---- controls ----

void tst_ThemeEditor::widthAndSizeFields_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("left");
    QTest::newRow("width-letters") << "efStickyDefWidth"
                                   << "abc"
                                   << "60";
    // 59.5 is below the least width and is raised to 60, the value that letters give as well.
    QTest::newRow("width-fraction-below") << "efStickyDefWidth"
                                          << "59.5"
                                          << "60";
    // A large width is not cut, unlike a size above 255.
    QTest::newRow("width-large-kept") << "efStickyDefWidth"
                                      << "1000"
                                      << "1000";
    // Sizes below 3 do not go to the nearest allowed value but to 13, the same as zero and an
    // empty field.
    QTest::newRow("size-two") << "efBodyFontSize"
                              << "2"
                              << "13";
    QTest::newRow("size-zero") << "efBodyFontSize"
                               << "0"
                               << "13";
    QTest::newRow("size-empty") << "efBodyFontSize"
                                << ""
                                << "13";
    // At the upper end the size is held to the limit: 256 becomes 255.
    QTest::newRow("size-above") << "efBodyFontSize"
                                << "256"
                                << "255";
    // 3 is the smallest size that is kept, next to the 2 above that is not.
    QTest::newRow("size-three-kept") << "efBodyFontSize"
                                     << "3"
                                     << "3";
}

void tst_ThemeEditor::widthAndSizeFields()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, left);
    openBlue();
    // The rule applies when the field loses the focus, and that needs an active window.
    m_editor->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_editor));
    auto *edit = m_editor->findChild<QLineEdit *>(field);
    edit->setFocus();
    // The old text is removed by keys before the new one is typed. In the row with an empty text
    // keyClicks() types nothing, so this Backspace alone empties the field.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, typed);
    m_editor->efName->setFocus(); // leaving the field
    QCOMPARE(edit->text(), left);
}

void tst_ThemeEditor::sizeArrows_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<bool>("up");
    QTest::addColumn<QString>("result");
    QTest::newRow("up-on-255") << "255" << true << "255";
    QTest::newRow("down-on-3") << "3" << false << "3";
    // The arrow only subtracts one and does not bring a larger value back into range first: 300
    // becomes 299, not 254.
    QTest::newRow("down-on-300") << "300" << false << "299";
    // An empty field counts neither as 0 nor as the smallest size; the first press gives 13.
    QTest::newRow("up-on-empty") << "" << true << "13";
    QTest::newRow("up-keeps-fraction") << "12.5" << true << "13.5";
}

void tst_ThemeEditor::sizeArrows()
{
    QFETCH(QString, start);
    QFETCH(bool, up);
    QFETCH(QString, result);
    openBlue();
    // The text is set from code and the field is never left, so the arrow finds it as it stands,
    // 300 and the empty text included. The arrows' own control is hidden, so their methods are
    // called directly.
    m_editor->efBodyFontSize->setText(start);
    if (up)
        m_editor->laBodyFont_Up();
    else
        m_editor->laBodyFont_Down();
    QCOMPARE(m_editor->efBodyFontSize->text(), result);
}

void tst_ThemeEditor::presetStrips_data()
{
    QTest::addColumn<int>("strip");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QColor>("top");
    QTest::addColumn<QColor>("bottom");
    // A QColor made without values is not valid, and presetStrips() reads that as no change for
    // both colours and for Apply.
    const QColor none; // unchanged
    QTest::newRow("strip-1-first-cell-corner")
        << 1 << QPoint(2, 2) << QColor(255, 76, 96) << QColor(255, 24, 59);
    // Column 13 lies in the gap between two cells, so a press there must not pick a neighbour.
    QTest::newRow("strip-1-between-cells") << 1 << QPoint(13, 5) << none << none;
    // makeUp_data() gives the strip a size of 123 by 12. Row 12 is therefore the first one below
    // it, and column 121 in the next row is still inside the strip but past its last cell.
    QTest::newRow("strip-1-below-cells") << 1 << QPoint(5, 12) << none << none;
    QTest::newRow("strip-1-right-of-cells") << 1 << QPoint(121, 5) << none << none;
    // This cell has the same colour in both halves, so one press makes the top and bottom colours
    // equal.
    QTest::newRow("strip-2-cell-7") << 2 << QPoint(115, 7) << QColor(165, 172, 182) << QColor(165, 172, 182);
}

void tst_ThemeEditor::presetStrips()
{
    QFETCH(int, strip);
    QFETCH(QPoint, at);
    QFETCH(QColor, top);
    QFETCH(QColor, bottom);
    openBlue();
    // Kept so that a press beside the cells can be shown to leave both swatches as they were.
    const QColor topBefore = m_editor->cvStickyColor->GetColor();
    const QColor bottomBefore = m_editor->cvStickyColorBottom->GetColor();
    QLabel *canvas = strip == 1 ? m_editor->cvPresetColor1 : m_editor->cvPresetColor2;
    press(canvas, at);
    QCOMPARE(m_editor->cvStickyColor->GetColor(), top.isValid() ? top : topBefore);
    QCOMPARE(m_editor->cvStickyColorBottom->GetColor(), bottom.isValid() ? bottom : bottomBefore);
    // Apply lights up only if the press hit a cell; a miss is no change to the theme.
    QCOMPARE(m_editor->pbApply->isEnabled(), top.isValid());
    // The picture shows the pair a press sets: the cell's upper and lower halves.
    if (top.isValid()) {
        const QImage picture = canvas->pixmap().toImage();
        // Read a few columns right of the press, inside the cell: (5, 4) and (5, 9) for the first
        // row. Row 4 is in the upper half and row 9 in the lower.
        QCOMPARE(QColor(picture.pixel(at.x() + 3, 4)), top);
        QCOMPARE(QColor(picture.pixel(at.x() + 3, 9)), bottom);
    }
}

void tst_ThemeEditor::transparencyLabel()
{
    openBlue();
    QCOMPARE(m_editor->stStickyTransparency->text(), QStringLiteral("20%"));
    // The percent label acts as a button that sets the transparency back to 0. It counts as a
    // change, so Apply is enabled afterwards.
    press(m_editor->stStickyTransparency, QPoint(3, 3));
    QCOMPARE(m_editor->slStickyTransparency->value(), 0);
    QCOMPARE(m_editor->stStickyTransparency->text(), QStringLiteral("0%"));
    QVERIFY(m_editor->pbApply->isEnabled());
}

void tst_ThemeEditor::colourPanel()
{
    auto *panel = new cCocoaColorPanel;
    panel->setContinuous(true); // as start-up makes it
    // The panel has to be in place before the editor opens, because the swatch is expected to hold
    // it as soon as the window is there.
    App::instance()->ColorPanel = panel;
    openBlue();
    int builds = 0;
    // With the editor as context the connection ends with the editor, while the counter lives to
    // the end of the test.
    connect(m_editor, &wThemeMod::exampleBuilt, m_editor, [&builds] { ++builds; });
    QVERIFY(m_editor->cvStickyColor->Panel == panel);
    press(m_editor->cvStickyColor, QPoint(5, 5));
    QTRY_VERIFY_WITH_TIMEOUT(panel->isVisible(), 20000);
    // The panel is continuous, so the colour reaches the swatch at once, without being confirmed.
    // The example is built later, hence the wait below.
    panel->setCurrentColor(QColor(10, 200, 30));
    QCOMPARE(m_editor->cvStickyColor->GetColor(), QColor(10, 200, 30));
    QTRY_VERIFY_WITH_TIMEOUT(builds > 0, 20000);
    QCOMPARE(m_editor->exampleTheme->stickycolor, QColor(10, 200, 30));
    m_editor->pbCancel->click();
    QTRY_VERIFY_WITH_TIMEOUT(!m_editor, 20000);
    // Cancel has to hide the panel too, or it would stay on screen with no swatch to serve.
    QVERIFY(!panel->isVisible());
    delete panel;
}

void tst_ThemeEditor::soundPlaysOnce()
{
    openBlue(QStringLiteral("stickyplaysound=\"True\" stickysound=\"Built-in\""));
    QVERIFY(m_sounds.isEmpty()); // opening plays nothing
    QComboBox *menu = m_editor->pmStickySound;
    QVERIFY(menu->isEnabled());
    menu->setFocus();
    // Down and Up are two choices that end on the first row again. What the row in between plays
    // is left open, so only the last sound is named and the count has just a lower bound.
    QTest::keyClick(menu, Qt::Key_Down); // the separator row is skipped or chosen; either way a row
    QTest::keyClick(menu, Qt::Key_Up);
    QCOMPARE(menu->currentIndex(), 0);
    const int playedAfterKeys = int(m_sounds.size());
    QVERIFY(playedAfterKeys >= 1);
    QCOMPARE(m_sounds.constLast(), QStringLiteral("Built-in"));
    // A row set by code (the fill) plays nothing.
    m_editor->currentThemeLoading = true;
    // The signal is sent by hand while currentThemeLoading is set, as happens during the fill, and
    // the number of sounds has to stay the same.
    emit menu->activated(0);
    m_editor->currentThemeLoading = false;
    QCOMPARE(int(m_sounds.size()), playedAfterKeys);
}

void tst_ThemeEditor::pictureChoice()
{
    const QString jpeg = jpegFile(QStringLiteral("wood.jpg"));
    // What the chooser hands back; an empty text stands for a cancelled choice.
    QString answer;
    // Starts as a word that no chooser gets, so the empty folder found after the first click
    // proves that the chooser was really asked.
    QString startedIn = QStringLiteral("unset");
    // This chooser answers within the call, so the tests below need not wait after a click.
    wThemeMod::setPictureChooser(
        [&](QWidget *, const QString &start, std::function<void(const QString &)> done) {
            startedIn = start;
            done(answer);
        });
    openBlue(QStringLiteral("stickypicturepath=\"") + jpeg + "\"", QStringLiteral("Picture"));
    m_editor->tpPrefs->setCurrentIndex(2);
    QCOMPARE(m_editor->stStickyPicturePath->text(), jpeg);
    const QByteArray before = fileBytes(themesFile());
    // Cancelled: the path stays and nothing counts as changed.
    QTest::mouseClick(m_editor->bbStickyPictureSelect, Qt::LeftButton);
    // The stored picture's path does not set the folder: the first chooser starts with none.
    QCOMPARE(startedIn, QString());
    QCOMPARE(m_editor->stStickyPicturePath->text(), jpeg);
    QVERIFY(!m_editor->currentThemeIsModified);
    // Chosen: the path shows, the next chooser starts in its folder.
    answer = jpegFile(QStringLiteral("other.jpg"));
    QTest::mouseClick(m_editor->bbStickyPictureSelect, Qt::LeftButton);
    QCOMPARE(m_editor->stStickyPicturePath->text(), answer);
    QVERIFY(m_editor->pbApply->isEnabled());
    // The answer is still other.jpg, so the same file is chosen again. What counts is the folder
    // passed in, which comes from the choice before.
    QTest::mouseClick(m_editor->bbStickyPictureSelect, Qt::LeftButton);
    QCOMPARE(startedIn, home().path());
    // A press on the path removes it.
    press(m_editor->stStickyPicturePath, QPoint(5, 5));
    QCOMPARE(m_editor->stStickyPicturePath->text(), QString());
    // Removing the picture also forgets the folder for the next chooser.
    QVERIFY(m_editor->PicturePath.isEmpty());
    // Another type forgets the picture; back to Picture shows none.
    m_editor->stStickyPicturePath->setText(jpeg);
    // The type pop-up is on the first page and can take the focus only while that page is shown.
    m_editor->tpPrefs->setCurrentIndex(0);
    chooseByKeyboard(m_editor->pmStickyType, QStringLiteral("Aqua"));
    chooseByKeyboard(m_editor->pmStickyType, QStringLiteral("Picture"));
    QCOMPARE(m_editor->stStickyPicturePath->text(), QString());
    // Clicks and type changes alone must not touch the file; nothing was saved here.
    QCOMPARE(fileBytes(themesFile()), before);
}

void tst_ThemeEditor::drops_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("taken");
    QTest::newRow("jpeg-file") << "jpeg" << true;
    // The content decides and not the ending: JPEG data named .png is taken, while the real PNG of
    // the next row is refused.
    QTest::newRow("jpeg-content-under-png-name") << "jpeg-named-png" << true;
    QTest::newRow("png-file") << "png" << false;
    // The address ends in .jpg, but it is no local file.
    QTest::newRow("http-url") << "http" << false;
    QTest::newRow("folder") << "folder" << false;
    // A device is no regular file. Reading /dev/zero never comes to an end, so it has to be
    // refused before its content is looked at.
    QTest::newRow("device") << "device" << false;
}

void tst_ThemeEditor::drops()
{
    QFETCH(QString, what);
    QFETCH(bool, taken);
    QUrl url;
    if (what == QLatin1String("jpeg"))
        url = QUrl::fromLocalFile(jpegFile(QStringLiteral("drop.jpg")));
    else if (what == QLatin1String("jpeg-named-png"))
        url = QUrl::fromLocalFile(jpegFile(QStringLiteral("drop.png")));
    else if (what == QLatin1String("png"))
        url = QUrl::fromLocalFile(pngFile(QStringLiteral("drop.png")));
    else if (what == QLatin1String("http"))
        url = QUrl(QStringLiteral("http://127.0.0.1/picture.jpg"));
    else if (what == QLatin1String("folder"))
        url = QUrl::fromLocalFile(home().path());
    else
        url = QUrl::fromLocalFile(QStringLiteral("/dev/zero"));
    openBlue(QString(), QStringLiteral("Picture"));
    m_editor->tpPrefs->setCurrentIndex(2);
    QMimeData data;
    data.setUrls({url});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_editor->gbPath, &enter);
    QCOMPARE(enter.isAccepted(), taken);
    // The drop is sent even where the enter event was refused, which a real drag would not do. So
    // the drop handler has to check the file for itself.
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_editor->gbPath, &drop);
    QCOMPARE(m_editor->stStickyPicturePath->text(), taken ? url.toLocalFile() : QString());
    QVERIFY(m_editor->PicturePath.isEmpty()); // a drop leaves the chooser's folder alone
}

void tst_ThemeEditor::waysOutWriteNothing_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("cancel-button") << "cancel";
    QTest::newRow("escape") << "escape";
    QTest::newRow("close-window-command") << "ctrl-w";
}

void tst_ThemeEditor::waysOutWriteNothing()
{
    QFETCH(QString, way);
    openBlue();
    const QByteArray before = fileBytes(themesFile());
    // The name and a colour are changed first, so that there is something to lose.
    m_editor->efName->setText(QStringLiteral("Changed"));
    press(m_editor->cvPresetColor1, QPoint(3, 3));
    m_editor->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_editor));
    if (way == QLatin1String("cancel"))
        QTest::mouseClick(m_editor->pbCancel, Qt::LeftButton);
    else if (way == QLatin1String("escape"))
        QTest::keyClick(m_editor->efName, Qt::Key_Escape);
    else
        QVERIFY(App::instance()->dispatchMenuItem(QStringLiteral("miCloseWindow")));
    QTRY_VERIFY_WITH_TIMEOUT(!m_editor, 20000);
    QCOMPARE(fileBytes(themesFile()), before);
    // Only openBlue() has loaded the list. A save would have made it 2, as in opening().
    QCOMPARE(m_host->loads, 1);
    QVERIFY(!gWindow::gWinInfoIsWindowOpen(QStringLiteral("wThemeMod")));
}

// ---- the options window ----

void tst_ThemeEditor::optionsWindowOpensTheEditor_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("selectedAfter"); // "" = no row
    QTest::newRow("add") << "add"
                         << "Navy"
                         << "";
    QTest::newRow("double-click") << "double-click"
                                  << "Teal"
                                  << "Teal";
    // The typed name is the source's own and therefore taken, so the copy has to show up as "Green
    // 1".
    QTest::newRow("duplicate") << "duplicate"
                               << "Green"
                               << "";
}

void tst_ThemeEditor::optionsWindowOpensTheEditor()
{
    QFETCH(QString, how);
    QFETCH(QString, typed);
    QFETCH(QString, selectedAfter);
    // The window lists more than themes, so the stores behind its other pages are set up before it
    // is made.
    gLayers::gLayersInit();
    gLayers::gLayersLoad();
    CategoriesGlobals::CategoriesInit();
    CategoriesGlobals::CategoriesLoad();
    gAbbreviations::gAbbrInit();
    gContacts::ContactsInit();
    gContacts::UserGroupsInit();
    wThemeMod::wThemeModInit();
    QPointer<wOptions> options = wOptions::accessor();
    options->show();
    options->doToolbarAction(QStringLiteral("Themes"));
    QTreeWidget *list = options->lbListThemes;
    // The row is looked up by its text, so the test does not depend on how the window orders the
    // themes.
    int green = -1;
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        if (list->topLevelItem(row)->text(0) == QLatin1String("Green"))
            green = row;
    }
    QVERIFY(green >= 0);
    if (how == QLatin1String("add")) {
        options->abbAdd_Pressed(wOptions::PageThemes);
    } else {
        list->setCurrentItem(list->topLevelItem(green));
        options->listCellClick(wOptions::PageThemes, green, 0);
        if (how == QLatin1String("double-click"))
            options->listDoubleClick(wOptions::PageThemes);
        else
            options->abbDuplicate_Pressed();
    }
    // Gives the editor that the window has just opened. Had it opened none, this call would make a
    // new one, and the check on its parent would fail.
    m_editor = wThemeMod::accessor();
    QVERIFY(QTest::qWaitForWindowExposed(m_editor));
    QCOMPARE(m_editor->parentWidget(), options.data());
    QCOMPARE(m_editor->windowModality(), Qt::WindowModal);
    QCOMPARE(m_editor->selectedRow, how == QLatin1String("double-click") ? green : -1);
    // A new theme starts as Glass, while an edit and a copy both show Green's type, Color.
    QCOMPARE(m_editor->pmStickyType->currentText(),
             how == QLatin1String("add") ? QStringLiteral("Glass") : QStringLiteral("Color"));
    m_editor->efName->setText(typed);
    save();
    QTRY_VERIFY_WITH_TIMEOUT(!m_editor, 20000);
    QStringList rows;
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        rows << list->topLevelItem(row)->text(0);
    QVERIFY2(rows.contains(how == QLatin1String("duplicate") ? QStringLiteral("Green 1") : typed),
             qPrintable(rows.join(u',')));
    // Only an edited theme keeps its row selected after the save, as with the list host in
    // opening().
    const QList<QTreeWidgetItem *> selected = list->selectedItems();
    QCOMPARE(selected.isEmpty() ? QString() : selected.first()->text(0), selectedAfter);
    options->close();
    QTRY_VERIFY_WITH_TIMEOUT(!options, 20000);
    // The opener is static, so an empty one is set for whatever runs after this test.
    wOptions::setThemeEditorOpener({});
}

QUILLET_TEST_MAIN(tst_ThemeEditor)
#include "tst_themeeditor.moc"
