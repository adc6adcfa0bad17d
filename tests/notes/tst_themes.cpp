/*
 * Checks the theme stores against real files in a test home folder: loading, saving, recovery from
 * unreadable or unwritable files, and the packed text in which themes travel between computers.
 * Tests write a themes file, load it through cThemes directly or through the shared store behind
 * the gTheme functions, then compare both the store's answers and the bytes on disk. The shared
 * store is global, so it is released and the data folder emptied before each test; a test that
 * needs it calls ThemeInit after writing its file. Packed text is built and taken apart by small
 * helpers here, so packing and unpacking are also checked independently of each other. Alerts go
 * to a sink, since the stores are expected to return failures and not to show them.
 */
#include "FileLimits.h"
#include "QuilletTest.h"

#include "common/gSND.h"
#include "notes/stores/cTheme.h"
#include "notes/stores/cThemes.h"
#include "notes/stores/gTheme.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <pugixml.hpp>

using namespace QuilletTest;

namespace {

// The exact bytes a store writes when it holds no theme. The comparison is byte for byte, so a
// change in spacing or in the declaration fails the test.
const char *kEmpty = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><themes/></root>";
// The character U+0004 joins theme names in GetThemeNames and also the fields of a packed theme,
// so neither a name nor a value may contain it.
const QChar kSep(4);

QString themesFile()
{
    return cThemes::themesFilePath();
}

// A themes file holding themes of the given names (every other attribute from a fixed sample).
QByteArray themesDocument(const QStringList &names, const QString &extra = {})
{
    // Names and extra are pasted in without escaping: extra must begin with a space and already be
    // valid attribute text, such as ' bodyfont="Before"', and it goes into every theme of the
    // document.
    QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><themes>";
    for (const QString &name : names)
        text += "<theme name=\"" + name.toUtf8() +
                "\" stickytype=\"Aqua\" stickycolor=\"1,2,3\" bodyfontsize=\"13\" stickysound=\"Built-in\" "
                "stickyplaysound=\"True\" stickypicturepath=\"\"" +
                extra.toUtf8() + "/>";
    text += "</themes></root>";
    return text;
}

// Splitting an empty string gives a list with one empty entry, so an empty store would count as
// one theme without the first case.
QStringList namesOf(const QString &joined)
{
    return joined.isEmpty() ? QStringList() : joined.split(kSep);
}

// The Base64 packed text of the given fields (field 1 first), in one line.
QString packFields(const QStringList &fields)
{
    // Base64 without line breaks, unlike what ThemePack returns; tests that need breaks put them
    // in themselves.
    return QString::fromLatin1(fields.join(kSep).toUtf8().toBase64());
}

// Builds a complete theme with the version at index 0, so the attribute at index i of
// packedAttributeNames sits at index i + 1 here. Attributes without a realistic value get "v-" and
// their own name, which makes a value that lands in the wrong field show up at once.
QStringList fullFields(const QString &version = QStringLiteral("3500"))
{
    QStringList fields{version};
    for (const QString &attribute : gTheme::packedAttributeNames()) {
        if (attribute == QLatin1String("stickytype"))
            fields << QStringLiteral("Color");
        else if (attribute == QLatin1String("stickycolor"))
            fields << QStringLiteral("10,20,30");
        else if (attribute == QLatin1String("bodyfontsize"))
            fields << QStringLiteral("14");
        else if (attribute == QLatin1String("stickysound"))
            fields << QStringLiteral("Built-in");
        else
            fields << QStringLiteral("v-") + attribute;
    }
    return fields;
}

// Undoes packing without using the code under test. Empty fields are kept by the split, so an
// index stays valid even when attributes before it have no value.
QStringList decodePacked(const QString &packed)
{
    QByteArray base64 = packed.toLatin1();
    base64.replace("\n", "");
    return QString::fromUtf8(QByteArray::fromBase64(base64)).split(kSep);
}

} // namespace

// Qt Test runs the private slots in the order declared here. A slot ending in _data is not a test:
// it fills the table for the slot of the same name, which then runs once per row. A test declared
// outside this section would compile but never run.
class tst_Themes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void loadChoosesFileOrSet_data();
    void loadChoosesFileOrSet();
    void namesSortedAndMatchedIgnoringCase();
    void duplicateNamesTakeTheFirst();
    void createThemeKeepsOnlyWhatXmlHolds();
    void createDefaultThemeLeavesAnExistingFileAlone();
    void fieldsFallBackToDefault();
    void playSound_data();
    void playSound();
    void restoreTrashesTheOldFile();
    void handleOutlivesTheStore();
    void noThemesElementAnswersEmpty();

    void unreadableFileKeptAside();
    void unreadableFileStaysWithoutCopy();
    void failedWriteKeepsTheOldFile();

    void recordLoad_data();
    void recordLoad();

    void unpackVersion_data();
    void unpackVersion();
    void unpackLineBreaks_data();
    void unpackLineBreaks();
    void unpackShortTextLeavesTheRestEmpty();
    void unpackWritesNothing_data();
    void unpackWritesNothing();
    void unpackKeepsReceivedValuesSafe();
    void unpackBoundsWhatPeersSend_data();
    void unpackBoundsWhatPeersSend();
    void unpackKeepsAtMostSoManyPeerThemes();
    void packRemovesSeparators();
    void packFollowsEveryChange_data();
    void packFollowsEveryChange();
    void packRoundTripIntoFreshStore();
    void attributeTableAgrees();

private:
    // Made anew for each test, so an alert count is about that test alone.
    std::unique_ptr<AlertSink> m_alerts;
};

void tst_Themes::initTestCase()
{
    gApp::gAppLocalize();
}

void tst_Themes::init()
{
    // The shared store goes before its folder does, so that no store from an earlier test is still
    // in use when the files vanish.
    gTheme::ThemeRelease();
    QDir data(home().dataFolder());
    data.removeRecursively();
    // The restore test looks for a trashed file under a fixed name, so nothing may be left in the
    // trash from before.
    QDir(home().path() + QStringLiteral("/.local/share/Trash")).removeRecursively();
    m_alerts = std::make_unique<AlertSink>();
}

void tst_Themes::cleanup()
{
    m_alerts.reset();
    gTheme::ThemeRelease();
}

