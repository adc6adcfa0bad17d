/*
 * Paints the widget's whole area with a two-colour horizontal gradient that follows its current
 * width.
 */
#include "controls/cSheetStrip.h"

#include <QLinearGradient>
#include <QPainter>

void cSheetStrip::paintEvent(QPaintEvent *)
{
    QPainter g(this);
    QLinearGradient blend(0, 0, width(), 0);
    blend.setColorAt(0, QColor(0, 128, 255));
    blend.setColorAt(1, QColor(0, 104, 208));
    g.fillRect(rect(), blend);
}
