#include "FileLimits.h"
#include "QuilletTest.h"

#include "common/BundleResources.h"
#include "common/FileIO.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "notes/manager/zOrovGlobals.h"
#include "notes/stores/CategoriesGlobals.h"
#include "notes/stores/NotesJournal.h"
#include "notes/stores/cNote.h"
#include "notes/stores/cNotes.h"
#include "platform/FileIdentity.h"
#include "platform/ReplaceFile.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>

#include <pugixml.hpp>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <limits>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace QuilletTest;

namespace {

// A document with one note element carrying the given attributes, and a record bound to it.
struct BoundNote
{
    pugi::xml_document doc;
    pugi::xml_node element;
    cNote record;

    explicit BoundNote(const QList<QPair<QByteArray, QByteArray>> &attributes = {})
    {
        element = doc.append_child("root").append_child("notes").append_child("note");
        for (const auto &[name, value] : attributes)
            element.append_attribute(name.constData()).set_value(value.constData());
        record.Note = element;
    }
    QString attribute(const char *name) const { return QString::fromUtf8(element.attribute(name).value()); }
    QStringList attributeNames() const
    {
        QStringList names;
        for (const pugi::xml_attribute &a : element.attributes())
            names << QString::fromUtf8(a.name());
        return names;
    }
};

// Where the save of cutSaveChild is cut.
constexpr int kCutSaveBytes = 64 * 1024;

QByteArray noteElement(const QByteArray &id, const QByteArray &extra = {})
{
    return "<note id=\"" + id + "\" message=\"" + QByteArray("text of " + id).toBase64() + "\"" + extra +
           "/>";
}

// Opens the pipe at path for reading and writing after a generous while, unless it is destroyed
// first: a program that waits on the pipe then goes on, and its test fails instead of hanging.
class LatePipeOpener
{
public:
    explicit LatePipeOpener(const QString &path)
        : m_path(QFile::encodeName(path)), m_thread([this] { run(); })
    {}
    ~LatePipeOpener()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    LatePipeOpener(const LatePipeOpener &) = delete;
    LatePipeOpener &operator=(const LatePipeOpener &) = delete;

private:
    void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_wake.wait_for(lock, std::chrono::seconds(30), [this] { return m_stop; }))
            m_fd = ::open(m_path.constData(), O_RDWR | O_NONBLOCK);
    }

    QByteArray m_path;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    int m_fd = -1;
    std::thread m_thread; // last: it starts with the others made
};

// Puts a symbolic link to target at path in one step, as a sync client that keeps links does: made
// beside it, then renamed over what stands there.
bool renameLinkOver(const QString &path, const QString &target)
{
    const QString made = path + QStringLiteral(".sync-link");
    QFile::remove(made);
    return QFile::link(target, made) &&
           ::rename(QFile::encodeName(made).constData(), QFile::encodeName(path).constData()) == 0;
}

// A folder on a file system of its kind, for as long as it lives: "local" (the test home's, which
// swaps two files in one step), "bindfs" (a FUSE mount that swaps none but has hard links), "exfat"
// (a FUSE mount without swaps, hard links, symbolic links or permissions). why() says why not where
// it cannot be made here.
class FolderOn
{
public:
    explicit FolderOn(const QString &kind)
    {
        const QString base = home().path() + QLatin1Char('/') + kind;
        m_path = kind == "local" ? base : base + QStringLiteral("/mounted");
        if (kind == "bindfs")
            m_mount.emplace(FuseMount::Kind::Bindfs, base + QStringLiteral("/source"), m_path);
        else if (kind == "exfat")
            m_mount.emplace(FuseMount::Kind::Exfat, base + QStringLiteral("/image"), m_path);
        m_why = m_mount ? m_mount->why() : QString();
        if (m_why.isEmpty())
            QDir().mkpath(m_path);
    }
    ~FolderOn()
    {
        for (const QString &name :
             QDir(m_path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            QFile::remove(m_path + QLatin1Char('/') + name);
    }
    FolderOn(const FolderOn &) = delete;
    FolderOn &operator=(const FolderOn &) = delete;
    QString path() const { return m_path; }
    QString why() const { return m_why; }

private:
    QString m_path;
    QString m_why;
    std::optional<FuseMount> m_mount;
};

// A note received from Bob, as the note manager puts one into the store before its save.
void receiveNote(cNotes &store, const QString &id)
{
    pugi::xml_node element = store.CreateNote();
    cNote::ReceivedForm form;
    form.ID = id;
    form.From = QStringLiteral("Bob");
    form.Message = QStringLiteral("received");
    cNote::WriteReceivedForm(element, form);
    store.PutNote(element);
}

// The copies of other versions kept beside the notes file in folder, each removed first when remove.
QStringList otherVersionCopies(const QString &folder, bool remove = false)
{
    const QStringList copies =
        QDir(folder).entryList({QStringLiteral("Quillets (other version *")}, QDir::Files);
    if (!remove)
        return copies;
    for (const QString &copy : copies)
        QFile::remove(folder + QLatin1Char('/') + copy);
    return {};
}

// The permission bits of what stands at path itself.
int modeOf(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

} // namespace

class tst_NoteStore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void recordValues_data();
    void recordValues();
    void attributesInAnyOrder_data();
    void attributesInAnyOrder();
    void newElementAttributeOrder();
    void storedForms_data();
    void storedForms();
    void receivedForm_data();
    void receivedForm();
    void manualOffKeepsOldManualFont();
    void messageControlCharacters();
    void messageLineBreaksBecomeLineFeeds();
    void messageBase64Forms_data();
    void messageBase64Forms();
    void savedMessageFollowsEveryChange_data();
    void savedMessageFollowsEveryChange();
    void detachedRecordWritesNothing();

    void checksum_data();
    void checksum();

    void firstContentFromDefaultNotes();
    void firstContentWithoutResource();
    void unreadableFile_data();
    void unreadableFile();
    void damagedFileKeepsWholeNotes_data();
    void damagedFileKeepsWholeNotes();
    void lastNotesElementWins();
    void notesElementAnyCase();
    void documentWithoutNotesGetsOne();
    void noteIDs_data();
    void noteIDs();
    void lookUpIgnoresCaseAndTakesLast();
    void removedRecordIsUnbound();
    void deleteRecordRemovesItsOwnElement();
    void deleteAllKeepsOtherChildren();
    void controlCharacterInSenderKeepsFileReadable();
    void putNoteRefusesForeignElement();

    void savedFileHoldsEveryChange_data();
    void savedFileHoldsEveryChange();
    void savedFileBytes();
    void failedSaveKeepsOldFileAndWarnsOnce();
    void fullDiskGivesTheSystemsReason();
    void staleTemporaryFilesGoAtLoad_data();
    void staleTemporaryFilesGoAtLoad();
    void cutSaveLeavesTheFileWhole();
    void cutSaveChild();
    void cancelledSaveDialogWritesNothing();
    void chosenFileIsRemembered();
    void newIdentifiersAreUnique();
    void journal_data();
    void journal();
    void unwritableJournal();
    void journalOnlyInItsOwnFile_data();
    void journalOnlyInItsOwnFile();
    void journalReadWithoutFollowing_data();
    void journalReadWithoutFollowing();
    void fileChangedByAnotherProgram_data();
    void fileChangedByAnotherProgram();
    void otherVersionKeptOnceWhileWritesFail_data();
    void otherVersionKeptOnceWhileWritesFail();
    void otherVersionKeptOnlyForWhatTheFileLacks_data();
    void otherVersionKeptOnlyForWhatTheFileLacks();
    void otherVersionTakeInCostsLinearTime();
    void writtenFileKnownByItsIdentity();
    void linkAtTheNotesFileName_data();
    void linkAtTheNotesFileName();
    void keptCopiesNoWiderThanTheNotesFile_data();
    void keptCopiesNoWiderThanTheNotesFile();
    void replacedVersionShown_data();
    void replacedVersionShown();
    void syncClientVersionsNeverLost_data();
    void syncClientVersionsNeverLost();

private:
    QString notesPath() const { return home().documentsFolder() + QStringLiteral("/Quillets"); }
};

void tst_NoteStore::init()
{
    gApp::gAppLocalize();
    zOrovGlobals::zOrovReset();
    zOrovGlobals::setINotesLastFileInUse(notesPath());
    zOrovGlobals::zOrovSetSaveFileChooser([](const QString &) { return QString(); });
    QFile::remove(notesPath());
    QFile::remove(NotesJournal::pathFor(notesPath()));
    gPreferences::gPref().DefaultTheme = QStringLiteral("Default");
    gPreferences::gPref().DefaultCategory = QStringLiteral("Default");
    // The categories the notes of these tests carry.
    CategoriesGlobals::CategoriesInit();
    CategoriesGlobals::CategoriesReplaceAll({"Default", "Work"}, {}, {});
}

void tst_NoteStore::cleanup()
{
    zOrovGlobals::zOrovReset();
    zOrovGlobals::zOrovSetSaveFileChooser({});
    zOrovGlobals::zOrovSetClock({});
}

void tst_NoteStore::recordValues_data()
{
    QTest::addColumn<QByteArray>("attribute");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("written");

    QTest::newRow("bool-1-true") << QByteArray("isnew") << QByteArray("1") << "True";
    QTest::newRow("bool-Y-true") << QByteArray("onserver") << QByteArray("Y") << "True";
    QTest::newRow("bool-y-true") << QByteArray("alarmactive") << QByteArray("y") << "True";
    QTest::newRow("bool-TRUE-true") << QByteArray("collapsed") << QByteArray("TRUE") << "True";
    QTest::newRow("bool-N-false") << QByteArray("onserver") << QByteArray("N") << "False";
    QTest::newRow("bool-empty-false") << QByteArray("locked") << QByteArray("") << "False";
    QTest::newRow("bool-yes-false") << QByteArray("manual") << QByteArray("yes") << "False";
    QTest::newRow("alarmdate-empty-zero")
        << QByteArray("alarmdate") << QByteArray("") << "0000-00-00 00:00:00";
    QTest::newRow("alarmdate-1903-zero")
        << QByteArray("alarmdate") << QByteArray("1903-12-31 23:59:59") << "0000-00-00 00:00:00";
    QTest::newRow("alarmdate-kept") << QByteArray("alarmdate") << QByteArray("2024-02-29 13:05:09")
                                    << "2024-02-29 13:05:09";
    QTest::newRow("priority-leading-number") << QByteArray("priority") << QByteArray("12abc") << "12";
    QTest::newRow("priority-letters-zero") << QByteArray("priority") << QByteArray("abc") << "0";
    QTest::newRow("bool-mixed-case-true") << QByteArray("locked") << QByteArray("tRuE") << "True";
    QTest::newRow("bool-trailing-blank-false") << QByteArray("locked") << QByteArray("true ") << "False";
    QTest::newRow("priority-plus-sign") << QByteArray("priority") << QByteArray("+7") << "7";
    QTest::newRow("priority-negative") << QByteArray("priority") << QByteArray("-12") << "-12";
    QTest::newRow("priority-fraction-cut") << QByteArray("priority") << QByteArray("12.9") << "12";
    QTest::newRow("priority-blank-first") << QByteArray("priority") << QByteArray(" 5") << "5";
    QTest::newRow("priority-nine-digits") << QByteArray("priority") << QByteArray("999999999") << "999999999";
    QTest::newRow("priority-beyond-range")
        << QByteArray("priority") << QByteArray("2147483648") << "2147483647";
    QTest::newRow("alarmanimation-sign-only-zero") << QByteArray("alarmanimation") << QByteArray("-") << "0";
    QTest::newRow("coordinates-empty-kept") << QByteArray("coordinates") << QByteArray("") << "";
    QTest::newRow("coordinates-in-range-kept")
        << QByteArray("coordinates") << QByteArray("-32767,0,32767,x") << "-32767,0,32767,x";
    QTest::newRow("coordinates-fraction-kept")
        << QByteArray("coordinates") << QByteArray("1.5,2,3,4") << "1.5,2,3,4";
    QTest::newRow("coordinates-trailing-comma-kept")
        << QByteArray("coordinates") << QByteArray("1,2,") << "1,2,";
    QTest::newRow("coordinates-fraction-overflow")
        << QByteArray("coordinates") << QByteArray("40000.5,2") << "32767,2";
    QTest::newRow("coordinates-overflow")
        << QByteArray("coordinates") << QByteArray("2147483647,5,4294967296,32768") << "32767,5,32767,32767";
    QTest::newRow("coordinates-underflow")
        << QByteArray("coordinates") << QByteArray("-2147483648,-32768,0,0") << "-32767,-32767,0,0";
    QTest::newRow("theme-utf8") << QByteArray("theme")
                                << QByteArray("Gr\xc3\xbc\xc3\x9f"
                                              "e")
                                << "Grüße";
}

void tst_NoteStore::recordValues()
{
    QFETCH(QByteArray, attribute);
    QFETCH(QByteArray, value);
    QFETCH(QString, written);

    BoundNote note({{attribute, value}});
    note.record.Load();
    note.record.Save();
    QCOMPARE(note.attribute(attribute.constData()), written);
}

void tst_NoteStore::attributesInAnyOrder_data()
{
    // The attributes as "name=value" by spaces; each row reads the same record.
    QTest::addColumn<QByteArray>("attributes");
    QTest::newRow("written order") << QByteArray(
        "id=1000000000007 from=Ann priority=2 type=T alarmanimation=3 "
        "locked=True fromhost=pc");
    QTest::newRow("reversed") << QByteArray(
        "fromhost=pc locked=True alarmanimation=3 type=T priority=2 from=Ann "
        "id=1000000000007");
    QTest::newRow("shuffled, with a stranger")
        << QByteArray("type=T locked=True colour=red id=1000000000007 fromhost=pc from=Ann alarmanimation=3 "
                      "priority=2");
    QTest::newRow("twice, the first counts")
        << QByteArray("locked=True id=1000000000007 from=Ann priority=2 type=T alarmanimation=3 fromhost=pc "
                      "from=Bob id=1000000000009");
}

void tst_NoteStore::attributesInAnyOrder()
{
    QFETCH(QByteArray, attributes);
    QList<QPair<QByteArray, QByteArray>> pairs;
    for (const QByteArray &pair : attributes.split(' '))
        pairs.append({pair.split('=').first(), pair.split('=').last()});
    BoundNote note(pairs);
    note.record.Load();
    QCOMPARE(note.record.ID, QStringLiteral("1000000000007"));
    QCOMPARE(note.record.From, QStringLiteral("Ann"));
    QCOMPARE(note.record.Priority, 2);
    QCOMPARE(note.record.Type, QStringLiteral("T"));
    QCOMPARE(note.record.AlarmAnimation, 3);
    QVERIFY(note.record.Locked);
    QCOMPARE(note.record.FromHost, QStringLiteral("pc"));
}

void tst_NoteStore::newElementAttributeOrder()
{
    const QStringList plain = {
        "id",        "from",          "message",    "datecreated", "datemodified",   "priority",
        "category",  "origin",        "type",       "coordinates", "onserver",       "isnew",
        "theme",     "files",         "manual",     "collapsed",   "alarmactive",    "alarmsendapptofront",
        "alarmdate", "alarmcategory", "alarmtheme", "alarmsound",  "alarmanimation", "locked"};
    BoundNote note;
    note.record.Save();
    QCOMPARE(note.attributeNames(), plain);

    BoundNote manual;
    manual.record.Manual = true;
    manual.record.ManualFontColor = QColor(1, 2, 3);
    manual.record.Save();
    QStringList withFont = plain;
    withFont.insert(15, "manualfontcolor");
    withFont.insert(15, "manualfontitalic");
    withFont.insert(15, "manualfontbold");
    withFont.insert(15, "manualfontsize");
    withFont.insert(15, "manualfont");
    QCOMPARE(manual.attributeNames(), withFont);
    QCOMPARE(manual.attribute("manualfontcolor"), QStringLiteral("1,2,3"));
}

void tst_NoteStore::storedForms_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<QByteArray>("before"); // attributes the element has, "name=value" by spaces
    QTest::addColumn<QString>("after");     // the element's attributes afterwards, in order
    const QString header =
        "id from message datecreated datemodified priority category origin type coordinates "
        "onserver isnew theme";
    const QString rest =
        " files manual collapsed alarmactive%1 alarmdate alarmcategory alarmtheme alarmsound "
        "alarmanimation";
    QTest::newRow("new-note") << int(cNote::StoredForm::NewNote) << QByteArray() << header;
    QTest::newRow("whole") << int(cNote::StoredForm::Whole) << QByteArray()
                           << header + rest.arg(" alarmsendapptofront=False") + " locked=False";
    QTest::newRow("converted-gets-both-flags")
        << int(cNote::StoredForm::Converted) << QByteArray("id=1 alarmactive=True alarmdate=x")
        << "id alarmactive alarmsendapptofront=False alarmdate from message datecreated datemodified "
           "priority "
           "category origin type coordinates onserver isnew theme files manual collapsed alarmcategory "
           "alarmtheme "
           "alarmsound alarmanimation locked=False";
    QTest::newRow("converted-keeps-its-flags")
        << int(cNote::StoredForm::Converted) << QByteArray("id=1 locked=True alarmactive=True")
        << "id locked=True alarmactive alarmsendapptofront=False from message datecreated datemodified "
           "priority "
           "category origin type coordinates onserver isnew theme files manual collapsed alarmdate "
           "alarmcategory "
           "alarmtheme alarmsound alarmanimation";
}