// An empty "existing" means that no file is written, which is the first start. The count covers
// the whole store, while "mustHave" names only a few of its themes.
void tst_Themes::loadChoosesFileOrSet_data()
{
    QTest::addColumn<QByteArray>("existing");
    QTest::addColumn<QString>("set");
    QTest::addColumn<QStringList>("mustHave");
    QTest::addColumn<int>("count");

    QTest::newRow("first-start-aqua")
        << QByteArray() << "aqua" << QStringList{"Default", "Lemon", "Glass"} << 22;
    // The set name is matched ignoring case, so CANDY gives the Candy themes.
    QTest::newRow("first-start-candy") << QByteArray() << "CANDY" << QStringList{"Default", "Mint"} << 6;
    // An unknown set name is no failure: the store is empty and an empty themes file is still
    // written.
    QTest::newRow("unknown-set-empty") << QByteArray() << "Marble" << QStringList() << 0;
    QTest::newRow("file-present-set-ignored")
        << themesDocument({"Work"}) << "Aqua" << QStringList{"Work"} << 1;
}

void tst_Themes::loadChoosesFileOrSet()
{
    QFETCH(QByteArray, existing);
    QFETCH(QString, set);
    QFETCH(QStringList, mustHave);
    QFETCH(int, count);
    if (!existing.isEmpty())
        writeBytes(themesFile(), existing);

    cThemes store;
    store.Load(set);
    const QStringList names = namesOf(store.GetThemeNames());
    QCOMPARE(names.size(), count);
    for (const QString &name : mustHave)
        QVERIFY2(store.Exists(name), qPrintable(name));
    if (count == 0)
        QCOMPARE(readBytes(themesFile()), QByteArray(kEmpty));
    // Loading a file that can be read must not rewrite it, and its content wins over the set asked
    // for.
    if (!existing.isEmpty())
        QCOMPARE(readBytes(themesFile()), existing);
    // What is on disk parses back to the same names.
    pugi::xml_document doc;
    // Both temporary byte arrays live until the end of the whole expression, so the pointer and
    // the size stay valid during the parse.
    QVERIFY(doc.load_buffer(readBytes(themesFile()).constData(), size_t(readBytes(themesFile()).size())));
    QCOMPARE(m_alerts->count(), 0);
}

void tst_Themes::namesSortedAndMatchedIgnoringCase()
{
    writeBytes(themesFile(), themesDocument({"Zeta", "alpha", "Mid", "Alpha"}));
    cThemes store;
    store.Load(QStringLiteral("Aqua"));
    // Sorting ignores case first: by character code "Mid" would come before "alpha". Names equal
    // but for case are then ordered by code, so "Alpha" comes first although the file has "alpha"
    // before it.
    QCOMPARE(store.GetThemeNames(), QStringList({"Alpha", "alpha", "Mid", "Zeta"}).join(kSep));
    QVERIFY(store.Exists(QStringLiteral("ZETA")));
    QVERIFY(!store.ThemeNameNotInUse(QStringLiteral("mid")));
    // Only a whole name counts as taken; "Mi" is free although "Mid" begins with it.
    QVERIFY(store.ThemeNameNotInUse(QStringLiteral("Mi")));
    // The lookup ignores case, but the theme keeps the spelling it was stored with.
    QCOMPARE(store.GetTheme(QStringLiteral("MID")).attribute(QStringLiteral("name")), QStringLiteral("Mid"));
    QVERIFY(store.GetThemeAsString(QStringLiteral("nothing")).isEmpty());
    QVERIFY(
        store.GetThemeAsString(QStringLiteral("zeta")).startsWith(QStringLiteral("<theme name=\"Zeta\"")));
}

void tst_Themes::duplicateNamesTakeTheFirst()
{
    writeBytes(themesFile(), themesDocument({"Work", "Other", "Work"}));
    cThemes store;
    store.Load(QStringLiteral("Aqua"));
    QCOMPARE(store.GetThemeNames(), QStringList({"Other", "Work", "Work"}).join(kSep));
    // The handle writes straight into the store's document, so the marker tells the first Work
    // from the second, which is otherwise identical.
    ThemeElement first = store.GetTheme(QStringLiteral("WORK"));
    first.setAttribute(QStringLiteral("marker"), QStringLiteral("first"));
    store.DeleteTheme(QStringLiteral("work"));
    // The names come in document order here. From Work, Other, Work the first is removed, which
    // leaves Other, Work; removing the last would have left Work, Other.
    QCOMPARE(store.themeNamesInOrder(), QStringList({"Other", "Work"}));
    QVERIFY(store.GetTheme(QStringLiteral("Work")).attribute(QStringLiteral("marker")).isEmpty());
    // The delete was saved; a name that is not there still rewrites the file.
    QVERIFY(!readBytes(themesFile()).contains("marker"));
    // With the file gone, only a save can bring it back, so its presence shows that a delete
    // without a match saves too.
    QFile::remove(themesFile());
    store.DeleteTheme(QStringLiteral("nobody"));
    QVERIFY(QFile::exists(themesFile()));
}

void tst_Themes::createThemeKeepsOnlyWhatXmlHolds()
{
    writeBytes(themesFile(), themesDocument({"Work"}));
    cThemes store;
    store.Load(QStringLiteral("Aqua"));
    // XML 1.0 allows the tab but not the characters 1 and 11, so those two are dropped and the tab
    // stays: the name becomes "ab", a tab, "cd".
    const QString name = QStringLiteral("a") + QChar(1) + QStringLiteral("b") + QChar(9) +
                         QStringLiteral("c") + QChar(11) + QStringLiteral("d");
    const ThemeElement created = store.CreateTheme(name);
    const QString expected = QStringLiteral("ab") + QChar(9) + QStringLiteral("cd");
    QCOMPARE(created.attribute(QStringLiteral("name")), expected);
    // A new theme is appended. In sorted order this name would come before Work, so being last
    // shows that the order is that of the document.
    QCOMPARE(store.themeNamesInOrder().last(), expected);
    QCOMPARE(created.attribute(QStringLiteral("stickytransparancy")), QStringLiteral("-40"));
    QCOMPARE(created.attribute(QStringLiteral("bodyfontsize")), QStringLiteral("9"));
    // Not every attribute gets a start value; this one reads as empty in a new theme.
    QVERIFY(created.attribute(QStringLiteral("headeralarmshow")).isEmpty());
    // Saved, and the file reads back.
    cThemes again;
    again.Load(QStringLiteral("Aqua"));
    QVERIFY(again.Exists(expected));
}

