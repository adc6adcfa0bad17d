#pragma once

#include "notes/stores/cTheme.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <QTextLayout>

#include <memory>

// The least work of drawing a note's face, for the benchmarks that hold the program's faces against
// it: the passes over the pixels a face must make, what one pass may cost against one fill of the
// picture, and a text laid out once and kept, as the program keeps the bodies it laid out.
namespace FaceFloor {

// The passes over the picture's pixels a face of this theme must make, counted in the face
// builders (src/notes/faces): each writes its face picture once and its mask once (a fill, a
// gradient, a stretched ball, a tiled grain; the outlines, rules and corners touch only edges), and
// the window image is made from the two in one more pass: 3. Beyond those:
// - "Empty" keeps the blank mask every build starts from: 2;
// - "List" paints every second row band of its face again: 3.5;
// - a picture file is drawn over the black face, and a light effect over the face, each a pass of
//   its own ("Border" and "Socks" light their face in the fill itself): +1 each;
// - a ball ("Bevel", "Candy") fills the inside of its face over the stretched ball where the
//   colour shows through: +1 for a see-through colour.
inline double passes(const cTheme &theme)
{
    const auto is = [&theme](const char *type) {
        return theme.stickytype.compare(QLatin1String(type), Qt::CaseInsensitive) == 0;
    };
    if (is("Empty"))
        return 2;
    double n = is("List") ? 3.5 : 3;
    if (is("Picture") && !theme.stickypuzzleeffect && !theme.stickypicturepath.isEmpty())
        n += 1;
    if (theme.stickylighteffect && (is("Aqua") || is("Color") || is("Picture")))
        n += 1;
    if ((is("Bevel") || is("Candy")) && theme.stickycolor.alpha() != 255)
        n += 1;
    return n;
}

// What one pass may cost against one fill of the same picture. At 160x120 and 352x120 the pictures
// stay in the processor's cache and a pass costs its arithmetic: the heaviest, the window image
// made from face and mask, takes some fifteen vector steps for eight pixels where the fill takes
// one store, and the processor runs about four steps at once: four fills. At 1920x1080 a picture is
// 8 MiB and lives in memory: a pass costs the pictures it moves, at most three (two read, one
// written) where the fill moves one.
constexpr double kPassCostCached = 4;
constexpr double kPassCostInMemory = 3;

// A face's goal against one fill of its size: its passes, each at what a pass may cost.
inline double faceGoal(const cTheme &theme, bool inMemory)
{
    return passes(theme) * (inMemory ? kPassCostInMemory : kPassCostCached);
}

// passes fills of picture, each with a colour of its own, a part of a pass as the top rows it
// covers: a face's passes done the cheapest way there is.
inline void fillPasses(QImage &picture, double passes)
{
    const QColor colours[] = {QColor(255, 236, 140), QColor(140, 236, 255)};
    int i = 0;
    for (; i + 1 <= passes; ++i)
        picture.fill(colours[i % 2]);
    const int rows = int(picture.height() * (passes - i));
    if (rows > 0) {
        QImage part(picture.bits(), picture.width(), rows, picture.bytesPerLine(), picture.format());
        part.fill(colours[i % 2]);
    }
}

// A text laid out once, wrapped at the width of rect, and drawn from its kept lines at each call:
// the program keeps its laid-out note bodies (a rebuild draws them again), so the floor keeps its
// own.
class KeptText
{
public:
    KeptText(const QString &text, const QFont &font, const QRectF &rect) : m_origin(rect.topLeft())
    {
        m_layout = std::make_unique<QTextLayout>(text, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        m_layout->setTextOption(option);
        m_layout->setCacheEnabled(true);
        m_layout->beginLayout();
        qreal y = 0;
        for (QTextLine line = m_layout->createLine(); line.isValid(); line = m_layout->createLine()) {
            line.setLineWidth(rect.width());
            if (y + line.height() > rect.height())
                break;
            line.setPosition(QPointF(0, y));
            y += line.height();
            ++m_shown;
        }
        m_layout->endLayout();
    }
    // The lines that fit the rectangle.
    void draw(QPainter &p) const
    {
        for (int i = 0; i < m_shown; ++i)
            m_layout->lineAt(i).draw(&p, m_origin);
    }

private:
    std::unique_ptr<QTextLayout> m_layout;
    QPointF m_origin;
    int m_shown = 0;
};

} // namespace FaceFloor
