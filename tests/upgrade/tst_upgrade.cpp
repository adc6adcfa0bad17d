/*
 * Exercises the upgrade that runs at start-up when the marker file in the configuration folder
 * names an older version. Most tests lay out a home on disk with prepare(), make the run with
 * runAsStartup(), and then compare the notes file, the data folder, the marker, the loaded
 * preferences and the alerts with what they expect. The crash test makes its runs in a helper
 * process, and two tests go through the application's own opening instead. The home folder and the
 * gPreferences and gConvert state are shared by the tests, so the layout has to be rebuilt before
 * a run, and alerts are collected in a sink made anew for each test.
 */
#include "FileLimits.h"
#include "QuilletTest.h"

#include "app/App.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "notes/manager/zOrovGlobals.h"
#include "notes/stores/cNote.h"
#include "notes/stores/cNotes.h"
#include "platform/SecretStore.h"
#include "upgrade/cNote240.h"
#include "upgrade/gConvert.h"
#include "upgrade/wConverting.h"

#include <pugixml.hpp>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QScreen>

#include <csignal>
#include <sys/resource.h>

using namespace QuilletTest;

namespace {

// The order matters: runMatrix() takes the entries from index 3 on as the set of six that the
// oldest versions hand over. The first three are expected to be copied only when all nine are.
const char *const kOlderNames[] = {"QuilletInfo",          "QuilletWindowCoord", "QuilletThemes",
                                   "QuilletAbbreviations", "QuilletCategories",  "QuilletContactGroups",
                                   "QuilletContacts",      "QuilletLayers",      "QuilletPrefs"};

// Known content for the data folder's own themes file, so that a copy laid over it shows up in a
// comparison.
const QByteArray kCurrentThemes =
    "<?xml version=\"1.0\"?>\n<root><themes><theme name=\"Mine\"/></themes></root>\n";

// QFINDTESTDATA looks the path up at run time and gives an empty string when nothing is found, so
// a missing fixture shows only in what the caller does next.
QString fixture(const QString &name)
{
    return QFINDTESTDATA(QStringLiteral("fixtures/") + name);
}

QString notesPath()
{
    return home().documentsFolder() + QStringLiteral("/Quillets");
}

// The first line of this file is the version the run starts from. A completed run leaves "3500"
// and a line feed in it.
QString markerPath()
{
    return home().configFolder() + QStringLiteral("/.QLTN");
}

QString olderFolder()
{
    return home().configFolder() + QStringLiteral("/Quillet");
}

QString dataFile(const QString &name)
{
    return home().dataFolder() + QLatin1Char('/') + name;
}

// Counts how often the progress notice is shown.
class ShowCounter final : public QObject
{
public:
    // A filter on the application object sees the events of its widgets, so the notice is counted
    // even though the run both opens and closes it before the test gets control back.
    ShowCounter() { qApp->installEventFilter(this); }
    ~ShowCounter() override { qApp->removeEventFilter(this); }
    int shown = 0;

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        // The cast gives null for other objects, so the Show events of other windows are not
        // counted.
        if (event->type() == QEvent::Show && qobject_cast<wConverting *>(object))
            ++shown;
        // False lets the event travel on; true would swallow it and change the behaviour under
        // test.
        return false;
    }
};

// The serialisation of one node, to compare elements byte for byte.
QByteArray nodeText(const pugi::xml_node &node)
{
    // pugixml hands its output over in pieces, so each write has to append to what came before.
    struct Writer : pugi::xml_writer
    {
        QByteArray bytes;
        void write(const void *data, size_t size) override
        {
            bytes.append(static_cast<const char *>(data), qsizetype(size));
        }
    } writer;
    // The raw format adds no indentation or line breaks, so equal nodes give equal bytes however
    // the file around them is laid out.
    node.print(writer, "", pugi::format_raw);
    return writer.bytes;
}

// The two nodes are handles into doc and hold nothing themselves, so they are usable only while
// this object lives. A pugixml document cannot be copied, which is why parseNotes() fills one
// given by reference.
struct Parsed
{
    pugi::xml_document doc;
    pugi::xml_node notes; // the last "notes"-like child
    pugi::xml_node decoy; // the first one
};

// Walks the root's children and keeps the first and the last whose name is "notes" in any letter
// case. With a single such child, both handles point to it. A failed check returns only from this
// helper, so the caller goes on with empty handles.
void parseNotes(Parsed &parsed, const QByteArray &bytes)
{
    // The default flags turn line breaks and tabs inside attribute values into blanks. Clearing
    // that flag lets a changed line break be seen, and parse_declaration keeps the XML declaration
    // in the tree.
    const unsigned flags = (pugi::parse_default | pugi::parse_declaration) & ~pugi::parse_wconv_attribute;
    QVERIFY(parsed.doc.load_buffer(bytes.constData(), size_t(bytes.size()), flags));
    for (pugi::xml_node child : parsed.doc.document_element().children()) {
        if (QString::fromUtf8(child.name()).compare(QLatin1String("notes"), Qt::CaseInsensitive) != 0)
            continue;
        if (!parsed.decoy)
            parsed.decoy = child;
        parsed.notes = child;
    }
}

// Gives the first note with this id, or a null handle, which tests as false.
pugi::xml_node noteById(const pugi::xml_node &notes, const char *id)
{
    for (pugi::xml_node note : notes.children()) {
        // A missing attribute reads as an empty string, so an empty id would also match a note
        // that has no id attribute at all. The second condition lets an empty id match only where
        // the attribute is really there.
        if (qstrcmp(note.attribute("id").value(), id) == 0 && (*id || note.attribute("id")))
            return note;
    }
    return {};
}

