// The one resize outline of the program.
#pragma once

#include <QColor>

class cDragOverlay;

// The one resize outline of the program, shown while a note is resized by its corner.
namespace gOverlayWindow {

// Makes a fresh, hidden outline (at start-up and whenever another notes file is opened).
void gDragOverlayInit();
// Shows the outline over the window rectangle (global coordinates).
void gDragOverlayCreate(int left, int top, int width, int height, const QColor &color, bool roundEdge);
// Grows the outline with its top-left corner fixed.
void gDragOverlayMove(int dx, int dy);
void gDragOverlayColor(const QColor &color);
void gDragOverlayDestroy();
// The outline; nullptr before gDragOverlayInit.
cDragOverlay *gDragOverlay();

} // namespace gOverlayWindow
