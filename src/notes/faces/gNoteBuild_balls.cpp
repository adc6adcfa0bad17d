// The sliced ball pictures: a ball's centre pixel stretched over the middle of a face, its edges
// over the sides and its corners in the corners, laid out once per picture and size.
#include "notes/faces/gNoteBuild.h"

#include "common/RecentList.h"
#include "notes/faces/gNoteBuild_p.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace gNoteBuild {

QImage gNoteBuild_SplitBall(const QImage &source, int w, int h)
{
    return detail::splitBallAround(source, w, h, QRect());
}

detail::BallRows::BallRows(const QImage &source, int w, int h) : m_size(std::max(1, w), std::max(1, h))
{
    if (source.isNull())
        return;
    // The few ball pictures, in the format their rows are copied in.
    struct Converted
    {
        qint64 key;
        QImage picture;
    };
    thread_local RecentList<Converted> converted(8);
    const qint64 key = source.cacheKey();
    if (const Converted *found = converted.find([&](const Converted &c) { return c.key == key; }))
        m_source = found->picture;
    else
        m_source = converted.keep({key, source.convertToFormat(QImage::Format_RGB32)}).picture;
    const QImage &s = m_source;
    const int m = (s.width() - 1) / 2;
    // The centre pixel stretched over the whole picture is a fill of its colour.
    m_centre = m < s.height() ? filled(QColor::fromRgb(s.pixel(m, m))) : filled(Qt::white);
    const Piece pieces[] = {
        {QRect(0, m, m, 1), QRect(0, 0, m, h), {}},
        {QRect(m + 1, m, m, 1), QRect(w - m, 0, m, h), {}},
        {QRect(m, 0, 1, m), QRect(0, 0, w, m), {}},
        {QRect(m, m + 1, 1, m), QRect(0, h - m, w, m), {}},
        {QRect(0, 0, m, m), QRect(0, 0, m, m), {}},
        {QRect(m + 1, 0, m, m), QRect(w - m, 0, m, m), {}},
        {QRect(0, m + 1, m, m), QRect(0, h - m, m, m), {}},
        {QRect(m + 1, m + 1, m, m), QRect(w - m, h - m, m, m), {}},
    };
    // Between the two ends each row is one value: the centre, or the top or bottom piece.
    m_middle0 = m;
    m_middle1 = std::max(m, w - m);
    bool plain = true;
    for (Piece piece : pieces) {
        if (piece.from.isEmpty() || piece.to.isEmpty())
            continue;
        // A piece copied as it is or stretched from one pixel, as copyPiece copies it.
        plain = plain && s.rect().contains(piece.from) &&
                (piece.from.width() == 1 || piece.from.width() == piece.to.width()) &&
                (piece.from.height() == 1 || piece.from.height() == piece.to.height());
        piece.area = piece.to & QRect(QPoint(), m_size);
        m_pieces.push_back(piece);
    }
    if (plain) {
        // The bands of rows the same pieces lie on, and along each what each stretch comes from:
        // the last piece drawn over it.
        std::vector<int> cuts{0, m_size.height()};
        for (const Piece &piece : m_pieces) {
            cuts.push_back(std::clamp(piece.area.top(), 0, m_size.height()));
            cuts.push_back(std::clamp(piece.area.bottom() + 1, 0, m_size.height()));
        }
        std::sort(cuts.begin(), cuts.end());
        cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
        m_bandOfRow.assign(size_t(m_size.height()), 0);
        m_sameAsAbove.assign(size_t(m_size.height()), 0);
        for (size_t i = 0; i + 1 < cuts.size(); ++i) {
            Band band{{{0, m_size.width(), -1}}, true};
            for (int p = 0; p < int(m_pieces.size()); ++p) {
                const Piece &piece = m_pieces[size_t(p)];
                if (piece.area.isEmpty() || cuts[i] > piece.area.bottom() || cuts[i] < piece.area.top())
                    continue;
                band.same = band.same && piece.from.height() == 1;
                const int a = piece.area.left(), b = piece.area.right() + 1;
                std::vector<Stretch> over;
                for (const Stretch &st : band.stretches) {
                    if (st.x0 < a)
                        over.push_back({st.x0, std::min(st.x1, a), st.piece});
                    if (st.x1 > b)
                        over.push_back({std::max(st.x0, b), st.x1, st.piece});
                }
                over.push_back({a, b, p});
                std::sort(over.begin(), over.end(),
                          [](const Stretch &l, const Stretch &r) { return l.x0 < r.x0; });
                band.stretches = std::move(over);
            }
            for (int y = cuts[i]; y < cuts[i + 1]; ++y) {
                m_bandOfRow[size_t(y)] = uchar(m_bands.size());
                m_sameAsAbove[size_t(y)] = band.same && y > cuts[i];
            }
            m_bands.push_back(std::move(band));
        }
        return;
    }
    // Pieces a painter stretches: the picture is made whole once and its rows copied.
    m_stand = newPicture(m_size, QImage::Format_RGB32);
    m_stand.fill(m_centre);
    for (const Piece &piece : m_pieces)
        copyPiece(m_stand, piece.to, s, piece.from);
}

