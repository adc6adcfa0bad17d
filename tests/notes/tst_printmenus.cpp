/*
 * Checks note printing and the category and theme context submenus from the outside. The printing
 * tests replace the two printer dialogs with callbacks that set a resolution and send the output
 * to a PDF, then count the pages of that file or read its text back. The submenu tests fill the
 * category and theme stores, build a menu and compare its items, and the last one also sends a
 * chosen item to a real note window. Preferences, print state and dialogs are global, so they are
 * set afresh before each test function and each data row.
 */
#include "QuilletTest.h"

#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "common/gWindow.h"
#include "notes/manager/zOrovGlobals.h"
#include "notes/printing/cPrint.h"
#include "notes/printing/gPrint.h"
#include "notes/stores/CategoriesGlobals.h"
#include "notes/stores/cNote.h"
#include "notes/stores/cThemes.h"
#include "notes/stores/gLayers.h"
#include "notes/stores/gTheme.h"
#include "notes/window/gContextualMenus.h"
#include "notes/window/wNote.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPageLayout>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

using namespace QuilletTest;

namespace {

// Pages of a PDF file as Qt writes it: one "/Type /Page" object per page.
int pdfPages(const QString &path)
{
    // A file that cannot be opened counts as zero pages, so a print that wrote nothing fails a
    // page count instead of stopping the test.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // The character after "Page" must not be "s", or the "/Type /Pages" tree node would be counted
    // as a page too. Latin-1 turns each byte into one character, so binary data in the PDF does no
    // harm.
    return int(QString::fromLatin1(file.readAll()).count(QRegularExpression("/Type\\s*/Page[^s]")));
}

// The text of each page, through Ghostscript's text device (which separates words by tabs).
QStringList pdfText(const QString &path)
{
    QStringList pages;
    // Ghostscript runs once per page, with first and last page set alike, so that each list entry
    // holds the text of one page. A missing PDF gives an empty list. Callers check that gs is
    // installed before they come here.
    for (int page = 1; page <= pdfPages(path); ++page) {
        QProcess gs;
        gs.start(QStandardPaths::findExecutable("gs"),
                 {"-q", "-dNOPAUSE", "-dBATCH", "-sDEVICE=txtwrite", QString("-dFirstPage=%1").arg(page),
                  QString("-dLastPage=%1").arg(page), "-o", "-", path});
        gs.waitForFinished(60000);
        QString text = QString::fromUtf8(gs.readAllStandardOutput());
        text.replace('\t', ' ').remove('\r');
        pages << text;
    }
    return pages;
}

} // namespace

// Qt Test runs the private slots as tests, apart from initTestCase() and init(), and calls a slot
// ending in _data first to get the rows for its namesake.
class tst_PrintMenus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void resolutionFactors_data();
    void resolutionFactors();
    void setupSurvivesRestart();
    void cancelledDialogsPrintNothing();
    void headerLines_data();
    void headerLines();
    void longTextContinues();

    void categorySubmenu();
    void themeSubmenuSorted();
    void chosenNameWrittenExactly_data();
    void chosenNameWrittenExactly();

private:
    QString pdfPath() const { return home().path() + "/out.pdf"; }
    void useDialogs(int resolution, bool setupOk = true, bool printOk = true);
    // Both counters run from the last useDialogs() call, not from the start of the test.
    int m_setups = 0;
    int m_prints = 0;
};

void tst_PrintMenus::initTestCase()
{
    gApp::gAppLocalize();
    gWindow::SmoothMovementSetEnabled(false);
}

// Runs before every test function and every data row. The old PDF is deleted so that a file found
// later can only come from the current test.
void tst_PrintMenus::init()
{
    gPreferences::gPref() = cPreferences();
    gPreferences::gPref().PrintFont = QStringLiteral("DejaVu Sans");
    gPreferences::gPref().PrintFontSize = 12;
    gPrint::gPrintInit();
    QFile::remove(pdfPath());
    useDialogs(72);
}

