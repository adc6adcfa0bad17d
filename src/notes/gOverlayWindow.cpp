#include "notes/gOverlayWindow.h"

namespace gOverlayWindow {

void gDragOverlayInit() {}

} // namespace gOverlayWindow