void tst_NoteStore::storedForms()
{
    QFETCH(int, form);
    QFETCH(QByteArray, before);
    QFETCH(QString, after);
    QList<QPair<QByteArray, QByteArray>> attributes;
    for (const QByteArray &pair : before.split(' ')) {
        if (!pair.isEmpty())
            attributes.append({pair.split('=').first(), pair.split('=').last()});
    }
    BoundNote note(attributes);
    note.record.WriteStoredForm(note.element, cNote::StoredForm(form));
    // Names in order; the two flags with their values.
    QStringList seen;
    for (const QString &name : note.attributeNames()) {
        const bool flag = name == "alarmsendapptofront" || name == "locked";
        seen << (flag ? name + "=" + note.attribute(name.toUtf8().constData()) : name);
    }
    QCOMPARE(seen.join(' '), after);
}

void tst_NoteStore::receivedForm_data()
{
    // A delivered note's element as it goes into the notes file; peers' notes and older files
    // hold exactly these bytes.
    QTest::addColumn<bool>("collapsedSet");
    QTest::addColumn<bool>("alarmSet");
    QTest::addColumn<QByteArray>("element");
    const QByteArray head = "<note id=\"1000000000001\" from=\"Bob\" message=\"WmVpbGUgMQpaZWlsZSAy\" "
                            "datecreated=\"2025-03-07 21:05:09\" datemodified=\"0000-00-00 00:00:00\" "
                            "priority=\"0\" origin=\"H\" type=\"\" coordinates=\"0,0,0,0\" onserver=\"N\" "
                            "isnew=\"1\" category=\"Work\" theme=\"Blue\"";
    const QByteArray alarm = " alarmactive=\"True\" alarmdate=\"2025-03-08 07:00:00\" "
                             "alarmsendapptofront=\"True\" alarmcategory=\"Urgent\" alarmtheme=\"Red\" "
                             "alarmsound=\"Glass\" alarmanimation=\"2\"";
    QTest::newRow("plain") << false << false << head + "/>";
    QTest::newRow("collapsed") << true << false << head + " collapsed=\"True\"/>";
    QTest::newRow("alarm-takes-the-defaults") << false << true << head + alarm + "/>";
    QTest::newRow("collapsed-and-alarm") << true << true << head + " collapsed=\"True\"" + alarm + "/>";
}

void tst_NoteStore::receivedForm()
{
    QFETCH(bool, collapsedSet);
    QFETCH(bool, alarmSet);
    QFETCH(QByteArray, element);
    cPreferences &pref = gPreferences::gPref();
    pref.AlarmSendAppToFront = true;
    pref.AlarmDefaultCategory = QStringLiteral("Urgent");
    pref.AlarmDefaultTheme = QStringLiteral("Red");
    pref.AlarmDefaultSound = QStringLiteral("Glass");
    pref.AlarmDefaultAnimation = 2;
    cNote::ReceivedForm form;
    form.ID = QStringLiteral("1000000000001");
    form.From = QStringLiteral("Bob");
    form.Message = QStringLiteral("Zeile 1\nZeile 2");
    form.DateCreated = QStringLiteral("2025-03-07 21:05:09");
    form.Priority = QStringLiteral("0");
    form.Origin = QStringLiteral("H");
    form.OnServer = QStringLiteral("N");
    form.IsNew = QStringLiteral("1");
    form.Category = QStringLiteral("Work");
    form.Theme = QStringLiteral("Blue");
    if (collapsedSet)
        form.Collapsed = true;
    if (alarmSet)
        form.AlarmDate = QStringLiteral("2025-03-08 07:00:00");
    pugi::xml_document doc;
    cNote::WriteReceivedForm(doc.append_child("note"), form);
    std::ostringstream out;
    doc.first_child().print(out, "", pugi::format_raw);
    QCOMPARE(QByteArray::fromStdString(out.str()), element);
}

void tst_NoteStore::manualOffKeepsOldManualFont()
{
    BoundNote note({{"manual", "False"}, {"manualfont", "Old Font"}});
    note.record.ManualFont = QStringLiteral("Kept");
    note.record.Load();
    QCOMPARE(note.record.ManualFont, QStringLiteral("Kept"));
    note.record.ManualFont = QStringLiteral("New Font");
    note.record.Save();
    QCOMPARE(note.attribute("manualfont"), QStringLiteral("Old Font"));
}

void tst_NoteStore::messageControlCharacters()
{
    BoundNote note;
    note.record.Message = QString("a") + QChar(7) + "b" + QChar(27) + "c\td\ne\rf";
    note.record.Save();
    const QString expected = "abc\td\ne\rf";
    QCOMPARE(note.record.Message, expected);
    QCOMPARE(QString::fromUtf8(QByteArray::fromBase64(note.element.attribute("message").value())), expected);
}

void tst_NoteStore::messageBase64Forms_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("message");
    QTest::newRow("no-padding") << QByteArray("YWJj") << QStringLiteral("abc");
    QTest::newRow("one-padding") << QByteArray("YWJjZGU=") << QStringLiteral("abcde");
    QTest::newRow("two-padding") << QByteArray("YWJjZA==") << QStringLiteral("abcd");
    QTest::newRow("plus-and-slash") << QByteArray("Pz4/Pj4+") << QStringLiteral("?>?>>>");
    QTest::newRow("utf8") << QStringLiteral("Grüße ✓").toUtf8().toBase64() << QStringLiteral("Grüße ✓");
    QTest::newRow("line-broken") << QByteArray("YWJj\nZGVm") << QStringLiteral("abcdef");
    QTest::newRow("unpadded") << QByteArray("YWI") << QStringLiteral("ab");
    QTest::newRow("leading-blank") << QByteArray(" YWJj") << QStringLiteral("abc");
}

void tst_NoteStore::messageBase64Forms()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, message);
    BoundNote note({{"message", stored}});
    note.record.Load();
    QCOMPARE(note.record.Message, message);
}

void tst_NoteStore::messageLineBreaksBecomeLineFeeds()
{
    BoundNote note({{"message", QByteArray("one\r\ntwo\rthree\nfour").toBase64()}});
    note.record.Load();
    QCOMPARE(note.record.Message, QStringLiteral("one\ntwo\nthree\nfour"));
}

// A record saved again writes its message as it stands now, whatever happened since the last save.
void tst_NoteStore::savedMessageFollowsEveryChange_data()
{
    QTest::addColumn<QString>("between");
    QTest::addColumn<QString>("expected");
    QTest::newRow("unchanged") << "nothing"
                               << "first text";
    QTest::newRow("changed-same-length") << "edit"
                                         << "first test";
    QTest::newRow("control-character-typed") << "control"
                                             << "first text";
    QTest::newRow("element-rewritten-and-read") << "reload"
                                                << "first text";
    QTest::newRow("attribute-removed") << "remove"
                                       << "first text";
    QTest::newRow("bound-to-another-element") << "rebind"
                                              << "first text";
}

void tst_NoteStore::savedMessageFollowsEveryChange()
{
    QFETCH(QString, between);
    QFETCH(QString, expected);
    BoundNote note;
    note.record.Message = QStringLiteral("first text");
    note.record.Save();
    pugi::xml_node written = note.element;
    if (between == QLatin1String("edit")) {
        note.record.Message = QStringLiteral("first test");
    } else if (between == QLatin1String("control")) {
        note.record.Message = QStringLiteral("first\x07 text");
    } else if (between == QLatin1String("reload")) {
        note.element.attribute("message").set_value(QByteArray("other").toBase64().constData());
        note.record.Load();
        QCOMPARE(note.record.Message, QStringLiteral("other"));
        note.record.Message = QStringLiteral("first text");
    } else if (between == QLatin1String("remove")) {
        note.element.remove_attribute("message");
    } else if (between == QLatin1String("rebind")) {
        written = note.element.parent().append_child("note");
        written.append_attribute("message").set_value(QByteArray("other").toBase64().constData());
        note.record.Note = written;
    }
    note.record.Save();
    QCOMPARE(QString::fromUtf8(QByteArray::fromBase64(written.attribute("message").value())), expected);
}

void tst_NoteStore::detachedRecordWritesNothing()
{
    cNote record;
    record.Message = QStringLiteral("preview");
    record.Save();
    record.Load();
    QCOMPARE(record.Message, QStringLiteral("preview"));
    QCOMPARE(record.Origin, QStringLiteral("H"));
    QCOMPARE(record.Coordinates, QStringLiteral("0,0,0,0"));
}

void tst_NoteStore::checksum_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << ""
                           << "000000000000000";
    QTest::newRow("abc") << "abc"
                         << "000001497598152";
    QTest::newRow("umlauts-utf8") << "Grüße"
                                  << "000001093960656";
    QTest::newRow("negative-crc") << "Hello"
                                  << "-000000259046039";
}

void tst_NoteStore::checksum()
{
    QFETCH(QString, message);
    QFETCH(QString, expected);
    QCOMPARE(zOrovGlobals::zOrovCRCCalculate(message), expected);
}

void tst_NoteStore::firstContentFromDefaultNotes()
{
    QVERIFY(!BundleResources::text("defaultnotes.txt").isEmpty());
    cNotes store;
    store.Load();
    QVERIFY(store.Root);
    QVERIFY(QFile::exists(notesPath()));
    QCOMPARE(store.NoteArray.size(), 3);
    QSet<QString> ids;
    for (const auto &record : store.NoteArray) {
        QCOMPARE(record->Theme, QStringLiteral("Default"));
        QCOMPARE(record->Category, QStringLiteral("Default"));
        QCOMPARE(record->Origin, QStringLiteral("H"));
        QVERIFY(record->IsNew);
        QVERIFY(!record->Message.isEmpty());
        QVERIFY(QRegularExpression("^1\\d{12}$").match(record->ID).hasMatch());
        ids.insert(record->ID);
    }
    QCOMPARE(ids.size(), 3);

    // The whole text has "Default" replaced, so no Base64 value may hold it by chance.
    pugi::xml_document doc;
    const QByteArray text = BundleResources::bytes("defaultnotes.txt");
    QVERIFY(doc.load_buffer(text.constData(), size_t(text.size())));
    for (pugi::xml_node note : doc.document_element().child("notes").children())
        QVERIFY(
            !QString::fromUtf8(note.attribute("message").value()).contains("default", Qt::CaseInsensitive));
}

