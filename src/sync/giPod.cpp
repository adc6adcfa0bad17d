/*
 * Finds the music players among the mounted volumes and decides which of their folders and files
 * may be touched. The volumes are listed afresh for each lookup, so an index holds only while that
 * list stays the same, and a root folder is the steadier key. iPodCheckVolume has to succeed
 * before a note is written, as it makes the notes folder and turns down links. The last count sits
 * in one shared state, set at start-up and by the volume watch.
 */
#include "sync/giPod.h"

#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "common/gText.h"
#include "common/gWindow.h"
#include "platform/MountedVolumes.h"
#include "shell/CocoaStatusGlobals.h"
#include "shell/ConnectionPoints.h"
#include "sync/wiPodSync.h"

#include <QDir>
#include <QFileInfo>

namespace giPod {

namespace {

struct State
{
    // The last stored count; it can lag behind the mounted volumes until iPodInit or
    // iPodWindowCheck counts again.
    int volumes = 0;
    QStringList testRoots;
    QStringList readOnlyRoots;
};

State &state()
{
    static State s;
    return s;
}

QList<MountedVolume> volumeList()
{
    if (state().testRoots.isEmpty())
        return MountedVolumes::list();
    QList<MountedVolume> volumes;
    for (const QString &root : std::as_const(state().testRoots)) {
        MountedVolume volume;
        volume.root = root;
        volume.displayName = QFileInfo(root).fileName();
        const QFileInfo folder(root);
        volume.accessible =
            folder.isReadable() && folder.isWritable() && !state().readOnlyRoots.contains(root);
        volumes << volume;
    }
    return volumes;
}

// A folder passes when it may be read and written.
bool accessible(const QString &path)
{
    const QFileInfo info(path);
    return info.isDir() && info.isReadable() && info.isWritable();
}

// A folder of the player's own: neither a link nor inside one that leads off the volume.
bool insideVolume(const QString &root, const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink())
        return false;
    // Canonical paths resolve links in the parent folders too, and are empty for a missing path,
    // so a folder that does not exist fails. The slash added to the root keeps neighbours apart:
    // with /Volumes/Pod as root, /Volumes/Pod2/Notes does not pass.
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    const QString canonical = info.canonicalFilePath();
    return !canonicalRoot.isEmpty() && !canonical.isEmpty() &&
           canonical.startsWith(canonicalRoot + QLatin1Char('/'));
}

bool isIPodRoot(const QString &root)
{
    return QFileInfo::exists(root + QStringLiteral("/iPod_Control"));
}

} // namespace

QStringList iPodVolumeRoots()
{
    QStringList roots;
    const auto volumes = volumeList();
    for (const MountedVolume &volume : volumes)
        roots << volume.root;
    return roots;
}

// An index out of range yields an empty string, which iPodIsIPod and iPodNotesFolder take as no
// volume.
QString iPodVolumeRoot(int index)
{
    const QStringList roots = iPodVolumeRoots();
    return index >= 0 && index < roots.size() ? roots.at(index) : QString();
}

QString iPodVolumeText(int index)
{
    const auto volumes = volumeList();
    if (index < 0 || index >= volumes.size())
        return {};
    return volumes.at(index).displayName + QStringLiteral(", ") + QString::number(index);
}

int iPodVolumeIndex(const QString &text)
{
    // Searching from the end lets a display name hold commas itself: "Music, old, 3" gives 3. A
    // rest that is not a number gives -1 through ok.
    const qsizetype comma = text.lastIndexOf(QStringLiteral(", "));
    if (comma < 0)
        return -1;
    bool ok = false;
    const int index = text.mid(comma + 2).toInt(&ok);
    return ok ? index : -1;
}

int iPodIndexOfRoot(const QString &root)
{
    return root.isEmpty() ? -1 : int(iPodVolumeRoots().indexOf(root));
}

bool iPodIsIPod(int index)
{
    const QString root = iPodVolumeRoot(index);
    return !root.isEmpty() && isIPodRoot(root);
}

QString iPodNotesFolder(int index)
{
    const QString root = iPodVolumeRoot(index);
    return root.isEmpty() ? QString() : QDir(root).filePath(QStringLiteral("Notes/Quillet"));
}

