// The one resize outline of the program.
#include "notes/window/gOverlayWindow.h"

#include "notes/window/cDragOverlay.h"

namespace gOverlayWindow {
namespace {

// Not released at the program's exit: its window goes with the application.
cDragOverlay *&outline()
{
    // Handed out by reference so that gDragOverlayInit can replace the pointer itself.
    static cDragOverlay *overlay = nullptr;
    return overlay;
}

} // namespace

void gDragOverlayInit()
{
    // Does nothing on the first call, when the pointer is null. Later calls end the old outline,
    // so a pointer from gDragOverlay must not be kept across them.
    delete outline();
    outline() = new cDragOverlay;
    outline()->Hide();
    outline()->Visible = false;
}

cDragOverlay *gDragOverlay()
{
    return outline();
}

void gDragOverlayCreate(int left, int top, int width, int height, const QColor &color, bool roundEdge)
{
    cDragOverlay *overlay = gDragOverlay();
    if (!overlay)
        return;
    overlay->DoClear();
    overlay->RoundEdge = roundEdge;
    overlay->PointLeft = left;
    overlay->PointTop = top;
    overlay->PointWidth = width;
    overlay->PointHeight = height;
    overlay->FillColor = color;
    // DoDraw reads the fields, so they are all set before it.
    overlay->DoDraw();
    overlay->Show();
    overlay->Visible = true;
}

void gDragOverlayMove(int dx, int dy)
{
    cDragOverlay *overlay = gDragOverlay();
    if (!overlay)
        return;
    // The steps are relative: 200 x 100 moved by 5 and -3 becomes 205 x 97. The fields may fall
    // below 1, as only DoDraw limits the drawn size, so dragging back retraces the same steps.
    overlay->PointWidth += dx;
    overlay->PointHeight += dy;
    overlay->Visible = true;
    overlay->DoDraw();
}

void gDragOverlayColor(const QColor &color)
{
    // Only stored here; it shows at the next DoDraw.
    if (cDragOverlay *overlay = gDragOverlay())
        overlay->FillColor = color;
}

void gDragOverlayDestroy()
{
    if (cDragOverlay *overlay = gDragOverlay()) {
        // The object stays for the next resize.
        overlay->Hide();
        overlay->Visible = false;
    }
}

} // namespace gOverlayWindow