void tst_Themes::createDefaultThemeLeavesAnExistingFileAlone()
{
    // Odd spacing: any rewrite would change the bytes.
    const QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>  <themes>\n"
                            "  <theme name=\"DEFAULT\" stickytype=\"Color\"/>\n  </themes></root>\n";
    writeBytes(themesFile(), text);
    // "DEFAULT" counts as the default theme because names ignore case, so neither ThemeInit nor
    // the direct call may add a second one or save the file.
    gTheme::ThemeInit();
    gTheme::Themes()->CreateDefaultTheme();
    QCOMPARE(readBytes(themesFile()), text);

    // Without one, ThemeInit adds the default with its own values.
    QFile::remove(themesFile());
    writeBytes(themesFile(), themesDocument({"Work"}));
    // Calling ThemeInit again replaces the shared store with one read from the file just written.
    gTheme::ThemeInit();
    const ThemeElement def = gTheme::Themes()->GetTheme(QStringLiteral("Default"));
    QVERIFY(def);
    QCOMPARE(def.attribute(QStringLiteral("stickycolor")), QStringLiteral("0,128,255"));
    QCOMPARE(def.attribute(QStringLiteral("stickylighteffecttype")), QStringLiteral("1"));
    QCOMPARE(def.attribute(QStringLiteral("stickybordercolor")), QStringLiteral("255,0,0"));
    QVERIFY(readBytes(themesFile()).contains("name=\"Default\""));
}

void tst_Themes::fieldsFallBackToDefault()
{
    // No store exists yet at this point, as init released it; the answer is an empty string and
    // not a crash.
    QCOMPARE(gTheme::ThemeGetField(QStringLiteral("Work"), QStringLiteral("bodyfontsize")), QString());
    writeBytes(themesFile(), themesDocument({"Work"}));
    gTheme::ThemeInit();
    QCOMPARE(gTheme::ThemeGetField(QStringLiteral("work"), QStringLiteral("bodyfontsize")),
             QStringLiteral("13"));
    // An unknown theme is answered from the default theme, whose size is 11, while Work has 13 and
    // a newly created theme has 9.
    QCOMPARE(gTheme::ThemeGetField(QStringLiteral("Missing"), QStringLiteral("bodyfontsize")),
             QStringLiteral("11"));
    // The default theme lacks this attribute too, so the fallback ends there with an empty string.
    QCOMPARE(gTheme::ThemeGetField(QStringLiteral("Missing"), QStringLiteral("headeralarmshow")), QString());
    gTheme::Themes()->DeleteTheme(QStringLiteral("Default"));
    QCOMPARE(gTheme::ThemeGetField(QStringLiteral("Missing"), QStringLiteral("bodyfontsize")), QString());
}

void tst_Themes::playSound_data()
{
    QTest::addColumn<QString>("play");
    QTest::addColumn<QString>("theme");
    QTest::addColumn<int>("played");
    QTest::newRow("Y-plays") << "Y"
                             << "Work" << 1;
    QTest::newRow("False-silent") << "False"
                                  << "Work" << 0;
    // Work is set to play, yet nothing sounds: the unknown name leads to the default theme, which
    // is silent, and not to some other theme in the store.
    QTest::newRow("unknown-falls-back-to-default") << "Y"
                                                   << "Nobody" << 0;
}

void tst_Themes::playSound()
{
    QFETCH(QString, play);
    QFETCH(QString, theme);
    QFETCH(int, played);
    // Replaces the sample's "True" with the row's value, so the sample document must keep this
    // attribute spelt exactly so.
    writeBytes(themesFile(),
               themesDocument({"Work"}).replace("stickyplaysound=\"True\"",
                                                QByteArray("stickyplaysound=\"" + play.toUtf8() + "\"")));
    gTheme::ThemeInit();
    QList<gSND::Sound> sounds;
    // The player refers to the local list. The previous player goes back before any check, because
    // a failed QCOMPARE returns at once and would leave a player writing into a list that no
    // longer exists.
    const gSND::Player previous = gSND::gSNDSetPlayer([&](const gSND::Sound &sound) { sounds << sound; });
    gTheme::ThemePlaySound(theme);
    gSND::gSNDSetPlayer(previous);
    QCOMPARE(int(sounds.size()), played);
    if (played)
        QCOMPARE(int(sounds.first().kind), int(gSND::Sound::Kind::BuiltIn));
}

void tst_Themes::restoreTrashesTheOldFile()
{
    writeBytes(themesFile(), themesDocument({"Work"}));
    gTheme::ThemeInit();
    // Holding the old store keeps its memory in use, so the new store cannot get the same address
    // and the comparison of pointers below means something.
    const std::shared_ptr<cThemes> before = gTheme::Themes();
    // The old file has to leave its place before the set is loaded, since a themes file that is
    // present makes Load ignore the set name.
    gTheme::ThemeRestore(QStringLiteral("Candy"));
    QVERIFY(gTheme::Themes() != before);
    QVERIFY(gTheme::Themes()->Exists(QStringLiteral("Bubblegum")));
    QVERIFY(!gTheme::Themes()->Exists(QStringLiteral("Work")));
    const QString trashed = home().path() + QStringLiteral("/.local/share/Trash/files/QuilletThemes");
    QVERIFY(readBytes(trashed).contains("name=\"Work\""));

    // No file at all: nothing to move, the set is built.
    QFile::remove(themesFile());
    gTheme::ThemeRestore(QStringLiteral("Border"));
    QVERIFY(gTheme::Themes()->Exists(QStringLiteral("Crimson")));
}

void tst_Themes::handleOutlivesTheStore()
{
    writeBytes(themesFile(), themesDocument({"Work"}));
    gTheme::ThemeInit();
    std::shared_ptr<cThemes> old = gTheme::Themes();
    // The handle keeps its theme's document alive, so it can be read and written after the store
    // is replaced and even after the store is destroyed.
    ThemeElement held = old->GetTheme(QStringLiteral("Work"));
    gTheme::ThemeInit();
    QVERIFY(gTheme::Themes() != old);
    QCOMPARE(held.attribute(QStringLiteral("stickycolor")), QStringLiteral("1,2,3"));
    held.setAttribute(QStringLiteral("stickycolor"), QStringLiteral("9,9,9"));
    // The disk still has "1,2,3" while the held theme now says "9,9,9", so a save by the old store
    // would change these bytes. Without this rule a late save from old code would overwrite what
    // the current store wrote.
    const QByteArray onDisk = readBytes(themesFile());
    old->Save(); // a replaced store reaches no file
    old.reset();
    QCOMPARE(readBytes(themesFile()), onDisk);
    QCOMPARE(held.attribute(QStringLiteral("stickycolor")), QStringLiteral("9,9,9"));
}

