/*
 * Clicks through the theme editor while real note windows are open, then compares three places:
 * the stored theme, the theme held by each window, and the bytes of the notes file. initTestCase
 * installs the drawing, clock and window hooks once, while init and cleanup build and tear down
 * the themes, preferences and host around each test. Within a test, openNotes comes before
 * openTheme, so the windows already exist when Apply or Save runs.
 */
#include "ThemeEditTestSupport.h"

#include "app/App.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "notes/manager/zOrovGlobals.h"
#include "notes/stores/CategoriesGlobals.h"
#include "notes/stores/cNote.h"
#include "notes/window/wNote.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

using namespace QuilletTest;
using namespace ThemeEditTest;

namespace {

// Paints one flat colour taken from the theme and ignores the note and the flag, so a face depends
// on stickycolor alone.
void fixtureFace(QImage &face, QImage &mask, const cTheme &theme, const cNote &, bool)
{
    face.fill(theme.stickycolor);
    mask.fill(Qt::black);
}

} // namespace

// The theme editor against real note windows: Apply redraws a theme's notes, Save carries a new
// name to them.
class tst_ThemeApply : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test knows these three by name: initTestCase runs once before the first test, init and
    // cleanup run around each one.
    void initTestCase();
    void init();
    void cleanup();
    void applyRedrawsTheThemesNotes();
    void applyWithoutNotesLeavesTheNotesFile();
    void typedNameWaitsForSave();

private:
    void openNotes(const QString &notes);
    QList<wNote *> windows() const;
    QString notesPath() const { return home().documentsFolder() + QStringLiteral("/Quillets"); }

    std::unique_ptr<ThemeListHost> m_host;
    // Turns null by itself when the editor is destroyed. typedNameWaitsForSave waits for that, and
    // cleanup can delete it either way.
    QPointer<wThemeMod> m_editor;
    AlertSink m_alerts;
    // A fixed time for both clocks set in initTestCase. The lambdas read the member on each call,
    // so changing it would move both together.
    QDateTime m_now = QDateTime(QDate(2025, 3, 4), QTime(10, 0, 17));
};

void tst_ThemeApply::initTestCase()
{
    gApp::gAppLocalize();
    wNoteServices &hooks = wNoteHooks();
    hooks.buildFace = fixtureFace;
    hooks.compositorRunning = [] {
        return true;
    };
    hooks.now = [this] {
        return m_now;
    };
    hooks.beep = [] {
    };
    zOrovGlobals::zOrovSetClock([this] { return m_now; });
    // Makes the manager create wNote windows, the type windows() casts to.
    zOrovGlobals::zOrovSetWindowFactory([] { return new wNote; });
    // Returns a null pixmap in place of real screen contents, so results don't vary with the
    // desktop.
    wThemeMod::setScreenGrab([](const QRect &) { return QPixmap(); });
}

void tst_ThemeApply::init()
{
    // All three themes start with the stickycolor 120,180,240 from themeAttributes, so 255,76,96
    // in a later check can only have come from the preset click.
    startWithThemes({{QStringLiteral("Default"), themeAttributes(QStringLiteral("Aqua"))},
                     {QStringLiteral("Blue"), themeAttributes(QStringLiteral("Aqua"))},
                     {QStringLiteral("Green"), themeAttributes(QStringLiteral("Color"))}});
    // Starts from fresh preferences, which also drops the LocalPath an earlier test set in
    // openNotes.
    gPreferences::gPref() = cPreferences();
    gPreferences::gPref().NoteShow = QStringLiteral("##1##");
    App::instance()->ProgramStarted = true;
    CategoriesGlobals::CategoriesReplaceAll({QStringLiteral("Default")}, {QStringLiteral("Default")},
                                            {false});
    m_host = std::make_unique<ThemeListHost>();
    m_host->window.show();
    m_host->doThemesLoad();
    m_host->themesListSort();
}

void tst_ThemeApply::cleanup()
{
    // Goes before the host, because showSheet made the editor a child of the host's window. After
    // a Save that closed the editor the pointer is null, and deleting null does nothing.
    delete m_editor.data();
    m_host.reset();
    zOrovGlobals::zOrovCloseAll();
    zOrovGlobals::zOrovReset();
    App::instance()->ProgramStarted = false;
}

