/*
 * Checks how the layers store and the categories store read their files, create them on a first
 * start, answer lookups and save. Both stores are global, so init() empties the data folder and
 * resets them before each test row; a test then writes a file or sets a default text, loads it and
 * compares the tables. The translator turns the built-in names into Standard and Frei for the
 * whole run, so expectations use those names and not the keys. Failed loads and saves come back as
 * a StoreResult, which the tests hand to gStoreAlert themselves to inspect the alert.
 */
#include "FileLimits.h"
#include "PlacementTestSupport.h"
#include "QuilletTest.h"

#include "common/BundleResources.h"
#include "common/gPreferences.h"
#include "notes/stores/CategoriesGlobals.h"
#include "notes/stores/gLayers.h"
#include "platform/Screens.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace QuilletTest;

class tst_LayersCategories : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void layersFirstStart_data();
    void layersFirstStart();
    void layersBuiltinsAppendedNotWritten();
    void layersLookups_data();
    void layersLookups();
    void layersDescriptionCleanedOnWrite();
    void layersUnreadableFileKeptAside();

    void categoriesFirstStart();
    void categoriesSyncValues_data();
    void categoriesSyncValues();
    void categoriesLastListWins();
    void categoriesLookups_data();
    void categoriesLookups();
    void categoriesUnreadableFileKeptAside();
    void categoriesCheckAdd_data();
    void categoriesCheckAdd();
    void categoriesAddedTogetherShareOneSave();
    void categoriesCleanNameSurvivesRestart();
    void unreadableFileStaysWithoutCopy_data();
    void unreadableFileStaysWithoutCopy();
    void defaultTextNotWellFormed_data();
    void defaultTextNotWellFormed();

private:
    void writeLayers(const QString &rows);
    void writeCategories(const QString &text);
    GermanNames m_names;
    // Menu rebuilds asked for by the categories store since the last reset to 0, counted by the
    // hook set in initTestCase().
    int m_rebuilds = 0;
};

void tst_LayersCategories::initTestCase()
{
    QCoreApplication::installTranslator(&m_names);
    CategoriesGlobals::CategoriesSetMenuRebuild([this] { ++m_rebuilds; });
}

void tst_LayersCategories::cleanupTestCase()
{
    QCoreApplication::removeTranslator(&m_names);
}

// Runs before each test row. The order matters: the folder goes first, so that gLayersLoad() finds
// no file and starts from the default text, and the counter is cleared last, so that nothing done
// here is counted.
void tst_LayersCategories::init()
{
    QDir(home().dataFolder()).removeRecursively();
    gLayers::gLayersSetDefaultText(std::nullopt);
    CategoriesGlobals::CategoriesSetDefaultText(std::nullopt);
    gLayers::gLayersInit();
    gLayers::gLayersLoad();
    // Empties the categories without loading them: a test that needs a categories file loads it
    // itself.
    CategoriesGlobals::CategoriesInit();
    m_rebuilds = 0;
}