void tst_NoteStore::firstContentWithoutResource()
{
    BundleResources::release();
    Q_CLEANUP_RESOURCE(quillet_data);
    QVERIFY(BundleResources::text("defaultnotes.txt").isEmpty());
    cNotes store;
    store.Load();
    BundleResources::release();
    Q_INIT_RESOURCE(quillet_data);

    QVERIFY(store.Root);
    QCOMPARE(store.NoteArray.size(), 0);
    QCOMPARE(withoutVersionNames(readBytes(notesPath())),
             QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><notes/></root>"));
}

void tst_NoteStore::unreadableFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty-file") << QByteArray();
    QTest::newRow("malformed") << QByteArray("<root><notes><note id=\"1\"></root>");
}

void tst_NoteStore::unreadableFile()
{
    QFETCH(QByteArray, content);
    writeBytes(notesPath(), content);
    AlertSink alerts;
    cNotes store;
    const StoreResult loaded = store.Load();
    QVERIFY(!store.Root);
    // The store says what failed and shows nothing; the note manager tells the user.
    QCOMPARE(alerts.count(), 0);
    QCOMPARE(loaded.status, StoreResult::Status::Unreadable);
    QCOMPARE(loaded.file, notesPath());
    QCOMPARE(loaded.tag, QStringLiteral("cNotes/Load"));
    QVERIFY2(loaded.technicalLine().startsWith("XmlException Error "), qPrintable(loaded.technicalLine()));
    gStoreAlert(loaded);
    QCOMPARE(alerts.count(), 1);
    const QString fault = storeAlertFault(alerts.alerts().first(), notesPath(), "cNotes/Load");
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    // An unreadable file is never written over.
    QCOMPARE(store.Save().status, StoreResult::Status::Skipped);
    QCOMPARE(readBytes(notesPath()), content);
}

void tst_NoteStore::damagedFileKeepsWholeNotes_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("ids");
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><notes>\n" +
                            noteElement("1001") + noteElement("1002", " title=\"a &gt; b\"") + "\n" +
                            noteElement("1003") + "\n";
    const QByteArray last = noteElement("1004");
    const QByteArray whole = head + last + "</notes></root>";
    const QStringList all{"1001", "1002", "1003", "1004"};
    const QStringList three{"1001", "1002", "1003"};
    QTest::newRow("inside-a-note") << whole.left(head.size() + last.indexOf(" message")) << three;
    QTest::newRow("inside-an-attribute") << whole.left(head.size() + last.indexOf("message=") + 14) << three;
    QTest::newRow("inside-the-last-note-end") << whole.left(head.size() + last.size() - 1) << three;
    QTest::newRow("before-the-last-note-name") << whole.left(head.size() + 1) << three;
    QTest::newRow("after-the-last-note") << whole.left(head.size() + last.size()) << all;
    QTest::newRow("inside-the-notes-end") << whole.left(whole.indexOf("</notes>") + 5) << all;
    QTest::newRow("inside-the-root-end") << whole.left(whole.size() - 3) << all;
    QTest::newRow("garbage-after-two") << QByteArray("<root><notes>" + noteElement("1001") +
                                                     noteElement("1002") + "<<note id=\"3\"/></notes></root>")
                                       << QStringList{"1001", "1002"};
    QTest::newRow("cut-before-any-note") << QByteArray("<root><notes><no") << QStringList();
}

// A damaged notes file gives back exactly the notes that were whole before the damage.
void tst_NoteStore::damagedFileKeepsWholeNotes()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, ids);
    const cNotes::Recovery recovered = cNotes::recoverWholeNotes(content);
    QVERIFY(recovered.isNotesFile);
    QCOMPARE(recovered.count, ids.size());
    writeBytes(notesPath(), recovered.document);
    cNotes store;
    QVERIFY(store.Load().ok());
    QStringList loaded;
    for (const auto &record : std::as_const(store.NoteArray))
        loaded << record->ID;
    QCOMPARE(loaded, ids);
    // What was read is read unchanged.
    if (!ids.isEmpty())
        QCOMPARE(store.NoteArray.constFirst()->Message, QStringLiteral("text of 1001"));
}

void tst_NoteStore::lastNotesElementWins()
{
    writeBytes(notesPath(), "<root><notes>" + noteElement("1000000000001") + "</notes><notes>" +
                                noteElement("1000000000002") + "</notes></root>");
    cNotes store;
    store.Load();
    QCOMPARE(store.NoteArray.size(), 1);
    QCOMPARE(store.NoteArray.first()->ID, QStringLiteral("1000000000002"));
    store.Save();
    QVERIFY(readBytes(notesPath()).contains("1000000000001"));
}

void tst_NoteStore::notesElementAnyCase()
{
    writeBytes(notesPath(), "<root><NOTES>" + noteElement("1000000000001") + "</NOTES></root>");
    cNotes store;
    store.Load();
    QCOMPARE(store.NoteArray.size(), 1);
    QCOMPARE(store.NoteArray.first()->Message, QStringLiteral("text of 1000000000001"));
}

void tst_NoteStore::documentWithoutNotesGetsOne()
{
    writeBytes(notesPath(), "<root><other/></root>");
    cNotes store;
    store.Load();
    QVERIFY(store.Root);
    QVERIFY(store.Notes);
    store.PutNote(store.CreateNote());
    QCOMPARE(store.NoteArray.size(), 1);
}

void tst_NoteStore::noteIDs_data()
{
    QTest::addColumn<QByteArray>("notes");
    QTest::addColumn<QString>("expected");
    QTest::newRow("server-local-server")
        << noteElement("012") + noteElement("1000000000001") + noteElement("077") << "12.77";
    QTest::newRow("none") << noteElement("1000000000001") + noteElement("2000000000001") << "";
    QTest::newRow("server-last-no-trailing-dot") << noteElement("05") + noteElement("1000000000001") << "5";
    QTest::newRow("zero-left-out") << noteElement("0") + noteElement("00") + noteElement("034") << "34";
}

void tst_NoteStore::noteIDs()
{
    QFETCH(QByteArray, notes);
    QFETCH(QString, expected);
    writeBytes(notesPath(), "<root><notes>" + notes + "</notes></root>");
    cNotes store;
    store.Load();
    QCOMPARE(store.GetNoteIDs(), expected);
}

void tst_NoteStore::lookUpIgnoresCaseAndTakesLast()
{
    writeBytes(notesPath(), "<root><notes>" + noteElement("ABC", " from=\"first\"") +
                                noteElement("abc", " from=\"second\"") + "</notes></root>");
    cNotes store;
    store.Load();
    QVERIFY(store.NoteExists("aBc"));
    QCOMPARE(store.GetNote("abc")->From, QStringLiteral("second"));
    QVERIFY(!store.GetNote("abd"));

    // A created element has no record until it is put.
    pugi::xml_node fresh = store.CreateNote("me");
    fresh.append_attribute("id").set_value("xyz");
    QVERIFY(!store.NoteExists("xyz"));
    store.PutNote(fresh);
    QVERIFY(store.NoteExists("XYZ"));
}

void tst_NoteStore::removedRecordIsUnbound()
{
    writeBytes(notesPath(), "<root><notes>" + noteElement("1000000000001") + noteElement("1000000000002") +
                                "</notes></root>");
    cNotes store;
    store.Load();
    std::shared_ptr<cNote> held = store.GetNote("1000000000001");
    store.DeleteNote("1000000000001");
    QCOMPARE(store.NoteArray.size(), 1);
    QVERIFY(!held->Note);
    held->Message = "late change";
    held->Save(); // writes nothing, touches no freed element
    store.Save();
    QVERIFY(!readBytes(notesPath()).contains("<note id=\"1000000000001\""));
    QCOMPARE(held->Message, QStringLiteral("late change"));

    // Dropping the store unbinds what is left.
    std::shared_ptr<cNote> other = store.GetNote("1000000000002");
    store.Load();
    QVERIFY(!other->Note);
}

void tst_NoteStore::deleteRecordRemovesItsOwnElement()
{
    writeBytes(notesPath(), "<root><notes>" + noteElement("1000000000001", " from=\"first\"") +
                                noteElement("1000000000001", " from=\"second\"") + "</notes></root>");
    cNotes store;
    store.Load();
    std::shared_ptr<cNote> first = store.NoteArray.first();
    QVERIFY(store.DeleteRecord(first));
    QVERIFY(!store.DeleteRecord(first));
    const QByteArray file = readBytes(notesPath());
    QVERIFY(!file.contains("from=\"first\""));
    QVERIFY(file.contains("from=\"second\""));
    QCOMPARE(store.NoteArray.size(), 1);
}

void tst_NoteStore::deleteAllKeepsOtherChildren()
{
    writeBytes(notesPath(), "<root><keep/><notes>" + noteElement("1000000000001") + "</notes></root>");
    cNotes store;
    store.Load();
    std::shared_ptr<cNote> held = store.NoteArray.first();
    store.DeleteAllNotes();
    QVERIFY(!held->Note);
    QCOMPARE(store.NoteArray.size(), 0);
    // The other child stays; the notes go, named in the list of removals for other programs.
    pugi::xml_document written;
    const QByteArray bytes = readBytes(notesPath());
    QVERIFY(written.load_buffer(bytes.constData(), size_t(bytes.size())));
    QStringList children;
    for (pugi::xml_node child : written.document_element().children())
        children << QString::fromUtf8(child.name());
    QCOMPARE(children, (QStringList{"keep", "merge", "notes", "written"}));
    QVERIFY(!written.document_element().child("notes").first_child());
    QCOMPARE(QByteArray(written.document_element().child("merge").child("removed").attribute("id").value()),
             QByteArray("1000000000001"));
}

void tst_NoteStore::controlCharacterInSenderKeepsFileReadable()
{
    cNotes store;
    store.Load();
    pugi::xml_node element = store.CreateNote();
    element.append_attribute("id").set_value("1000000000009");
    store.PutNote(element);
    std::shared_ptr<cNote> record = store.GetNote("1000000000009");
    record->From = QString("Ann") + QChar(1) + "e";
    record->Category = QString("Work") + QChar(11);
    record->Save();
    store.Save();

    AlertSink alerts;
    cNotes again;
    again.Load();
    QCOMPARE(alerts.count(), 0);
    QVERIFY(again.Root);
    QCOMPARE(again.GetNote("1000000000009")->From, QStringLiteral("Anne"));
    QCOMPARE(again.GetNote("1000000000009")->Category, QStringLiteral("Work"));
}

void tst_NoteStore::putNoteRefusesForeignElement()
{
    cNotes store;
    store.Load();
    const qsizetype before = store.NoteArray.size();
    pugi::xml_document other;
    store.PutNote(other.append_child("note"));
    QCOMPARE(store.NoteArray.size(), before);
}

void tst_NoteStore::savedFileHoldsEveryChange_data()
{
    // What happens between two saves of a store; the second save's file must hold all of it, also
    // where the save only puts new notes into the text of the first.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("between");
    const QByteArray two =
        "<root><notes>" + noteElement("1000000000001") + noteElement("1000000000002") + "</notes>";
    QTest::newRow("new notes") << two + "</root>"
                               << "new";
    QTest::newRow("new note changed after it was made") << two + "</root>"
                                                        << "new changed";
    QTest::newRow("earlier note changed") << two + "</root>"
                                          << "earlier changed";
    QTest::newRow("earlier note removed") << two + "</root>"
                                          << "earlier removed";
    QTest::newRow("new note taken out again") << two + "</root>"
                                              << "new taken out";
    QTest::newRow("note of the last save changed") << two + "</root>"
                                                   << "saved changed";
    QTest::newRow("after a failed save") << two + "</root>"
                                         << "failed save";
    QTest::newRow("no notes at the last save") << QByteArray("<root><notes/></root>") << "new";
    QTest::newRow("notes element not the last") << two + "<other/></root>"
                                                << "new";
}

void tst_NoteStore::savedFileHoldsEveryChange()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, between);
    writeBytes(notesPath(), file);
    cNotes store;
    QVERIFY(store.Load().ok());
    QVERIFY(store.Save().ok());
    qint64 next = 1000000000100;
    const auto add = [&store, &next] {
        pugi::xml_node element = store.CreateNote();
        cNote::ReceivedForm form;
        form.ID = QString::number(next++);
        form.From = QStringLiteral("Bob");
        form.Message = QStringLiteral("received as ") + form.ID;
        cNote::WriteReceivedForm(element, form);
        store.PutNote(element);
        return store.GetNote(form.ID);
    };
    const auto change = [](const std::shared_ptr<cNote> &record) {
        QVERIFY(record);
        record->Message = QStringLiteral("changed");
        record->Save();
    };
    add();
    if (between == QLatin1String("new changed")) {
        change(add());
    } else if (between == QLatin1String("earlier changed")) {
        change(store.GetNote(QStringLiteral("1000000000001")));
    } else if (between == QLatin1String("earlier removed")) {
        // The removal saves on its own; the store is then saved again after another note.
        QVERIFY(store.DeleteRecord(store.GetNote(QStringLiteral("1000000000002"))));
        add();
    } else if (between == QLatin1String("new taken out")) {
        // As a received note that could not be made is taken out again.
        store.Notes.remove_child(store.CreateNote());
    } else if (between == QLatin1String("saved changed")) {
        const std::shared_ptr<cNote> saved = add();
        QVERIFY(store.Save().ok());
        change(saved);
    } else if (between == QLatin1String("failed save")) {
        const QByteArray before = readBytes(notesPath());
        {
            FileSizeLimit limit(rlim_t(before.size() + 10));
            QVERIFY(limit.ok());
            QCOMPARE(store.Save().status, StoreResult::Status::NotWritten);
        }
        QCOMPARE(readBytes(notesPath()), before);
        change(store.GetNote(QStringLiteral("1000000000001")));
    }
    add();
    QVERIFY(store.Save().ok());
    QCOMPARE(readBytes(notesPath()), store.documentBytes());
    // And it reads back as the same notes.
    cNotes again;
    QVERIFY(again.Load().ok());
    QCOMPARE(again.documentBytes(), store.documentBytes());
}

