#include "controls/cAquaButton.h"

#include "common/gGraph.h"

#include <QPainter>

cAquaButton::cAquaButton(QWidget *parent) : cPressButton(parent) {}

void cAquaButton::paintFace(QPainter &painter)
{
    if (!IsEnabled)
        PaintDisabled(painter);
    else if (IsDown)
        PaintMousePressed(painter);
    else if (MouseOver)
        PaintMouseOver(painter);
    else
        PaintNormal(painter);
}

void cAquaButton::PaintMousePressed(QPainter &g)
{
    compose(g, ImagePressed);
}

void cAquaButton::PaintNormal(QPainter &g)
{
    compose(g, ImageNormal);
}

void cAquaButton::PaintDisabled(QPainter &g)
{
    compose(g, ImageDisabled);
}

void cAquaButton::PaintMouseOver(QPainter &g)
{
    compose(g, ImageMouseOver);
}

void cAquaButton::compose(QPainter &g, const QString &image)
{
    // The face is composed afresh at the control's size for every paint, so nothing of an earlier
    // face survives where a smaller picture leaves the frame empty.
    QImage frame(size(), QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::transparent);
    QPainter into(&frame);
    if (Type == 0 || Type == 1) {
        into.setCompositionMode(QPainter::CompositionMode_Source);
        into.drawImage(0, 0, gGraph::gGraphBundlePNG2Picture(image, 0));
    }
    if (!ImageIcon.isEmpty()) {
        // The icon changes the face's colours, not its mask.
        into.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        into.drawImage(IconPositionX, IconPositionY, gGraph::gGraphBundlePNG2Picture(ImageIcon, 0));
    }
    into.end();
    g.drawImage(0, 0, frame);
}