// Four preferences that together tell three outcomes apart: untouched defaults, values taken over
// from the older file, and values the upgrade itself sets.
struct Values
{
    bool allowReceiveConfirmation;
    qint32 sendNoteFontSize;
    QString defaultCategoryNew;
    QString defaultThemeNew;
    // Compares member by member, so one differing preference makes two snapshots unequal.
    bool operator==(const Values &) const = default;
};

Values currentValues()
{
    const cPreferences &p = gPreferences::gPref();
    return {p.AllowReceiveConfirmation, p.SendNoteFontSize, p.DefaultCategoryNew, p.DefaultThemeNew};
}

} // namespace

// Qt Test calls the private slots as tests; a slot ending in _data supplies the rows for the one
// with the same name before it. init() and cleanup() run around each row, not just around each
// function.
class tst_Upgrade : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void markerVersion_data();
    void markerVersion();
    void runMatrix_data();
    void runMatrix();
    void conversion_data();
    void conversion();
    void conversionIsOnce();
    void convertedFileBytes();
    void charactersXmlCannotHoldLeave();
    void crashAndRerun_data();
    void crashAndRerun();
    void olderFileTooLarge();
    void notesWriteFails();
    void notesFileNotXml();
    void olderFileCutShort_data();
    void olderFileCutShort();
    void configFolderImmutable();
    void olderSecretsMoveToKeyring();
    void startupWiring();
    void progressWindow();

private:
    // A home as the first preferences load of a start leaves it, with a current themes file, the
    // older folder of the named set, the named notes file and the marker (none when null).
    void prepare(const QByteArray &marker, const QString &older, const QString &notes);
    // The run as start-up makes it: the upgrade, then the second load when it found a version.
    void runAsStartup();
    // Taken by prepare() after the first preferences load and before the run, as the yardstick for
    // rows where nothing may change.
    Values m_defaults;
    // Lives from init() to cleanup(), so no alert is carried over from one row to the next.
    AlertSink *m_alerts = nullptr;
};

void tst_Upgrade::initTestCase()
{
    gApp::gAppInitResources();
}

void tst_Upgrade::init()
{
    m_alerts = new AlertSink;
}

void tst_Upgrade::cleanup()
{
    // Qt Test calls cleanup() after a failed test too, so a hook cannot stay set for the next one.
    gConvert::ConvertSetPointHook({});
    delete m_alerts;
    m_alerts = nullptr;
}

// The order is part of the setup: the home is emptied first, the preferences are loaded and
// recorded next, and only then do the older files, the notes and the marker go in. A check that
// fails in here returns to the test, which still continues.
void tst_Upgrade::prepare(const QByteArray &marker, const QString &older, const QString &notes)
{
    // This has to go before the preferences load below, or that load could pick up files left by
    // an earlier test and m_defaults would not hold defaults.
    QDir(home().dataFolder()).removeRecursively();
    QDir(olderFolder()).removeRecursively();
    QFile::remove(markerPath());
    QFile::remove(notesPath());
    gPreferences::gPrefNewRun();
    gPreferences::gPrefInit();
    m_defaults = currentValues();
    writeBytes(dataFile(QStringLiteral("QuilletThemes")), kCurrentThemes);
    if (older != QLatin1String("none")) {
        QDir().mkpath(olderFolder());
        QDirIterator it(fixture(older), QDir::Files);
        // Takes plain files only, so a fixture set has to be one flat folder.
        while (it.hasNext()) {
            it.next();
            // QFile::copy refuses to overwrite, which works here because the older folder was
            // removed above.
            QVERIFY(QFile::copy(it.filePath(), olderFolder() + QLatin1Char('/') + it.fileName()));
        }
    }
    if (notes != QLatin1String("none"))
        writeBytes(notesPath(), readBytes(fixture(notes + QStringLiteral(".xml"))));
    // Null and empty differ: a null marker leaves no file, while QByteArray("") writes a file of
    // zero length. Testing isEmpty() here would merge the two cases.
    if (!marker.isNull())
        writeBytes(markerPath(), marker);
    // Clears what the setup itself may have raised, so the counts in the tests cover the run
    // alone.
    m_alerts->clear();
}

void tst_Upgrade::runAsStartup()
{
    gConvert::Convert();
    // The second load brings preferences copied or changed by the upgrade into force. It is
    // skipped when the marker gave no version, as with "abc" or an empty file.
    if (gConvert::ConvertDone())
        gPreferences::gPrefInit();
}

// The rows fix the rule for reading a marker: only the first line counts, it ends at a line feed
// or a carriage return, surrounding blanks are dropped, and the rest must be one to nine digits.
// Everything else gives 0, which stands for no version.
void tst_Upgrade::markerVersion_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("version");
    QTest::newRow("plain") << QByteArray("3500") << 3500;
    QTest::newRow("lf") << QByteArray("2400\nrest") << 2400;
    QTest::newRow("cr") << QByteArray("2400\r") << 2400;
    QTest::newRow("crlf") << QByteArray("2400\r\n") << 2400;
    QTest::newRow("blanks-trimmed") << QByteArray("  3040 \n") << 3040;
    QTest::newRow("nine-digits") << QByteArray("999999999") << 999999999;
    // 1234567890 would still fit in a 32-bit int, so this row shows that the limit is on the
    // number of digits and not on overflow.
    QTest::newRow("ten-digits") << QByteArray("1234567890") << 0;
    QTest::newRow("empty") << QByteArray("") << 0;
    QTest::newRow("letters") << QByteArray("abc") << 0;
    QTest::newRow("negative") << QByteArray("-5") << 0;
    QTest::newRow("fraction") << QByteArray("3.5") << 0;
    QTest::newRow("zero") << QByteArray("0") << 0;
    // The first line is empty here, so the result is 0 although a good number follows on the
    // second.
    QTest::newRow("second-line-ignored") << QByteArray("\n2400") << 0;
}

