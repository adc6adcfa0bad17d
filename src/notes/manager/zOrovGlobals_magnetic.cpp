// Magnetic snapping: while a note is dragged its edges are pulled onto the edges of the other
// visible notes. The other notes are painted once per drag into a picture of the main screen (the
// field); each drag step reads only pixels of that picture.
#include "notes/manager/zOrovGlobals.h"

#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "notes/stores/cNote.h"
#include "notes/window/NoteWindowBase.h"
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

namespace {

// One pass of the snap along one axis (x for the horizontal pass, y for the vertical): `at(a, c)`
// reads the field at `a` on this axis and `c` across it; the window spans start .. start+size on
// this axis, the field 0 .. limit, and each line is tested across crossFrom .. crossTo (the field
// 0 .. crossLimit). Four scans, the first that finds an outline decides: from the near side
// outwards and inwards, then from the far side outwards and inwards.
template <typename At>
int snapAlong(const At &at, int start, int size, int limit, int crossFrom, int crossTo, int crossLimit, int P,
              int extra)
{
    const auto line = [&](int a, int lowerCross, QRgb before, QRgb after) {
        if (a < 1 || a > limit - 2)
            return false;
        for (int c = crossFrom; c <= crossTo; ++c) {
            if (c < lowerCross || c > crossLimit - 2)
                return false; // the cross range ends at its first value outside the field
            if (at(a, c) == kOutline && at(a - 1, c) == before && at(a + 1, c) == after)
                return true;
        }
        return false;
    };
    const auto scan = [&](int from, int step, int lowerCross, QRgb before, QRgb after) -> std::optional<int> {
        for (int i = 0; i <= P; ++i) {
            const int a = from + step * i;
            if (a < 1 || a > limit - 2)
                return std::nullopt; // a scan ends at its first position outside the field
            if (line(a, lowerCross, before, after))
                return a;
        }
        return std::nullopt;
    };
    if (auto a = scan(start, -1, 1, kInside, kBackground))
        return *a - extra;
    if (auto a2 = scan(start, +1, 2, kInside, kBackground))
        return *a2 - extra;
    if (auto a3 = scan(start + size, -1, 1, kBackground, kInside))
        return *a3 - size + 1 + extra;
    if (auto a4 = scan(start + size, +1, 2, kBackground, kInside))
        return *a4 - size + 1 + extra;
    return start;
}

} // namespace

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
    L = snapAlong([&](int x, int y) { return pixel(field, x, y); }, L, W, SW, T - P, T + H + P, SH, P, extra);
    // Vertical pass: scans 5 to 8 over rows, along columns L-P .. L+W+P, with L as moved above.
    T = snapAlong([&](int y, int x) { return pixel(field, x, y); }, T, H, SH, L - P, L + W + P, SW, P, extra);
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