void tst_NoteStore::savedFileBytes()
{
    // The file, byte for byte, as the store has always written it: every record written back (in
    // order, out of order, repeated, foreign and missing attributes), one changed, one received.
    writeBytes(notesPath(), readBytes(QFINDTESTDATA("data/notes-mixed.xml")));
    cNotes store;
    QVERIFY(store.Load().ok());
    for (const std::shared_ptr<cNote> &record : std::as_const(store.NoteArray))
        record->Save();
    const std::shared_ptr<cNote> later = store.GetNote(QStringLiteral("1000000000004"));
    QVERIFY(later);
    later->Message = QStringLiteral("changed\nnow");
    later->Coordinates = QStringLiteral("1,2,3,4");
    later->Manual = true;
    later->ManualFont = QStringLiteral("Times");
    later->Save();
    cNote::ReceivedForm form;
    form.ID = QStringLiteral("1000000000005");
    form.From = QStringLiteral("Dee");
    form.Message = QStringLiteral("received");
    form.Category = QStringLiteral("Work");
    form.FromHost = QStringLiteral("dee-pc");
    const pugi::xml_node element = store.CreateNote();
    cNote::WriteReceivedForm(element, form);
    store.PutNote(element);
    QVERIFY(store.Save().ok());
    // The note made here carries its birth, drawn at random when it is first written.
    QByteArray saved = readBytes(notesPath());
    const QRegularExpression birth(QStringLiteral(" birth=\"[0-9a-f]{16}\""));
    QCOMPARE(QString::fromLatin1(saved).count(birth), 1);
    saved = QString::fromLatin1(saved).remove(birth).toLatin1();
    QCOMPARE(withoutVersionNames(saved), readBytes(QFINDTESTDATA("data/notes-mixed-saved.xml")));
}

void tst_NoteStore::failedSaveKeepsOldFileAndWarnsOnce()
{
    writeBytes(notesPath(), "<root><notes>" + noteElement("1000000000001") + "</notes></root>");
    cNotes store;
    store.Load();
    store.Save();
    const QByteArray old = readBytes(notesPath());
    for (int i = 0; i < 50; ++i) {
        pugi::xml_node element = store.CreateNote();
        element.append_attribute("id").set_value(QByteArray::number(1000000000100LL + i).constData());
        element.append_attribute("message").set_value(QByteArray(200, 'x').constData());
    }

    AlertSink alerts;
    StoreResult failed;
    {
        FileSizeLimit limit(rlim_t(old.size() + 10));
        QVERIFY(limit.ok());
        // The store itself says what failed, with the system's own reason, and shows nothing.
        failed = store.Save();
        QCOMPARE(alerts.count(), 0);
        // The note manager tells the user, once.
        zOrovGlobals::zOrovSaveStore(store);
        zOrovGlobals::zOrovSaveStore(store);
    }
    QCOMPARE(failed.status, StoreResult::Status::NotWritten);
    QCOMPARE(failed.file, notesPath());
    QVERIFY2(failed.error.contains(QStringLiteral("File too large")), qPrintable(failed.error));
    QCOMPARE(readBytes(notesPath()), old);
    QCOMPARE(alerts.count(), 1);
    QCOMPARE(alerts.alerts().first().icon, gAlert::Icon::Warning);
    // The system's own reason, not "Unknown error".
    QVERIFY2(alerts.alerts().first().explanation.contains(QStringLiteral("File too large")),
             qPrintable(alerts.alerts().first().explanation));

    // After a successful save a new failure is reported again.
    QVERIFY(zOrovGlobals::zOrovSaveStore(store).ok());
    QVERIFY(readBytes(notesPath()).size() > old.size());
    pugi::xml_node more = store.CreateNote();
    more.append_attribute("message").set_value(QByteArray(500, 'y').constData());
    {
        FileSizeLimit limit(rlim_t(old.size() + 10));
        zOrovGlobals::zOrovSaveStore(store);
    }
    QCOMPARE(alerts.count(), 2);
}

void tst_NoteStore::fullDiskGivesTheSystemsReason()
{
    const QString folder = home().path() + QStringLiteral("/full");
    QVERIFY(QDir().mkpath(folder));
    if (QProcess::execute(QStringLiteral("mount"), {"-t", "tmpfs", "-o", "size=16k", "tmpfs", folder}) != 0)
        QSKIP("no tmpfs mount here");
    const QString error =
        FileIO::writeFileAtomically(folder + QStringLiteral("/Quillets"), QByteArray(1 << 20, 'x'));
    const QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    QProcess::execute(QStringLiteral("umount"), {folder});
    QCOMPARE(error, QStringLiteral("No space left on device"));
    QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char(' ')))); // no temporary file stays
}

void tst_NoteStore::staleTemporaryFilesGoAtLoad_data()
{
    // Only what a cut save of this program left goes: a file with the program's mark in its name
    // that does not read as a whole file. The user's own copies beside the notes file stay, whatever
    // their names.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("what");   // what stands at the name
    QTest::addColumn<int>("ageSeconds"); // how long before now it was last written
    QTest::addColumn<bool>("removed");
    const QString marked =
        ReplaceFile::temporaryPrefix(QStringLiteral("Quillets")) + QStringLiteral("aB3xQ9");
    QTest::newRow("interrupted-save") << marked << "cut" << 3600 << true;
    QTest::newRow("save-under-way-now") << marked << "cut" << -60 << false;
    QTest::newRow("whole-file-as-the-notes-file-removed") << marked << "whole" << 3600 << true;
    QTest::newRow("whole-file-as-a-kept-copy-removed") << marked << "whole, copied" << 3600 << true;
    QTest::newRow("whole-other-file-becomes-a-copy") << marked << "whole other" << 3600 << true;
    QTest::newRow("whole-other-file-under-way-now-kept") << marked << "whole other" << -60 << false;
    QTest::newRow("link-with-the-mark-not-followed") << marked << "link to a cut file" << 3600 << false;
    QTest::newRow("hard-link-with-the-mark-kept") << marked << "hard link to a cut file" << 3600 << false;
    QTest::newRow("other-length-kept") << marked.chopped(1) << "cut" << 3600 << false;
    QTest::newRow("other-file-kept") << ReplaceFile::temporaryPrefix(QStringLiteral("Other")) + "aB3xQ9"
                                     << "cut" << 3600 << false;
    QTest::newRow("a-word-kept") << "Quillets.backup"
                                 << "cut" << 3600 << false;
    QTest::newRow("a-capitalised-word-kept") << "Quillets.Backup"
                                             << "cut" << 3600 << false;
    for (const char *name :
         {"Quillets.bak001", "Quillets.copy01", "Quillets.v2copy", "Quillets.2024v1", "Quillets.myCopy"})
        QTest::newRow(qPrintable(QStringLiteral("users-copy-%1-kept").arg(QLatin1String(name).mid(9))))
            << name << "whole" << 86400 << false;
    // Older saves named their temporary files so, without a mark: such a name is no proof.
    QTest::newRow("old-pattern-whole-kept") << "Quillets.aB3xQ9"
                                            << "whole" << 3600 << false;
    QTest::newRow("old-pattern-cut-kept") << "Quillets.aB3xQ9"
                                          << "cut" << 3600 << false;
}

void tst_NoteStore::staleTemporaryFilesGoAtLoad()
{
    QFETCH(QString, name);
    QFETCH(QString, what);
    QFETCH(int, ageSeconds);
    QFETCH(bool, removed);
    const QByteArray whole = "<root><notes>" + noteElement("1000000000001") + "</notes></root>";
    writeBytes(notesPath(), whole);
    const QString leftover = home().documentsFolder() + QLatin1Char('/') + name;
    const QString outside = home().path() + QStringLiteral("/outside leftover");
    const QByteArray cut = "<?xml version=\"1.0\"?><root><no";
    // Another version's bytes, as a save of another program on the same file, cut before its rename.
    const QByteArray other = "<root><notes>" + noteElement("1000000000002") + "</notes></root>";
    const QByteArray bytes = what == "whole" ? whole : what.startsWith("whole") ? other : cut;
    const auto copies = [this] {
        return QDir(home().documentsFolder())
            .entryList({QStringLiteral("Quillets (other version *")}, QDir::Files);
    };
    for (const QString &old : copies())
        QFile::remove(home().documentsFolder() + QLatin1Char('/') + old);
    if (what == "whole, copied")
        writeBytes(notesPath() + QStringLiteral(" (other version 2001-01-01 00.00.00)"), other);
    writeBytes(what.contains("link") ? outside : leftover, bytes);
    if (what == "link to a cut file")
        QVERIFY(QFile::link(outside, leftover));
    else if (what == "hard link to a cut file")
        QCOMPARE(::link(QFile::encodeName(outside).constData(), QFile::encodeName(leftover).constData()), 0);
    const auto cleanUp = qScopeGuard([&] {
        QFile::remove(leftover);
        QFile::remove(outside);
    });
    QFile file(leftover); // a link's file, through it
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds),
                             QFileDevice::FileModificationTime));
    file.close();
    cNotes store;
    store.Load();
    QVERIFY(store.Root);
    const QFileInfo after(leftover);
    QCOMPARE(!after.exists() && !after.isSymLink(), removed);
    if (!removed) {
        QCOMPARE(after.isSymLink(), what == "link to a cut file");
        QCOMPARE(readBytes(leftover), bytes);
    }
    if (what.contains("link"))
        QCOMPARE(readBytes(outside), cut);
    // What differs from the notes file and every copy becomes a copy the user is told of; once.
    const bool copied = what == "whole, copied" || (what == "whole other" && removed);
    QCOMPARE(copies().size(), copied ? 1 : 0);
    if (copied)
        QCOMPARE(readBytes(home().documentsFolder() + QLatin1Char('/') + copies().first()), other);
    const std::optional<cNotes::OtherVersion> told = store.takeOtherVersion();
    QCOMPARE(bool(told), what == "whole other" && removed);
    if (told)
        QCOMPARE(told->leftovers,
                 QStringList{home().documentsFolder() + QLatin1Char('/') + copies().first()});
}

// A save cut in the middle of its write (the process killed by the system, here for passing the
// file size limit): the notes file stays whole as it was, and the temporary file the cut write left
// goes at a later start.
void tst_NoteStore::cutSaveLeavesTheFileWhole()
{
    const QString folder = home().documentsFolder();
    const QString prefix = ReplaceFile::temporaryPrefix(QStringLiteral("Quillets"));
    writeBytes(notesPath(), "<root><notes>" + noteElement("1000000000001") + "</notes></root>");
    const QByteArray before = readBytes(notesPath());
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUILLET_CUT_SAVE_FILE"), notesPath());
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("cutSaveChild")});
    QVERIFY(child.waitForFinished(120000));
    const QByteArray output = child.readAllStandardOutput() + child.readAllStandardError();
    QVERIFY2(child.exitStatus() == QProcess::CrashExit, output.constData());
    QCOMPARE(readBytes(notesPath()), before);
    const QStringList left = QDir(folder).entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden);
    QCOMPARE(left.size(), 1);
    const QString leftover = folder + QLatin1Char('/') + left.first();
    QCOMPARE(QFileInfo(leftover).size(), qint64(kCutSaveBytes));
    {
        // Written after this program started, so perhaps by another one still writing: kept.
        cNotes store;
        QVERIFY(store.Load().ok());
        QVERIFY(QFileInfo::exists(leftover));
    }
    QFile file(leftover);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    file.close();
    cNotes store;
    QVERIFY(store.Load().ok());
    QVERIFY(!QFileInfo::exists(leftover));
    QCOMPARE(readBytes(notesPath()), before);
}

void tst_NoteStore::cutSaveChild()
{
    const QString file = qEnvironmentVariable("QUILLET_CUT_SAVE_FILE");
    if (file.isEmpty())
        QSKIP("run by cutSaveLeavesTheFileWhole in a process of its own");
    zOrovGlobals::setINotesLastFileInUse(file);
    cNotes store;
    QVERIFY(store.Load().ok());
    for (int i = 0; i < 200; ++i) {
        pugi::xml_node element = store.CreateNote();
        element.append_attribute("id").set_value(QByteArray::number(1000000000100LL + i).constData());
        element.append_attribute("message").set_value(QByteArray(1024, 'm').constData());
        store.PutNote(element);
    }
    QVERIFY(store.documentBytes().size() > 2 * kCutSaveBytes);
    // The first write past the limit ends the process; no core file.
    const rlimit noCore{0, 0};
    QCOMPARE(setrlimit(RLIMIT_CORE, &noCore), 0);
    rlimit size;
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &size), 0);
    size.rlim_cur = kCutSaveBytes;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &size), 0);
    std::signal(SIGXFSZ, SIG_DFL);
    store.Save();
    QFAIL("the save went on past the file size limit");
}

void tst_NoteStore::cancelledSaveDialogWritesNothing()
{
    zOrovGlobals::setINotesLastFileInUse(QString());
    int asked = 0;
    zOrovGlobals::zOrovSetSaveFileChooser([&asked](const QString &name) {
        ++asked;
        [&] {
            QCOMPARE(name, QStringLiteral("Quillets"));
        }();
        return QString();
    });
    cNotes store;
    // The store asks nobody: it says it has no file, and the note manager asks.
    QCOMPARE(store.Load().status, StoreResult::Status::NoFile);
    QCOMPARE(asked, 0);
    zOrovGlobals::zOrovSaveStore(store);
    QCOMPARE(asked, 1);
    QVERIFY(store.Root); // the default notes stay in memory
    QCOMPARE(store.NoteArray.size(), 3);
    zOrovGlobals::zOrovSaveStore(store);
    QCOMPARE(asked, 1);
    QVERIFY(store.File.isEmpty());
    store.askForFileAgain();
    zOrovGlobals::zOrovSaveStore(store);
    QCOMPARE(asked, 2);
}

void tst_NoteStore::chosenFileIsRemembered()
{
    zOrovGlobals::setINotesLastFileInUse(QString());
    const QString chosen = home().path() + QStringLiteral("/elsewhere/My notes");
    zOrovGlobals::zOrovSetSaveFileChooser([&chosen](const QString &) { return chosen; });
    gPreferences::gPref().LocalPath.clear();
    cNotes store;
    store.Load();
    QVERIFY(zOrovGlobals::zOrovSaveStore(store).ok());
    QCOMPARE(store.File, chosen);
    QVERIFY(QFile::exists(chosen));
    QCOMPARE(zOrovGlobals::iNotesLastFileInUse(), chosen);
    QCOMPARE(gPreferences::gPref().LocalPath, chosen);
    QCOMPARE(store.NoteArray.size(), 3);
}