// Wraps the rows in a root with an arbitrary name, as the load does not depend on it. The file is
// closed, and so flushed, when the function returns, before the caller loads it.
void tst_LayersCategories::writeLayers(const QString &rows)
{
    QDir().mkpath(home().dataFolder());
    QFile file(gLayers::gLayersPath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(("<?xml version=\"1.0\"?>\n<anything>" + rows + "</anything>").toUtf8());
}

// Takes the whole document, unlike writeLayers(), so a test can choose the root, repeat the list
// or break the text off in mid tag.
void tst_LayersCategories::writeCategories(const QString &text)
{
    QDir().mkpath(home().dataFolder());
    QFile file(CategoriesGlobals::CategoriesPath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

void tst_LayersCategories::layersFirstStart_data()
{
    QTest::addColumn<QString>("defaultText");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("firstWidth");
    QTest::addColumn<bool>("fileHoldsDefault");

    const QRect area = Screens::available(0);
    // The shipped text brings no rows, so both layers are built-ins that exist in memory only.
    // Standard is 40 narrower than the whole screen: 1880 on a screen 1920 wide.
    QTest::newRow("shipped-text-has-no-rows") << QString() << QStringList{"Standard", "Frei"}
                                              << QString::number(Screens::geometry(0).width() - 40) << false;
    // The x and y stand without quotes, so this is not well-formed XML until they are replaced by
    // the quoted width and height of the available area. Default is stored as Standard, so only
    // Frei has to be appended after Side.
    QTest::newRow("tokens-replaced")
        << QString("<layers><layer description=\"Default\" screen=\"0\" type=\"2\" coordwidth=x "
                   "coordheight=y/><layer description=\"Side\" coordwidth=\"7\"/></layers>")
        << QStringList{"Standard", "Side", "Frei"} << QString::number(area.width()) << true;
}

void tst_LayersCategories::layersFirstStart()
{
    QFETCH(QString, defaultText);
    QFETCH(QStringList, names);
    QFETCH(QString, firstWidth);
    QFETCH(bool, fileHoldsDefault);

    // init() has already loaded once and left a file; unless it is removed again, the row's
    // default text is not used.
    QDir(home().dataFolder()).removeRecursively();
    if (!defaultText.isEmpty())
        gLayers::gLayersSetDefaultText(defaultText);
    gLayers::gLayersInit();
    gLayers::gLayersLoad();
    QVERIFY(QFileInfo::exists(gLayers::gLayersPath()));
    const gLayers::LayerTable &t = gLayers::Layers();
    QCOMPARE(t.LayersDesc, names);
    QCOMPARE(t.LayersCoordWidth.first(), firstWidth);
    QCOMPARE(t.LayersCoordHeight.size(), names.size());
    const QString file = readText(gLayers::gLayersPath());
    // A Standard row from the default text is in the file under its localised name; an appended
    // built-in is not.
    QCOMPARE(file.contains("description=\"Standard\""), fileHoldsDefault);
    if (fileHoldsDefault)
        QVERIFY(file.contains("coordheight=\"" + QString::number(Screens::available(0).height()) + "\""));
    // The shipped text is a well-formed layers document.
    QVERIFY(!BundleResources::defaultlayers().isEmpty());
}

void tst_LayersCategories::layersBuiltinsAppendedNotWritten()
{
    writeLayers("<layer description=\"Work\" type=\"1\"/>");
    const QString before = readText(gLayers::gLayersPath());
    gLayers::gLayersLoad();
    const gLayers::LayerTable &t = gLayers::Layers();
    QCOMPARE(t.LayersDesc, (QStringList{"Work", "Standard", "Frei"}));
    // Without the description ten cells remain. Standard is inset by 20 at the left and 40 at the
    // top, and is 40 narrower and 80 shorter than the screen: 20, 40, 1880, 1000 on one of 1920 by
    // 1080 at the origin.
    QCOMPARE(t.row(1).mid(1),
             (QStringList{"0", "1", "0", QString::number(Screens::geometry(0).left() + 20),
                          QString::number(Screens::geometry(0).top() + 40),
                          QString::number(Screens::geometry(0).width() - 40),
                          QString::number(Screens::geometry(0).height() - 80), "1", "1", "V"}));
    const QRect area = Screens::available(0);
    // Frei has type 3 and covers the available area exactly, without an inset.
    QCOMPARE(t.row(2).mid(1),
             (QStringList{"0", "3", "0", QString::number(area.left()), QString::number(area.top()),
                          QString::number(area.width()), QString::number(area.height()), "0", "0", "V"}));
    QCOMPARE(t.LayersCoordWidth.first(), QString()); // absent attributes are empty texts
    QCOMPARE(readText(gLayers::gLayersPath()), before);
    gLayers::gLayersSave();
    QVERIFY(readText(gLayers::gLayersPath()).contains("description=\"Frei\""));
    // Reloading twice gives the same table.
    gLayers::gLayersLoad();
    // The saved file now holds both built-ins, so these loads find them by name and append
    // nothing: three rows, not five or seven.
    gLayers::gLayersLoad();
    QCOMPARE(gLayers::Layers().size(), 3);
}

void tst_LayersCategories::layersLookups_data()
{
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("paramStart");

    const QChar s(4);
    // The row has no screen and no third cell, so both are empty between the separators: empty, 2,
    // empty, 5. The lookup differs from the row in case and still finds it.
    QTest::newRow("capitals-are-the-builtin")
        << "<layer description=\"standard\" type=\"2\" coordleft=\"5\"/>"
        << "STANDARD"
        << "2" << true << QString(s) + "2" + s + s + "5";
    // Both rows match the name when case is ignored; the answer is screen 1 and type 2 from the
    // first, not type 1 from the second.
    QTest::newRow("duplicates-first-answers")
        << "<layer description=\"Work\" type=\"2\" screen=\"1\"/><layer description=\"work\" type=\"1\"/>"
        << "Work"
        << "2" << true << QString("1") + s + "2";
    // An unknown name still gets a complete parameter text. The 20 holds for a primary screen
    // whose left edge is at 0.
    QTest::newRow("unknown-gets-fallback") << "<layer description=\"Work\" type=\"2\"/>"
                                           << "Nowhere"
                                           << "0" << false << QString("0") + s + "0" + s + "0" + s + "20";
}

void tst_LayersCategories::layersLookups()
{
    QFETCH(QString, rows);
    QFETCH(QString, name);
    QFETCH(QString, type);
    QFETCH(bool, exists);
    QFETCH(QString, paramStart);

    writeLayers(rows);
    gLayers::gLayersLoad();
    QCOMPARE(gLayers::gLayersType(name), type);
    QCOMPARE(gLayers::gLayersExists(name), exists);
    const QStringList param = gLayers::gLayersParam(name).split(QChar(4));
    QCOMPARE(param.size(), 10);
    QVERIFY(gLayers::gLayersParam(name).startsWith(paramStart));
    if (!exists) {
        const QRect full = Screens::geometry(0);
        // The fallback has the position and size of the built-in Standard layer, but type 0 where
        // Standard has type 1.
        QCOMPARE(param, (QStringList{"0", "0", "0", QString::number(full.left() + 20),
                                     QString::number(full.top() + 40), QString::number(full.width() - 40),
                                     QString::number(full.height() - 80), "1", "1", "V"}));
    }
    // "standard" in any case is the built-in: no second one was added.
    int builtins = 0;
    for (const QString &n : gLayers::Layers().LayersDesc)
        builtins += n.compare("Standard", Qt::CaseInsensitive) == 0;
    QCOMPARE(builtins, 1);
}

// Control characters that XML cannot hold are dropped when the file is written, not in the table:
// the table keeps characters 1 and 7 until a load replaces it. The tab is allowed and stays.
void tst_LayersCategories::layersDescriptionCleanedOnWrite()
{
    gLayers::LayerTable table;
    table.append({QString("Tab\tand") + QChar(1) + "bell" + QChar(7), "0", "1"});
    gLayers::gLayersReplaceAll(table);
    gLayers::gLayersSave();
    QCOMPARE(gLayers::Layers().LayersDesc.first(), QString("Tab\tand") + QChar(1) + "bell" + QChar(7));
    gLayers::gLayersLoad();
    QCOMPARE(gLayers::Layers().LayersDesc.first(), QString("Tab\tandbell"));
    QCOMPARE(gLayers::Layers().LayersScreen.first(), QString("0"));
    QCOMPARE(gLayers::Layers().LayersSortFillType.first(), QString());
}

// A failed load leaves the last good table in place and the broken file untouched; the next save
// first sets that file aside as .unreadable and then writes the table in its place.
void tst_LayersCategories::layersUnreadableFileKeptAside()
{
    AlertSink alerts;
    writeLayers("<layer description=\"Work\"/>");
    gLayers::gLayersLoad();
    const gLayers::LayerTable before = gLayers::Layers();
    QFile file(gLayers::gLayersPath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("<layers><layer description=\"Broken\"");
    // The text may still be in the buffer of the open file; it must reach the disk before the
    // load.
    file.close();
    const StoreResult loaded = gLayers::gLayersLoad();
    // The store says what failed and shows nothing; its caller shows the alert.
    QCOMPARE(alerts.count(), 0);
    QCOMPARE(loaded.status, StoreResult::Status::Unreadable);
    gStoreAlert(loaded);
    QCOMPARE(alerts.count(), 1);
    const QString fault = storeAlertFault(alerts.alerts().first(), gLayers::gLayersPath(), "gLayersLoad");
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QCOMPARE(gLayers::Layers().LayersDesc, before.LayersDesc);
    gLayers::gLayersSave();
    QCOMPARE(readText(gLayers::gLayersPath() + ".unreadable"),
             QString("<layers><layer description=\"Broken\""));
    QVERIFY(readText(gLayers::gLayersPath()).contains("description=\"Work\""));
    // Only the first save after the failed load sets the file aside.
    gLayers::gLayersSave();
    // Setting the file aside a second time would replace the broken text with the good file just
    // written.
    QCOMPARE(readText(gLayers::gLayersPath() + ".unreadable"),
             QString("<layers><layer description=\"Broken\""));
}

void tst_LayersCategories::categoriesFirstStart()
{
    CategoriesGlobals::CategoriesLoad();
    QCOMPARE(CategoriesGlobals::CategoriesName(), QStringList{"Standard"});
    QCOMPARE(CategoriesGlobals::CategoriesLayer(), QStringList{"Standard"});
    QCOMPARE(CategoriesGlobals::CategoriesSync(), QList<bool>{false});
    QVERIFY(readText(CategoriesGlobals::CategoriesPath()).contains("name=\"Standard\""));
    QCOMPARE(m_rebuilds, 1);
    // Any letter case of the token is replaced.
    QDir(home().dataFolder()).removeRecursively();
    CategoriesGlobals::CategoriesSetDefaultText(
        "<root><categories><category name=\"DEFAULT\" layer=\"default\"/></categories></root>");
    CategoriesGlobals::CategoriesLoad();
    QCOMPARE(CategoriesGlobals::CategoriesName(), QStringList{"Standard"});
    QCOMPARE(CategoriesGlobals::CategoriesLayer(), QStringList{"Standard"});
}

// 1, y and TRUE mean on; 0, an empty value and an absent attribute mean off.
void tst_LayersCategories::categoriesSyncValues_data()
{
    QTest::addColumn<QString>("attribute");
    QTest::addColumn<bool>("sync");
    QTest::newRow("one") << "sync=\"1\"" << true;
    QTest::newRow("y-lower") << "sync=\"y\"" << true;
    QTest::newRow("true-capitals") << "sync=\"TRUE\"" << true;
    QTest::newRow("zero") << "sync=\"0\"" << false;
    QTest::newRow("empty") << "sync=\"\"" << false;
    QTest::newRow("missing") << "" << false;
}

void tst_LayersCategories::categoriesSyncValues()
{
    QFETCH(QString, attribute);
    QFETCH(bool, sync);
    writeCategories("<root><categories><category name=\"A\" layer=\"Frei\" " + attribute +
                    "/></categories></root>");
    CategoriesGlobals::CategoriesLoad();
    QCOMPARE(CategoriesGlobals::CategoriesSync(), QList<bool>{sync});
    QCOMPARE(CategoriesGlobals::CategoriesGetSync("a"), sync);
    // A load replaces the rows; were it to append, there would be two.
    CategoriesGlobals::CategoriesLoad();
    QCOMPARE(CategoriesGlobals::CategoriesName().size(), 1);
}

void tst_LayersCategories::categoriesLastListWins()
{
    // Neither the root's name, the case of the list's name nor the name of the row elements
    // matters. The second list replaces what the first brought, so First is gone.
    writeCategories(
        "<data><categories><category name=\"First\"/></categories>"
        "<CATEGORIES><item name=\"Second\" layer=\"Frei\"/><item name=\"Third\"/></CATEGORIES></data>");
    CategoriesGlobals::CategoriesLoad();
    QCOMPARE(CategoriesGlobals::CategoriesName(), (QStringList{"Second", "Third"}));
    // An empty store saves as an empty list and loads back empty.
    CategoriesGlobals::CategoriesReplaceAll({}, {}, {});
    CategoriesGlobals::CategoriesSave();
    // The file exists now, so the default text is not used and no Standard category appears.
    CategoriesGlobals::CategoriesLoad();
    QVERIFY(CategoriesGlobals::CategoriesName().isEmpty());
    QVERIFY(readText(CategoriesGlobals::CategoriesPath()).contains("<categories"));
}

void tst_LayersCategories::categoriesLookups_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("layer");
    QTest::addColumn<bool>("sync");
    QTest::addColumn<bool>("exists");
    // Work and WORK are one name when case is ignored. Here the last row answers, with Frei and
    // sync on, while for layers the first one does.
    QTest::newRow("duplicate-last-row-answers") << "work"
                                                << "Frei" << true << true;
    // Removed layer is not among the loaded layers, so the category falls back to Standard; its
    // sync value still comes from the row.
    QTest::newRow("vanished-layer-is-default") << "Old"
                                               << "Standard" << true << true;
    QTest::newRow("unknown") << "Nothing"
                             << "Standard" << false << false;
}

void tst_LayersCategories::categoriesLookups()
{
    QFETCH(QString, name);
    QFETCH(QString, layer);
    QFETCH(bool, sync);
    QFETCH(bool, exists);
    writeCategories("<root><categories>"
                    "<category name=\"Work\" layer=\"Standard\" sync=\"False\"/>"
                    "<category name=\"WORK\" layer=\"frei\" sync=\"True\"/>"
                    "<category name=\"Old\" layer=\"Removed layer\" sync=\"Y\"/>"
                    "</categories></root>");
    CategoriesGlobals::CategoriesLoad();
    // Case is ignored because the row says frei where the layer is called Frei, and either
    // spelling passes.
    QCOMPARE(CategoriesGlobals::CategoriesGetLayer(name).compare(layer, Qt::CaseInsensitive), 0);
    QCOMPARE(CategoriesGlobals::CategoriesGetSync(name), sync);
    QCOMPARE(CategoriesGlobals::CategoriesExists(name), exists);
}

void tst_LayersCategories::categoriesUnreadableFileKeptAside()
{
    AlertSink alerts;
    writeCategories("<root><categories><category name=\"Kept\"/></categories></root>");
    CategoriesGlobals::CategoriesLoad();
    m_rebuilds = 0;
    writeCategories("<root><categories><category name=");
    const StoreResult loaded = CategoriesGlobals::CategoriesLoad();
    QCOMPARE(alerts.count(), 0);
    QCOMPARE(loaded.status, StoreResult::Status::Unreadable);
    gStoreAlert(loaded);
    QCOMPARE(alerts.count(), 1);
    const QString fault = storeAlertFault(alerts.alerts().first(), loaded.file, "gCategories/Note/L");
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QVERIFY(loaded.file.endsWith("/QuilletCategories"));
    QCOMPARE(CategoriesGlobals::CategoriesName(), QStringList{"Kept"});
    // The counter was cleared after the good load, so 0 shows that the failed one left the menu
    // alone.
    QCOMPARE(m_rebuilds, 0);
    // A received note's category is the next save: the broken file is set aside first.
    CategoriesGlobals::CategoriesCheckAdd("New");
    QCOMPARE(readText(CategoriesGlobals::CategoriesPath() + ".unreadable"),
             QString("<root><categories><category name="));
    CategoriesGlobals::CategoriesLoad();
    QCOMPARE(CategoriesGlobals::CategoriesName(), (QStringList{"Kept", "New"}));
}

void tst_LayersCategories::categoriesCheckAdd_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("saves");
    QTest::newRow("known-in-other-case") << "HOME" << QString() << 0;
    QTest::newRow("new-name") << "Garden"
                              << "Garden" << 1;
    QTest::newRow("empty-name") << ""
                                << "" << 1;
    QTest::newRow("control-characters-dropped") << QString("Ga") + QChar(1) + "r" + QChar(11) + "den"
                                                << "Garden" << 1;
}

void tst_LayersCategories::categoriesCheckAdd()
{
    QFETCH(QString, name);
    QFETCH(QString, stored);
    QFETCH(int, saves);
    writeCategories("<root><categories><category name=\"Home\" layer=\"Frei\"/></categories></root>");
    CategoriesGlobals::CategoriesLoad();
    m_rebuilds = 0;
    // Taken before the call, as a rewrite with the same text would show in the file's time alone.
    const QDateTime before = QFileInfo(CategoriesGlobals::CategoriesPath()).lastModified();
    const QString before_text = readText(CategoriesGlobals::CategoriesPath());
    const QString answer = CategoriesGlobals::CategoriesCheckAdd(name);
    // The menu is rebuilt once for a save, so the counter stands for the number of saves.
    QCOMPARE(m_rebuilds, saves);
    if (saves == 0) {
        QCOMPARE(CategoriesGlobals::CategoriesName(), QStringList{"Home"});
        QCOMPARE(readText(CategoriesGlobals::CategoriesPath()), before_text);
        QCOMPARE(QFileInfo(CategoriesGlobals::CategoriesPath()).lastModified(), before);
        return;
    }
    QCOMPARE(answer, stored);
    QCOMPARE(CategoriesGlobals::CategoriesName(), (QStringList{"Home", stored}));
    // A new category starts on the default layer with sync off, although the only other one is on
    // Frei.
    QCOMPARE(CategoriesGlobals::CategoriesLayer().last(), QString("Standard"));
    QCOMPARE(CategoriesGlobals::CategoriesSync().last(), false);
}

void tst_LayersCategories::categoriesAddedTogetherShareOneSave()
{
    // Notes bringing a new category each: the first is written at once, the others together.
    writeCategories("<root><categories><category name=\"Home\"/></categories></root>");
    CategoriesGlobals::CategoriesLoad();
    m_rebuilds = 0;
    QStringList expected{"Home"};
    // The loop does not return to the event loop, so the delayed write cannot run in between: New
    // 0 is in the file, New 1 to New 49 are only in the table.
    for (int i = 0; i < 50; ++i) {
        CategoriesGlobals::CategoriesCheckAdd(QString("New %1").arg(i));
        expected << QString("New %1").arg(i);
    }
    QCOMPARE(m_rebuilds, 1);
    QVERIFY(readText(CategoriesGlobals::CategoriesPath()).contains("name=\"New 0\""));
    QVERIFY(!readText(CategoriesGlobals::CategoriesPath()).contains("name=\"New 49\""));
    // Runs the event loop until the delayed write has happened, which brings one rebuild for all
    // 49 names.
    QTRY_COMPARE(m_rebuilds, 2);
    QVERIFY(readText(CategoriesGlobals::CategoriesPath()).contains("name=\"New 49\""));
    // One added while a write waits is written before the file is read afresh.
    CategoriesGlobals::CategoriesCheckAdd("Late");
    expected << "Late";
    CategoriesGlobals::CategoriesLoad();
    QCOMPARE(CategoriesGlobals::CategoriesName(), expected);
}

// The name CategoriesCheckAdd() returns must be the one a restart finds, or a note would point to
// a category that does not exist.
void tst_LayersCategories::categoriesCleanNameSurvivesRestart()
{
    writeCategories("<root><categories/></root>");
    CategoriesGlobals::CategoriesLoad();
    const QString name = QString("Caf\u00e9 & <b>\tTab") + QChar(2) + QChar(12);
    const QString noteCategory = CategoriesGlobals::CategoriesCheckAdd(name);
    // Stands for a restart: the rows in memory are dropped, so what is found next comes from the
    // file.
    CategoriesGlobals::CategoriesInit();
    CategoriesGlobals::CategoriesLoad();
    QCOMPARE(CategoriesGlobals::CategoriesName().size(), 1);
    // XML reads a bare tab in an attribute as a space, so the tab comes back only when it is
    // written as a character reference.
    QCOMPARE(CategoriesGlobals::CategoriesName().first(), noteCategory);
    QVERIFY(CategoriesGlobals::CategoriesExists(noteCategory));
    QCOMPARE(noteCategory, QString("Caf\u00e9 & <b>\tTab"));
}

void tst_LayersCategories::unreadableFileStaysWithoutCopy_data()
{
    QTest::addColumn<bool>("layers");
    QTest::addColumn<bool>("folderAtCopy"); // else the file size limit stops the copy
    QTest::newRow("layers-folder-at-copy") << true << true;
    QTest::newRow("layers-file-size-limit") << true << false;
    QTest::newRow("categories-folder-at-copy") << false << true;
    QTest::newRow("categories-file-size-limit") << false << false;
}

// When the broken file cannot be set aside whole, the save has to give up, or it would overwrite
// the only copy of the user's data.
void tst_LayersCategories::unreadableFileStaysWithoutCopy()
{
    QFETCH(bool, layers);
    QFETCH(bool, folderAtCopy);
    const QString path = layers ? gLayers::gLayersPath() : CategoriesGlobals::CategoriesPath();
    // At least 334 bytes, well over the limit of 100 below. The open quote keeps the text broken
    // even with the end tag writeLayers() adds.
    const QString broken = "<root><categories><category name=\"" + QString(300, 'x');
    layers ? writeLayers(broken) : writeCategories(broken);
    const QString before = readText(path);
    AlertSink alerts;
    QCOMPARE((layers ? gLayers::gLayersLoad() : CategoriesGlobals::CategoriesLoad()).status,
             StoreResult::Status::Unreadable);
    // No file can be written under a name that a folder has.
    if (folderAtCopy)
        QVERIFY(QDir().mkpath(path + ".unreadable"));
    StoreResult saved;
    {
        // The limit object lives only for this block, so the checks and the alert below run after
        // it is gone.
        FileSizeLimit limit(folderAtCopy ? RLIM_INFINITY : 100);
        QVERIFY(limit.ok());
        saved = layers ? gLayers::gLayersSave() : CategoriesGlobals::CategoriesSave();
    }
    // No whole copy, no save: the file stays as it was, and the caller has a failure to show.
    QCOMPARE(saved.status, StoreResult::Status::NotWritten);
    QCOMPARE(readText(path), before);
    QCOMPARE(alerts.count(), 0);
    gStoreAlert(saved);
    QCOMPARE(alerts.count(), 1);
    const QString fault =
        storeAlertFault(alerts.alerts().first(), path, layers ? "gLayersSave" : "gCategories/Note/S");
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QDir(path + ".unreadable").removeRecursively();
}

void tst_LayersCategories::defaultTextNotWellFormed_data()
{
    QTest::addColumn<bool>("layers");
    QTest::addColumn<StoreResult::Status>("status");
    QTest::newRow("layers-unreadable-no-built-ins") << true << StoreResult::Status::Unreadable;
    QTest::newRow("categories-not-written") << false << StoreResult::Status::NotWritten;
}

// A built-in text that does not parse starts no file; the layers then add no built-ins either.
void tst_LayersCategories::defaultTextNotWellFormed()
{
    QFETCH(bool, layers);
    QFETCH(StoreResult::Status, status);
    // init() wrote a layers file, which would be loaded instead of the default text.
    QDir(home().dataFolder()).removeRecursively();
    // Empties the table init() had filled, so that the count of 0 below shows that no built-in was
    // added.
    gLayers::gLayersInit();
    const QString broken = "<root><categories><category name=\"half";
    layers ? gLayers::gLayersSetDefaultText(broken) : CategoriesGlobals::CategoriesSetDefaultText(broken);
    const StoreResult loaded = layers ? gLayers::gLayersLoad() : CategoriesGlobals::CategoriesLoad();
    QCOMPARE(loaded.status, status);
    QVERIFY(!QFileInfo::exists(layers ? gLayers::gLayersPath() : CategoriesGlobals::CategoriesPath()));
    QCOMPARE(gLayers::Layers().size(), 0);
    QCOMPARE(CategoriesGlobals::CategoriesName().size(), 0);
    QCOMPARE(m_rebuilds, 0);
}

QUILLET_TEST_MAIN(tst_LayersCategories)
#include "tst_layerscategories.moc"