void tst_Upgrade::markerVersion()
{
    QFETCH(QByteArray, content);
    QFETCH(int, version);
    QCOMPARE(gConvert::ConvertVersion(content), version);
}

// Each row gives a marker and what the run may do for it. From 3500 up nothing is copied; from
// 3040 to 3065 all nine files are, with the notice shown at 3050 and below; 2400 and 999 take six
// files.
void tst_Upgrade::runMatrix_data()
{
    QTest::addColumn<QByteArray>("marker"); // null: no marker
    QTest::addColumn<QString>("notes");
    QTest::addColumn<int>("copied"); // how many older files: 0, 6 or 9
    QTest::addColumn<int>("shown");  // times the notice appeared
    QTest::addColumn<bool>("converted");
    QTest::addColumn<QString>("values"); // "default", "older" or "set"
    QTest::addColumn<bool>("done");

    const QString n24 = QStringLiteral("notes24");
    // No marker and an empty marker behave alike: nothing is copied and ConvertDone() stays false.
    QTest::newRow("none") << QByteArray() << n24 << 0 << 0 << false << "default" << false;
    QTest::newRow("empty") << QByteArray("") << n24 << 0 << 0 << false << "default" << false;
    QTest::newRow("3500") << QByteArray("3500\n") << n24 << 0 << 0 << false << "default" << true;
    QTest::newRow("3065") << QByteArray("3065") << n24 << 9 << 0 << false << "older" << true;
    QTest::newRow("3061") << QByteArray("3061") << n24 << 9 << 0 << false << "older" << true;
    QTest::newRow("3050") << QByteArray("3050") << n24 << 9 << 1 << false << "older" << true;
    QTest::newRow("3046") << QByteArray("3046") << n24 << 9 << 1 << false << "older" << true;
    // All nine files are copied, yet the values are not the older ones: the run changes the copied
    // preferences afterwards, for example the font size from 11 to 13.
    QTest::newRow("3040") << QByteArray("3040") << n24 << 9 << 1 << false << "set" << true;
    QTest::newRow("2400") << QByteArray("2400") << n24 << 6 << 1 << true << "set" << true;
    QTest::newRow("2400-cr") << QByteArray("2400\r") << n24 << 6 << 1 << true << "set" << true;
    QTest::newRow("2400-crlf") << QByteArray("2400\r\n") << n24 << 6 << 1 << true << "set" << true;
    // The version is old enough for a conversion, but the notes are in the current layout already,
    // so the file must stay as it is.
    QTest::newRow("999-current-notes")
        << QByteArray("999") << QStringLiteral("notescurrent") << 6 << 1 << false << "set" << true;
    // A version above the current one counts as found, so done is true, but nothing is taken over
    // and the marker ends at 3500 as in the other rows.
    QTest::newRow("10000") << QByteArray("10000") << n24 << 0 << 0 << false << "default" << true;
    QTest::newRow("abc") << QByteArray("abc") << n24 << 0 << 0 << false << "default" << false;
    QTest::newRow("zero") << QByteArray("0") << n24 << 0 << 0 << false << "default" << false;
}

