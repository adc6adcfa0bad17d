#pragma once

#include "common/gGraph.h"
#include "common/gWindow.h"
#include "notes/faces/gNoteBuild.h"
#include "notes/stores/cNote.h"
#include "notes/stores/cTheme.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QTextLayout>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <memory>
#include <vector>

// The least work of drawing a note, for the benchmarks that hold the program's faces and notes
// against it: the least that shows what a face shows, and a note's header and body laid out once and
// kept, as the program keeps its laid-out bodies and its header's dates.
namespace FaceFloor {

// What a face must show, read off the window image the program made for it (once, before the
// rounds): each of its pixels, written once, at its opacity (the desktop let through where the
// face is cut to its outline, at the corners every note's face has, or lets it through in part: a
// see-through sheet, a grain, a torn edge, a ball's rim), and lighter where the theme lays a light
// over the face. The floor makes a window image of the same size that shows as much the least way
// there is: each row written once, as runs of one value, each run one call of the C library's wide
// fill, or, in a row whose opacity changes from pixel to pixel (a grain), each pixel looked up from
// its kept opacity. Where a light lies over the face, its alpha changes along the row every pixel
// or few (it is curved and fades): there each pixel is the colour under it blended with the light
// at the light's kept alpha there, in the one write. What it reads is kept, as the program keeps
// its shapes' runs and its lights.
struct FaceLeast
{
    struct Run
    {
        int x, length;
        QRgb value; // premultiplied
    };
    // Pixels [x, x + length) of a row under a light: each is under + its light's alpha x (white
    // at under's opacity - under), channel by channel.
    struct Lit
    {
        int x, length;
        QRgb under, toWhite; // premultiplied
        bool overEach;       // over the row's pixels under the light (under), not one colour
    };
    struct Row
    {
        std::vector<Run> runs;      // with lits, cover the row; empty for a row of pixels looked up
        std::vector<uchar> opacity; // per pixel, for a row looked up
        QRgb shades[256];           // the row's colour at each opacity, for a row looked up
        std::vector<Lit> lits;
        std::vector<uchar> light; // the light's alpha per pixel, where lits lie
        std::vector<QRgb> under;  // the face without its light, for lits over each pixel
    };
    std::vector<Row> rows;
};

// Each channel of a premultiplied pixel times a / 255.
inline QRgb timesAlpha(QRgb c, uint a)
{
    uint rb = (c & 0x00ff00ffu) * a + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
    uint ag = ((c >> 8) & 0x00ff00ffu) * a + 0x00800080u;
    ag = (ag + ((ag >> 8) & 0x00ff00ffu)) & 0xff00ff00u;
    return ag | rb;
}

// The alpha of a white light that makes pixel lit of pixel under (both premultiplied, the same
// opacity), -1 where no light shows: read in the channel with the most room under white.
inline int lightAlpha(QRgb lit, QRgb under)
{
    const int opacity = qAlpha(under);
    if (lit == under || opacity == 0 || qAlpha(lit) != opacity)
        return -1;
    const int channels[3][2] = {
        {qRed(lit), qRed(under)}, {qGreen(lit), qGreen(under)}, {qBlue(lit), qBlue(under)}};
    int best = 0;
    for (int c = 1; c < 3; ++c) {
        if (channels[c][1] < channels[best][1])
            best = c;
    }
    const int room = opacity - channels[best][1];
    if (room <= 0)
        return -1;
    return std::clamp((channels[best][0] - channels[best][1]) * 255 / room, 0, 255);
}

// Makes row one of pixels looked up: each pixel of from[0..w) the shade of colour at its opacity.
inline void lookUp(FaceLeast::Row &row, const QRgb *from, int w, QRgb colour)
{
    row.runs.clear();
    row.opacity.resize(size_t(w));
    for (int x = 0; x < w; ++x)
        row.opacity[size_t(x)] = uchar(qAlpha(from[x]));
    for (uint a = 0; a < 256; ++a)
        row.shades[a] = timesAlpha(colour, a);
}

inline FaceLeast leastOf(const QImage &window, const cTheme &theme)
{
    FaceLeast least;
    const QImage image = window.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = image.width(), h = image.height();
    // The faces a theme's light is laid over.
    const bool lit = theme.stickylighteffect &&
                     QStringList{QStringLiteral("Aqua"), QStringLiteral("Color"), QStringLiteral("Picture"),
                                 QStringLiteral("Border"), QStringLiteral("Socks")}
                         .contains(theme.stickytype, Qt::CaseInsensitive);
    least.rows.resize(size_t(h));
    for (int y = 0; y < h; ++y) {
        FaceLeast::Row &row = least.rows[size_t(y)];
        const uint sheen = lit && y < h / 2 ? uint(160 - 160 * y / std::max(1, h / 2)) : 0;
        const QRgb colour = timesAlpha(0xffffffffu, sheen) + timesAlpha(0xffffec8cu, 255 - sheen);
        const auto *from = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < w;) {
            int end = x + 1;
            while (end < w && qAlpha(from[end]) == qAlpha(from[x]))
                ++end;
            row.runs.push_back({x, end - x, timesAlpha(colour, uint(qAlpha(from[x])))});
            x = end;
        }
        if (row.runs.size() > size_t(w) / 8)
            lookUp(row, from, w, colour);
    }
    return least;
}

