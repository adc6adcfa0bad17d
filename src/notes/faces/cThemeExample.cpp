// The theme editor's sample note, built by the face builders.
#include "notes/faces/cThemeExample.h"

#include "common/gXml.h"
#include "notes/faces/gNoteBuild.h"

#include <QPaintEngine>
#include <QPainter>

cThemeExample::cThemeExample(QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    setAcceptDrops(false);
    setContextMenuPolicy(Qt::NoContextMenu);
}

void cThemeExample::DoLoad(const cTheme &newTheme, const cNote &newNote)
{
    theme = newTheme;
    note = newNote;
    update();
}

void cThemeExample::paintEvent(QPaintEvent *)
{
    QPainter g(this);
    DoDraw(g);
}

void cThemeExample::DoDraw(QPainter &g)
{
    // In the pixels of what it is drawn on (a screen's, or a picture the canvas is rendered
    // into), at its pixel ratio: sharp on a screen of any scale.
    const QPaintDevice *target = g.paintEngine() ? g.paintEngine()->paintDevice() : nullptr;
    if (!buildWindow(target ? target->devicePixelRatio() : devicePixelRatioF()))
        return; // a note without a theme has nothing to be drawn on
    g.drawImage(0, 0, windowImage);
    drawText(g);
}

QImage cThemeExample::picture(double ratio)
{
    const QSize pixels = gNoteBuild::gNoteBuild_ScaledSize(width(), height(), ratio);
    if (buildWindow(ratio) && windowImage.format() == QImage::Format_ARGB32_Premultiplied &&
        windowImage.size() == pixels) {
        // The window image is the picture's every pixel: the text goes straight onto a copy of it.
        QImage shown = windowImage.copy();
        shown.setDevicePixelRatio(ratio);
        QPainter g(&shown);
        drawText(g);
        return shown;
    }
    QImage shown(pixels, QImage::Format_ARGB32_Premultiplied);
    shown.setDevicePixelRatio(ratio);
    shown.fill(Qt::transparent);
    QPainter g(&shown);
    DoDraw(g);
    return shown;
}

bool cThemeExample::buildWindow(double ratio)
{
    windowImage = QImage();
    if (!theme)
        return false;
    const QSize pixels = gNoteBuild::gNoteBuild_ScaledSize(width(), height(), ratio);
    // The preview shows an "Empty" note as it looks while the pointer is away from it.
    cNote sample;
    if (note) {
        sample = *note;
    } else {
        sample.DateCreated = gXml::kZeroDate;
        sample.DateModified = sample.DateCreated;
    }
    windowImage =
        gNoteBuild::gNoteBuild_Window(*theme, sample, pixels.width(), pixels.height(), ratio, false);
    return true;
}

void cThemeExample::drawText(QPainter &g)
{
    if (note)
        gNoteBuild::gNoteBuild_DrawText(g, *theme, *note, true, width(), height(), &m_kept);
}