void tst_ThemeApply::openNotes(const QString &notes)
{
    // Clears any windows and notes still held, so that only the notes written below are open
    // afterwards.
    zOrovGlobals::zOrovCloseAll();
    zOrovGlobals::zOrovReset();
    QDir().mkpath(home().documentsFolder());
    QFile file(notesPath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(("<root><notes>" + notes + "</notes></root>").toUtf8());
    file.close();
    // Set before zOrovInit, which opens the notes from the file just written.
    gPreferences::gPref().LocalPath = notesPath();
    zOrovGlobals::zOrovInit();
    for (wNote *window : windows())
        window->show();
}

QList<wNote *> tst_ThemeApply::windows() const
{
    QList<wNote *> result;
    for (const QPointer<NoteWindowBase> &window : zOrovGlobals::zOrovWindows()) {
        // The cast gives null for a window that is already gone or isn't a wNote, and such entries
        // are left out. The tests index the result in the order the notes were written.
        if (auto *note = qobject_cast<wNote *>(window.data()))
            result << note;
    }
    return result;
}

namespace {

QString note(const char *id, const char *theme, const char *extra = "")
{
    // The message is stored as Base64. extra is raw attribute text, such as an alarmtheme. All
    // four values go into one arg call, so a percent sign in one of them isn't taken for a
    // placeholder.
    return QStringLiteral("<note id=\"%1\" message=\"%2\" theme=\"%3\" category=\"Default\" from=\"Anna\" "
                          "coordinates=\"100,120,180,0\" %4/>")
        .arg(QString::fromLatin1(id), QString::fromLatin1(QByteArray("text").toBase64()),
             QString::fromLatin1(theme), QString::fromLatin1(extra));
}

} // namespace

void tst_ThemeApply::applyRedrawsTheThemesNotes()
{
    // The second note spells the theme "blue", to check that Apply matches names without regard to
    // case. The Green note is the control that must stay as it is.
    openNotes(note("1000000000001", "Blue") + note("1000000000002", "blue") + note("1000000000003", "Green"));
    QCOMPARE(windows().size(), 3);
    const QByteArray before = fileBytes(notesPath());
    m_editor = openTheme(*m_host, QStringLiteral("Blue"));
    // The bar is hidden again by the time the click on Apply returns, so its visibility is noted
    // at each value change.
    QList<bool> barShown;
    connect(m_editor->pgbReset, &QProgressBar::valueChanged, m_editor,
            [&] { barShown << m_editor->pgbReset->isVisible(); });
    // Picks the preset colour 255,76,96, and this change is what enables Apply.
    QTest::mouseClick(m_editor->cvPresetColor1, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    QVERIFY(m_editor->pbApply->isEnabled());
    QTest::mouseClick(m_editor->pbApply, Qt::LeftButton);
    QVERIFY(!m_editor->pbApply->isEnabled());
    QVERIFY(!barShown.isEmpty() && barShown.constFirst());
    QVERIFY(!m_editor->pgbReset->isVisible());
    QCOMPARE(storedAttribute(QStringLiteral("Blue"), QStringLiteral("stickycolor")),
             QStringLiteral("255,76,96"));
    const QList<wNote *> notes = windows();
    QCOMPARE(notes.at(0)->Theme.stickycolor, QColor(255, 76, 96));
    QCOMPARE(notes.at(1)->Theme.stickycolor, QColor(255, 76, 96));
    QVERIFY(notes.at(2)->Theme.stickycolor != QColor(255, 76, 96));
    QVERIFY(fileBytes(notesPath()) != before);
    QVERIFY(m_editor->isVisible()); // Apply keeps the editor open
}

void tst_ThemeApply::applyWithoutNotesLeavesTheNotesFile()
{
    // No note uses Blue, so Apply should store the new colour and leave the notes file byte for
    // byte the same.
    openNotes(note("1000000000003", "Green"));
    const QByteArray before = fileBytes(notesPath());
    m_editor = openTheme(*m_host, QStringLiteral("Blue"));
    QTest::mouseClick(m_editor->cvPresetColor1, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    QTest::mouseClick(m_editor->pbApply, Qt::LeftButton);
    QCOMPARE(storedAttribute(QStringLiteral("Blue"), QStringLiteral("stickycolor")),
             QStringLiteral("255,76,96"));
    QCOMPARE(fileBytes(notesPath()), before);
}

void tst_ThemeApply::typedNameWaitsForSave()
{
    // The second note refers to Blue only through its alarm theme, so the rename has to reach that
    // field as well as the note's own theme.
    openNotes(note("1000000000001", "Blue") + note("1000000000002", "Green", "alarmtheme=\"Blue\""));
    m_editor = openTheme(*m_host, QStringLiteral("Blue"));
    m_editor->efName->setText(QStringLiteral("Navy"));
    QTest::mouseClick(m_editor->cvPresetColor1, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    QTest::mouseClick(m_editor->pbApply, Qt::LeftButton);
    // Apply stored Blue under its name; its notes keep it.
    QCOMPARE(storedAttribute(QStringLiteral("Blue"), QStringLiteral("stickycolor")),
             QStringLiteral("255,76,96"));
    QVERIFY(storedAttribute(QStringLiteral("Navy"), QStringLiteral("stickytype")).isEmpty());
    QCOMPARE(windows().at(0)->Note->Theme, QStringLiteral("Blue"));
    QTest::mouseClick(m_editor->pbSave, Qt::LeftButton);
    // The editor may go away only after the click has returned, so this runs the event loop until
    // the QPointer is null, for at most 20 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!m_editor, 20000);
    // Blue is gone from the list, so Save renamed the theme and didn't add a copy.
    QCOMPARE(storedNames(), (QStringList{"Default", "Green", "Navy"}));
    QCOMPARE(windows().at(0)->Note->Theme, QStringLiteral("Navy"));
    QCOMPARE(windows().at(1)->Note->AlarmTheme, QStringLiteral("Navy"));
    const QByteArray saved = fileBytes(notesPath());
    QVERIFY(saved.contains("theme=\"Navy\""));
    QVERIFY(saved.contains("alarmtheme=\"Navy\""));
}

QUILLET_TEST_MAIN(tst_ThemeApply)
#include "tst_themeapply.moc"