// Installs the replacement dialogs and zeroes the counters. It leaves the print setup itself
// alone, so a setup confirmed earlier in the same test stays confirmed.
void tst_PrintMenus::useDialogs(int resolution, bool setupOk, bool printOk)
{
    m_setups = m_prints = 0;
    gPrint::Dialogs dialogs;
    // The arguments are captured by value because the callbacks are called long after this
    // function has returned.
    dialogs.pageSetup = [this, resolution, setupOk](QPrinter &printer) {
        ++m_setups;
        printer.setResolution(resolution);
        return setupOk;
    };
    dialogs.print = [this, printOk](QPrinter &printer) {
        ++m_prints;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdfPath());
        return printOk;
    };
    gPrint::gPrintSetDialogs(dialogs);
}

void tst_PrintMenus::resolutionFactors_data()
{
    // The expected factor is the resolution divided by 72 with the fraction dropped: 100 / 72
    // gives 1, 300 / 72 gives 4 and 600 / 72 gives 8.
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("factor");
    QTest::newRow("72") << 72 << 1;
    QTest::newRow("100-rounded-down") << 100 << 1;
    QTest::newRow("300") << 300 << 4;
    QTest::newRow("600") << 600 << 8;
}

void tst_PrintMenus::resolutionFactors()
{
    QFETCH(int, dpi);
    QFETCH(int, factor);
    useDialogs(dpi);
    gPrint::gPrintPageSetup();
    QVERIFY(gPrint::gPrintSetupOK());
    QCOMPARE(gPrint::gPrintTask()->ResFactorHor, factor);
    QCOMPARE(gPrint::gPrintTask()->ResFactorVer, factor);
    auto note = std::make_shared<cNote>();
    note->Message = "Hello";
    gPrint::gPrintNote(note);
    // Margins grow with the factor: at 300 dpi the left side is 10 * 4 = 40.
    QCOMPARE(gPrint::gPrintTask()->SideLeft, 10 * factor);
    QCOMPARE(pdfPages(pdfPath()), 1);
}

void tst_PrintMenus::setupSurvivesRestart()
{
    gPrint::Dialogs dialogs;
    dialogs.pageSetup = [](QPrinter &printer) {
        printer.setResolution(300);
        printer.setPageSize(QPageSize(QPageSize::A5));
        printer.setPageOrientation(QPageLayout::Landscape);
        return true;
    };
    gPrint::gPrintSetDialogs(dialogs);
    gPrint::gPrintPageSetup();
    const QString kept = gPreferences::gPref().PrinterSetupString;
    QVERIFY(!kept.isEmpty());
    QVERIFY(!kept.contains('\n'));
    // The next run offers the same choices in its dialog.
    gPreferences::gPref().PrinterSetupString = kept;
    gPrint::gPrintInit();
    // Initialising again stands for a restart: the stored choices are kept, but the setup no
    // longer counts as confirmed.
    QVERIFY(!gPrint::gPrintSetupOK());
    // The starting values all differ from the expected ones, so the comparisons fail if the dialog
    // is never called.
    int resolution = 0;
    QPageSize::PageSizeId size = QPageSize::Letter;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    // This callback refers to local variables, so it may only be called while this test runs;
    // init() installs others before the next one.
    dialogs.pageSetup = [&](QPrinter &printer) {
        resolution = printer.resolution();
        size = printer.pageLayout().pageSize().id();
        orientation = printer.pageLayout().orientation();
        return false;
    };
    gPrint::gPrintSetDialogs(dialogs);
    gPrint::gPrintPageSetup();
    QCOMPARE(resolution, 300);
    QCOMPARE(size, QPageSize::A5);
    QCOMPARE(orientation, QPageLayout::Landscape);
    // A cancelled setup keeps the last confirmed one.
    QCOMPARE(gPreferences::gPref().PrinterSetupString, kept);
    QVERIFY(!gPrint::gPrintSetupOK());
    // A confirmed 300 dpi would give 4. The factor stays at 1 because the dialog was cancelled.
    QCOMPARE(gPrint::gPrintTask()->ResFactorHor, 1);
}