void tst_Themes::noThemesElementAnswersEmpty()
{
    // The XML is well formed but has no themes element, so there is nowhere to keep a theme.
    // Lookups find nothing, CreateTheme returns an empty handle, and adding the default theme does
    // nothing.
    writeBytes(themesFile(), "<?xml version=\"1.0\"?><root><other/></root>");
    cThemes store;
    store.Load(QStringLiteral("Aqua"));
    QVERIFY(store.GetThemeNames().isEmpty());
    QVERIFY(!store.GetTheme(QStringLiteral("x")));
    QVERIFY(!store.CreateTheme(QStringLiteral("x")));
    QVERIFY(!store.Exists(QStringLiteral("x")));
    store.CreateDefaultTheme();
    QVERIFY(store.GetThemeNames().isEmpty());
}

void tst_Themes::unreadableFileKeptAside()
{
    // The declaration and the opening tags take 52 bytes, so a cut at 80 falls inside the first
    // theme's tag and the parse fails.
    const QByteArray truncated = themesDocument({"Work"}).left(80);
    writeBytes(themesFile(), truncated);
    const StoreResult loaded = gTheme::ThemeInit();
    // The store says what failed and shows nothing; the start-up step shows it.
    QCOMPARE(m_alerts->count(), 0);
    QCOMPARE(loaded.status, StoreResult::Status::Unreadable);
    gStoreAlert(loaded);
    QCOMPARE(m_alerts->count(), 1);
    const gAlert::Request alert = m_alerts->alerts().first();
    QVERIFY(alert.message.contains(themesFile()));
    QVERIFY(alert.explanation.endsWith(loaded.technicalLine()));
    QVERIFY(loaded.technicalLine().startsWith(QStringLiteral("XmlException Error ")));
    QVERIFY(loaded.technicalLine().contains(QStringLiteral(" cTheme/L: ")));
    // The name of the kept copy ends in a part that varies, so it is searched for by pattern;
    // exactly one copy may exist, with the damaged bytes unchanged.
    const QStringList aside =
        QDir(home().dataFolder()).entryList({QStringLiteral("QuilletThemes.unreadable-*")}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    QVERIFY(alert.explanation.contains(aside.first()));
    QCOMPARE(readBytes(home().dataFolder() + QLatin1Char('/') + aside.first()), truncated);
    // After the copy is made the store starts from the Aqua set and saves it over the unreadable
    // file, so the program can go on with working themes.
    QVERIFY(gTheme::Themes()->Exists(QStringLiteral("Lemon")));
    QVERIFY(readBytes(themesFile()).contains("Lemon"));
}

void tst_Themes::unreadableFileStaysWithoutCopy()
{
    // The 300 bytes that are written exceed the limit of 100 set below, so a copy can at best be
    // partial, and a partial copy must not count as one.
    const QByteArray truncated = themesDocument({"Work", "Home", "Garden"}).left(300);
    writeBytes(themesFile(), truncated);
    StoreResult loaded;
    {
        FileSizeLimit limit(100); // no copy of the file can be made
        QVERIFY(limit.ok());
        loaded = gTheme::ThemeInit();
    }
    QCOMPARE(loaded.status, StoreResult::Status::Unreadable);
    // Without a whole copy the file stays as it was; this run works on the set in memory.
    QCOMPARE(readBytes(themesFile()), truncated);
    QVERIFY(QDir(home().dataFolder())
                .entryList({QStringLiteral("QuilletThemes.unreadable-*")}, QDir::Files)
                .isEmpty());
    QVERIFY(gTheme::Themes()->Exists(QStringLiteral("Lemon")));
    // The limit was scoped to the load alone, yet this save must still not touch the file: it is
    // the only place where the user's old themes exist, and saving the set over it would lose
    // them.
    gTheme::Themes()->CreateTheme(QStringLiteral("New"));
    QCOMPARE(readBytes(themesFile()), truncated);
}

void tst_Themes::failedWriteKeepsTheOldFile()
{
    writeBytes(themesFile(), themesDocument({"Work"}));
    gTheme::ThemeInit();
    const QByteArray before = readBytes(themesFile());
    const QString folder = home().dataFolder();
    // Mounting the folder onto itself lets this one folder be made read-only. A read-only mount
    // stops root as well, which file permissions would not. Without the right to mount, the test
    // is skipped.
    if (QProcess::execute(QStringLiteral("mount"), {QStringLiteral("--bind"), folder, folder}) != 0)
        QSKIP("bind mounts need root");
    const bool readOnly =
        QProcess::execute(QStringLiteral("mount"),
                          {QStringLiteral("-o"), QStringLiteral("remount,bind,ro"), folder}) == 0;
    // The results are only collected while the folder is read-only and are checked after the
    // unmount. A failed check or a skip returns from the function, and the mount would stay behind
    // for the tests that follow.
    StoreResult created;
    StoreResult deleted;
    if (readOnly) {
        gTheme::Themes()->CreateTheme(QStringLiteral("New"));
        // CreateTheme returns the new theme and not a result, so the outcome of its save has to be
        // asked for separately; DeleteTheme returns its own.
        created = gTheme::Themes()->lastSave();
        deleted = gTheme::Themes()->DeleteTheme(QStringLiteral("Work"));
    }
    QProcess::execute(QStringLiteral("umount"), {folder});
    if (!readOnly)
        QSKIP("read-only remount refused");
    QCOMPARE(readBytes(themesFile()), before);
    // The store shows nothing; each failed save is a result its caller shows.
    QCOMPARE(m_alerts->count(), 0);
    QCOMPARE(created.status, StoreResult::Status::NotWritten);
    QCOMPARE(deleted.status, StoreResult::Status::NotWritten);
    gStoreAlert(deleted);
    QCOMPARE(m_alerts->count(), 1);
    QVERIFY(m_alerts->alerts().first().message.contains(themesFile()));
    QVERIFY(m_alerts->alerts().first().explanation.endsWith(deleted.technicalLine()));
    QVERIFY(deleted.technicalLine().startsWith(QStringLiteral("XmlException Error 1 cTheme/S: ")));
}

// Each row loads one theme with the given attributes and compares a single field of the record. A
// width that is zero, negative or no number becomes 160, and a larger one is capped at 32767. A
// font size is moved to the nearest end of 6 to 512 instead, so 0 gives 6.
void tst_Themes::recordLoad_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("width-zero") << "stickytype=\"Aqua\" stickydefwidth=\"0\""
                                << "stickydefwidth" << QVariant(160);
    QTest::newRow("width-negative") << "stickytype=\"Aqua\" stickydefwidth=\"-5\""
                                    << "stickydefwidth" << QVariant(160);
    QTest::newRow("width-empty") << "stickytype=\"Aqua\" stickydefwidth=\"\""
                                 << "stickydefwidth" << QVariant(160);
    QTest::newRow("width-text") << "stickytype=\"Aqua\" stickydefwidth=\"abc\""
                                << "stickydefwidth" << QVariant(160);
    QTest::newRow("width-one") << "stickytype=\"Aqua\" stickydefwidth=\"1\""
                               << "stickydefwidth" << QVariant(1);
    QTest::newRow("width-overflow") << "stickytype=\"Aqua\" stickydefwidth=\"2147483647\""
                                    << "stickydefwidth" << QVariant(32767);
    QTest::newRow("font-size-overflow") << "stickytype=\"Aqua\" bodyfontsize=\"2147483647\""
                                        << "bodyfontsize" << QVariant(512);
    // 4294967296 is 2 to the power of 32 and would wrap to 0 in 32 bits, which would give the
    // smallest size, 6. The expected 512 shows that the number is capped before it is narrowed.
    QTest::newRow("font-size-2-pow-32") << "stickytype=\"Aqua\" bodyfontsize=\"4294967296\""
                                        << "bodyfontsize" << QVariant(512);
    QTest::newRow("font-size-zero-readable") << "stickytype=\"Aqua\" bodyfontsize=\"0\""
                                             << "bodyfontsize" << QVariant(6);
    QTest::newRow("font-size-negative") << "stickytype=\"Aqua\" bodyfontsize=\"-2147483648\""
                                        << "bodyfontsize" << QVariant(6);
    QTest::newRow("font-size-kept") << "stickytype=\"Aqua\" bodyfontsize=\"13\""
                                    << "bodyfontsize" << QVariant(13);
    QTest::newRow("resizable-Y") << "stickyresizable=\"Y\""
                                 << "stickyresizable" << QVariant(true);
    // Only certain spellings mean true: "Y" does, "yes" does not.
    QTest::newRow("resizable-yes") << "stickyresizable=\"yes\""
                                   << "stickyresizable" << QVariant(false);
    // A colour with too few parts is still used, with the missing blue taken as 0.
    QTest::newRow("colour-two-fields") << "stickytype=\"Aqua\" stickycolor=\"12,34\""
                                       << "stickycolor" << QVariant(QColor(12, 34, 0));
    // Some sticky types force their colour whatever the file says: the red given here becomes
    // white for Note and for empty, and black for Imprint. The type is compared ignoring case, as
    // the row with "empty" in lower case shows.
    QTest::newRow("fixup-Note") << "stickytype=\"Note\" stickycolor=\"255,0,0\""
                                << "stickycolor" << QVariant(QColor(255, 255, 255));
    QTest::newRow("fixup-empty-lower") << "stickytype=\"empty\" stickycolor=\"255,0,0\""
                                       << "stickycolor" << QVariant(QColor(255, 255, 255));
    QTest::newRow("fixup-Imprint") << "stickytype=\"Imprint\" stickycolor=\"255,0,0\""
                                   << "stickycolor" << QVariant(QColor(0, 0, 0));
    QTest::newRow("missing-separator-type") << "stickytype=\"Aqua\""
                                            << "headerseparatortype" << QVariant(QString());
    // A picture path that is not absolute loads as no picture.
    QTest::newRow("relative-path-is-none") << "stickypicturepath=\"pic.png\""
                                           << "stickypicturepath" << QVariant(QString());
}