void tst_Upgrade::runMatrix()
{
    QFETCH(QByteArray, marker);
    QFETCH(QString, notes);
    QFETCH(int, copied);
    QFETCH(int, shown);
    QFETCH(bool, converted);
    QFETCH(QString, values);
    QFETCH(bool, done);

    prepare(marker, QStringLiteral("older-all"), notes);
    // Read before the run, because the run may rewrite the file in place.
    const QByteArray notesBefore = readBytes(notesPath());
    QHash<QString, QByteArray> before;
    for (const char *name : kOlderNames)
        before.insert(QString::fromLatin1(name), readBytes(dataFile(QString::fromLatin1(name))));

    // Has to exist before the run starts, since a notice shown earlier would not be counted.
    ShowCounter counter;
    runAsStartup();

    QCOMPARE(gConvert::ConvertDone(), done);
    QVERIFY(!gConvert::ConvertQuit());
    QCOMPARE(counter.shown, shown);
    QVERIFY(!wConverting::openInstance());
    QCOMPARE(m_alerts->count(), 0);
    // Holds for every row, including those that began with no marker or an unreadable one.
    QCOMPARE(readBytes(markerPath()), QByteArray("3500\n"));

    for (int i = 0; i < 9; ++i) {
        const QString name = QString::fromLatin1(kOlderNames[i]);
        // With copied at 6, indices 3 to 8 are expected to match the older folder and 0 to 2 to be
        // unchanged. With 9 all must match, and with 0 none may change.
        const bool expectCopied = (copied == 9) || (copied == 6 && i >= 3);
        const QByteArray now = readBytes(dataFile(name));
        // QuilletPrefs is left out of the byte comparison, as the run can alter the preferences
        // after the copy. Its content is judged through the loaded values further down.
        if (expectCopied && name != QLatin1String("QuilletPrefs")) {
            QVERIFY2(now == readBytes(olderFolder() + QLatin1Char('/') + name), qPrintable(name));
        } else if (!expectCopied && name != QLatin1String("QuilletPrefs")) {
            QVERIFY2(now == before.value(name), qPrintable(name));
        }
    }
    // The data folder's own themes survive every version that does not take over the older ones.
    if (copied != 9)
        QCOMPARE(readBytes(dataFile(QStringLiteral("QuilletThemes"))), kCurrentThemes);
    // The older folder is only read.
    QCOMPARE(readBytes(olderFolder() + QStringLiteral("/QuilletPrefs")),
             readBytes(fixture(QStringLiteral("older-all/QuilletPrefs"))));

    const QByteArray notesAfter = readBytes(notesPath());
    // Checks both directions at once: a converted file must differ from the input, and any other
    // must be identical to it.
    QCOMPARE(notesAfter != notesBefore, converted);

    const Values now = currentValues();
    // The extra parentheses around each Values{...} are needed because the preprocessor would
    // otherwise split the macro's argument at the commas inside the braces.
    if (values == QLatin1String("set"))
        QVERIFY(now == (Values{true, 13, QString(), QString()}));
    else if (values == QLatin1String("older"))
        QVERIFY(now == (Values{false, 11, QStringLiteral("Work"), QStringLiteral("Blue")}));
    else
        QVERIFY(now == m_defaults);
    // Taken-over preferences are in force after the reload.
    QCOMPARE(gPreferences::gPref().BonjourName,
             copied ? QStringLiteral("Older Desk") : gPreferences::gPref().BonjourName);
    if (copied)
        QCOMPARE(gPreferences::gPref().BonjourName, QStringLiteral("Older Desk"));
}

// Each row follows one note of the same input file. The expected values show the rules: a priority
// that is no number or is missing becomes 0, onserver ends as True or False, and an unset alarm
// date is written as zeros.
void tst_Upgrade::conversion_data()
{
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("priority");
    QTest::addColumn<QString>("onserver");
    QTest::addColumn<QString>("alarmdate");
    QTest::addColumn<QString>("kept"); // "name=value" of an attribute that must stay, or empty

    QTest::newRow("line-breaks-tab-code7-accents")
        << QByteArray("0000000000001")
        << QStringLiteral("line one\nline\ttwo\nthree\nfour\nfivesix Grüße — naïve ✓ &<") << "2"
        << "True"
        << "2007-05-06 07:08:09"
        << "alarmsound=Glass";
    QTest::newRow("empty-message-priority-abc-onserver-1") << QByteArray("0000000000002") << QString() << "0"
                                                           << "True"
                                                           << "0000-00-00 00:00:00"
                                                           << "manualfont=Helvetica";
    QTest::newRow("stale-manual-font-priority-missing-onserver-yes")
        << QByteArray("0000000000003") << QStringLiteral("stale font") << "0"
        << "False"
        << "0000-00-00 00:00:00"
        << "manualfontsize=9";
    QTest::newRow("unknown-attribute-and-hand-put-lock")
        << QByteArray("0000000000004") << QStringLiteral("hand-put lock") << "0"
        << "False"
        << "0000-00-00 00:00:00"
        << "mystery=keep me";
    // The empty id is looked up like any other. "id=" demands that the attribute is still present
    // with an empty value.
    QTest::newRow("no-id") << QByteArray("") << QStringLiteral("no id") << "0"
                           << "False"
                           << "0000-00-00 00:00:00"
                           << "id=";
    // The note is already in the current layout, so its message must come back as it is, without
    // being encoded a second time.
    QTest::newRow("current-note-untouched")
        << QByteArray("0000000000006") << QStringLiteral("a current note\nstays") << "1"
        << "False"
        << "0000-00-00 00:00:00"
        << "origin=H";
}

void tst_Upgrade::conversion()
{
    QFETCH(QByteArray, id);
    QFETCH(QString, message);
    QFETCH(QString, priority);
    QFETCH(QString, onserver);
    QFETCH(QString, alarmdate);
    QFETCH(QString, kept);

    // No older folder is laid out, so the run has only the notes file and the marker to work on.
    prepare("2400", QStringLiteral("none"), QStringLiteral("notes24"));
    // The input is kept parsed so that the untouched note and the decoy list can be compared with
    // their state before the run.
    Parsed input;
    parseNotes(input, readBytes(notesPath()));
    runAsStartup();
    QCOMPARE(m_alerts->count(), 0);

    Parsed output;
    parseNotes(output, readBytes(notesPath()));
    const pugi::xml_node note = noteById(output.notes, id.constData());
    QVERIFY(note);
    QCOMPARE(QString::fromUtf8(note.attribute("priority").value()), priority);
    QCOMPARE(QString::fromUtf8(note.attribute("onserver").value()), onserver);
    QCOMPARE(QString::fromUtf8(note.attribute("alarmdate").value()), alarmdate);
    // Splits at the first equals sign: "alarmsound=Glass" has it at index 10, giving the name
    // "alarmsound" and the value "Glass".
    const qsizetype eq = kept.indexOf(QLatin1Char('='));
    const QByteArray keptName = kept.left(eq).toUtf8();
    // Presence is checked on its own, since a lost attribute also reads as empty and would pass
    // the comparison in the "id=" row.
    QVERIFY(note.attribute(keptName.constData()));
    QCOMPARE(QString::fromUtf8(note.attribute(keptName.constData()).value()), kept.mid(eq + 1));
    QVERIFY(cNote240::IsCurrent(note));
    // A note written by this version is left exactly as it was.
    if (id == "0000000000006")
        QCOMPARE(nodeText(note), nodeText(noteById(input.notes, id.constData())));
    // The decoy list before the real one is left alone.
    QCOMPARE(nodeText(output.decoy), nodeText(input.decoy));

    // The note store of this version reads the message back.
    zOrovGlobals::setINotesLastFileInUse(notesPath());
    cNotes store;
    store.Load();
    QVERIFY(store.Root);
    // All six notes must load whichever row is being checked, so a conversion that drops a
    // different note fails here too.
    QCOMPARE(int(store.NoteArray.size()), 6);
    std::shared_ptr<cNote> record;
    for (const auto &candidate : std::as_const(store.NoteArray)) {
        if (candidate->ID == QString::fromUtf8(id))
            record = candidate;
    }
    QVERIFY(record);
    QCOMPARE(record->Message, message);
    // Only the note with the hand-put lock may load as locked; in the other rows this must be
    // false.
    QCOMPARE(record->Locked, id == "0000000000004");
}

