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
    const double ratio = target ? target->devicePixelRatio() : devicePixelRatioF();
    const QSize pixels = gNoteBuild::gNoteBuild_ScaledSize(width(), height(), ratio);
    windowImage = QImage();
    if (!theme)
        return; // a note without a theme has nothing to be drawn on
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
    g.drawImage(0, 0, windowImage);
    if (note)
        gNoteBuild::gNoteBuild_DrawText(g, *theme, *note, true, width(), -1, &m_kept);
}
