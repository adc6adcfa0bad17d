#pragma once

#include <QString>
#include <QStringList>

// Music players: which mounted volumes are iPods (a top-level "iPod_Control") and the notes folder
// "Notes/Quillet" on them. Volumes are named by their place in the list of mounted volumes, the
// start-up volume first.
namespace giPod {

// The number of connected iPods, counted now.
int iPodVolumes();
// The mounted volumes' root folders, the start-up volume first.
QStringList iPodVolumeRoots();
// A volume's text in the volume pop-ups: its display name, ", " and its index.
QString iPodVolumeText(int index);
// The index a volume text names: the number after its last ", "; -1 for none.
int iPodVolumeIndex(const QString &text);
bool iPodIsIPod(int index);
// Makes sure the notes folder of the volume exists; false when it cannot be had.
bool iPodHasAccess(int index);
// True for an iPod whose notes folder exists (made when missing).
bool iPodCheckVolume(int index);
// The notes folder of the volume (it may not exist).
QString iPodNotesFolder(int index);

// Tests name the volumes themselves; an empty list restores the mounted ones.
void iPodSetVolumeRootsForTest(const QStringList &roots);

// Start-up: offers the player count to the menus and the archive window.
void iPodInit();

} // namespace giPod
