// The translucent outline shown while a note is resized.
#pragma once

#include "notes/window/cOverlayWindow.h"

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QRect>

// The translucent outline shown while a note is resized by its corner: a half-transparent area in
// FillColor over the rectangle the note will take, with corners of radius 10 unless RoundEdge is
// off. It covers only its own rectangle (global coordinates, any screen).
class cDragOverlay final
{
public:
    cDragOverlay();
    ~cDragOverlay();
    cDragOverlay(const cDragOverlay &) = delete;
    cDragOverlay &operator=(const cDragOverlay &) = delete;

    QColor FillColor = QColor(255, 255, 255);
    int PointLeft = 0;
    int PointTop = 0;
    int PointWidth = 0;
    int PointHeight = 0;
    bool Visible = false;
    bool RoundEdge = false;

    void DoDraw();
    void DoClear();
    void Show();
    void Hide();

    // The outline's picture for a rectangle of width x height (pure; the tests read it).
    static QImage outlinePicture(int width, int height, const QColor &color, bool roundEdge);
    cOverlayWindow *window() const { return m_window.data(); }

private:
    QPointer<cOverlayWindow> m_window;
};