// What a face must show as the floor shows it, read off its window image and the same face built
// without its light (unlit; the window image itself for a face with no light): where the two
// differ the light lies, and its alpha there is what it adds to the colour under it (a light is
// white: each channel goes that part of the way from the colour to the colour's opacity).
inline FaceLeast leastOf(const QImage &window, const QImage &unlit)
{
    FaceLeast least;
    const QImage image = window.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage under = unlit.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = image.width(), h = image.height();
    // Under the light, stretches of one value at least this long are filled (a light stretched
    // along a row is one alpha there); shorter ones are blended with the rest (of 8, 16 and 32,
    // the floor took least time so).
    constexpr int kRun = 32;
    least.rows.resize(size_t(h));
    std::vector<int> light(static_cast<size_t>(w));
    for (int y = 0; y < h; ++y) {
        FaceLeast::Row &row = least.rows[size_t(y)];
        const auto *from = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        const auto *below = reinterpret_cast<const QRgb *>(under.constScanLine(y));
        bool anyLit = false;
        for (int x = 0; x < w; ++x) {
            light[size_t(x)] = lightAlpha(from[x], below[x]);
            anyLit = anyLit || light[size_t(x)] >= 0;
        }
        if (anyLit)
            row.light.assign(size_t(w), 0);
        for (int x = 0; x < w;) {
            int end = x + 1;
            if (light[size_t(x)] < 0) {
                while (end < w && light[size_t(end)] < 0 && qAlpha(from[end]) == qAlpha(from[x]))
                    ++end;
                row.runs.push_back({x, end - x, from[x]});
                x = end;
                continue;
            }
            // A lit stretch: runs of one value in it filled, the rest blended, over one colour
            // where the pixels under the light are one, else over each.
            while (end < w && light[size_t(end)] >= 0)
                ++end;
            int blendFrom = -1;
            const auto blendTo = [&](int to) {
                if (blendFrom < 0)
                    return;
                const QRgb colour = below[blendFrom];
                const bool one =
                    std::all_of(below + blendFrom, below + to, [colour](QRgb v) { return v == colour; });
                if (!one && row.under.empty())
                    row.under.assign(below, below + w);
                const uint opacity = qAlpha(colour);
                row.lits.push_back({blendFrom, to - blendFrom, colour,
                                    ((opacity << 24) | (opacity << 16) | (opacity << 8) | opacity) - colour,
                                    !one});
                blendFrom = -1;
            };
            for (int i = x; i < end;) {
                int j = i + 1;
                while (j < end && from[j] == from[i])
                    ++j;
                if (j - i >= kRun) {
                    blendTo(i);
                    row.runs.push_back({i, j - i, from[i]});
                } else {
                    if (blendFrom < 0)
                        blendFrom = i;
                    for (int k = i; k < j; ++k)
                        row.light[size_t(k)] = uchar(light[size_t(k)]);
                }
                i = j;
            }
            blendTo(end);
            x = end;
        }
        if (!anyLit && row.runs.size() > size_t(w) / 8) {
            // A grain: each pixel its opacity's shade of the row's colour.
            QRgb colour = 0;
            for (int x = 0; x < w && !colour; ++x)
                colour = qAlpha(from[x]) ? qUnpremultiply(from[x]) | 0xff000000u : 0;
            lookUp(row, from, w, colour);
        }
    }
    return least;
}

// Pixels to[0..n): under + alpha[i] x toWhite, channel by channel (a plain loop the compiler
// works eight at a time).
__attribute__((target_clones("avx2", "default"), optimize("O3"))) inline void
blendLit(QRgb *to, const uchar *alpha, int n, QRgb under, QRgb toWhite)
{
    for (int i = 0; i < n; ++i)
        to[i] = under + timesAlpha(toWhite, alpha[i]);
}

// Pixels to[0..n): each of under[0..n) + alpha[i] x (white at its opacity - it), as blendLit.
__attribute__((target_clones("avx2", "default"), optimize("O3"))) inline void
blendLitOver(QRgb *to, const uchar *alpha, int n, const QRgb *under)
{
    for (int i = 0; i < n; ++i)
        to[i] = under[i] + timesAlpha((under[i] >> 24) * 0x01010101u - under[i], alpha[i]);
}