void tst_Themes::recordLoad()
{
    QFETCH(QString, attributes);
    QFETCH(QString, field);
    QFETCH(QVariant, expected);
    writeBytes(themesFile(), "<?xml version=\"1.0\"?><root><themes><theme name=\"T\" " + attributes.toUtf8() +
                                 "/></themes></root>");
    gTheme::ThemeInit();
    cTheme record;
    // The file says "T" and the record asks for "t", so every row also depends on names ignoring
    // case.
    record.Load(QStringLiteral("t"));
    // The return type is spelt out because the branches return different types. A field name
    // without a branch falls through to the picture path, so a row for a new field needs a branch
    // here too.
    const QVariant actual = [&]() -> QVariant {
        if (field == QLatin1String("stickydefwidth"))
            return record.stickydefwidth;
        if (field == QLatin1String("bodyfontsize"))
            return record.bodyfontsize;
        if (field == QLatin1String("stickyresizable"))
            return record.stickyresizable;
        if (field == QLatin1String("stickycolor"))
            return record.stickycolor;
        if (field == QLatin1String("headerseparatortype"))
            return record.headerseparatortype;
        return record.stickypicturepath;
    }();
    QCOMPARE(actual, expected);

    // An unknown name changes nothing.
    cTheme copy = record;
    // Unlike ThemeGetField, a record does not fall back to the default theme; it keeps the values
    // it had.
    record.Load(QStringLiteral("unknown"));
    QCOMPARE(record.stickycolor, copy.stickycolor);
    QCOMPARE(record.stickytype, copy.stickytype);
    QCOMPARE(record.stickydefwidth, copy.stickydefwidth);
}

// Versions are compared as text and not as numbers, with "3095" as the lowest accepted. So "4"
// passes because '4' sorts after '3', while "10000" is refused because '1' sorts before it.
void tst_Themes::unpackVersion_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("stored");
    QTest::newRow("3095") << "3095" << true;
    QTest::newRow("3500") << "3500" << true;
    QTest::newRow("4-sorts-after") << "4" << true;
    QTest::newRow("3094") << "3094" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("10000-sorts-before") << "10000" << false;
}

