/*
 * Calls the stored function on every paint to learn the picture's name, so an empty function would
 * throw there.
 */
#include "controls/cBundlePicture.h"

#include "common/gGraph.h"

#include <QPainter>

cBundlePicture::cBundlePicture(QWidget *parent, std::function<QString()> picture)
    : QWidget(parent), m_picture(std::move(picture))
{}

void cBundlePicture::paintEvent(QPaintEvent *)
{
    QPainter g(this);
    g.drawImage(0, 0, gGraph::gGraphBundlePNG2Picture(m_picture(), 0));
}