const QRgb *detail::BallRows::sourceRow(const Piece &piece, int y) const
{
    const int sy = piece.from.y() + (piece.from.height() == 1 ? 0 : y - piece.to.y());
    return reinterpret_cast<const QRgb *>(m_source.constScanLine(sy));
}

void detail::BallRows::row(int y, int x0, int x1, QRgb *to, int hole0, int hole1) const
{
    if (!m_stand.isNull()) {
        std::memcpy(to, m_stand.constScanLine(y) + size_t(x0) * sizeof(QRgb), size_t(x1 - x0) * sizeof(QRgb));
        return;
    }
    // Pixel x goes to to[x - x0].
    const auto at = [&](int x) {
        return to + (x - x0);
    };
    for (const Stretch &st : m_bands[m_bandOfRow[size_t(y)]].stretches) {
        const int from = std::max(x0, st.x0), end = std::min(x1, st.x1);
        if (from >= end)
            continue;
        if (st.piece < 0) {
            // The centre, but for the hole.
            if (hole0 < hole1 && hole0 < end && hole1 > from) {
                fillPixels(at(from), at(std::max(from, hole0)), m_centre);
                fillPixels(at(std::min(end, hole1)), at(end), m_centre);
            } else {
                fillPixels(at(from), at(end), m_centre);
            }
            continue;
        }
        const Piece &piece = m_pieces[size_t(st.piece)];
        const QRgb *in = sourceRow(piece, y);
        if (piece.from.width() == 1)
            fillPixels(at(from), at(end), in[piece.from.x()] | 0xff000000u);
        else
            std::memcpy(at(from), in + piece.from.x() + from - piece.to.x(),
                        size_t(end - from) * sizeof(QRgb));
    }
}

bool detail::BallRows::sameAsAbove(int y) const
{
    return m_stand.isNull() && !m_sameAsAbove.empty() && m_sameAsAbove[size_t(y)];
}

QRgb detail::BallRows::pixel(int y, int x) const
{
    QRgb value = 0;
    row(y, x, x + 1, &value);
    return value;
}

std::shared_ptr<const detail::BallRows> detail::ballRowsOf(const QImage &source, int width, int height)
{
    struct Kept
    {
        qint64 key;
        int width, height;
        std::shared_ptr<const BallRows> rows;
    };
    thread_local RecentList<Kept> kept(8);
    const qint64 key = source.cacheKey();
    if (const Kept *found =
            kept.find([&](const Kept &k) { return k.key == key && k.width == width && k.height == height; }))
        return found->rows;
    return kept.keep({key, width, height, std::make_shared<const BallRows>(source, width, height)}).rows;
}

QImage detail::splitBallAround(const QImage &source, int w, int h, const QRect &hole)
{
    QImage result = detail::newPicture(QSize(w, h), QImage::Format_RGB32);
    if (source.isNull()) {
        result.fill(Qt::white);
        return result;
    }
    const BallRows ball(source, w, h);
    const QRect skip = hole & result.rect();
    for (int y = 0; y < result.height(); ++y) {
        const bool holed = !skip.isEmpty() && y >= skip.top() && y <= skip.bottom();
        ball.row(y, 0, result.width(), reinterpret_cast<QRgb *>(result.scanLine(y)), holed ? skip.left() : 0,
                 holed ? skip.right() + 1 : 0);
    }
    return result;
}

} // namespace gNoteBuild