void tst_Themes::unpackVersion()
{
    QFETCH(QString, version);
    QFETCH(bool, stored);
    gTheme::ThemeInit();
    gTheme::ThemeUnpack(QStringLiteral("Work.Bob"), packFields(fullFields(version)));
    QCOMPARE(gTheme::Themes()->Exists(QStringLiteral("Work.Bob")), stored);
    // The file must agree with the store: an accepted theme is saved at once, and a refused one
    // leaves no trace on disk.
    QCOMPARE(readBytes(themesFile()).contains("Work.Bob"), stored);
}

void tst_Themes::unpackLineBreaks_data()
{
    QTest::addColumn<QString>("lineBreak");
    QTest::newRow("LF") << "\n";
    QTest::newRow("CR") << "\r";
    QTest::newRow("CRLF") << "\r\n";
    QTest::newRow("none") << "";
}

void tst_Themes::unpackLineBreaks()
{
    QFETCH(QString, lineBreak);
    gTheme::ThemeInit();
    const QString oneLine = packFields(fullFields());
    QString broken;
    // Breaks the text into lines of 76 characters with the break between lines only, none before
    // the first or after the last.
    for (qsizetype i = 0; i < oneLine.size(); i += 76)
        broken += (i ? lineBreak : QString()) + oneLine.mid(i, 76);
    gTheme::ThemeUnpack(QStringLiteral("Work.Bob"), broken);
    QCOMPARE(gTheme::ThemeGetField(QStringLiteral("Work.Bob"), QStringLiteral("stickycolor")),
             QStringLiteral("10,20,30"));
    // This is the last packed field, so its value shows that nothing was lost or shifted up to the
    // end of the text.
    QCOMPARE(gTheme::ThemeGetField(QStringLiteral("Work.Bob"), QStringLiteral("headerseparatortype")),
             QStringLiteral("v-headerseparatortype"));
}

void tst_Themes::unpackShortTextLeavesTheRestEmpty()
{
    gTheme::ThemeInit();
    // The version and the first 19 attributes. Counting fields from 1, field n holds the attribute
    // at index n - 2, so field 20 is the attribute at index 18.
    const QStringList twenty = fullFields().mid(0, 20);
    gTheme::ThemeUnpack(QStringLiteral("Short"), packFields(twenty));
    const QStringList &attributes = gTheme::packedAttributeNames();
    QCOMPARE(gTheme::ThemeGetField(QStringLiteral("Short"), attributes.at(18)), twenty.at(19));
    // The missing fields must read as empty although the default theme has values for some, such
    // as the font size at field 23. The fallback is for an unknown theme and not for a known theme
    // that lacks a value.
    for (int field = 21; field <= 37; ++field)
        QVERIFY2(gTheme::ThemeGetField(QStringLiteral("Short"), attributes.at(field - 2)).isEmpty(),
                 qPrintable(attributes.at(field - 2)));
}

void tst_Themes::unpackWritesNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("not-base64") << "star";
    QTest::newRow("identical-text") << "identical";
    QTest::newRow("identical-values") << "values";
}

void tst_Themes::unpackWritesNothing()
{
    QFETCH(QString, kind);
    writeBytes(themesFile(), themesDocument({"Work"}));
    gTheme::ThemeInit();
    QString packed;
    if (kind == QLatin1String("star")) {
        packed = packFields(fullFields());
        // A star is not in the Base64 alphabet. A lenient decoder such as Qt's default would skip
        // it and yield valid fields that differ from Work's, so an unchanged file shows that the
        // whole text was refused.
        packed.insert(8, QLatin1Char('*'));
    } else if (kind == QLatin1String("identical")) {
        packed = gTheme::ThemePack(QStringLiteral("Work"));
    } else {
        // The same values in one line instead of several: nothing would change, so nothing is written.
        packed = gTheme::ThemePack(QStringLiteral("Work")).remove(QLatin1Char('\n'));
    }
    // Taken after ThemeInit, which may itself have saved the file to add the default theme.
    const QByteArray before = readBytes(themesFile());
    const std::shared_ptr<cThemes> store = gTheme::Themes();
    QFile::remove(themesFile());
    writeBytes(themesFile(), before);
    const QDateTime stamp = QFileInfo(themesFile()).lastModified();
    gTheme::ThemeUnpack(QStringLiteral("Work"), packed);
    // The store must be the same object too: a text that changes nothing may not cause a reload or
    // a replacement.
    QCOMPARE(gTheme::Themes(), store);
    QCOMPARE(readBytes(themesFile()), before);
    QCOMPARE(QFileInfo(themesFile()).lastModified(), stamp);
}

// Limits for received themes are tighter than for those read from the file: a width is capped at
// 1000 and not 32767, a font size at 72 and not 512. Long text is cut to 256 characters.
void tst_Themes::unpackBoundsWhatPeersSend_data()
{
    QTest::addColumn<QString>("attribute");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("kept"); // empty: the theme is not stored at all
    QTest::newRow("screen-wide-note-clamped") << "stickydefwidth"
                                              << "30000"
                                              << "1000";
    QTest::newRow("screen-high-font-clamped") << "bodyfontsize"
                                              << "500"
                                              << "72";
    QTest::newRow("ordinary-width-kept") << "stickydefwidth"
                                         << "240"
                                         << "240";
    QTest::newRow("long-font-name-cut")
        << "bodyfont" << QString(4000, QLatin1Char('f')) << QString(256, QLatin1Char('f'));
    // 20000 characters become more than 26000 in Base64, and such a text is refused as a whole.
    // The 4000 of the row before give a little over 5300, which is accepted, and only the value is
    // cut.
    QTest::newRow("oversized-packed-text-dropped")
        << "bodyfont" << QString(20000, QLatin1Char('f')) << QString();
}

void tst_Themes::unpackBoundsWhatPeersSend()
{
    QFETCH(QString, attribute);
    QFETCH(QString, sent);
    QFETCH(QString, kept);
    gTheme::ThemeInit();
    QStringList fields = fullFields();
    // The version takes index 0, hence the + 1. A misspelt attribute in a row would give -1 + 1 =
    // 0 and replace the version without any error here.
    fields[int(gTheme::packedAttributeNames().indexOf(attribute)) + 1] = sent;
    const QString name = QStringLiteral("Sent.") + QString::fromLatin1(QTest::currentDataTag());
    gTheme::ThemeUnpack(name, packFields(fields));
    QCOMPARE(gTheme::Themes()->Exists(name), !kept.isEmpty());
    if (!kept.isEmpty())
        QCOMPARE(gTheme::ThemeGetField(name, attribute), kept);
}

