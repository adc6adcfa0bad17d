// The light effects laid over a face and the sliced ball pictures. A light picture is white, its
// alpha the sheen: where the old mask was grey g, the alpha is 255 - g. Each effect is computed per
// pixel from the run of lines or ovals that the old drawing painted one over another: the step
// drawn last over a pixel decides it.
#include "notes/gNoteBuild.h"

#include "notes/gNoteBuild_p.h"

#include <QPainter>

#include <cmath>

namespace gNoteBuild {

namespace {

QImage whiteLight(int w, int h)
{
    QImage light(std::max(1, w), std::max(1, h), QImage::Format_ARGB32_Premultiplied);
    light.fill(Qt::transparent);
    return light;
}

// A mask grey of the old form as the light's premultiplied white.
inline QRgb sheen(int grey)
{
    const int a = std::clamp(255 - grey, 0, 255);
    return qRgba(a, a, a, a);
}

// grey = a * k / N + b * (N - k) / N, the fraction dropped.
inline int step(double a, double b, double k, double n)
{
    return n > 0 ? int(a * k / n + b * (n - k) / n) : int(a);
}

} // namespace

QImage gNoteBuild_CreateReflection(int type, int width, int height, int corner)
{
    switch (type) {
    case 0: return gNoteBuild_CreateReflectionMac(width, height, corner);
    case 1: return gNoteBuild_CreateReflectionTop(width, height, corner);
    case 2: return gNoteBuild_CreateReflectionTopBig(width, height, corner);
    case 3: return gNoteBuild_CreateReflectionCurve(width, height, corner);
    case 4: return gNoteBuild_CreateReflectionTopBottom(width, height, corner);
    default: return whiteLight(width, height);
    }
}

QImage gNoteBuild_CreateReflectionMac(int w, int h, int c)
{
    // Lines from (-1, n) to (W + 2, n - I) with a 3 x 3 pen hanging below them, n from I down to
    // 0: a pixel takes the level of the lowest n whose line covers it.
    QImage light = whiteLight(w, h);
    const int big = std::min(w, h);
    if (big <= 0)
        return light;
    const double slope = double(big) / double(w + 3);
    for (int y = 0; y < std::min(h, big + 3); ++y) {
        auto *row = reinterpret_cast<QRgb *>(light.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const double rise = slope * (x + 1);
            const int n = std::max(0, int(std::ceil(y - 2.5 + rise)));
            if (double(n) - rise > y + 0.5 || n > big)
                continue;
            row[x] = sheen(step(255, 102, n, big));
        }
    }
    detail::clearOutsideRoundRect(light, QRect(0, 0, w, big), c);
    return light;
}

QImage gNoteBuild_CreateReflectionTop(int w, int h, int c)
{
    const QImage left = detail::picture(QStringLiteral("reflectionleft.png"), 0);
    const QImage mid = detail::picture(QStringLiteral("reflectionmid.png"), 0);
    const QImage right = detail::picture(QStringLiteral("reflectionright.png"), 0);
    const int ph = mid.isNull() ? 32 : mid.height();
    QImage light = whiteLight(w, ph);
    QPainter p(&light);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    if (!left.isNull() && !right.isNull()) {
        if (left.width() + right.width() < w) {
            p.drawImage(0, 0, left);
            if (!mid.isNull())
                p.drawImage(QRect(left.width(), 0, w - right.width(), ph), mid, QRect(0, 0, mid.width(), ph));
            p.drawImage(w - right.width(), 0, right);
        } else {
            const int half = (w + 1) / 2;
            p.drawImage(QPoint(0, 0), left, QRect(0, 0, half, ph));
            p.drawImage(QPoint(w - half, 0), right, QRect(right.width() - half, 0, half, ph));
        }
    }
    p.end();
    detail::clearOutsideRoundRect(light, QRect(0, 0, w, h), c);
    return light;
}

QImage gNoteBuild_CreateReflectionTopBig(int w, int h, int c)
{
    // Ovals (-80, -n, W + 160, 2n), n from A down to 0: the smallest oval holding a pixel decides.
    QImage light = whiteLight(w, h);
    const int a = h / 3;
    const double cx = w / 2.0;
    const double rx = (w + 160) / 2.0;
    for (int y = 0; y <= std::min(a, h - 1); ++y) {
        auto *row = reinterpret_cast<QRgb *>(light.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const double u = (x + 0.5 - cx) / rx;
            const double room = 1.0 - u * u;
            if (room <= 0)
                continue;
            const int n = int(std::ceil((y + 0.5) / std::sqrt(room)));
            if (n > a)
                continue;
            row[x] = sheen(step(204, 136, n, a));
        }
    }
    detail::clearOutsideRoundRect(light, QRect(0, 0, w, a), c);
    return light;
}

QImage gNoteBuild_CreateReflectionCurve(int w, int h, int c)
{
    // Lines from (i, -1) to (i + W + 2, H) with a 3 x 3 pen, i from -2 up to W + 2: the highest i
    // whose line covers a pixel decides; then the rim and the clear inside of the big oval.
    QImage light = whiteLight(w, h);
    if (w <= 0 || h <= 0)
        return light;
    const double run = double(w + 2) / double(h + 1);
    for (int y = 0; y < h; ++y) {
        auto *row = reinterpret_cast<QRgb *>(light.scanLine(y));
        const double shift = run * (y + 1);
        for (int x = 0; x < w; ++x) {
            const int i = std::min(w + 2, int(std::floor(x - shift + 0.5)));
            if (i < -2 || x - (i + shift) > 2.5)
                continue;
            row[x] = sheen(std::min(255, step(255, 170, i, w)));
        }
    }
    QPainter p(&light);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(sheen(119)));
    p.drawEllipse(QRectF(-w - 6, -6, 2.0 * w + 12, 2.0 * h + 12));
    p.setBrush(Qt::transparent);
    p.drawEllipse(QRectF(-w - 5, -5, 2.0 * w + 10, 2.0 * h + 10));
    p.end();
    detail::clearOutsideRoundRect(light, QRect(0, 0, w, h), c);
    return light;
}