void tst_Upgrade::conversionIsOnce()
{
    prepare("2400", QStringLiteral("none"), QStringLiteral("notes24"));
    runAsStartup();
    const QByteArray once = readBytes(notesPath());
    // The attributes of a converted note come in the current writer's order.
    Parsed parsed;
    parseNotes(parsed, once);
    QStringList names;
    for (const pugi::xml_attribute attribute : noteById(parsed.notes, "0000000000001").attributes())
        names << QString::fromUtf8(attribute.name());
    // List equality depends on the order, so this pins both which attributes are written and their
    // sequence.
    QCOMPARE(names, QStringList({"id",          "from",           "message",
                                 "datecreated", "datemodified",   "priority",
                                 "category",    "origin",         "type",
                                 "coordinates", "onserver",       "isnew",
                                 "theme",       "files",          "manual",
                                 "collapsed",   "alarmactive",    "alarmsendapptofront",
                                 "alarmdate",   "alarmcategory",  "alarmtheme",
                                 "alarmsound",  "alarmanimation", "locked"}));

    // A wrong or repeated marker converts nothing a second time.
    writeBytes(markerPath(), "2400");
    // The marker sends the run through the conversion again, but the notes are now in the current
    // layout. Encoding them once more would change the messages, and the bytes would differ.
    runAsStartup();
    QCOMPARE(readBytes(notesPath()), once);
    // Calls the conversion step directly, past the marker. It must report success even though
    // there is nothing left to convert.
    QVERIFY(gConvert::Convert3004());
    QCOMPARE(readBytes(notesPath()), once);
}

void tst_Upgrade::convertedFileBytes()
{
    // The converted file, byte for byte, as the older versions of the conversion wrote it.
    prepare("2400", QStringLiteral("none"), QStringLiteral("notes24"));
    runAsStartup();
    QCOMPARE(m_alerts->count(), 0);
    QCOMPARE(readBytes(notesPath()), readBytes(fixture(QStringLiteral("notes24-converted.xml"))));
}

void tst_Upgrade::charactersXmlCannotHoldLeave()
{
    prepare("2400", QStringLiteral("none"), QStringLiteral("none"));
    // References 11 and 12 are control characters that XML 1.0 does not allow, although pugixml
    // reads them. The file is written after prepare(), which would have removed it.
    writeBytes(notesPath(), "<?xml version=\"1.0\"?><root><notes><note id=\"1\" from=\"A&#11;B&#12;C\" "
                            "message=\"x&#11;y\"/></notes></root>");
    runAsStartup();
    QCOMPARE(m_alerts->count(), 0);
    Parsed parsed;
    parseNotes(parsed, readBytes(notesPath()));
    const pugi::xml_node note = noteById(parsed.notes, "1");
    // The characters are dropped without a replacement, so "A", "B" and "C" close up to "ABC".
    QCOMPARE(QString::fromUtf8(note.attribute("from").value()), QStringLiteral("ABC"));
    // The note store reads the file back; inside Base64 the message keeps what the current
    // writer keeps too.
    zOrovGlobals::setINotesLastFileInUse(notesPath());
    cNotes store;
    store.Load();
    QVERIFY(store.Root);
    QCOMPARE(store.NoteArray.at(0)->Message, QStringLiteral("x\u000By"));
}

// Each value is passed to the helper as the place where it must stop. The points follow the run
// from the copies to just before the marker is replaced.
void tst_Upgrade::crashAndRerun_data()
{
    QTest::addColumn<QString>("point");
    QTest::newRow("after-copies") << "copies";
    QTest::newRow("after-notes-write") << "notes";
    QTest::newRow("after-preferences-save") << "preferences";
    QTest::newRow("before-marker-commit") << "commit";
}