void tst_Themes::unpackKeepsAtMostSoManyPeerThemes()
{
    gTheme::ThemeInit();
    const QStringList before = gTheme::Themes()->themeNamesInOrder();
    // A dot in the name marks a theme as received from another computer. Any such theme the
    // starting set may hold takes up part of the limit, so the loop below begins at that count and
    // ends exactly at the limit.
    const auto already =
        std::count_if(before.cbegin(), before.cend(), [](const QString &n) { return n.contains('.'); });
    const QString packed = packFields(fullFields());
    for (qsizetype i = already; i < gTheme::kMaxPeerThemes; ++i)
        gTheme::ThemeUnpack(QStringLiteral("Theme.sender%1").arg(i), packed);
    QVERIFY(gTheme::Themes()->Exists(QStringLiteral("Theme.sender%1").arg(gTheme::kMaxPeerThemes - 1)));
    // More senders: not kept, and said once; a theme kept already is still brought up to date.
    MessageLog log;
    gTheme::ThemeUnpack(QStringLiteral("Theme.onetoomany"), packed);
    gTheme::ThemeUnpack(QStringLiteral("Theme.twotoomany"), packed);
    QVERIFY(!gTheme::Themes()->Exists(QStringLiteral("Theme.onetoomany")));
    QVERIFY(!gTheme::Themes()->Exists(QStringLiteral("Theme.twotoomany")));
    QCOMPARE(int(log.text().count(QStringLiteral("themes from other computers are kept already"))), 1);
    QStringList changed = fullFields();
    changed[int(gTheme::packedAttributeNames().indexOf(QStringLiteral("stickycolor"))) + 1] =
        QStringLiteral("1,2,3");
    const QString last = QStringLiteral("Theme.sender%1").arg(gTheme::kMaxPeerThemes - 1);
    // The limit is on new names only. The store is full here, and the changed colour of a theme it
    // already holds must still come through.
    gTheme::ThemeUnpack(last, packFields(changed));
    QCOMPARE(gTheme::ThemeGetField(last, QStringLiteral("stickycolor")), QStringLiteral("1,2,3"));
    QCOMPARE(m_alerts->count(), 0);
}

void tst_Themes::unpackKeepsReceivedValuesSafe()
{
    gTheme::ThemeInit();
    const QStringList &attributes = gTheme::packedAttributeNames();
    const int pathField = int(attributes.indexOf(QStringLiteral("stickypicturepath"))) + 1;
    const int soundField = int(attributes.indexOf(QStringLiteral("stickysound"))) + 1;
    const int fontField = int(attributes.indexOf(QStringLiteral("bodyfont"))) + 1;

    // The sound is what differs between the cases. A path, whether relative or absolute, and a
    // name this computer does not have become "Built-in"; an empty sound, "Built-in" itself and an
    // installed sound stay as sent.
    const struct
    {
        const char *name;
        const char *sound;
    } cases[] = {{"Up", "../../x"},       {"Abs", "/tmp/a.aiff"}, {"Unlisted", "NoSuchSoundAnywhere"},
                 {"Builtin", "Built-in"}, {"Empty", ""},          {"Listed", "bell"}};
    // A sound this computer has: the theme keeps its name.
    const QString sounds = home().path() + QStringLiteral("/.local/share/sounds/freedesktop/stereo");
    QDir().mkpath(sounds);
    writeBytes(sounds + QStringLiteral("/bell.oga"), "OggS");
    for (const auto &c : cases) {
        QStringList fields = fullFields();
        // The path names a file that does exist, so a mere check for existence would keep it. A
        // received theme must lose its picture path whatever it names.
        fields[pathField] = themesFile(); // a real local file
        fields[soundField] = QString::fromUtf8(c.sound);
        // The characters 1 and 11 cannot stand in XML and are dropped, which leaves "SansFont".
        // Kept, they could make the saved file unreadable at the next start.
        fields[fontField] = QStringLiteral("Sans") + QChar(1) + QStringLiteral("Font") + QChar(11);
        gTheme::ThemeUnpack(QString::fromLatin1(c.name), packFields(fields));
        const QString name = QString::fromLatin1(c.name);
        // One unusable value does not cost the whole theme; it is stored with that value replaced.
        QVERIFY2(gTheme::Themes()->Exists(name), c.name);
        QCOMPARE(gTheme::ThemeGetField(name, QStringLiteral("stickypicturepath")), QString());
        const QString expectedSound =
            qstrlen(c.sound) == 0 || qstrcmp(c.sound, "Built-in") == 0 || qstrcmp(c.sound, "bell") == 0
                ? QString::fromUtf8(c.sound)
                : QStringLiteral("Built-in");
        QCOMPARE(gTheme::ThemeGetField(name, QStringLiteral("stickysound")), expectedSound);
        QCOMPARE(gTheme::ThemeGetField(name, QStringLiteral("bodyfont")), QStringLiteral("SansFont"));
    }
    // The file reads back after all those values.
    cThemes again;
    again.Load(QStringLiteral("Aqua"));
    QVERIFY(again.Exists(QStringLiteral("Unlisted")));
    QCOMPARE(m_alerts->count(), 0);
}

void tst_Themes::packRemovesSeparators()
{
    // The font name holds the characters 4 and 2. Left in, the 4 would be taken for a separator:
    // one value would become two, and each field after it would move by one place.
    writeBytes(themesFile(), themesDocument({"Work"}, QStringLiteral(" bodyfont=\"a&#4;b&#2;c\"")));
    gTheme::ThemeInit();
    const QString packed = gTheme::ThemePack(QStringLiteral("Work"));
    for (const QString &line : packed.split(QLatin1Char('\n')))
        QVERIFY(line.size() <= 76);
    const QStringList fields = decodePacked(packed);
    // The version and 36 attributes.
    QCOMPARE(fields.size(), 37);
    QCOMPARE(fields.first(), QStringLiteral("3500"));
    QCOMPARE(fields.at(gTheme::packedAttributeNames().indexOf(QStringLiteral("bodyfont")) + 1),
             QStringLiteral("abc"));
    QCOMPARE(fields.at(35), QString()); // headeralarmshow is absent
    // An unknown name packs the default theme; no default at all packs nothing.
    QCOMPARE(gTheme::ThemePack(QStringLiteral("Nobody")), gTheme::ThemePack(QStringLiteral("Default")));
    // Without a default theme there is nothing to fall back on, and the packed text is empty
    // rather than a row of empty fields.
    gTheme::Themes()->DeleteTheme(QStringLiteral("Default"));
    QCOMPARE(gTheme::ThemePack(QStringLiteral("Nobody")), QString());
}

