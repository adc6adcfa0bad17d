// Pictures of the phone sync window: a generic handset with a note on its screen, the two font
// samples, and the green and red reachability lights.
#include "ArtRegistry.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace {

// Paints the handset, two lettering samples and two small lights, each saved as its own PNG. The
// samples and the lights each go through one shared function that takes the file name and what
// varies, so members of a pair keep the same size and layout. Painting happens in an inner block,
// which ends the painter before the image is saved. The registrars at the end pass on the three
// outer functions, two of which save two files each.
void begin(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
}

void drawHandset(ArtContext &context)
{
    QImage image = newArgbImage(200, 140);
    {
        // Lives only to the end of this block; its destructor finishes the painting before savePng
        // reads the image.
        QPainter p(&image);
        begin(p);
        const QRectF body(20.5, 2.5, 72, 135);
        // Runs from left to right, dark in the middle and lighter at both edges, which makes the
        // flat shell look rounded.
        QLinearGradient shell(body.topLeft(), body.topRight());
        shell.setColorAt(0, QColor(70, 70, 74));
        shell.setColorAt(0.5, QColor(28, 28, 30));
        shell.setColorAt(1, QColor(60, 60, 64));
        p.setPen(QPen(QColor(150, 150, 156), 1.4));
        p.setBrush(shell);
        p.drawRoundedRect(body, 11, 11);

        // Speaker slot and home button.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(90, 90, 96));
        p.drawRoundedRect(QRectF(49, 9, 14, 2.5), 1.2, 1.2);
        p.setPen(QPen(QColor(120, 120, 126), 1.2));
        p.setBrush(QColor(24, 24, 26));
        // Centred on the body: 20.5 + 72 / 2 = 56.5.
        p.drawEllipse(QPointF(56.5, 127), 5.5, 5.5);

        // The screen, with a yellow note on it.
        const QRectF screen(27, 16, 59, 102);
        QLinearGradient glass(screen.topLeft(), screen.bottomLeft());
        glass.setColorAt(0, QColor(40, 70, 120));
        glass.setColorAt(1, QColor(14, 28, 60));
        // Drops the home button's pen, which would otherwise outline the screen and the note.
        p.setPen(Qt::NoPen);
        p.setBrush(glass);
        p.drawRect(screen);

        const QRectF note(33, 26, 47, 62);
        QLinearGradient paper(note.topLeft(), note.bottomLeft());
        paper.setColorAt(0, QColor(255, 246, 150));
        paper.setColorAt(1, QColor(250, 226, 90));
        p.setBrush(paper);
        p.drawRect(note);
        p.setPen(QPen(QColor(196, 160, 40), 0.8));
        for (int line = 0; line < 6; ++line) {
            // Six rules at 38, 46 and so on to 78, clear of the note's lower edge at 88.
            const double y = note.top() + 12 + line * 8;
            // Odd lines stop 8 pixels shorter, at 68 instead of 76, so the rules look like written
            // text.
            p.drawLine(QPointF(note.left() + 4, y), QPointF(note.right() - 4 - (line % 2) * 8, y));
        }
        // A sheen across the glass.
        QLinearGradient sheen(screen.topLeft(), screen.bottomRight());
        // Laid on last so that it covers the note as well as the glass. It has faded out at 0.45
        // of the diagonal and stays clear from there on.
        sheen.setColorAt(0, QColor(255, 255, 255, 70));
        sheen.setColorAt(0.45, QColor(255, 255, 255, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(sheen);
        p.drawRect(screen);
    }
    context.savePng(QStringLiteral("iphone.png"), image);
}

// The canvas is fixed and the text is not measured, so a larger or wider font must still fit
// "Notes" into 72 by 20 pixels.
void drawFontSample(ArtContext &context, const QString &name, const QFont &font, const QColor &ink)
{
    QImage image = newArgbImage(76, 20);
    {
        QPainter p(&image);
        begin(p);
        p.setFont(font);
        p.setPen(ink);
        p.drawText(QRect(2, 0, 72, 20), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Notes"));
    }
    context.savePng(name, image);
}

void drawFontSamples(ArtContext &context)
{
    // A felt-pen look: a rounded, slanted, heavy face.
    QFont felt(QStringLiteral("DejaVu Sans"));
    felt.setPixelSize(15);
    felt.setItalic(true);
    felt.setWeight(QFont::DemiBold);
    felt.setStretch(QFont::SemiCondensed);
    drawFontSample(context, QStringLiteral("iphonefontmarkerfelt.png"), felt, QColor(96, 56, 20));

    QFont plain(QStringLiteral("DejaVu Sans"));
    plain.setPixelSize(14);
    drawFontSample(context, QStringLiteral("iphonefontarial.png"), plain, QColor(20, 20, 20));
}

// Fill and rim are all derived from the one colour given, so a new light needs only a name and a
// colour.
void drawLight(ArtContext &context, const QString &name, const QColor &colour)
{
    QImage image = newArgbImage(11, 11);
    {
        QPainter p(&image);
        begin(p);
        const QPointF centre(5.5, 5.5);
        // Centred up and to the left of the disc's middle, so the light seems to fall from there.
        QRadialGradient fill(QPointF(4.2, 4.0), 6.0);
        // Brightness times 1.5: the green's 190 would become 285, so Qt holds it at 255 and takes
        // the excess off the saturation, giving a paler tone.
        fill.setColorAt(0, colour.lighter(150));
        fill.setColorAt(1, colour.darker(120));
        p.setPen(QPen(colour.darker(190), 1.0));
        p.setBrush(fill);
        // Radius 4.8 plus half the pen's width makes 5.3, which just fits the 5.5 from the centre
        // to the image's edge.
        p.drawEllipse(centre, 4.8, 4.8);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 170));
        p.drawEllipse(QPointF(4.1, 3.6), 1.8, 1.2);
    }
    context.savePng(name, image);
}

void drawLights(ArtContext &context)
{
    drawLight(context, QStringLiteral("statusack.png"), QColor(40, 190, 60));
    drawLight(context, QStringLiteral("statusnak.png"), QColor(210, 40, 36));
}

// These objects exist for their constructors, which run at program start, before main goes through
// the entries.
const ArtRegistrar handset("phone sync handset", drawHandset);
const ArtRegistrar fonts("phone sync font samples", drawFontSamples);
const ArtRegistrar lights("phone sync lights", drawLights);

} // namespace