// Compares an uninterrupted upgrade with one that is stopped part-way and started again; both must
// leave the same files. The runs happen in another process, so nothing kept in memory can help the
// second attempt.
void tst_Upgrade::crashAndRerun()
{
    QFETCH(QString, point);
    // Gives the helper's exit code, or -1 when it ended abnormally, so a real crash is not
    // mistaken for the planned stop, which exits with 3.
    const auto runHelper = [](const QString &stop) {
        QProcess helper;
        helper.setProcessChannelMode(QProcess::ForwardedChannels);
        helper.start(QStringLiteral(UPGRADE_CRASH_HELPER), {stop});
        helper.waitForFinished(60000);
        return helper.exitStatus() == QProcess::NormalExit ? helper.exitCode() : -1;
    };
    const auto endState = [] {
        QHash<QString, QByteArray> state;
        // Hidden files are included, so a temporary file left behind by the stopped run shows up
        // as an extra entry.
        QDirIterator it(home().dataFolder(), QDir::Files | QDir::Hidden);
        while (it.hasNext()) {
            it.next();
            state.insert(it.fileName(), readBytes(it.filePath()));
        }
        state.insert(QStringLiteral("notes"), readBytes(notesPath()));
        state.insert(QStringLiteral("marker"), readBytes(markerPath()));
        return state;
    };

    prepare("2400", QStringLiteral("older-all"), QStringLiteral("notes24"));
    QCOMPARE(runHelper(QStringLiteral("none")), 0);
    const QHash<QString, QByteArray> clean = endState();

    prepare("2400", QStringLiteral("older-all"), QStringLiteral("notes24"));
    QCOMPARE(runHelper(point), 3);
    // Whatever the stopping point, the marker still names the old version. That is what makes the
    // next start repeat the upgrade, so the marker has to be replaced last.
    QCOMPARE(readBytes(markerPath()), QByteArray("2400"));
    QCOMPARE(runHelper(QStringLiteral("none")), 0);
    const QHash<QString, QByteArray> rerun = endState();
    // The count catches extra files after the rerun, and the loop below catches missing or
    // differing ones.
    QCOMPARE(rerun.keys().size(), clean.keys().size());
    for (auto it = clean.cbegin(); it != clean.cend(); ++it)
        QVERIFY2(rerun.value(it.key()) == it.value(), qPrintable(it.key()));

    // Each message was decoded once.
    zOrovGlobals::setINotesLastFileInUse(notesPath());
    cNotes store;
    store.Load();
    QVERIFY(store.Root);
    QCOMPARE(store.NoteArray.at(0)->Message,
             QStringLiteral("line one\nline\ttwo\nthree\nfour\nfivesix Grüße — naïve ✓ &<"));
    // The helper changed the preferences in its own process; this one still holds what prepare()
    // loaded and has to read them again.
    gPreferences::gPrefInit();
    QVERIFY(currentValues() == (Values{true, 13, QString(), QString()}));
}

void tst_Upgrade::olderFileTooLarge()
{
    prepare("3040", QStringLiteral("older-all"), QStringLiteral("none"));
    QByteArray big = readBytes(fixture(QStringLiteral("older-all/QuilletLayers")));
    // Adds 98304 blanks to push this one file over the 65536 bytes allowed below, while its real
    // content stays the same.
    big.append(QByteArray(96 * 1024, ' '));
    writeBytes(olderFolder() + QStringLiteral("/QuilletLayers"), big);
    const QByteArray layersBefore = readBytes(dataFile(QStringLiteral("QuilletLayers")));
    {
        // The inner scope ends the limit right after the run, so that the checks are not made
        // under it.
        FileSizeLimit limit(64 * 1024);
        QVERIFY(limit.ok());
        runAsStartup();
    }
    QCOMPARE(m_alerts->count(), 1);
    QVERIFY(m_alerts->alerts().at(0).explanation.contains(QStringLiteral("QuilletLayers")));
    QVERIFY(m_alerts->alerts().at(0).explanation.contains(olderFolder()));
    // A file that was copied must not be named as failed.
    QVERIFY(!m_alerts->alerts().at(0).explanation.contains(QStringLiteral("QuilletContacts")));
    // The failed copy must leave the previous file as it was, not a shortened one. The other files
    // are still taken over and the marker moves on, so one lost file does not stop the upgrade.
    QCOMPARE(readBytes(dataFile(QStringLiteral("QuilletLayers"))), layersBefore);
    QCOMPARE(readBytes(dataFile(QStringLiteral("QuilletContacts"))),
             readBytes(olderFolder() + QStringLiteral("/QuilletContacts")));
    QCOMPARE(readBytes(markerPath()), QByteArray("3500\n"));
    QVERIFY(!gConvert::ConvertQuit());
}

void tst_Upgrade::notesWriteFails()
{
    prepare("2400", QStringLiteral("older-subset"), QStringLiteral("notes24"));
    // A notes file larger than the process may write; every other file stays small.
    QByteArray notes = readBytes(notesPath());
    // The replacement is 131072 bytes, above the 98304 allowed below, so writing the notes back
    // must fail.
    notes.replace("stale font", QByteArray(128 * 1024, 'x'));
    writeBytes(notesPath(), notes);
    {
        FileSizeLimit limit(96 * 1024);
        QVERIFY(limit.ok());
        runAsStartup();
    }
    // Unlike a failed copy, a failed notes write asks the application to quit. Notes and marker
    // keep their old bytes, so the next start can try the conversion again.
    QVERIFY(gConvert::ConvertQuit());
    QCOMPARE(readBytes(notesPath()), notes);
    QCOMPARE(readBytes(markerPath()), QByteArray("2400"));
    QVERIFY(!wConverting::openInstance());
    // One alert, in words, with the technical line last.
    QCOMPARE(m_alerts->count(), 1);
    // storeAlertFault gives an empty string when the alert is as expected, and otherwise a text
    // that is printed with the failure.
    const QString fault = storeAlertFault(m_alerts->alerts().at(0), notesPath(), "cNotes/Save");
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QVERIFY(m_alerts->alerts().at(0).explanation.contains(QStringLiteral("quit")));
}