void tst_NoteStore::newIdentifiersAreUnique()
{
    const QDateTime moment(QDate(2024, 5, 6), QTime(7, 8, 9));
    const QString first = zOrovGlobals::zOrovNewNoteID("1", moment);
    QCOMPARE(first.size(), 13);
    QVERIFY(first.startsWith("1"));
    // Without a store every identifier is free.
    QCOMPARE(zOrovGlobals::zOrovNewNoteID("1", moment), first);
}

void tst_NoteStore::journal_data()
{
    // Notes received alone go to the journal beside the notes file; a load takes in its whole
    // entries and writes the file whole. Three notes are journaled, one save each, then "what"
    // happens; "kept" are the received notes a new load finds.
    QTest::addColumn<QString>("what");
    QTest::addColumn<QStringList>("kept");
    QTest::addColumn<bool>("journalStays");
    const QStringList all{"1000000000100", "1000000000101", "1000000000102"};
    QTest::newRow("journal-appended-then-loaded") << "nothing" << all << false;
    QTest::newRow("torn-tail-dropped") << "cut inside the last entry" << all.mid(0, 2) << false;
    QTest::newRow("crc-mismatch-stops") << "byte changed in the second entry" << all.mid(0, 1) << false;
    QTest::newRow("duplicate-after-crash-not-doubled") << "crash after the whole write" << all << false;
    QTest::newRow("fold-on-other-save") << "earlier note changed" << all << false;
    QTest::newRow("fold-past-share") << "large notes" << all << false;
    // The store keeps the journal open from one note to the next: one removed meanwhile (by
    // someone else) must not take the next notes with it where no load finds them.
    QTest::newRow("removed-between-appends") << "journal removed after the first note" << all.mid(1) << false;
    QTest::newRow("notes-file-unreadable-keeps-journal") << "notes file damaged" << QStringList() << true;
}

void tst_NoteStore::journal()
{
    QFETCH(QString, what);
    QFETCH(QStringList, kept);
    QFETCH(bool, journalStays);
    const QString journalPath = NotesJournal::pathFor(notesPath());
    writeBytes(notesPath(), "<root><notes>" + noteElement("1000000000001") + "</notes></root>");
    const QByteArray large(1100 * 1024, 'L');
    {
        cNotes store;
        QVERIFY(store.Load().ok());
        QVERIFY(store.Save().ok());
        const QByteArray saved = readBytes(notesPath());
        for (int i = 0; i < 3; ++i) {
            cNote::ReceivedForm form;
            form.ID = QString::number(1000000000100LL + i);
            form.From = QStringLiteral("Bob");
            form.Message = what == QLatin1String("large notes") ? QString::fromLatin1(large) : form.ID;
            pugi::xml_node element = store.CreateNote();
            cNote::WriteReceivedForm(element, form);
            store.PutNote(element);
            QVERIFY(store.Save(cNotes::Write::MayJournal).ok());
            if (i == 0 && what == QLatin1String("journal removed after the first note"))
                QVERIFY(QFile::remove(journalPath));
        }
        if (what == QLatin1String("large notes")) {
            // Past a share of the file (or the least size) the journal goes into the file.
            QVERIFY(!QFileInfo::exists(journalPath));
            QCOMPARE(readBytes(notesPath()), store.documentBytes());
        } else {
            // The file is as before; the journal holds the notes.
            QCOMPARE(readBytes(notesPath()), saved);
            const int journaled = what == QLatin1String("journal removed after the first note") ? 2 : 3;
            QCOMPARE(int(NotesJournal::read(journalPath, 1 << 20).entries.size()), journaled);
            QVERIFY(store.journalPending());
            // The notes in it are the owner's alone.
            QCOMPARE(QFile::permissions(journalPath) &
                         (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                     QFile::Permissions());
        }
        if (what == QLatin1String("earlier note changed")) {
            const std::shared_ptr<cNote> earlier = store.GetNote(QStringLiteral("1000000000001"));
            earlier->Message = QStringLiteral("changed");
            earlier->Save();
            QVERIFY(store.Save(cNotes::Write::MayJournal).ok());
            QVERIFY(!QFileInfo::exists(journalPath));
            QVERIFY(!store.journalPending());
            QCOMPARE(readBytes(notesPath()), store.documentBytes());
        } else if (what == QLatin1String("crash after the whole write")) {
            const QByteArray journal = readBytes(journalPath);
            QVERIFY(store.Save().ok());
            QVERIFY(!QFileInfo::exists(journalPath));
            writeBytes(journalPath, journal); // as if the removal never came
        }
    }
    const QByteArray journal = readBytes(journalPath);
    if (what == QLatin1String("cut inside the last entry")) {
        writeBytes(journalPath, journal.left(journal.size() - 20));
    } else if (what == QLatin1String("byte changed in the second entry")) {
        QByteArray changed = journal;
        const qsizetype second = changed.indexOf("QJ1 ", 1);
        QVERIFY(second > 0);
        const qsizetype inside = changed.indexOf("1000000000101", second);
        QVERIFY(inside > 0);
        changed[inside] = '7';
        writeBytes(journalPath, changed);
    } else if (what == QLatin1String("notes file damaged")) {
        writeBytes(notesPath(), "<root><notes><note id=");
    }
    const QByteArray journalBefore = readBytes(journalPath);

    cNotes again;
    const StoreResult loaded = again.Load();
    QCOMPARE(loaded.ok(), !journalStays);
    QCOMPARE(QFileInfo::exists(journalPath), journalStays);
    if (journalStays) {
        QCOMPARE(readBytes(journalPath), journalBefore);
        return;
    }
    QStringList found;
    for (const std::shared_ptr<cNote> &record : std::as_const(again.NoteArray))
        found << record->ID;
    QCOMPARE(found, QStringList{"1000000000001"} + kept);
    // Written whole: the file alone holds them now.
    QCOMPARE(readBytes(notesPath()), again.documentBytes());
}

void tst_NoteStore::unwritableJournal()
{
    // A journal that cannot be appended to (here past the file size limit, in the middle of the
    // entry): the save fails as any save does, the file is as it was, and the next save writes the
    // file whole.
    const QString journalPath = NotesJournal::pathFor(notesPath());
    writeBytes(notesPath(), "<root><notes>" + noteElement("1000000000001") + "</notes></root>");
    cNotes store;
    QVERIFY(store.Load().ok());
    QVERIFY(store.Save().ok());
    const QByteArray saved = readBytes(notesPath());
    store.CreateNote().append_attribute("id").set_value("1000000000100");
    StoreResult failed;
    {
        FileSizeLimit limit(16); // less than the entry's header
        QVERIFY(limit.ok());
        failed = store.Save(cNotes::Write::MayJournal);
    }
    QCOMPARE(failed.status, StoreResult::Status::NotWritten);
    QVERIFY2(failed.error.contains(journalPath), qPrintable(failed.error));
    QVERIFY2(failed.error.contains(QStringLiteral("File too large")), qPrintable(failed.error));
    QCOMPARE(readBytes(notesPath()), saved);
    QVERIFY(store.Save(cNotes::Write::MayJournal).ok());
    QCOMPARE(readBytes(notesPath()), store.documentBytes());
    QVERIFY(!QFileInfo::exists(journalPath)); // its cut entry went with it
}

void tst_NoteStore::journalOnlyInItsOwnFile_data()
{
    // What stands at the journal's name when received notes come: the journal is used only while
    // it is a regular file of this user with one name; anything else is left as it is (neither a
    // link followed nor a pipe waited on), the notes file is written whole instead, and that is said
    // once.
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("journaled");
    QTest::newRow("regular-journal-appended") << "nothing" << true;
    QTest::newRow("link-to-an-outside-file-not-followed") << "link" << false;
    QTest::newRow("fifo-not-waited-on") << "fifo" << false;
    QTest::newRow("fifo-with-a-reader-left") << "fifo with a reader" << false;
    QTest::newRow("hard-linked-file-left") << "hard link" << false;
    QTest::newRow("other-users-file-left") << "another user's file" << false;
    QTest::newRow("folder-left") << "folder" << false;
}

void tst_NoteStore::journalOnlyInItsOwnFile()
{
    QFETCH(QString, what);
    QFETCH(bool, journaled);
    const QString journalPath = NotesJournal::pathFor(notesPath());
    const QByteArray journalName = QFile::encodeName(journalPath);
    const QString outside = home().path() + QStringLiteral("/outside/file");
    const QByteArray outsideBytes("not the journal\n");
    writeBytes(outside, outsideBytes);
    const auto cleanUp = qScopeGuard([&] {
        QFile::remove(journalPath);
        QDir(journalPath).removeRecursively();
        QFile::remove(outside);
    });
    writeBytes(notesPath(), "<root><notes>" + noteElement("1000000000001") + "</notes></root>");
    cNotes store;
    QVERIFY(store.Load().ok());
    QVERIFY(store.Save().ok());
    const QByteArray saved = readBytes(notesPath());

    int reader = -1;
    const auto closeReader = qScopeGuard([&reader] {
        if (reader >= 0)
            ::close(reader);
    });
    std::optional<LatePipeOpener> lateOpener;
    if (what == "link") {
        QVERIFY(QFile::link(outside, journalPath));
    } else if (what.startsWith("fifo")) {
        QCOMPARE(::mkfifo(journalName.constData(), 0600), 0);
        if (what == "fifo with a reader")
            QVERIFY((reader = ::open(journalName.constData(), O_RDONLY | O_NONBLOCK)) >= 0);
        else
            lateOpener.emplace(journalPath);
    } else if (what == "hard link") {
        QCOMPARE(::link(QFile::encodeName(outside).constData(), journalName.constData()), 0);
    } else if (what == "another user's file") {
        writeBytes(journalPath, {});
        if (::chown(journalName.constData(), ::geteuid() + 1000, ::getegid()) != 0)
            QSKIP("this user cannot give a file to another");
    } else if (what == "folder") {
        QVERIFY(QDir().mkpath(journalPath));
    }
    const QFileInfo before(journalPath);

    MessageLog log;
    for (int i = 0; i < 2; ++i) {
        cNote::ReceivedForm form;
        form.ID = QString::number(1000000000100LL + i);
        form.From = QStringLiteral("Bob");
        form.Message = QStringLiteral("for this desktop only");
        pugi::xml_node element = store.CreateNote();
        cNote::WriteReceivedForm(element, form);
        store.PutNote(element);
        const StoreResult result = store.Save(cNotes::Write::MayJournal);
        QVERIFY2(result.ok(), qPrintable(result.error));
    }
    lateOpener.reset();
    if (journaled) {
        QCOMPARE(readBytes(notesPath()), saved);
        QCOMPARE(int(NotesJournal::read(journalPath, 1 << 20).entries.size()), 2);
        return;
    }
    // Both notes are in the notes file; what stood there is as it was.
    QCOMPARE(readBytes(notesPath()), store.documentBytes());
    QVERIFY(store.ElementExists(QStringLiteral("1000000000101")));
    QCOMPARE(readBytes(outside), outsideBytes);
    const QFileInfo after(journalPath);
    QCOMPARE(after.isSymLink(), before.isSymLink());
    QCOMPARE(after.isFile(), before.isFile());
    QCOMPARE(after.isDir(), before.isDir());
    QCOMPARE(after.size(), before.size());
    QCOMPARE(log.text().count(QStringLiteral("the notes file is written whole instead")), 1);
    QVERIFY2(log.text().contains(journalPath), qPrintable(log.text()));
    // Left as it is at the whole write too.
    QVERIFY(store.Save().ok());
    QCOMPARE(QFileInfo(journalPath).isSymLink(), before.isSymLink());
    QVERIFY(QFileInfo(journalPath).exists() || QFileInfo(journalPath).isSymLink());
}

void tst_NoteStore::journalReadWithoutFollowing_data()
{
    // A journal found at a load is read only when it is a regular file: a link is not followed (the
    // file it names stays as it is and its notes are not taken), a pipe not waited on.
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("takenIn");
    QTest::newRow("regular-journal-taken-in") << "file" << true;
    QTest::newRow("link-to-an-outside-journal-not-followed") << "link" << false;
    QTest::newRow("fifo-not-waited-on") << "fifo" << false;
}

void tst_NoteStore::journalReadWithoutFollowing()
{
    QFETCH(QString, what);
    QFETCH(bool, takenIn);
    const QString journalPath = NotesJournal::pathFor(notesPath());
    const QString outside = home().path() + QStringLiteral("/outside/journal");
    const QByteArray entries = NotesJournal::entry(noteElement("1000000000100"));
    const auto cleanUp = qScopeGuard([&] {
        QFile::remove(journalPath);
        QFile::remove(outside);
    });
    writeBytes(notesPath(), "<root><notes>" + noteElement("1000000000001") + "</notes></root>");
    const QByteArray file = readBytes(notesPath());
    if (what == "file") {
        writeBytes(journalPath, entries);
    } else if (what == "link") {
        writeBytes(outside, entries);
        QVERIFY(QFile::link(outside, journalPath));
    } else {
        QCOMPARE(::mkfifo(QFile::encodeName(journalPath).constData(), 0600), 0);
    }
    std::optional<LatePipeOpener> lateOpener;
    if (what == "fifo")
        lateOpener.emplace(journalPath);
    cNotes store;
    QVERIFY(store.Load().ok());
    lateOpener.reset();
    QCOMPARE(store.ElementExists(QStringLiteral("1000000000100")), takenIn);
    if (takenIn) {
        QVERIFY(!QFileInfo::exists(journalPath));
        QCOMPARE(readBytes(notesPath()), store.documentBytes());
        return;
    }
    QCOMPARE(readBytes(notesPath()), file);
    QCOMPARE(QFileInfo(journalPath).isSymLink(), what == "link");
    if (what == "link")
        QCOMPARE(readBytes(outside), entries);
    // Nor is it written to or removed later.
    pugi::xml_node element = store.CreateNote();
    element.append_attribute("id").set_value("1000000000200");
    store.PutNote(element);
    QVERIFY(store.Save(cNotes::Write::MayJournal).ok());
    QCOMPARE(readBytes(notesPath()), store.documentBytes());
    QCOMPARE(QFileInfo(journalPath).isSymLink(), what == "link");
    QVERIFY(QFileInfo(journalPath).exists() || QFileInfo(journalPath).isSymLink());
    if (what == "link")
        QCOMPARE(readBytes(outside), entries);
}

// A sync client or a second device writes the notes file while the store has it (a new file
// renamed over it, or a write in place, or a removal). The next write keeps that version whole
// beside the file, takes in its notes the store lacks, and only then writes; said once.
void tst_NoteStore::fileChangedByAnotherProgram_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QStringList>("takenIn"); // its notes the store took in
    QTest::addColumn<bool>("kept");           // that version was kept beside the file
    QTest::addColumn<bool>("removed");        // the file was gone
    QTest::addColumn<bool>("written");        // the save wrote the file
    const QStringList none;
    const QStringList third{"1000000000003"};
    QTest::newRow("unchanged-nothing-said") << "unchanged" << none << false << false << true;
    QTest::newRow("replaced-by-rename") << "rename" << third << true << false << true;
    QTest::newRow("rewritten-in-place") << "in place" << third << true << false << true;
    QTest::newRow("deleted") << "delete" << none << false << true << true;
    QTest::newRow("same-bytes-renamed-over-nothing-said") << "same bytes" << none << false << false << true;
    QTest::newRow("received-note-journal-after-rename-changed-there-taken")
        << "rename, then journal" << third << false << false << true;
    QTest::newRow("removed-here-not-taken-back")
        << "removed here, then rename" << third << true << false << true;
    QTest::newRow("damaged-version-whole-notes-taken") << "cut" << third << true << false << true;
    QTest::newRow("no-copy-possible-version-left-alone")
        << "rename, no room" << none << false << false << false;
}