// The least work of a face's window image, into window (ARGB32 premultiplied, the size the face
// was read at).
inline void drawLeast(QImage &window, const FaceLeast &least)
{
    static_assert(sizeof(wchar_t) == sizeof(QRgb), "a wide character holds a pixel");
    uchar *bits = window.bits();
    const qsizetype stride = window.bytesPerLine();
    for (size_t y = 0; y < least.rows.size(); ++y) {
        const FaceLeast::Row &row = least.rows[y];
        auto *pixels = reinterpret_cast<QRgb *>(bits + qsizetype(y) * stride);
        for (const FaceLeast::Run &run : row.runs)
            std::wmemset(reinterpret_cast<wchar_t *>(pixels + run.x), wchar_t(run.value), size_t(run.length));
        for (size_t x = 0; x < row.opacity.size(); ++x)
            pixels[x] = row.shades[row.opacity[x]];
        for (const FaceLeast::Lit &lit : row.lits)
            if (lit.overEach)
                blendLitOver(pixels + lit.x, row.light.data() + lit.x, lit.length, row.under.data() + lit.x);
            else
                blendLit(pixels + lit.x, row.light.data() + lit.x, lit.length, lit.under, lit.toWhite);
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
        // A line break of the text starts a line, as in the note (a layout breaks only at a line
        // separator).
        m_layout = std::make_unique<QTextLayout>(
            QString(text).replace(QLatin1Char('\n'), QChar::LineSeparator), font);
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
        m_height = y;
    }
    // The height of the lines that fit the rectangle.
    qreal height() const { return m_height; }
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
    qreal m_height = 0;
};

// A note's header and body as the floor draws them: each row of the header (the sender, the
// dates) and the body laid out once in its font and drawn from its kept lines at each call, the
// header's icons kept as pictures and drawn where the note shows them. The texts and their places
// are the note's own (gNoteBuild_Layout); laying out and drawing them is the library's.
class KeptNote
{
public:
    // The body's lines fill the note down to height, or bodyRoom high where one is given (a note
    // sized to its text: the room its text may take).
    KeptNote(const cTheme &theme, const cNote &note, int width, int height, qreal bodyRoom = -1)
    {
        const gNoteBuild::HeaderLayout layout = gNoteBuild::gNoteBuild_Layout(theme, note, width);
        const QString screen = gWindow::gPrefScreenFont();
        const auto font = [](const QString &family, int size, bool bold, bool italic) {
            QFont f(family);
            f.setPixelSize(std::max(1, size));
            f.setBold(bold);
            f.setItalic(italic);
            return f;
        };
        const auto row = [&](const QString &text, const QFont &f, int baseline, const QColor &colour) {
            if (baseline < 0 || text.isEmpty())
                return;
            const QFontMetricsF metrics(f);
            m_rows.push_back(
                {std::make_unique<KeptText>(
                     text, f, QRectF(layout.x0, baseline - metrics.ascent(), width, metrics.height() + 1)),
                 colour});
        };
        row(note.senderLine().left(200).left(layout.senderChars), font(screen, 13, false, false),
            layout.senderBaseline, theme.headerrecipientcolor);
        row(layout.created, font(screen, 9, false, false), layout.createdBaseline,
            theme.headerdatecreatedcolor);
        row(layout.modified, font(screen, 9, false, false), layout.modifiedBaseline,
            theme.headerdatemodifiedcolor);
        const QFont body = font(theme.bodyfont, theme.bodyfontsize, theme.bodyfontbold, theme.bodyfontitalic);
        const qreal top = layout.bodyBaseline - QFontMetricsF(body).ascent();
        m_rows.push_back(
            {std::make_unique<KeptText>(
                 note.Message, body,
                 QRectF(10, top, width - 20, std::max<qreal>(1, bodyRoom >= 0 ? bodyRoom : height - top))),
             theme.bodyfontcolor});
        m_bodyHeight = m_rows.back().text->height();
        const auto icon = [&](const QString &name, int x, int y) {
            m_icons.push_back({gGraph::gGraphBundlePNG2Picture(name, 0), QPoint(x, y)});
        };
        if (layout.alarmTop >= 0) {
            icon(QStringLiteral("alarmblackset.png"), layout.x0 - 7, layout.alarmTop);
            icon(QStringLiteral("alarmwhiteset.png"), layout.x0 - 6, layout.alarmTop);
        }
        if (!layout.originIcon.isEmpty())
            icon(layout.originIcon, 8, 8);
        if (note.IsNew)
            icon(QStringLiteral("dotblue.png"), width - 20, 4);
        if (note.Locked)
            icon(QStringLiteral("lock.png"), width - 20, 4);
    }
    // The height of the body's lines that fit.
    qreal bodyHeight() const { return m_bodyHeight; }
    void draw(QPainter &p) const
    {
        for (const Row &row : m_rows) {
            p.setPen(row.colour);
            row.text->draw(p);
        }
        for (const Icon &icon : m_icons)
            p.drawImage(icon.at, icon.picture);
    }

private:
    struct Row
    {
        std::unique_ptr<KeptText> text;
        QColor colour;
    };
    struct Icon
    {
        QImage picture;
        QPoint at;
    };
    std::vector<Row> m_rows;
    std::vector<Icon> m_icons;
    qreal m_bodyHeight = 0;
};

} // namespace FaceFloor
