#include "FuzzSupport.h"

#include "common/cPreferences.h"
#include "common/gAlert.h"
#include "common/gPreferences.h"
#include "contacts/stores/gContacts.h"
#include "notes/manager/zOrovGlobals.h"
#include "notes/stores/CategoriesGlobals.h"
#include "notes/stores/NotesJournal.h"
#include "notes/stores/gLayers.h"
#include "notes/stores/gTheme.h"
#include "notes/window/NoteWindowBase.h"
#include "shell/gApp.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdlib>

namespace Fuzz {

namespace {

QTemporaryDir *g_home = nullptr;

// Memory rather than disk where the machine has it: every save of the stores ends in a sync to
// disk, which costs a disk's time per input there and nothing in memory.
QString homeParent()
{
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    if (shm.isDir() && shm.isWritable())
        return shm.filePath();
    return QDir::tempPath();
}

void makeHome()
{
    g_home = new QTemporaryDir(homeParent() + QStringLiteral("/quillet-fuzz-XXXXXX"));
    const QString root = g_home->path();
    const struct
    {
        const char *variable;
        const char *folder;
    } paths[] = {{"HOME", ""},
                 {"XDG_CONFIG_HOME", "/.config"},
                 {"XDG_DATA_HOME", "/.local/share"},
                 {"XDG_CACHE_HOME", "/.cache"},
                 {"XDG_STATE_HOME", "/.local/state"},
                 {"XDG_RUNTIME_DIR", "/.runtime"},
                 {"XDG_DESKTOP_DIR", "/Desktop"},
                 {"XDG_DOCUMENTS_DIR", "/Documents"}};
    for (const auto &entry : paths) {
        const QString path = root + QString::fromLatin1(entry.folder);
        QDir().mkpath(path);
        qputenv(entry.variable, path.toUtf8());
    }
    QFile::setPermissions(root + QStringLiteral("/.runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A note window that draws nothing: the fuzz targets look at what is stored, never at a screen.
class QuietNoteWindow final : public NoteWindowBase
{
public:
    QString stickytype() const override { return QStringLiteral("Classic"); }
    void DoFirstShow() override { resize(150, 100); }
    void DoRedraw() override {}
    void DoSavePos() override {}
    void DoShowNoteOptions(int) override {}
    void DoSmoothResize(int w, int h, const std::function<void()> &done) override
    {
        resize(w, h);
        done();
    }
    void DoNoteCollapse() override {}
    void DoNoteExpand() override {}
    void DoReset() override {}
};

QString notesFile()
{
    return g_home->path() + QStringLiteral("/Documents/Quillets");
}

// A new notes file, without the journal earlier inputs' received notes left beside the old one
// (a load would take them in).
void writeNotesFile(const QByteArray &bytes, const QByteArray &journal = QByteArray())
{
    if (journal.isEmpty())
        QFile::remove(NotesJournal::pathFor(notesFile()));
    else
        writeFile(NotesJournal::pathFor(notesFile()), journal);
    writeFile(notesFile(), bytes);
}

// Millions of inputs: the program's own log lines would only slow the run down.
void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

void start(int *argc, char ***argv)
{
    makeHome();
    // A small screen: every load of the notes file makes and clears a picture of the screen's size
    // (the magnetic fields), which at the offscreen platform's 800 x 600 was a third of that target's
    // time under the sanitizers.
    const QString screens = g_home->path() + QStringLiteral("/screens.json");
    writeFile(
        screens,
        QByteArrayLiteral(R"({"screens": [{"name": "fuzz", "x": 0, "y": 0, "width": 320, "height": 240}]})"));
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screens.toLocal8Bit());
    // No session bus and no keyring: nothing outside the process is reached.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
    qInstallMessageHandler(quiet);
    // Qt takes the options it knows out of the arguments; libFuzzer's own must stay where they are.
    static int qtArgc = 1;
    static char *qtArgv[] = {(*argv)[0], nullptr};
    Q_UNUSED(argc);
    new QApplication(qtArgc, qtArgv);
    std::atexit([] {
        delete g_home;
        g_home = nullptr;
    });
    gAlert::setHandler([](const gAlert::Request &) { return 0; });
    gApp::gAppLocalize();
    QDir().mkpath(dataFolder());
}

QString dataFolder()
{
    return gPreferences::gPrefDataFolder();
}

namespace {

// The stores a received or loaded note passes, made once: making them writes their files.
void startStores()
{
    cPreferences &prefs = gPreferences::gPref();
    prefs = cPreferences();
    prefs.NoteShow = QStringLiteral("##1##");
    prefs.DefaultTheme = QStringLiteral("Default");
    prefs.DefaultCategory = QStringLiteral("Default");
    prefs.LocalPath = notesFile();
    prefs.WindowDrop = false;
    CategoriesGlobals::CategoriesInit();
    CategoriesGlobals::CategoriesReplaceAll({QStringLiteral("Default")}, {QString()}, {false});
    gLayers::LayerTable layers;
    layers.append({QStringLiteral("Default"), QStringLiteral("0"), QStringLiteral("3")});
    gLayers::gLayersReplaceAll(layers);
    gContacts::ContactsInit();
    gTheme::ThemeRelease();
    gTheme::ThemeInit();
    zOrovGlobals::zOrovSetWindowFactory([] { return new QuietNoteWindow; });
    zOrovGlobals::zOrovSetSaveFileChooser([](const QString &) { return QString(); });
}

} // namespace

void startNotes(const QByteArray &notesFileBytes)
{
    startStores();
    writeNotesFile(notesFileBytes);
    zOrovGlobals::zOrovInit();
}

void restartNotes(const QByteArray &notesFileBytes, const QByteArray &journal)
{
    zOrovGlobals::zOrovCloseAll();
    zOrovGlobals::zOrovReset();
    // What earlier inputs added to the stores (categories, themes, contacts) is dropped now and then,
    // so a long run stays as fast as its start; the notes file itself is new every time.
    static int restarts = 0;
    if (++restarts % 500 == 0)
        startStores();
    gPreferences::gPref().LocalPath = notesFile();
    writeNotesFile(notesFileBytes, journal);
    zOrovGlobals::zOrovInit();
}

bool restartNotesNowAndThen()
{
    static int runs = 0;
    if (++runs % 200 != 0)
        return false;
    restartNotes();
    return true;
}

void sweep()
{
    // Copies kept aside of unreadable files (on the Desktop, beside the store) pile up over millions
    // of inputs, and every load lists the data folder.
    static int runs = 0;
    if (++runs % 1000 != 0)
        return;
    const QStringList folders = {dataFolder(), g_home->path() + QStringLiteral("/Desktop")};
    for (const QString &folder : folders) {
        QDir dir(folder);
        for (const QFileInfo &entry : dir.entryInfoList(QDir::Files | QDir::Hidden)) {
            if (entry.fileName().contains(QLatin1String(".unreadable")) || folder != dataFolder())
                QFile::remove(entry.filePath());
        }
    }
}

void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort(); // the home is ours: a failure here is the harness's, not the program's
    file.write(data);
}

} // namespace Fuzz

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Fuzz::start(argc, argv);
    fuzzSetup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzOne(Fuzz::bytes(data, size));
    Fuzz::sweep();
    // No event loop runs here: what the input left posted (and windows closed with deleteLater) is
    // delivered now, so nothing piles up from one input to the next.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
