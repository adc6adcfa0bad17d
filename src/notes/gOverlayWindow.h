#pragma once

// The overlay drawn over the screen while notes are dragged.
namespace gOverlayWindow {

void gDragOverlayInit();

} // namespace gOverlayWindow