void tst_PrintMenus::cancelledDialogsPrintNothing()
{
    auto note = std::make_shared<cNote>();
    note->Message = "Nothing";
    // A refused page setup ends the print before the print dialog is reached.
    useDialogs(72, false, true);
    gPrint::gPrintNote(note);
    QCOMPARE(m_setups, 1);
    QCOMPARE(m_prints, 0);
    QVERIFY(!QFile::exists(pdfPath()));

    // The first setup was refused, so this print asks for it again. Refusing the print dialog then
    // leaves no file but keeps the setup confirmed.
    useDialogs(72, true, false);
    gPrint::gPrintNote(note);
    QCOMPARE(m_setups, 1);
    QCOMPARE(m_prints, 1);
    QVERIFY(!QFile::exists(pdfPath()));
    QVERIFY(gPrint::gPrintSetupOK());
    // The next print goes straight to the print dialog.
    gPrint::gPrintNote(note);
    QCOMPARE(m_setups, 1);
    QCOMPARE(m_prints, 2);
    // A null note returns before any dialog, so the count stays at 2.
    gPrint::gPrintNote(nullptr);
    QCOMPARE(m_prints, 2);
}

void tst_PrintMenus::headerLines_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent"); // "modi" only: the font joins "fi" into one glyph
    // A date made of zeros counts as no date, and an empty category as none: their header lines
    // must be left out altogether.
    QTest::newRow("no-category-zero-dates") << ""
                                            << "0000-00-00 00:00:00" << QStringList{"Quillet", "From: Ann"}
                                            << QStringList{"Category", "Date created", "Date modi"};
    QTest::newRow("all-lines") << "Garden"
                               << "2024-05-06 07:08:09"
                               << QStringList{"From: Ann", "Category: Garden", "Date created", "Date modi"}
                               << QStringList{};
}

void tst_PrintMenus::headerLines()
{
    if (QStandardPaths::findExecutable("gs").isEmpty())
        QSKIP("Ghostscript reads the printed text back");
    QFETCH(QString, category);
    QFETCH(QString, date);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    auto note = std::make_shared<cNote>();
    note->From = "Ann";
    note->Category = category;
    note->DateCreated = note->DateModified = date;
    note->Message = "Buy seeds";
    gPrint::gPrintNote(note);
    const QString text = pdfText(pdfPath()).join(QString());
    for (const QString &line : present)
        QVERIFY2(text.contains(line), qPrintable(line + " in " + text));
    for (const QString &line : absent)
        QVERIFY2(!text.contains(line), qPrintable(line));
    QVERIFY(text.contains("Buy seeds"));
}

void tst_PrintMenus::longTextContinues()
{
    auto note = std::make_shared<cNote>();
    QStringList lines;
    for (int i = 1; i <= 90; ++i)
        lines << QString("Line number %1 of a long note").arg(i);
    note->Message = lines.join('\n');
    gPrint::gPrintNote(note);
    // The page count is checked before the skip, so this part still runs on machines without
    // Ghostscript.
    QCOMPARE(pdfPages(pdfPath()), 2);
    if (QStandardPaths::findExecutable("gs").isEmpty())
        QSKIP("Ghostscript (gs) is missing: the printed pages cannot be read back");
    const QStringList pages = pdfText(pdfPath());
    QVERIFY(pages.size() >= 2);
    QVERIFY(pages.at(0).contains("Line number 1 of"));
    QVERIFY(pages.at(1).contains("Line number 90 of"));
    QVERIFY(!pages.at(0).contains("Line number 90 of"));
    // Each page ends with its own number.
    QVERIFY(pages.at(0).trimmed().endsWith("1"));
    // Every line of the note ends in "note", so a final digit can only be the page number.
    QVERIFY(pages.at(1).trimmed().endsWith("2"));
}

void tst_PrintMenus::categorySubmenu()
{
    CategoriesGlobals::CategoriesReplaceAll({"Zeta", "alpha", "Work"}, {}, {});
    // The current category is passed in another case than the stored "Work", which must still be
    // the one ticked. The caller owns the returned menu.
    std::unique_ptr<QMenu> menu(gContextualMenus::gCMBuildCategories("WORK"));
    QCOMPARE(menu->title(), QString("Set category..."));
    QCOMPARE(menu->menuAction()->data().toString(), QString());
    const QList<QAction *> items = menu->actions();
    QCOMPARE(items.size(), 3);
    QStringList names;
    for (QAction *item : items) {
        names << gContextualMenus::gCMItemValue(item);
        QCOMPARE(item->data().toString(), QString("CMCategories"));
        QCOMPARE(item->isChecked(), item->text() == "Work");
    }
    QCOMPARE(names, (QStringList{"Zeta", "alpha", "Work"})); // store order
    std::unique_ptr<QMenu> none(gContextualMenus::gCMBuildCategories("Unknown"));
    for (QAction *item : none->actions())
        QVERIFY(!item->isChecked());
}

