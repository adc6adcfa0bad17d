#pragma once

#include <QString>

// Empty stores on the current home, as a fresh program would have them, for one own name on the
// local network (receiving on when the name is not empty).
namespace LanPeerStores {

QString notesFile();
// notes: how many stored notes the notes file starts with.
void start(const QString &ownName, int notes = 0);
// A note element as a received note has it (1 KB of text), for the given identifier.
QByteArray noteElement(const QString &id);
void stop();

} // namespace LanPeerStores