void tst_Upgrade::notesFileNotXml()
{
    prepare("2400", QStringLiteral("none"), QStringLiteral("none"));
    writeBytes(notesPath(), "these are not notes <");
    runAsStartup();
    QCOMPARE(m_alerts->count(), 1);
    const QString fault = storeAlertFault(m_alerts->alerts().at(0), notesPath(), "cNotes/Load");
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    // A file that cannot be parsed is left byte for byte as it was. The run still finishes: the
    // preferences are set, the marker moves to 3500 and no quit is asked for.
    QCOMPARE(readBytes(notesPath()), QByteArray("these are not notes <"));
    QVERIFY(!gConvert::ConvertQuit());
    QCOMPARE(readBytes(markerPath()), QByteArray("3500\n"));
    QVERIFY(currentValues() == (Values{true, 13, QString(), QString()}));
}

// The three rows cut the same file at different places, and the expected list holds only the notes
// that end before the cut. An empty string in it is the second note, whose message is empty.
void tst_Upgrade::olderFileCutShort_data()
{
    QTest::addColumn<QByteArray>("cutBefore"); // the file ends just before the first of these bytes
    QTest::addColumn<QStringList>("messages"); // of the notes on the desktop after the start
    const QString first = QStringLiteral("line one\nline\ttwo\nthree\nfour\nfivesix Grüße — naïve ✓ &<");
    QTest::newRow("cut-inside-a-note")
        << QByteArray("from=\"Ann\" message=\"stale font\"") << QStringList{first, QString()};
    QTest::newRow("cut-after-whole-notes") << QByteArray("\n    <note from=\"Ann\" message=\"no id\"")
                                           << QStringList{first, QString(), "stale font", "hand-put lock"};
    QTest::newRow("cut-before-any-whole-note")
        << QByteArray("datecreated=\"2006-01-02 03:04:05\"") << QStringList{};
}

// An older installation's notes file that ends cut short: the start reads the notes it holds whole
// as the older layout wrote them (plain text), keeps the damaged file whole on the Desktop, and
// tells how many it read. None of its messages is ever taken for Base64.
void tst_Upgrade::olderFileCutShort()
{
    QFETCH(QByteArray, cutBefore);
    QFETCH(QStringList, messages);
    prepare("2400", QStringLiteral("none"), QStringLiteral("notes24"));
    // An empty Desktop makes sure that the one file matching "Quillets*" further down comes from
    // this run.
    QDir(home().desktopFolder()).removeRecursively();
    QDir().mkpath(home().desktopFolder());
    const QByteArray whole = readBytes(notesPath());
    // The last occurrence is used, so the same text earlier in the file does not move the cut. A
    // text that is not found gives -1 and fails the check below.
    const qsizetype cut = whole.lastIndexOf(cutBefore);
    QVERIFY(cut > 0);
    const QByteArray damaged = whole.left(cut);
    writeBytes(notesPath(), damaged);

    // The application's whole opening is run, because the result is judged by the notes it has
    // loaded afterwards and not just by the files on disk.
    App::instance()->Event_Open();
    QVERIFY(App::instance()->stepsRun().contains(QStringLiteral("zOrovInit")));
    QVERIFY(!gConvert::ConvertQuit());
    // This is the running application's own store, so it is only looked at here, and before
    // doQuit() is called.
    cNotes *store = zOrovGlobals::iNotes();
    QVERIFY(store);
    QStringList shown;
    for (const std::shared_ptr<cNote> &note : std::as_const(store->NoteArray))
        shown << note->Message;
    QCOMPARE(shown, messages);
    // The damaged file, whole, on the Desktop.
    const QStringList kept =
        QDir(home().desktopFolder()).entryList({QStringLiteral("Quillets*")}, QDir::Files);
    QCOMPARE(kept.size(), 1);
    QCOMPARE(readBytes(home().desktopFolder() + QLatin1Char('/') + kept.first()), damaged);
    // Told where it is and how many notes were read, once.
    QStringList told;
    // Other alerts are allowed; only those naming the kept file are counted, and there must be
    // exactly one.
    for (const auto &alert : m_alerts->alerts()) {
        if (alert.explanation.contains(kept.first()))
            told << alert.explanation;
    }
    QCOMPARE(told.size(), 1);
    // With two notes read, the text must contain ": 2."; when none could be read, no number is
    // asked for.
    QVERIFY2(messages.isEmpty() || told.first().contains(QStringLiteral(": %1.").arg(messages.size())),
             qPrintable(told.first()));
    App::instance()->doQuit();
    // The notes file holds what was read, as this version writes it.
    zOrovGlobals::setINotesLastFileInUse(notesPath());
    cNotes reread;
    reread.Load();
    QVERIFY(reread.Root);
    QCOMPARE(int(reread.NoteArray.size()), int(messages.size()));
}