void tst_NoteStore::fileChangedByAnotherProgram()
{
    QFETCH(QString, what);
    QFETCH(QStringList, takenIn);
    QFETCH(bool, kept);
    QFETCH(bool, removed);
    QFETCH(bool, written);
    const QString folder = QFileInfo(notesPath()).absolutePath();
    const auto copies = [&folder] {
        return QDir(folder).entryList({QStringLiteral("Quillets (other version *")}, QDir::Files);
    };
    for (const QString &old : copies())
        QFile::remove(folder + "/" + old);
    const QByteArray first = noteElement("1000000000001");
    const QByteArray second = noteElement("1000000000002");
    writeBytes(notesPath(), "<root><notes>" + first + second + "</notes></root>");
    cNotes store;
    QVERIFY(store.Load().ok());
    QVERIFY(store.Save().ok()); // written once here

    if (what.startsWith("removed here"))
        QVERIFY(store.DeleteNote(QStringLiteral("1000000000002")).ok());
    // The other device's version: the note removed here still in it, the first note changed there,
    // and a third note.
    const QByteArray changedFirst = noteElement("1000000000001", " theme=\"Changed there\"");
    QByteArray theirs =
        "<root><notes>" + changedFirst + second + noteElement("1000000000003") + "</notes></root>";
    if (what == "cut")
        theirs = "<root><notes>" + changedFirst + noteElement("1000000000003") + "<note id=\"100000000";
    if (what == "same bytes")
        theirs = readBytes(notesPath());
    if (what == "rename, no room")
        theirs.replace(QByteArray("</notes>"),
                       QByteArray(noteElement("1000000000009", " files=\"" + QByteArray(4096, 'f') + "\"") +
                                  "</notes>"));
    if (what == "in place") {
        QFile file(notesPath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate)); // the same file, written anew
        QCOMPARE(file.write(theirs), theirs.size());
    } else if (what == "delete") {
        QVERIFY(QFile::remove(notesPath()));
    } else if (what != "unchanged") {
        QVERIFY(FileIO::writeFileAtomically(notesPath(), theirs).isEmpty()); // a new file renamed over it
    }

    // A change here, then the write; a received note alone would go to the journal.
    const bool journaled = what == "rename, then journal";
    if (!journaled) {
        store.GetNote(QStringLiteral("1000000000001"))->Message = QStringLiteral("changed here");
        store.GetNote(QStringLiteral("1000000000001"))->Save();
    }
    StoreResult saved;
    if (journaled) {
        receiveNote(store, QStringLiteral("2000000000001"));
        saved = store.Save(cNotes::Write::MayJournal);
        // Not beside the other version: the file is written whole with it taken in.
        QVERIFY(!QFileInfo::exists(NotesJournal::pathFor(notesPath())));
        QVERIFY(store.ElementExists(QStringLiteral("2000000000001")));
    } else if (what == "rename, no room") {
        FileSizeLimit limit(rlim_t(theirs.size() / 2));
        QVERIFY(limit.ok());
        saved = store.Save();
    } else {
        saved = store.Save();
    }
    QCOMPARE(saved.ok(), written);

    const std::optional<cNotes::OtherVersion> found = store.takeOtherVersion();
    QCOMPARE(bool(found), kept || removed || (written && !takenIn.isEmpty()));
    QCOMPARE(copies().size(), kept ? 1 : 0);
    if (!written) {
        // Nothing of that version was written over.
        QCOMPARE(readBytes(notesPath()), theirs);
        QVERIFY(!store.ElementExists(QStringLiteral("1000000000003")));
        return;
    }
    if (found) {
        QCOMPARE(found->removed, removed);
        QCOMPARE(found->copies.size(), kept ? 1 : 0);
        if (kept) {
            QCOMPARE(found->copies.first(), folder + "/" + copies().first());
            QCOMPARE(readBytes(found->copies.first()), theirs); // kept whole, as it was
        }
        QStringList ids;
        for (const std::shared_ptr<cNote> &record : found->takenIn)
            ids << record->ID;
        QCOMPARE(ids, takenIn);
    }
    // The file holds this store's notes with those taken in; a note changed there keeps the change
    // made here (its other form is in the copy).
    QCOMPARE(readBytes(notesPath()), store.documentBytes());
    cNotes reread;
    QVERIFY(reread.Load().ok());
    QStringList ids;
    for (const std::shared_ptr<cNote> &record : std::as_const(reread.NoteArray))
        ids << record->ID;
    QStringList expected{"1000000000001"};
    if (!what.startsWith("removed here"))
        expected << "1000000000002";
    if (what == "rename, then journal")
        expected << "2000000000001";
    expected += takenIn;
    QCOMPARE(ids, expected);
    QCOMPARE(reread.GetNote(QStringLiteral("1000000000001"))->Message,
             journaled ? QStringLiteral("text of 1000000000001") : QStringLiteral("changed here"));
    // Changed there alone, it takes their form; changed on both sides, it keeps this one.
    QCOMPARE(readBytes(notesPath()).contains("theme=\"Changed there\""), journaled);
    // Said once: the next write finds the version it wrote.
    QVERIFY(store.Save().ok());
    QVERIFY(!store.takeOtherVersion());
    QCOMPARE(copies().size(), kept ? 1 : 0);
}

// While the store's own write fails after another program's version was kept (a disk that holds
// the copy but not the larger file) or found removed, the writes that try again neither keep that
// version again nor report it again; the write that works holds its notes.
void tst_NoteStore::otherVersionKeptOnceWhileWritesFail_data()
{
    QTest::addColumn<bool>("removed"); // else replaced by a version with one more note
    QTest::newRow("replaced-kept-once") << false;
    QTest::newRow("removed-told-once") << true;
}

void tst_NoteStore::otherVersionKeptOnceWhileWritesFail()
{
    QFETCH(bool, removed);
    const QString folder = QFileInfo(notesPath()).absolutePath();
    const auto copies = [&folder] {
        return QDir(folder).entryList({QStringLiteral("Quillets (other version *")}, QDir::Files);
    };
    for (const QString &old : copies())
        QFile::remove(folder + "/" + old);
    writeBytes(notesPath(), "<root><notes>" + noteElement("1000000000001") + "</notes></root>");
    cNotes store;
    QVERIFY(store.Load().ok());
    QVERIFY(store.Save().ok());
    // Their form of the first note, which is changed here too.
    const QByteArray theirs = "<root><notes>" + noteElement("1000000000001", " files=\"there\"") +
                              noteElement("1000000000003") + "</notes></root>";
    if (removed)
        QVERIFY(QFile::remove(notesPath()));
    else
        QVERIFY(FileIO::writeFileAtomically(notesPath(), theirs).isEmpty());
    // A change here that makes this store's file larger than the room left.
    store.GetNote(QStringLiteral("1000000000001"))->Message = QString(2 * theirs.size(), QLatin1Char('x'));
    store.GetNote(QStringLiteral("1000000000001"))->Save();
    {
        FileSizeLimit limit(rlim_t(theirs.size() + 64));
        QVERIFY(limit.ok());
        for (int attempt = 0; attempt < 3; ++attempt) {
            QVERIFY(!store.Save().ok());
            QCOMPARE(copies().size(), removed ? 0 : 1);
            QCOMPARE(bool(store.takeOtherVersion()), attempt == 0);
        }
    }
    QCOMPARE(QFileInfo::exists(notesPath()), !removed);
    if (!removed) {
        QCOMPARE(readBytes(notesPath()), theirs);
        QCOMPARE(readBytes(folder + "/" + copies().first()), theirs);
    }
    QVERIFY(store.Save().ok());
    QVERIFY(!store.takeOtherVersion());
    QCOMPARE(copies().size(), removed ? 0 : 1);
    QCOMPARE(readBytes(notesPath()), store.documentBytes());
    QCOMPARE(store.ElementExists(QStringLiteral("1000000000003")), !removed);
}

// A version another program put in place is merged note by note against the form each note had
// when this store last read or wrote the file: a note only they changed takes their form (the place
// here stays), one only changed here keeps its own, one both changed is a conflict; a note they
// show they removed goes here too unless it changed here since; one removed here stays removed unless
// they changed it since; two notes that only share an identifier are both kept. The version is kept
// beside the file only where it holds what the notes file will not: a conflict, a note without
// identifier, or what cannot be read whole; and the same conflict only once.
void tst_NoteStore::otherVersionKeptOnlyForWhatTheFileLacks_data()
{
    QTest::addColumn<QByteArray>("theirs"); // their notes element's content
    QTest::addColumn<QByteArray>("lists");  // their lists, before their notes element
    QTest::addColumn<QString>("here");      // what was done here first to the notes 1 and 2
    QTest::addColumn<int>("rounds");        // how often that version is put in place
    QTest::addColumn<QStringList>("takenIn");
    QTest::addColumn<QStringList>("changed");
    QTest::addColumn<QStringList>("removedThere");
    QTest::addColumn<QStringList>("conflicts");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<QStringList>("held"); // what the store then holds, identifier: files
    const QByteArray first = noteElement("1000000000001");
    const QByteArray second = noteElement("1000000000002");
    const QByteArray third = noteElement("1000000000003");
    const QByteArray firstThere = noteElement("1000000000001", " files=\"made there\"");
    const QByteArray secondThere = noteElement("1000000000002", " files=\"made there\"");
    const QByteArray firstRemoved =
        "<merge><removed id=\"1000000000001\" date=\"2030-01-01T00:00:00Z\"/></merge>";
    const QStringList none;
    const QStringList thirdIn{"1000000000003"};
    const QStringList one{"1000000000001"};
    const QStringList both{"1000000000001:", "1000000000002:"};
    const QStringList all{"1000000000001:", "1000000000002:", "1000000000003:"};
    QTest::newRow("same-notes-in-other-bytes-nothing-kept")
        << first + "\n" + second << QByteArray() << "" << 1 << none << none << none << none << false << both;
    QTest::newRow("a-place-alone-nothing-kept")
        << noteElement("1000000000001", " coordinates=\"20,40,180,150\"") + second << QByteArray() << "" << 1
        << none << none << none << none << false << both;
    QTest::newRow("a-new-note-taken-in-nothing-kept") << first + second + third << QByteArray() << "" << 1
                                                      << thirdIn << none << none << none << false << all;
    QTest::newRow("fewer-notes-nothing-kept")
        << first << QByteArray() << "" << 1 << none << none << none << none << false << both;
    QTest::newRow("a-note-changed-there-taken-nothing-kept")
        << firstThere + second + third << QByteArray() << "" << 1 << thirdIn << one << none << none << false
        << QStringList{"1000000000001:made there", "1000000000002:", "1000000000003:"};
    QTest::newRow("a-note-changed-there-and-here-kept")
        << firstThere + second + third << QByteArray() << "change 1" << 1 << thirdIn << none << none << one
        << true << QStringList{"1000000000001:changed here", "1000000000002:", "1000000000003:"};
    // Changed here and not yet written when their version comes: the form read is what the change
    // is told by, also after a second change.
    QTest::newRow("changed-twice-here-unwritten-and-there-kept")
        << firstThere + second + third << QByteArray() << "change 1 twice, unwritten" << 1 << thirdIn << none
        << none << one << true
        << QStringList{"1000000000001:changed here", "1000000000002:", "1000000000003:"};
    QTest::newRow("the-same-conflict-again-kept-once")
        << firstThere + second << QByteArray() << "change 1" << 2 << none << none << none << one << true
        << QStringList{"1000000000001:changed here", "1000000000002:"};
    QTest::newRow("removed-here-as-it-was-nothing-kept")
        << first + second + third << QByteArray() << "remove 2" << 1 << thirdIn << none << none << none
        << false << QStringList{"1000000000001:", "1000000000003:"};
    QTest::newRow("removed-here-changed-there-taken-back")
        << first + secondThere + third << QByteArray() << "remove 2" << 1
        << QStringList{"1000000000002", "1000000000003"} << none << none << none << false
        << QStringList{"1000000000001:", "1000000000002:made there", "1000000000003:"};
    QTest::newRow("removed-there-removed-here") << second << firstRemoved << "" << 1 << none << none << one
                                                << none << false << QStringList{"1000000000002:"};
    QTest::newRow("removed-there-changed-here-stays")
        << second << firstRemoved << "change 1" << 1 << none << none << none << none << false
        << QStringList{"1000000000001:changed here", "1000000000002:"};
    QTest::newRow("removed-there-changed-here-unwritten-stays")
        << second << firstRemoved << "change 1 twice, unwritten" << 1 << none << none << none << none << false
        << QStringList{"1000000000001:changed here", "1000000000002:"};
    QTest::newRow("removed-there-read-unchanged-removed-here")
        << second + third << firstRemoved << "change 2 place, unwritten" << 1 << thirdIn << none << one
        << none << false << QStringList{"1000000000002:", "1000000000003:"};
    QTest::newRow("removed-there-removed-here-after-another-store-closed")
        << second + third << firstRemoved << "another store closed, unwritten" << 1 << thirdIn << none << one
        << none << false << QStringList{"1000000000002:", "1000000000003:"};
    QTest::newRow("same-identifier-made-here-both-kept")
        << first + second + noteElement("1000000000005", " files=\"made there\"") << QByteArray() << "make 5"
        << 1 << QStringList{"1000000000005"} << none << none << none << false
        << QStringList{"1000000000001:", "1000000000002:", "1000000000006:made here",
                       "1000000000005:made there"};
    QTest::newRow("a-note-without-identifier-kept")
        << first + second + "<note message=\"" + QByteArray("nameless").toBase64() + "\"/>" << QByteArray()
        << "" << 1 << none << none << none << none << true << both;
    QTest::newRow("cut-version-kept") << first + third + "<note id=\"100000" << QByteArray() << "" << 1
                                      << thirdIn << none << none << none << true << all;
}

