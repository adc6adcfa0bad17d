// Magnetic snapping: while a note is dragged its edges are pulled onto the edges of the other
// visible notes. The other notes are painted once per drag into a picture of the main screen (the
// field); each drag step reads only pixels of that picture.
#include "notes/manager/zOrovGlobals.h"

#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "notes/window/NoteWindowBase.h"
#include "notes/stores/cNote.h"
#include "platform/Screens.h"

#include <QPainter>

namespace zOrovGlobals {
namespace {

constexpr QRgb kBackground = 0xFFFFFFu;
constexpr QRgb kOutline = 0x000000u;
constexpr QRgb kInside = 0x111111u;

struct Magnetic
{
    QImage zOrovMagneticFields;
    bool zOrovMagneticFieldsOK = false;
    QPoint origin; // the global point that pixel (0, 0) stands for
    QSize size;    // the field's, made at the first drag: a screen-sized picture costs every start
};

Magnetic &magnetic()
{
    static Magnetic m;
    return m;
}

QImage &field()
{
    Magnetic &m = magnetic();
    if (m.zOrovMagneticFields.isNull() && !m.size.isEmpty()) {
        m.zOrovMagneticFields = QImage(m.size, QImage::Format_RGB32);
        m.zOrovMagneticFields.fill(QColor::fromRgb(kBackground));
    }
    return m.zOrovMagneticFields;
}

bool isPaper(const QString &stickytype)
{
    return stickytype.compare(QLatin1String("Paper"), Qt::CaseInsensitive) == 0;
}

bool outlineOnBorder(const QString &stickytype)
{
    return isPaper(stickytype) || stickytype.compare(QLatin1String("List"), Qt::CaseInsensitive) == 0;
}

QRgb pixel(const QImage &field, int x, int y)
{
    return reinterpret_cast<const QRgb *>(field.constScanLine(y))[x] & 0xFFFFFFu;
}

} // namespace

void zOrovMagneticInit()
{
    Magnetic &m = magnetic();
    const QRect screen = Screens::geometry(0);
    m.origin = screen.topLeft();
    m.size = QSize(std::max(screen.width(), 1), std::max(screen.height(), 1));
    m.zOrovMagneticFields = QImage();
    m.zOrovMagneticFieldsOK = false;
    zOrovWatchScreens();
}

void zOrovMagneticFieldClean()
{
    if (!magnetic().zOrovMagneticFields.isNull())
        magnetic().zOrovMagneticFields.fill(QColor::fromRgb(kBackground));
}

bool zOrovMagneticFieldsOK()
{
    return magnetic().zOrovMagneticFieldsOK;
}

void setZOrovMagneticFieldsOK(bool ok)
{
    magnetic().zOrovMagneticFieldsOK = ok;
}

const QImage &zOrovMagneticFields()
{
    return field();
}

void zOrovMagneticFieldDraw(const QString &id)
{
    Magnetic &m = magnetic();
    if (field().isNull())
        return;
    {
        NoteLock::Walk walk(zOrovWindowSemaphore());
        QPainter painter(&m.zOrovMagneticFields);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.translate(-m.origin);
        const QList<QPointer<NoteWindowBase>> list = zOrovWindows();
        for (const QPointer<NoteWindowBase> &window : list) {
            if (!window || !window->isVisible() ||
                (window->Note && window->Note->ID.compare(id, Qt::CaseInsensitive) == 0))
                continue;
            const QRect r = window->geometry();
            // "Paper" and "List" faces fill their window to its border; the others leave room.
            const QRect outline = outlineOnBorder(window->stickytype()) ? r : r.adjusted(-1, -1, 1, 1);
            painter.fillRect(outline, QColor::fromRgb(kOutline));
            painter.fillRect(outline.adjusted(1, 1, -1, -1), QColor::fromRgb(kInside));
        }
    }
    m.zOrovMagneticFieldsOK = true;
}

QPoint zOrovMagneticSnap(const QImage &field, const QRect &window, int P, bool paperFace)
{
    int L = window.left();
    int T = window.top();
    const int W = window.width();
    const int H = window.height();
    const int SW = field.width();
    const int SH = field.height();
    if (field.isNull() || P < 0)
        return QPoint(L, T);
    const int extra = paperFace ? 1 : 0;

    // Horizontal pass: scans 1 to 4 over columns, each column tested along rows T-P .. T+H+P.
    const auto column = [&](int x, int lowerRow, QRgb left, QRgb right) {
        if (x < 1 || x > SW - 2)
            return false;
        for (int y = T - P; y <= T + H + P; ++y) {
            if (y < lowerRow || y > SH - 2)
                return false; // the cross range ends at its first value outside the field
            if (pixel(field, x, y) == kOutline && pixel(field, x - 1, y) == left &&
                pixel(field, x + 1, y) == right)
                return true;
        }
        return false;
    };
    const auto scanColumns = [&](int from, int step, int lowerRow, QRgb left,
                                 QRgb right) -> std::optional<int> {
        for (int i = 0; i <= P; ++i) {
            const int x = from + step * i;
            if (x < 1 || x > SW - 2)
                return std::nullopt; // a scan ends at its first position outside the field
            if (column(x, lowerRow, left, right))
                return x;
        }
        return std::nullopt;
    };
    if (auto x = scanColumns(L, -1, 1, kInside, kBackground))
        L = *x - extra;
    else if (auto x2 = scanColumns(L, +1, 2, kInside, kBackground))
        L = *x2 - extra;
    else if (auto x3 = scanColumns(L + W, -1, 1, kBackground, kInside))
        L = *x3 - W + 1 + extra;
    else if (auto x4 = scanColumns(L + W, +1, 2, kBackground, kInside))
        L = *x4 - W + 1 + extra;

    // Vertical pass: scans 5 to 8 over rows, along columns L-P .. L+W+P, with L as moved above.
    const auto row = [&](int y, int lowerColumn, QRgb above, QRgb below) {
        if (y < 1 || y > SH - 2)
            return false;
        for (int x = L - P; x <= L + W + P; ++x) {
            if (x < lowerColumn || x > SW - 2)
                return false;
            if (pixel(field, x, y) == kOutline && pixel(field, x, y - 1) == above &&
                pixel(field, x, y + 1) == below)
                return true;
        }
        return false;
    };
    const auto scanRows = [&](int from, int step, int lowerColumn, QRgb above,
                              QRgb below) -> std::optional<int> {
        for (int i = 0; i <= P; ++i) {
            const int y = from + step * i;
            if (y < 1 || y > SH - 2)
                return std::nullopt;
            if (row(y, lowerColumn, above, below))
                return y;
        }
        return std::nullopt;
    };
    if (auto y = scanRows(T, -1, 1, kInside, kBackground))
        T = *y - extra;
    else if (auto y2 = scanRows(T, +1, 2, kInside, kBackground))
        T = *y2 - extra;
    else if (auto y3 = scanRows(T + H, -1, 1, kBackground, kInside))
        T = *y3 - H + 1 + extra;
    else if (auto y4 = scanRows(T + H, +1, 2, kBackground, kInside))
        T = *y4 - H + 1 + extra;
    return QPoint(L, T);
}

void zOrovMagnetic(NoteWindowBase *window)
{
    const Magnetic &m = magnetic();
    if (!window || field().isNull())
        return;
    const QRect local = window->geometry().translated(-m.origin);
    const QPoint snapped = zOrovMagneticSnap(
        m.zOrovMagneticFields, local, gPreferences::gPref().MagneticPower, isPaper(window->stickytype()));
    if (snapped != local.topLeft())
        window->setGeometry(QRect(snapped + m.origin, window->size()));
}

} // namespace zOrovGlobals