void tst_Upgrade::configFolderImmutable()
{
    prepare("2400", QStringLiteral("older-all"), QStringLiteral("notes24"));
    const QByteArray notesBefore = readBytes(notesPath());
    const QByteArray layersBefore = readBytes(dataFile(QStringLiteral("QuilletLayers")));
    // The immutable flag stops entries in the folder from being created, renamed or removed, even
    // by root. Setting it needs privileges and a file system that supports it, hence the skip.
    if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), home().configFolder()}) != 0)
        QSKIP("chattr +i is not permitted here");
    runAsStartup();
    // Cleared before the first check, because a failing check returns at once and would leave a
    // folder that the next prepare() could not change.
    QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), home().configFolder()});
    QCOMPARE(m_alerts->count(), 1);
    QVERIFY(m_alerts->alerts().at(0).explanation.contains(markerPath()));
    QVERIFY(!gConvert::ConvertQuit());
    // When the marker cannot be replaced, nothing else may have been touched either: a half-done
    // upgrade with an old marker would be repeated at each start.
    QCOMPARE(readBytes(notesPath()), notesBefore);
    QCOMPARE(readBytes(dataFile(QStringLiteral("QuilletLayers"))), layersBefore);
    QCOMPARE(readBytes(markerPath()), QByteArray("2400"));
}

void tst_Upgrade::olderSecretsMoveToKeyring()
{
    prepare("3040", QStringLiteral("older-subset"), QStringLiteral("none"));
    // The letters outside ASCII also check that the secret survives the way through UTF-8.
    const QString secret = QStringLiteral("pässwört");
    // Replaces the fixture's preferences after prepare() has copied them, with a file that holds
    // only the password.
    writeBytes(olderFolder() + QStringLiteral("/QuilletPrefs"),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<preferences><password>" + secret.toUtf8() +
                   "</password></preferences>\n");
    runAsStartup();
    pugi::xml_document doc;
    const QByteArray saved = readBytes(dataFile(QStringLiteral("QuilletPrefs")));
    QVERIFY(doc.load_buffer(saved.constData(), size_t(saved.size())));
    // The element itself must stay in the saved file, only without text.
    QVERIFY(doc.document_element().child("password"));
    QCOMPARE(QString::fromUtf8(doc.document_element().child("password").text().get()), QString());
    // Searches the raw bytes, so the secret is also found if it was written under another element.
    // The loaded preferences must still give it back.
    QVERIFY(!saved.contains(secret.toUtf8()));
    QCOMPARE(gPreferences::gPref().Password, secret);
    // Nothing written on the desktop (the logs) holds it.
    QDirIterator logs(home().desktopFolder(), QDir::Files);
    while (logs.hasNext())
        QVERIFY(!readBytes(logs.next()).contains(secret.toUtf8()));
}

// The home is laid out by hand because prepare() loads the preferences itself, and here the
// application's opening has to do that.
void tst_Upgrade::startupWiring()
{
    QDir(home().dataFolder()).removeRecursively();
    QDir(olderFolder()).removeRecursively();
    QFile::remove(notesPath());
    writeBytes(markerPath(), "3040");
    QDir().mkpath(olderFolder());
    // Only two older files exist, so the upgrade also has to cope with a set that is not complete.
    for (const QString &name : {QStringLiteral("QuilletContacts"), QStringLiteral("QuilletPrefs")})
        QVERIFY(QFile::copy(fixture(QStringLiteral("older-subset/") + name),
                            olderFolder() + QLatin1Char('/') + name));
    m_alerts->clear();
    App::instance()->Event_Open();
    QVERIFY(App::instance()->stepsRun().contains(QStringLiteral("gConvert.Convert")));
    // This name comes from the copied older preferences, while the font size of 13 is set by the
    // upgrade. Together they show that the reload took place after both steps.
    QCOMPARE(gPreferences::gPref().BonjourName, QStringLiteral("Desk A"));
    QCOMPARE(gPreferences::gPref().SendNoteFontSize, 13);
    // Taking over older files does not turn this into a later start: the data folder was empty
    // when the application opened.
    QVERIFY(gPreferences::gPrefFirstStart());
    QVERIFY(!wConverting::openInstance());
    QCOMPARE(readBytes(markerPath()), QByteArray("3500\n"));
    App::instance()->doQuit();
}

void tst_Upgrade::progressWindow()
{
    QVERIFY(!wConverting::openInstance());
    wConverting *window = wConverting::instance();
    QCOMPARE(wConverting::instance(), window); // one window while it is open
    QVERIFY(window->isVisible());
    QCOMPARE(window->size(), QSize(340, 84));
    QCOMPARE(window->StaticText2->text(), QStringLiteral("Converting all data to newer version."));
    QCOMPARE(window->windowTitle(), QStringLiteral("Quillet"));
    // Without this hint the window asks for no close button, since the user is not meant to
    // dismiss the notice.
    QVERIFY(!(window->windowFlags() & Qt::WindowCloseButtonHint));
    // The window manager's close request is refused.
    window->close();
    QVERIFY(window->isVisible());
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // On a screen too small for the window it cannot lie fully inside, and then it must sit at the
    // top left corner of the available area.
    QVERIFY(area.contains(window->geometry()) || window->pos() == area.topLeft());
    // Closing goes through this function, as a plain close() is refused above. Afterwards
    // openInstance() must give null at once.
    closeConvertingWindow(window);
    QVERIFY(!wConverting::openInstance());
}

// The Q_OBJECT class is defined in this .cpp file, so the output of moc has to be included after
// it, as the last line does.
QUILLET_TEST_MAIN(tst_Upgrade)
#include "tst_upgrade.moc"