bool iPodHasAccess(int index)
{
    const auto volumes = volumeList();
    if (index < 0 || index >= volumes.size() || !volumes.at(index).accessible ||
        !accessible(volumes.at(index).root))
        return false;
    const QString root = volumes.at(index).root;
    const QString notes = QDir(root).filePath(QStringLiteral("Notes"));
    // A link that leads nowhere does not count as existing, so the link test keeps mkdir from
    // being tried on its name. Whether mkdir worked shows in the checks that follow.
    if (!QFileInfo::exists(notes) && !QFileInfo(notes).isSymLink())
        QDir().mkdir(notes);
    // Must hold before the Quillet folder is made, or a linked Notes folder would have it created
    // off the volume.
    if (!accessible(notes) || !insideVolume(root, notes))
        return false;
    const QString folder = QDir(notes).filePath(QStringLiteral("Quillet"));
    if (!QFileInfo::exists(folder) && !QFileInfo(folder).isSymLink())
        QDir().mkdir(folder);
    // A notes folder that is a link (into the home, say) would list, and let delete, files that
    // are not the player's.
    return QFileInfo(folder).isDir() && insideVolume(root, folder);
}

bool iPodIsNoteFile(int index, const QString &path)
{
    // The file's own folder must be the notes folder itself, so Notes/Quillet/a can pass while
    // Notes/Quillet/old/a cannot.
    const QString folder = iPodNotesFolder(index);
    const QFileInfo info(path);
    return !folder.isEmpty() && !info.isSymLink() && info.isFile() &&
           insideVolume(iPodVolumeRoot(index), folder) &&
           QFileInfo(info.absolutePath()).canonicalFilePath() == QFileInfo(folder).canonicalFilePath();
}

NameUse iPodNameUse(int index, const QString &name)
{
    const QFileInfo info(QDir(iPodNotesFolder(index)).filePath(name));
    // Links come first because exists and isFile look at the target: a link to nothing would
    // otherwise count as Free, and one to a file as NoteFile.
    if (info.isSymLink())
        return NameUse::Link;
    if (!info.exists())
        return NameUse::Free;
    return info.isFile() ? NameUse::NoteFile : NameUse::Other;
}

bool iPodCheckVolume(int index)
{
    // The iPod test runs first, so no notes folder is made on a volume without iPod_Control.
    return iPodIsIPod(index) && iPodHasAccess(index);
}

int iPodCountVolumes()
{
    int count = 0;
    const QStringList roots = iPodVolumeRoots();
    for (const QString &root : roots) {
        if (isIPodRoot(root))
            ++count;
    }
    return count;
}

int iPodVolumes()
{
    return state().volumes;
}

void iPodWindowCheck()
{
    // Stored before the windows and the status menu are brought up to date, so iPodVolumes already
    // gives the new count to them.
    state().volumes = iPodCountVolumes();
    const bool open = gWindow::gWinInfoIsWindowOpen(QStringLiteral("wiPodSync"));
    if (state().volumes > 0) {
        if (open) {
            wiPodSync *window = wiPodSync::accessor();
            window->doLoadVolumes();
            window->doLoadList();
        } else if (gPreferences::gPref().OpenSyncWiniPod) {
            wiPodSync::showWindow();
        }
    } else if (open) {
        wiPodSync::accessor()->close();
    }
    if (gPreferences::gPref().MenubarIconShow)
        CocoaStatusGlobals::CocoaStatusMenuUpdate();
}

void iPodSetVolumeRootsForTest(const QStringList &roots)
{
    state().testRoots = roots;
}

void iPodSetReadOnlyRootsForTest(const QStringList &roots)
{
    state().readOnlyRoots = roots;
}

QString iPodNoteText(const QByteArray &bytes)
{
    return gText::gTextLineFeeds(QString::fromUtf8(bytes));
}

void iPodConnectPoints()
{
    ConnectionPoints::Points &points = ConnectionPoints::points();
    points.iPodVolumes = [] {
        return iPodVolumes();
    };
    points.iPodWindowCheck = [] {
        iPodWindowCheck();
    };
    points.showiPodSync = [] {
        wiPodSync::showWindow();
    };
}

void iPodInit()
{
    iPodConnectPoints();
    // Counts without going through iPodWindowCheck, so this step stores the number but opens no
    // window.
    state().volumes = iPodCountVolumes();
}

} // namespace giPod
