#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Music players: which mounted volumes are iPods (a top-level "iPod_Control") and the notes folder
// "Notes/Quillet" on them. Volumes are named by their place in the list of mounted volumes, the
// start-up volume first; the pop-ups also keep each volume's root folder, so a choice still finds
// its volume after others came or went.
namespace giPod {

// The number of connected iPods at the last count of the volume watch.
int iPodVolumes();
// Counts them now over all mounted volumes.
int iPodCountVolumes();
// The mounted volumes' root folders, the start-up volume first.
QStringList iPodVolumeRoots();
// A volume's text in the volume pop-ups: its display name, ", " and its index.
QString iPodVolumeText(int index);
// The index a volume text names: the number after its last ", "; -1 for none.
int iPodVolumeIndex(const QString &text);
// The index the volume with this root folder has now; -1 when it is no longer mounted.
int iPodIndexOfRoot(const QString &root);
QString iPodVolumeRoot(int index);
bool iPodIsIPod(int index);
// Makes sure the notes folder of the volume exists; false when it cannot be had.
bool iPodHasAccess(int index);
// True for an iPod whose notes folder exists (made when missing).
bool iPodCheckVolume(int index);
// The notes folder of the volume (it may not exist).
QString iPodNotesFolder(int index);
// Whether path is a regular file right inside the volume's own notes folder (no link on the way):
// only such a file is read or deleted.
bool iPodIsNoteFile(int index, const QString &path);
// What already bears a name in the volume's notes folder. A note is written only where nothing or
// a note file does: never through a link (wherever it leads, or to nothing), which the player
// window does not list.
enum class NameUse
{
    Free,
    NoteFile,
    Link,
    Other // a folder or anything else that is not a plain file
};
NameUse iPodNameUse(int index, const QString &name);

// The text a note file of the notes folder holds: its UTF-8 bytes, line ends made LF.
QString iPodNoteText(const QByteArray &bytes);

// The volume watch: recounts the iPods and opens, refreshes or closes the music player notes
// window with them; the status menu follows. Runs at start-up and at every mount and unmount.
void iPodWindowCheck();

// Tests name the volumes themselves; an empty list restores the mounted ones.
void iPodSetVolumeRootsForTest(const QStringList &roots);
// Tests: volumes that count as read-only.
void iPodSetReadOnlyRootsForTest(const QStringList &roots);

// Offers the player count, the volume watch and the window to the menus, the status item and the
// archive window.
void iPodConnectPoints();
// Start-up: the connection points and the first count of players.
void iPodInit();

} // namespace giPod
