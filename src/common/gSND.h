#pragma once

#include <functional>

#include <QString>

class QComboBox;

// Notification and alarm sounds by name. A name is empty or the localised "Not in use" (no sound),
// "Built-in" (the program's own alarm sound), or the name of a file of the freedesktop sound theme
// ("bell" plays bell.oga). Names compare without regard to letter case. Names arrive with notes and
// themes from other computers, so a name that could form a path ("/", "\", "..") or names no file
// plays the built-in sound.
namespace gSND {

struct Sound
{
    enum class Kind
    {
        None,
        BuiltIn,
        File
    };
    Kind kind = Kind::None;
    QString path; // the file, for Kind::File
};

// The folder of the system sounds (the freedesktop sound theme's "stereo" folder); empty when none.
QString gSNDSystemSoundFolder();
// What a name plays.
Sound gSNDResolve(const QString &name);

// Plays the sound of that name (or nothing), without waiting for its end.
void PlaySystemSound(const QString &name);

// Replaces what plays a resolved sound (tests record instead of playing); an empty player restores
// the real one. Returns the previous player.
using Player = std::function<void(const Sound &)>;
Player gSNDSetPlayer(Player player);

// Empties the pop-up menu and fills it: "Built-in", a separator row, then the system sound names in
// name order.
void GetSystemSounds(QComboBox *popup);

} // namespace gSND