void tst_PrintMenus::themeSubmenuSorted()
{
    gTheme::ThemeInit();
    // The theme names come as one string separated by character 4; empty parts are dropped so that
    // they don't count as themes.
    const QStringList stored = gTheme::Themes()->GetThemeNames().split(QChar(4), Qt::SkipEmptyParts);
    QVERIFY(stored.size() > 2);
    // The upper-cased name must tick exactly one item, and that item must still return the stored
    // spelling.
    std::unique_ptr<QMenu> menu(gContextualMenus::gCMBuildThemes(stored.last().toUpper()));
    QCOMPARE(menu->title(), QString("Set theme..."));
    QStringList names;
    int checked = 0;
    for (QAction *item : menu->actions()) {
        names << gContextualMenus::gCMItemValue(item);
        QCOMPARE(item->data().toString(), QString("CMThemes"));
        checked += item->isChecked();
        if (item->isChecked())
            QCOMPARE(gContextualMenus::gCMItemValue(item), stored.last());
    }
    QCOMPARE(checked, 1);
    QStringList sorted = stored;
    std::sort(sorted.begin(), sorted.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    QCOMPARE(names, sorted);
}

void tst_PrintMenus::chosenNameWrittenExactly_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    // Qt reads a single "&" in an action's text as a shortcut marker and a tab as the start of the
    // shortcut column, so the shown text has to differ from the name. "R&D" is shown as "R&&D",
    // yet "R&D" must end up in the note.
    QTest::newRow("ampersand") << "R&D"
                               << "R&&D";
    QTest::newRow("tab") << "Lab\tNotes"
                         << "Lab Notes";
    QTest::newRow("non-ascii") << QString::fromUtf8("Café Ünïcødé ✓") << QString::fromUtf8("Café Ünïcødé ✓");
}

void tst_PrintMenus::chosenNameWrittenExactly()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    gLayers::LayerTable layers;
    layers.append({"Default", "0", "3"});
    gLayers::gLayersReplaceAll(layers);
    CategoriesGlobals::CategoriesReplaceAll({"Home", name}, {}, {});
    gPreferences::gPref().NoteShow = "##1##";
    gPreferences::gPref().DefaultCategory = "Home";
    QDir().mkpath(home().documentsFolder());
    QFile file(home().documentsFolder() + "/Quillets");
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("<root><notes><note id=\"1000000000001\" category=\"Home\" "
               "coordinates=\"100,100,180,0\"/></notes></root>");
    // Closing flushes the note to disk, which has to happen before the windows are created from
    // it.
    file.close();
    gPreferences::gPref().LocalPath = home().documentsFolder() + "/Quillets";
    wNote::wNoteInit();
    zOrovGlobals::zOrovInit();
    QCOMPARE(zOrovGlobals::zOrovWindows().size(), 1);
    auto *window = qobject_cast<wNote *>(zOrovGlobals::zOrovWindows().first().data());
    QVERIFY(window);
    std::unique_ptr<QMenu> menu(gContextualMenus::gCMBuildCategories(window->Note->Category));
    // Items keep the store order, so index 1 is the name under test, after "Home". The menu owns
    // the item and must outlive the call that handles it.
    QAction *item = menu->actions().at(1);
    QCOMPARE(item->text(), shown);
    window->Event_ContextualMenuAction(item);
    QCOMPARE(window->Note->Category, name);
    // The windows and their manager are global, so they are cleared for the next data row, which
    // expects exactly one window again.
    zOrovGlobals::zOrovCloseAll();
    zOrovGlobals::zOrovReset();
}

// The Q_OBJECT class is declared in a source file, so its moc output has to be included here,
// after the class.
QUILLET_TEST_MAIN(tst_PrintMenus)
#include "tst_printmenus.moc"