void tst_NoteStore::otherVersionKeptOnlyForWhatTheFileLacks()
{
    QFETCH(QByteArray, theirs);
    QFETCH(QByteArray, lists);
    QFETCH(QString, here);
    QFETCH(int, rounds);
    QFETCH(QStringList, takenIn);
    QFETCH(QStringList, changed);
    QFETCH(QStringList, removedThere);
    QFETCH(QStringList, conflicts);
    QFETCH(bool, kept);
    QFETCH(QStringList, held);
    const QString folder = QFileInfo(notesPath()).absolutePath();
    const auto copies = [&folder] {
        return QDir(folder).entryList({QStringLiteral("Quillets (other version *")}, QDir::Files);
    };
    for (const QString &old : copies())
        QFile::remove(folder + "/" + old);
    writeBytes(notesPath(), "<root><notes>" + noteElement("1000000000001", " coordinates=\"20,40,180,86\"") +
                                noteElement("1000000000002") + "</notes></root>");
    cNotes store;
    QVERIFY(store.Load().ok());
    if (here == "remove 2")
        QVERIFY(store.DeleteNote(QStringLiteral("1000000000002")).ok());
    if (here.startsWith("change 1")) {
        if (here.contains("twice")) {
            store.GetNote(QStringLiteral("1000000000001"))->Files = QStringLiteral("changed first");
            store.GetNote(QStringLiteral("1000000000001"))->Save();
        }
        store.GetNote(QStringLiteral("1000000000001"))->Files = QStringLiteral("changed here");
        store.GetNote(QStringLiteral("1000000000001"))->Save();
    }
    if (here.startsWith("change 2 place")) {
        store.GetNote(QStringLiteral("1000000000002"))->Coordinates = QStringLiteral("30,50,180,86");
        store.GetNote(QStringLiteral("1000000000002"))->Save();
    }
    if (here.startsWith("another store closed")) {
        // A second store of the same file, opened and closed: the forms known here stay.
        cNotes other;
        QVERIFY(other.Load().ok());
    }
    if (here.endsWith("unwritten")) {
        // Their version comes at the first write after the change.
    } else if (here == "make 5") {
        // Made here in the same second as one there, and not yet written.
        cNote made;
        made.ID = QStringLiteral("1000000000005");
        made.Files = QStringLiteral("made here");
        made.Note = store.CreateNote();
        made.WriteStoredForm(made.Note, cNote::StoredForm::Whole);
        store.PutNote(made.Note);
    } else {
        QVERIFY(store.Save().ok());
    }
    const bool cut = theirs.endsWith("100000");
    const QByteArray version = "<root>" + lists + "<notes>" + theirs + (cut ? "" : "</notes></root>");
    const auto idsOf = [](const QList<std::shared_ptr<cNote>> &records) {
        QStringList ids;
        for (const std::shared_ptr<cNote> &record : records)
            ids << record->ID;
        return ids;
    };
    for (int round = 0; round < rounds; ++round) {
        QVERIFY(FileIO::writeFileAtomically(notesPath(), version).isEmpty());
        QVERIFY(store.Save().ok());
        const std::optional<cNotes::OtherVersion> found = store.takeOtherVersion();
        // Nothing said of a version that holds nothing the notes here lack, nor of the same
        // conflict again.
        const bool told =
            round == 0 && (kept || !takenIn.isEmpty() || !changed.isEmpty() || !removedThere.isEmpty());
        QCOMPARE(bool(found), told);
        QCOMPARE(copies().size(), kept ? 1 : 0);
        if (!found)
            continue;
        QCOMPARE(found->versions, 1);
        QCOMPARE(found->copies.size(), kept ? 1 : 0);
        if (kept) {
            QCOMPARE(found->copies.first(), folder + "/" + copies().first());
            QCOMPARE(readBytes(found->copies.first()), version);
        }
        QCOMPARE(idsOf(found->takenIn), takenIn);
        QCOMPARE(idsOf(found->changed), changed);
        QCOMPARE(idsOf(found->removedThere), removedThere);
        QCOMPARE(found->conflicts, conflicts);
    }
    // The file holds the notes here, with those taken in.
    QCOMPARE(readBytes(notesPath()), store.documentBytes());
    QStringList holds;
    for (const std::shared_ptr<cNote> &record : std::as_const(store.NoteArray))
        holds << record->ID + ":" + record->Files;
    QCOMPARE(holds, held);
    // The place of note 1 on this desktop stays, whatever theirs says.
    if (held.first().startsWith("1000000000001"))
        QCOMPARE(store.GetNote(QStringLiteral("1000000000001"))->Coordinates, QStringLiteral("20,40,180,86"));
}

// The take-in of a version of thousands of notes looks each one up by its identifier: four times
// the notes cost about four times the time, not sixteen.
void tst_NoteStore::otherVersionTakeInCostsLinearTime()
{
    const auto takeIn = [this](int count) {
        QByteArray ours;
        QByteArray theirs;
        for (int i = 0; i < count; ++i) {
            const QByteArray held = QByteArray::number(1000000000000LL + i);
            ours += noteElement(held);
            // Every other one changed there, and as many new ones.
            theirs += noteElement(held, i % 2 ? " files=\"there\"" : "") +
                      noteElement(QByteArray::number(2000000000000LL + i));
        }
        writeBytes(notesPath(), "<root><notes>" + ours + "</notes></root>");
        cNotes store;
        if (!store.Load().ok() || !store.Save().ok())
            return qint64(-1);
        if (!FileIO::writeFileAtomically(notesPath(), "<root><notes>" + theirs + "</notes></root>").isEmpty())
            return qint64(-1);
        // The thread's own processor time, so other work on a loaded machine does not count.
        const qint64 start = QuilletTest::threadCpuNs();
        const bool saved = store.Save().ok();
        const qint64 elapsed = QuilletTest::threadCpuNs() - start;
        const std::optional<cNotes::OtherVersion> found = store.takeOtherVersion();
        if (!saved || !found || found->takenIn.size() != count || found->changed.size() != count / 2)
            return qint64(-1);
        return elapsed;
    };
    const auto quickest = [&takeIn](int count) {
        qint64 best = std::numeric_limits<qint64>::max();
        for (int run = 0; run < 3; ++run) {
            const qint64 elapsed = takeIn(count);
            if (elapsed < 0)
                return elapsed;
            best = std::min(best, elapsed);
        }
        return best;
    };
    takeIn(200); // warm-up
    const qint64 few = quickest(1250);
    const qint64 many = quickest(5000);
    QVERIFY2(few >= 0 && many >= 0, "a version was not taken in whole");
    QVERIFY2(
        many < 8 * few + 20'000'000,
        qPrintable(QStringLiteral("1,250 notes %1 ms, 5,000 notes %2 ms").arg(few / 1e6).arg(many / 1e6)));
    const QString folder = QFileInfo(notesPath()).absolutePath();
    for (const QString &copy :
         QDir(folder).entryList({QStringLiteral("Quillets (other version *")}, QDir::Files))
        QFile::remove(folder + "/" + copy);
}

// The identity a write takes before its rename is the file's as it stands afterwards, and a version
// renamed over it has another one.
void tst_NoteStore::writtenFileKnownByItsIdentity()
{
    FileIdentity written;
    QVERIFY(FileIO::writeFileAtomically(notesPath(), "<root><notes/></root>", &written).isEmpty());
    QVERIFY(written.exists);
    QVERIFY(written.node != 0);
    QCOMPARE(written, FileIdentity::of(notesPath()));
    QVERIFY(FileIO::writeFileAtomically(notesPath(), "<root><notes/></root>").isEmpty());
    QVERIFY(FileIdentity::of(notesPath()) != written);
    QVERIFY(QFile::remove(notesPath()));
    QVERIFY(!FileIdentity::of(notesPath()).exists);
    // A file the user made private stays so when it is written anew, through a link too.
    QVERIFY(FileIO::writeFileAtomically(notesPath(), "<root><notes/></root>").isEmpty());
    QVERIFY(QFile::setPermissions(notesPath(), QFile::ReadOwner | QFile::WriteOwner));
    const QString link = home().path() + QStringLiteral("/notes link");
    QVERIFY(QFile::link(notesPath(), link));
    const auto removeLink = qScopeGuard([&link] { QFile::remove(link); });
    QVERIFY(FileIO::writeFileAtomically(link, "<root><notes></notes></root>").isEmpty());
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(readBytes(notesPath()), QByteArray("<root><notes></notes></root>"));
    QCOMPARE(QFile::permissions(notesPath()) & ~(QFile::ReadUser | QFile::WriteUser),
             QFile::ReadOwner | QFile::WriteOwner);
}

// A link at the notes file's name when the store opens it is the user's own way of keeping the file
// elsewhere: read and written through, for as long as the name leads there. A link that comes later
// (a sync client that keeps links renames one over the file or over the file the user's link leads to)
// is another program's: nothing is read or written through it, no folder is made where it leads, the
// notes replace it as a plain file with the notes file's permissions, and it is told once.
void tst_NoteStore::linkAtTheNotesFileName_data()
{
    QTest::addColumn<QString>("atOpen");    // what stands at the name at the load: "file", "link"
    QTest::addColumn<QString>("target");    // where the user's link leads: "file", "new file", "unplugged"
    QTest::addColumn<QString>("appears");   // where a link comes later: "", "name", "target"
    QTest::addColumn<QString>("leadsTo");   // where that link leads: "key", "nowhere"
    QTest::addColumn<bool>("journal");      // the save is a received note's, which may go to the journal
    QTest::addColumn<QString>("writtenAt"); // where the notes are then: "name", "target", "" nowhere
    const auto row = [](const char *name, const char *atOpen, const char *target, const char *appears,
                        const char *leadsTo, bool journal, const char *writtenAt) {
        QTest::newRow(name) << QString::fromLatin1(atOpen) << QString::fromLatin1(target)
                            << QString::fromLatin1(appears) << QString::fromLatin1(leadsTo) << journal
                            << QString::fromLatin1(writtenAt);
    };
    row("own-link-written-through", "link", "file", "", "", false, "target");
    row("own-link-to-a-new-file", "link", "new file", "", "", false, "target");
    row("own-link-into-a-missing-folder-makes-none", "link", "unplugged", "", "", false, "");
    row("link-to-a-private-file-appears", "file", "", "name", "key", false, "name");
    row("link-appears-before-a-received-note", "file", "", "name", "key", true, "name");
    row("dangling-link-appears-makes-nothing", "file", "", "name", "nowhere", false, "name");
    row("link-appears-where-the-own-link-leads", "link", "file", "target", "key", false, "target");
    row("own-link-replaced-by-another", "link", "file", "name", "key", false, "name");
}

