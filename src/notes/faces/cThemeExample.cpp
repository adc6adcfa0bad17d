// The theme editor's sample note, built by the face builders.
#include "notes/faces/cThemeExample.h"

#include "notes/faces/gNoteBuild.h"
#include "common/gXml.h"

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
    winpic = gNoteBuild::gNoteBuild_NewFace(width(), height());
    winpicmask = gNoteBuild::gNoteBuild_NewMask(width(), height());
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
    gNoteBuild::gNoteBuildFace(winpic, winpicmask, *theme, sample, false);
    g.drawImage(0, 0, gNoteBuild::gNoteBuild_Compose(winpic, winpicmask));
    if (note)
        gNoteBuild::gNoteBuild_DrawText(g, *theme, *note, true, width(), -1, &m_kept);
}