QImage gNoteBuild_CreateReflectionTopBottom(int w, int h, int c)
{
    // Ovals 30 deep hanging from the top edge and rising from the bottom edge.
    QImage light = whiteLight(w, h);
    const double cx = w / 2.0;
    const double rx = (w + 160) / 2.0;
    for (int y = 0; y < h; ++y) {
        auto *row = reinterpret_cast<QRgb *>(light.scanLine(y));
        const double fromTop = y + 0.5;
        const double fromBottom = h - (y + 0.5);
        if (std::min(fromTop, fromBottom) > 30)
            continue;
        for (int x = 0; x < w; ++x) {
            const double u = (x + 0.5 - cx) / rx;
            const double room = 1.0 - u * u;
            if (room <= 0)
                continue;
            const double root = std::sqrt(room);
            const int n = int(std::ceil(std::min(fromTop, fromBottom) / root));
            if (n > 30)
                continue;
            row[x] = sheen(step(221, 170, n, 30));
        }
    }
    detail::clearOutsideRoundRectDouble(light, QRect(0, 0, w, 30), c);
    return light;
}

QImage gNoteBuild_SplitBall(const QImage &source, int w, int h)
{
    QImage result(std::max(1, w), std::max(1, h), QImage::Format_RGB32);
    result.fill(Qt::white);
    if (source.isNull())
        return result;
    const QImage s = source.convertToFormat(QImage::Format_RGB32);
    const int m = (s.width() - 1) / 2;
    QPainter p(&result);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const struct
    {
        QRect from, to;
    } pieces[] = {
        {QRect(m, m, 1, 1), QRect(0, 0, w, h)},
        {QRect(0, m, m, 1), QRect(0, 0, m, h)},
        {QRect(m + 1, m, m, 1), QRect(w - m, 0, m, h)},
        {QRect(m, 0, 1, m), QRect(0, 0, w, m)},
        {QRect(m, m + 1, 1, m), QRect(0, h - m, w, m)},
        {QRect(0, 0, m, m), QRect(0, 0, m, m)},
        {QRect(m + 1, 0, m, m), QRect(w - m, 0, m, m)},
        {QRect(0, m + 1, m, m), QRect(0, h - m, m, m)},
        {QRect(m + 1, m + 1, m, m), QRect(w - m, h - m, m, m)},
    };
    for (const auto &piece : pieces) {
        if (piece.from.isEmpty() || piece.to.isEmpty())
            continue;
        p.drawImage(piece.to, s, piece.from);
    }
    return result;
}

} // namespace gNoteBuild