void tst_NoteStore::linkAtTheNotesFileName()
{
    QFETCH(QString, atOpen);
    QFETCH(QString, target);
    QFETCH(QString, appears);
    QFETCH(QString, leadsTo);
    QFETCH(bool, journal);
    QFETCH(QString, writtenAt);
    const QString folder = QFileInfo(notesPath()).absolutePath();
    const QString elsewhere = home().path() + QStringLiteral("/elsewhere");
    const QString unplugged = home().path() + QStringLiteral("/unplugged");
    const QString nowhere = home().path() + QStringLiteral("/nowhere");
    const QString key = home().path() + QStringLiteral("/.ssh/id_test");
    const auto cleanUp = [&] {
        otherVersionCopies(folder, true);
        QFile::remove(notesPath());
        for (const QString &made : QStringList{elsewhere, unplugged, nowhere, home().path() + "/.ssh"})
            QDir(made).removeRecursively();
    };
    cleanUp();
    const auto removeAll = qScopeGuard(cleanUp);
    const QByteArray keyBytes = "-----BEGIN PRIVATE KEY-----\nnot for the notes\n";
    writeBytes(key, keyBytes);
    QVERIFY(QFile::setPermissions(key, QFile::ReadOwner | QFile::WriteOwner));
    const QByteArray before = "<root><notes>" + noteElement("1000000000001") + "</notes></root>";

    // The user's own file, and where a link at the name leads.
    const QString ownTarget = target == "unplugged" ? unplugged + QStringLiteral("/drive/Quillets")
                                                    : elsewhere + QStringLiteral("/Quillets");
    if (atOpen == "link") {
        QVERIFY(QDir().mkpath(elsewhere));
        if (target == "file")
            writeBytes(ownTarget, before);
        QVERIFY(QFile::link(ownTarget, notesPath()));
    } else {
        writeBytes(notesPath(), before);
    }
    const QString notesFile = atOpen == "link" ? ownTarget : notesPath();
    // A notes file the user made private stays so (one made new has the mask's permissions).
    const int mode = QFileInfo::exists(notesFile) ? 0600 : -1;
    if (mode >= 0)
        QVERIFY(QFile::setPermissions(notesFile, QFile::ReadOwner | QFile::WriteOwner));
    cNotes store;
    const StoreResult loaded = store.Load();
    if (target == "unplugged") {
        // Where the user's link leads is not there (a drive not plugged in): no folder is made for it.
        QVERIFY(!loaded.ok());
        QCOMPARE(loaded.status, StoreResult::Status::NotWritten);
        QVERIFY(!QFileInfo::exists(unplugged));
        QVERIFY(QFileInfo(notesPath()).isSymLink());
        QVERIFY(!store.Save().ok());
        QVERIFY(!QFileInfo::exists(unplugged));
        return;
    }
    QVERIFY2(loaded.ok(), qPrintable(loaded.error));
    QVERIFY(store.Save().ok());
    QVERIFY(!store.takeOtherVersion());
    const QByteArray opened = readBytes(notesFile);
    QCOMPARE(opened, store.documentBytes());
    QVERIFY(!store.NoteArray.isEmpty());
    const std::shared_ptr<cNote> changed = store.NoteArray.constFirst();

    const QString linkTarget = leadsTo == "key" ? key : nowhere + QStringLiteral("/deeper/Quillets");
    if (appears == "name")
        QVERIFY(renameLinkOver(notesPath(), linkTarget));
    else if (appears == "target")
        QVERIFY(renameLinkOver(ownTarget, linkTarget));

    if (journal) {
        receiveNote(store, QStringLiteral("2000000000001"));
        QVERIFY(store.Save(cNotes::Write::MayJournal).ok());
        QVERIFY(!QFileInfo::exists(NotesJournal::pathFor(notesPath())));
    } else {
        changed->Message = QStringLiteral("changed here");
        changed->Save();
        const StoreResult saved = store.Save();
        QVERIFY2(saved.ok(), qPrintable(saved.error));
    }

    // Nothing read or written through a link that came later, and nothing made where it leads.
    QCOMPARE(readBytes(key), keyBytes);
    QCOMPARE(modeOf(key), 0600);
    QVERIFY(!QFileInfo::exists(nowhere));
    QCOMPARE(otherVersionCopies(folder), QStringList());
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        QVERIFY2(!readBytes(folder + "/" + name).contains("PRIVATE KEY"), qPrintable(name));
    const QString written = writtenAt == "name" ? notesPath() : ownTarget;
    QVERIFY(!QFileInfo(written).isSymLink());
    QCOMPARE(readBytes(written), store.documentBytes());
    if (mode >= 0)
        QCOMPARE(modeOf(written), mode);
    // The user's link stays where it still leads there; the file it led to before another program's
    // link took its place is left as it was.
    QCOMPARE(QFileInfo(notesPath()).isSymLink(), writtenAt == "target");
    if (atOpen == "link" && writtenAt == "name")
        QCOMPARE(readBytes(ownTarget), opened);

    // Told once, with where the link led.
    const std::optional<cNotes::OtherVersion> found = store.takeOtherVersion();
    QCOMPARE(bool(found), !appears.isEmpty());
    if (found) {
        QCOMPARE(found->link, linkTarget);
        QVERIFY(found->copies.isEmpty());
        QVERIFY(found->takenIn.isEmpty());
    }
    changed->Message = QStringLiteral("changed again");
    changed->Save();
    QVERIFY(store.Save().ok());
    QVERIFY(!store.takeOtherVersion());
    QCOMPARE(readBytes(written), store.documentBytes());
}

// A copy of another program's version kept beside the notes file is readable by no one the notes file
// or that version keeps out: it has the notes file's permissions, narrowed by the version's own.
void tst_NoteStore::keptCopiesNoWiderThanTheNotesFile_data()
{
    QTest::addColumn<int>("notes");  // the notes file's permissions
    QTest::addColumn<int>("theirs"); // those of the version another program put there
    QTest::addColumn<int>("copy");
    QTest::newRow("private-notes-open-version") << 0600 << 0644 << 0600;
    QTest::newRow("open-notes-private-version") << 0644 << 0600 << 0600;
    QTest::newRow("group-readable-both") << 0640 << 0640 << 0640;
    QTest::newRow("group-here-others-there") << 0640 << 0604 << 0600;
}

void tst_NoteStore::keptCopiesNoWiderThanTheNotesFile()
{
    QFETCH(int, notes);
    QFETCH(int, theirs);
    QFETCH(int, copy);
    const QString folder = QFileInfo(notesPath()).absolutePath();
    otherVersionCopies(folder, true);
    writeBytes(notesPath(), "<root><notes>" + noteElement("1000000000001") + "</notes></root>");
    QCOMPARE(::chmod(QFile::encodeName(notesPath()).constData(), mode_t(notes)), 0);
    cNotes store;
    QVERIFY(store.Load().ok());
    QVERIFY(store.Save().ok());
    // The note is changed here and there, so their version is kept whole.
    QCOMPARE(store.NoteArray.size(), 1);
    store.NoteArray.first()->Message = QStringLiteral("changed here");
    store.NoteArray.first()->Save();
    const QString version = folder + QStringLiteral("/.Quillets.theirs");
    writeBytes(version, "<root><notes>" + noteElement("1000000000001", " files=\"made there\"") +
                            noteElement("1000000000003") + "</notes></root>");
    QCOMPARE(::chmod(QFile::encodeName(version).constData(), mode_t(theirs)), 0);
    QCOMPARE(::rename(QFile::encodeName(version).constData(), QFile::encodeName(notesPath()).constData()), 0);
    QVERIFY(store.Save().ok());
    const std::optional<cNotes::OtherVersion> found = store.takeOtherVersion();
    QVERIFY(found);
    QCOMPARE(found->copies.size(), 1);
    QCOMPARE(modeOf(found->copies.first()), copy);
    QFile::remove(found->copies.first());
}

// Where the file system cannot swap two files (a FUSE mount here, as network file systems), the
// write still shows what stood at the path right before its rename: the version another program put
// there, by a second name; a link there as the link, its target untouched.
void tst_NoteStore::replacedVersionShown_data()
{
    QTest::addColumn<QString>("fileSystem");
    QTest::addColumn<QString>("standing"); // "file", "link", "nothing"
    for (const char *fileSystem : {"local", "bindfs", "exfat"}) {
        for (const char *standing : {"file", "link", "nothing"}) {
            if (QByteArray(fileSystem) == "exfat" && QByteArray(standing) == "link")
                continue; // no symbolic links there
            QTest::addRow("%s-%s", fileSystem, standing)
                << QString::fromLatin1(fileSystem) << QString::fromLatin1(standing);
        }
    }
}

void tst_NoteStore::replacedVersionShown()
{
    QFETCH(QString, fileSystem);
    QFETCH(QString, standing);
    const FolderOn folder(fileSystem);
    if (!folder.why().isEmpty())
        QSKIP(qPrintable(folder.why()));
    const QString path = folder.path() + QStringLiteral("/Quillets");
    const QString key = home().path() + QStringLiteral("/private key");
    writeBytes(key, "private");
    FileIdentity before;
    if (standing == "file") {
        writeBytes(path, "<root><notes>theirs</notes></root>");
        before = FileIdentity::at(path);
    } else if (standing == "link") {
        QVERIFY(renameLinkOver(path, key));
    }
    FileIdentity written;
    FileIO::Replaced replaced;
    const QString error =
        FileIO::replaceFile(path, "<root><notes>mine</notes></root>", {}, &written, &replaced);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(!QFileInfo(path).isSymLink());
    QCOMPARE(readBytes(path), QByteArray("<root><notes>mine</notes></root>"));
    QCOMPARE(FileIdentity::at(path), written);
    QCOMPARE(readBytes(key), QByteArray("private"));
    if (standing == "nothing") {
        QVERIFY(replaced.aside.isEmpty());
        return;
    }
    QVERIFY2(!replaced.aside.isEmpty(), "what stood there was not shown");
    QVERIFY(QFileInfo(replaced.aside).fileName().startsWith(ReplaceFile::temporaryPrefix("Quillets")));
    QCOMPARE(replaced.identity, FileIdentity::at(replaced.aside));
    if (standing == "link") {
        QVERIFY(replaced.identity.link);
        QCOMPARE(QFileInfo(replaced.aside).symLinkTarget(), key);
        return;
    }
    QCOMPARE(readBytes(replaced.aside), QByteArray("<root><notes>theirs</notes></root>"));
    // The very file, swapped out or by a second name; a copy where there are no hard links.
    QCOMPARE(replaced.identity.node == before.node, fileSystem != "exfat");
}

// A sync client renames its versions over the notes file while the store saves, each one as soon as
// the last was replaced (by a save here), for as long as the saves go on. Each version holds a note
// of its own: every version it put there is taken in or kept, so its note is in the notes file or in
// a copy beside it; the copies are as private as the notes file. Also on FUSE mounts, which swap no
// two files: there what stands at the path gets a second name right before the rename, or where there
// are no hard links it is looked at again and copied when it is another version, and only a version
// put there between that last step and the rename can be lost (a few at most).
void tst_NoteStore::syncClientVersionsNeverLost_data()
{
    QTest::addColumn<QString>("fileSystem");
    QTest::addColumn<int>("mayLose"); // versions that can come between the last look and the rename
    QTest::newRow("local-folder") << "local" << 0;
    // 0 to 4 of 200 here on a loaded machine, about all of them without the last look.
    QTest::newRow("fuse-mount-without-swap") << "bindfs" << 20;
    QTest::newRow("fuse-mount-without-swap-or-hard-links") << "exfat" << 20;
}

void tst_NoteStore::syncClientVersionsNeverLost()
{
    QFETCH(QString, fileSystem);
    QFETCH(int, mayLose);
    constexpr int kRounds = 200;
    const FolderOn mounted(fileSystem);
    if (!mounted.why().isEmpty())
        QSKIP(qPrintable(mounted.why()));
    const QString path = fileSystem == "local" ? notesPath() : mounted.path() + QStringLiteral("/Quillets");
    // exFAT keeps no permissions: every file there shows them all.
    const bool permissions = fileSystem != "exfat";
    const QString folder = QFileInfo(path).absolutePath();
    const auto besides = [&folder](const QString &pattern) {
        return QDir(folder).entryList({pattern}, QDir::Files | QDir::Hidden);
    };
    const QString copyPattern = QStringLiteral("Quillets (other version *");
    const QString temporaryPattern =
        ReplaceFile::temporaryPrefix(QStringLiteral("Quillets")) + QLatin1Char('*');
    for (const QString &old : besides(copyPattern) + besides(temporaryPattern))
        QFile::remove(folder + "/" + old);
    const auto removeCopies = qScopeGuard([&] {
        for (const QString &old : besides(copyPattern) + besides(temporaryPattern))
            QFile::remove(folder + "/" + old);
    });
    writeBytes(path, "<root><notes>" + noteElement("1000000000001") + "</notes></root>");
    if (permissions)
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    const QString base = home().path() + QStringLiteral("/client base");
    writeBytes(base, readBytes(path));
    cNotes store;
    store.File = path;
    QVERIFY(store.Load().ok());
    QVERIFY(store.Save().ok());
    const std::shared_ptr<cNote> mine = store.GetNote(QStringLiteral("1000000000001"));

    QProcess client;
    client.setProcessChannelMode(QProcess::MergedChannels);
    client.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(QUILLET_SOURCE_DIR "/tools/sync-client/sync_client.py"), path,
                  QString::number(kRounds), base});
    QVERIFY(client.waitForStarted());
    // A change here each time, so each save writes the whole file.
    const QDeadlineTimer deadline(std::chrono::minutes(4));
    int saves = 0;
    while (!client.waitForFinished(0) && !deadline.hasExpired()) {
        mine->Message = QStringLiteral("save %1").arg(++saves);
        mine->Save();
        const StoreResult saved = store.Save();
        QVERIFY2(saved.ok(), qPrintable(saved.error));
    }
    QVERIFY2(client.state() == QProcess::NotRunning, "the client did not end in time");
    const QByteArray said = client.readAll();
    QVERIFY2(client.exitCode() == 0, said.constData());
    QVERIFY(store.Save().ok());

    const QByteArray file = readBytes(path);
    QByteArrayList copies;
    for (const QString &copy : besides(copyPattern)) {
        copies << readBytes(folder + "/" + copy);
        if (permissions)
            QCOMPARE(modeOf(folder + "/" + copy) & ~0600, 0);
    }
    if (permissions)
        QCOMPARE(modeOf(path), 0600);
    QStringList lost;
    for (int round = 1; round <= kRounds; ++round) {
        const QByteArray id = "id=\"" + QByteArray::number(3000000000000LL + round) + '"';
        if (!file.contains(id) && std::none_of(copies.cbegin(), copies.cend(),
                                               [&id](const QByteArray &copy) { return copy.contains(id); }))
            lost << QString::number(round);
    }
    const QString figures = QStringLiteral("%1 of %2 versions lost (%3 saves): %4")
                                .arg(lost.size())
                                .arg(kRounds)
                                .arg(saves)
                                .arg(lost.join(QLatin1Char(' ')));
    qInfo("%s", qPrintable(figures));
    QVERIFY2(lost.size() <= mayLose, qPrintable(figures));
    // What the saves swapped out went, once dealt with.
    QCOMPARE(besides(temporaryPattern), QStringList());
}

QUILLET_TEST_MAIN(tst_NoteStore)
#include "tst_notestore.moc"
