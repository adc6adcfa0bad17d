/*
 * Shows the layer areas on the desktop, with one overlay window per screen. LayersOverlay holds
 * the windows now alive: create fills it, draw paints what it holds and destroy empties it, so
 * create must run before draw. The check box decides whether there is anything to paint.
 */
#include "options/wOptions.h"

#include "common/gWindow.h"
#include "notes/stores/gLayers.h"
#include "notes/window/cOverlayWindow.h"
#include "options/gLayerAreas.h"
#include "platform/Screens.h"

#include <QCheckBox>

void wOptions::cbShowLayerRects_Action()
{
    if (cbShowLayerRects->isChecked()) {
        doLayersVisualCreate();
        doLayersVisualDraw();
    } else {
        doLayersVisualDestroy();
    }
}

void wOptions::doLayersVisualCreate()
{
    // doLayersSave calls this while overlays may already be up; without the clearing, a second set
    // would join the first.
    doLayersVisualDestroy();
    const int screens = Screens::count();
    LayersOverlay.reserve(size_t(screens));
    for (int i = 0; i < screens; ++i) {
        auto *overlay = new cOverlayWindow(Screens::geometry(i));
        overlay->setObjectName(QStringLiteral("cLayersOverlay"));
        // The areas belong to the window and go with it.
        overlay->setParent(this, overlay->windowFlags());
        overlay->setGeometry(Screens::geometry(i));
        LayersOverlay.push_back(overlay);
        overlay->showOverlay();
    }
}

void wOptions::doLayersVisualDestroy()
{
    for (cOverlayWindow *overlay : LayersOverlay) {
        overlay->hideOverlay();
        // deleteLater leaves the deletion to the event loop, so the list is emptied below and
        // keeps no pointer to a window about to go.
        overlay->deleteLater();
    }
    LayersOverlay.clear();
}

void wOptions::doLayersVisualDraw()
{
    if (!cbShowLayerRects->isChecked())
        return;
    const gLayers::LayerTable &table = gLayers::Layers();
    const QString font = gWindow::gPrefScreenFont();
    for (cOverlayWindow *overlay : LayersOverlay) {
        const QRect screen = overlay->geometry();
        const bool composited = cOverlayWindow::compositorRunning();
        overlay->setPicture(gLayerAreas::picture(screen, table, m_selectedDesc, font),
                            composited ? QRegion()
                                       : gLayerAreas::shapeWithoutCompositor(screen, table, font));
    }
}
