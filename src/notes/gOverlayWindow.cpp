/*
 * Keeps a single drag overlay for the whole program, in a static that the other functions reach
 * through gDragOverlay(). gDragOverlayInit() must run first: until then the pointer is null and
 * create, move, colour and destroy do nothing. Destroying only hides the overlay, so it can be
 * created again without another init.
 */
#include "notes/gOverlayWindow.h"

#include "notes/cDragOverlay.h"

#include <memory>

namespace gOverlayWindow {
namespace {

std::unique_ptr<cDragOverlay> &outline()
{
    static std::unique_ptr<cDragOverlay> overlay;
    return overlay;
}

} // namespace

void gDragOverlayInit()
{
    auto overlay = std::make_unique<cDragOverlay>();
    overlay->Hide();
    overlay->Visible = false;
    outline() = std::move(overlay);
}

cDragOverlay *gDragOverlay()
{
    return outline().get();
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
    overlay->DoDraw();
    overlay->Show();
    overlay->Visible = true;
}

// The deltas are added to the width and height; the top-left corner stays where
// gDragOverlayCreate() put it.
void gDragOverlayMove(int dx, int dy)
{
    cDragOverlay *overlay = gDragOverlay();
    if (!overlay)
        return;
    overlay->PointWidth += dx;
    overlay->PointHeight += dy;
    overlay->Visible = true;
    overlay->DoDraw();
}

void gDragOverlayColor(const QColor &color)
{
    if (cDragOverlay *overlay = gDragOverlay())
        overlay->FillColor = color;
}

void gDragOverlayDestroy()
{
    if (cDragOverlay *overlay = gDragOverlay()) {
        overlay->Hide();
        overlay->Visible = false;
    }
}

} // namespace gOverlayWindow
