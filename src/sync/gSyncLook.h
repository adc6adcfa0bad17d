#pragma once

#include <QFont>
#include <QString>

// What the sync windows share of texts and fonts.
namespace gSyncLook {

// The list font (the screen font) at a pixel size.
QFont pixelFont(int pixels, bool bold = false);

} // namespace gSyncLook
