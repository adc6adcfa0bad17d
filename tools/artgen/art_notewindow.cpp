// Pictures of the note window: the missing-file icon and the caution sign of the delete sheet.
#include "ArtRegistry.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

// A grey document with a folded corner and a bold question mark: the file is gone.
void drawNotFound(ArtContext &context)
{
    QImage image = newArgbImage(128, 128);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF page(22, 8, 84, 112);
    const qreal fold = 26;
    QPainterPath outline;
    outline.moveTo(page.left(), page.top());
    outline.lineTo(page.right() - fold, page.top());
    outline.lineTo(page.right(), page.top() + fold);
    outline.lineTo(page.right(), page.bottom());
    outline.lineTo(page.left(), page.bottom());
    outline.closeSubpath();
    // Runs diagonally, so the sheet darkens towards its lower right corner.
    QLinearGradient paper(page.topLeft(), page.bottomRight());
    paper.setColorAt(0, QColor(250, 250, 250));
    paper.setColorAt(1, QColor(214, 214, 218));
    p.setBrush(paper);
    p.setPen(QPen(QColor(110, 110, 116), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(outline);
    // Left open on purpose: filling closes the shape by itself, while the pen strokes only the two
    // inner edges. The slanted third edge is already part of the page outline.
    QPainterPath corner;
    corner.moveTo(page.right() - fold, page.top());
    corner.lineTo(page.right() - fold, page.top() + fold);
    corner.lineTo(page.right(), page.top() + fold);
    p.setBrush(QColor(190, 190, 196));
    p.drawPath(corner);

    // Qt substitutes another font when this family is not installed, so the shape of the mark
    // depends on the machine that runs the tool.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(76);
    font.setWeight(QFont::Black);
    p.setFont(font);
    p.setPen(QColor(90, 90, 96));
    // The box spans y = 26 to 124, so the mark is centred at 75, 11 px below the page's middle and
    // further from the fold.
    p.drawText(QRectF(page.left(), page.top() + 18, page.width(), page.height() - 14), Qt::AlignCenter,
               QStringLiteral("?"));
    // Finishes painting before the image is saved; the painter itself lives until the function
    // returns.
    p.end();
    context.savePng(QStringLiteral("notfound128.png"), image);
}

// An amber warning triangle with a black exclamation mark.
void drawAttention(ArtContext &context)
{
    QImage image = newArgbImage(64, 64);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath triangle;
    triangle.moveTo(32, 4);
    triangle.lineTo(61, 57);
    triangle.lineTo(3, 57);
    triangle.closeSubpath();
    QLinearGradient amber(0, 4, 0, 57);
    amber.setColorAt(0, QColor(255, 214, 90));
    amber.setColorAt(1, QColor(240, 160, 20));
    p.setBrush(amber);
    p.setPen(QPen(QColor(150, 95, 10), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(triangle);
    // Without this the mark would inherit the triangle's 3 px brown outline.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // Narrows from 6 to 3 px, ending 3.6 px above the dot.
    QPainterPath bar;
    bar.moveTo(29, 20);
    bar.lineTo(35, 20);
    bar.lineTo(33.5, 41);
    bar.lineTo(30.5, 41);
    bar.closeSubpath();
    p.drawPath(bar);
    p.drawEllipse(QPointF(32, 48), 3.4, 3.4);
    p.end();
    context.savePng(QStringLiteral("iconattention64.png"), image);
}

// Each picture has its own registrar, so the two drawing functions are registered separately under
// their own names.
const ArtRegistrar notFound("notfound128", drawNotFound);
const ArtRegistrar attention("iconattention64", drawAttention);

} // namespace
