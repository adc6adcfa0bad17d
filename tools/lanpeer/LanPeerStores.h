#pragma once

#include <QString>

// Empty stores on the current home, as a fresh program would have them, for one own name on the
// local network (receiving on when the name is not empty).
namespace LanPeerStores {

QString notesFile();
void start(const QString &ownName);
void stop();

} // namespace LanPeerStores