void tst_Themes::packFollowsEveryChange_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("attribute-set") << "set";
    QTest::newRow("store-loaded-again") << "load";
    QTest::newRow("theme-deleted") << "delete";
}

void tst_Themes::packFollowsEveryChange()
{
    // A theme packed once is packed again after any change to it, never served as it was.
    QFETCH(QString, change);
    writeBytes(themesFile(), themesDocument({"Work"}, QStringLiteral(" bodyfont=\"Before\"")));
    gTheme::ThemeInit();
    const int field = int(gTheme::packedAttributeNames().indexOf(QStringLiteral("bodyfont"))) + 1;
    // Packing once before the change matters: a kept result can only be out of date if there is
    // one.
    QCOMPARE(decodePacked(gTheme::ThemePack(QStringLiteral("Work"))).at(field), QStringLiteral("Before"));
    QString expected = QStringLiteral("After");
    if (change == QLatin1String("set")) {
        // The change goes through a handle, without a call to the store or a save, and must still
        // be noticed.
        gTheme::Themes()->GetTheme(QStringLiteral("Work")).setAttribute(QStringLiteral("bodyfont"), expected);
    } else if (change == QLatin1String("load")) {
        writeBytes(themesFile(), themesDocument({"Work"}, QStringLiteral(" bodyfont=\"After\"")));
        gTheme::ThemeInit();
    } else {
        gTheme::Themes()->DeleteTheme(QStringLiteral("Work"));
        // Once Work is deleted its name leads to the default theme, so that theme's font is what
        // must be packed.
        expected = gTheme::ThemeGetField(QStringLiteral("Default"), QStringLiteral("bodyfont"));
        // Were the default font "Before" as well, the last check would pass even with an outdated
        // result.
        QVERIFY(expected != QLatin1String("Before"));
    }
    QCOMPARE(decodePacked(gTheme::ThemePack(QStringLiteral("Work"))).at(field), expected);
}

void tst_Themes::packRoundTripIntoFreshStore()
{
    writeBytes(themesFile(), themesDocument({"Work"}, QStringLiteral(" stickytornedges=\"True\"")));
    gTheme::ThemeInit();
    // Set in memory only; the path is packed by the sender and is dropped on arrival, as checked
    // at the end.
    gTheme::Themes()
        ->GetTheme(QStringLiteral("Work"))
        .setAttribute(QStringLiteral("stickypicturepath"), QStringLiteral("/home/bob/pic.png"));
    const QString packed = gTheme::ThemePack(QStringLiteral("Work"));
    // The text must really be in several lines, so that unpacking is tried with the breaks
    // ThemePack itself makes.
    QVERIFY(packed.contains(QLatin1Char('\n')));

    // With the file gone, ThemeInit builds a fresh set, so the values found under Work.Bob can
    // only come from the packed text.
    QFile::remove(themesFile());
    gTheme::ThemeInit();
    gTheme::ThemeUnpack(QStringLiteral("Work.Bob"), packed);
    for (const QString &attribute : gTheme::packedAttributeNames()) {
        if (attribute == QLatin1String("stickypicturepath"))
            continue;
        QCOMPARE(gTheme::Themes()->GetTheme(QStringLiteral("Work.Bob")).attribute(attribute),
                 decodePacked(packed).at(gTheme::packedAttributeNames().indexOf(attribute) + 1));
    }
    QCOMPARE(gTheme::ThemeGetField(QStringLiteral("Work.Bob"), QStringLiteral("stickypicturepath")),
             QString());
    QVERIFY(readBytes(themesFile()).contains("name=\"Work.Bob\""));
}

// Loading, packing and a new theme's values are made from one table of attributes: every
// attribute a theme loads is packed, in the order other computers read, and a new theme is
// written with attributes a load reads, each once.
void tst_Themes::attributeTableAgrees()
{
    // The order is the format: fields carry no names, so the position alone tells what a value is.
    // Adding, removing or moving an attribute in the middle would make other computers read each
    // later value as the wrong one.
    const QStringList wire{"stickytype",
                           "stickycolor",
                           "stickypicturepath",
                           "stickyshadow",
                           "stickytransparancy",
                           "stickypuzzleeffect",
                           "stickyresizable",
                           "stickyscalewidth",
                           "stickyscaleheight",
                           "stickycolortop",
                           "stickycolorbottom",
                           "stickydefwidth",
                           "stickytornedges",
                           "stickyborder",
                           "stickybordercolor",
                           "stickyplaysound",
                           "stickysound",
                           "stickylighteffect",
                           "stickylighteffecttype",
                           "stickybrightness",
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
    QCOMPARE(gTheme::packedAttributeNames(), wire);
    // Both lists are sorted before comparing because the order in which a record loads its
    // attributes does not matter, only that the two sets are the same.
    QStringList loaded = cTheme::attributeNames();
    loaded.sort();
    QStringList packed = wire;
    packed.sort();
    QCOMPARE(loaded, packed);
    QStringList written;
    for (const cTheme::Start &start : cTheme::startValues()) {
        // Checked before the conversion, so an entry without a name fails with its own message.
        QVERIFY(start.attribute);
        const QString name = QString::fromLatin1(start.attribute);
        QVERIFY2(cTheme::attributeNames().contains(name), qPrintable(name));
        QVERIFY2(!written.contains(name), qPrintable(name));
        written << name;
    }
    // Each name is known and appears once, so three of the 36 attributes have no start value and
    // are absent from a new theme. A change to the table of start values has to change this number
    // as well.
    QCOMPARE(written.size(), 33);
}

// The class is declared in a source file and not in a header, so its moc output has to be included
// after the declaration, or the program would not link.
QUILLET_TEST_MAIN(tst_Themes)
#include "tst_themes.moc"
