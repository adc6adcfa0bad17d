#pragma once

#include <QString>

// Empty stores on the current home, as a fresh program would have them, for one own name on the
// local network (receiving on when the name is not empty).
namespace LanPeerStores {

QString notesFile();
// Plain: preferences made for the tests (the record's start values, notes shown, no drop
// animation); Bundled: the preferences a first start loads, as a user runs the program.
enum class Preferences
{
    Plain,
    Bundled
};
// notes: how many stored notes the notes file starts with.
void start(const QString &ownName, int notes = 0, Preferences preferences = Preferences::Plain);
// A note element as a received note has it (1 KB of text), for the given identifier.
QByteArray noteElement(const QString &id);
void stop();

} // namespace LanPeerStores
