// The arithmetic of one layer in a placement pass.
#include "notes/manager/cLayerPlacer.h"

#include "common/gXml.h"
#include "notes/stores/cNote.h"

#include <QStringList>

#include <algorithm>

cLayerPlacer::Area cLayerPlacer::Area::fromRow(const QString &layerRow)
{
    const QStringList fields = layerRow.split(QChar(4));
    const auto number = [&fields](int i) -> qint64 {
        return i < fields.size() ? gXml::gXmlToInteger(fields.at(i)) : 0;
    };
    Area area;
    area.type = int(number(1));
    area.sort = int(number(2));
    area.L = number(3);
    area.T = number(4);
    area.R = area.L + number(5);
    area.B = area.T + number(6);
    area.gh = number(7);
    area.gv = number(8);
    area.rows = fields.size() > 9 && fields.at(9).compare(QLatin1String("H"), Qt::CaseInsensitive) == 0;
    return area;
}

bool cLayerPlacer::Area::holds(const QPoint &at, qint64 w, qint64 h) const
{
    return at.x() >= L && at.y() >= T && at.x() + w <= R && at.y() + h <= B;
}

QRect cLayerPlacer::Area::rect() const
{
    const auto c = [](qint64 v) {
        return int(std::clamp(v, -kCoordinateLimit, kCoordinateLimit));
    };
    return QRect(QPoint(c(L), c(T)), QPoint(c(std::max(L, R)) - 1, c(std::max(T, B)) - 1));
}

cLayerPlacer::Area cLayerPlacer::Area::within(const QRect &bounds) const
{
    Area area = *this;
    area.L = bounds.left();
    area.T = bounds.top();
    area.R = qint64(bounds.left()) + bounds.width();
    area.B = qint64(bounds.top()) + bounds.height();
    return area;
}

cLayerPlacer::cLayerPlacer(const Area &area, QRandomGenerator *random) : cLayerPlacer(area, area, random) {}

cLayerPlacer::cLayerPlacer(const Area &area, const Area &shownIn, QRandomGenerator *random)
    : m_area(shownIn), m_own(area), m_random(random)
{}

cLayerPlacer::SortKey cLayerPlacer::makeKey(const QString &layer, int sortCode, const cNote &note, int index,
                                            const QString &layerFolded)
{
    SortKey key;
    key.layer = layer;
    key.index = index;
    key.layerFolded = layerFolded.isEmpty() ? QString(layer + QLatin1Char(',')).toCaseFolded() : layerFolded;
    key.padded = true;
    switch (sortCode) {
    case 0: key.field = note.DateCreated; break;
    case 1: key.field = note.Category; break;
    case 2: key.field = note.From; break;
    case 3:
        key.field = note.Origin;
        key.padded = false;
        break;
    case 4: key.field = note.Theme; break;
    default:
        key.field = note.ID;
        key.padded = false;
        break;
    }
    // Padded: the field filled with blanks to 40 characters and cut there.
    if (key.padded && key.field.size() > kPadding)
        key.field.truncate(kPadding);
    key.fieldFolded = key.field.toCaseFolded();
    return key;
}

bool cLayerPlacer::keyLess(const SortKey &a, const SortKey &b)
{
    const int layer = QString::compare(a.layerFolded, b.layerFolded);
    if (layer != 0)
        return layer < 0;
    if (a.padded && b.padded) {
        // As if both were filled with blanks to 40 characters.
        for (qsizetype i = 0; i < kPadding; ++i) {
            const QChar ca = i < a.fieldFolded.size() ? a.fieldFolded.at(i) : QLatin1Char(' ');
            const QChar cb = i < b.fieldFolded.size() ? b.fieldFolded.at(i) : QLatin1Char(' ');
            if (ca != cb)
                return ca < cb;
        }
    } else {
        const int field = QString::compare(a.fieldFolded, b.fieldFolded);
        if (field != 0)
            return field < 0;
    }
    return a.index < b.index;
}

QPoint cLayerPlacer::clamped(qint64 x, qint64 y)
{
    return QPoint(int(std::clamp(x, -kCoordinateLimit, kCoordinateLimit)),
                  int(std::clamp(y, -kCoordinateLimit, kCoordinateLimit)));
}

std::optional<QPoint> cLayerPlacer::place(qint64 w, qint64 h, const QPoint &current)
{
    std::optional<QPoint> at;
    m_keptLast = false;
    switch (m_area.type) {
    case Fill: at = fill(w, h); break;
    case Stagger: at = stagger(w, h); break;
    case Random: at = random(w, h, current); break;
    default: return std::nullopt;
    }
    ++m_n;
    return at;
}

std::optional<QPoint> cLayerPlacer::fill(qint64 w, qint64 h)
{
    const Area &a = m_area;
    if (m_n == 0) {
        m_x = a.L;
        m_y = a.T;
        m_k = 0;
        m_rowH = 0;
        m_colW = 0;
    } else if (a.rows) {
        m_x = m_px + m_pw + a.gh;
        m_y = m_py;
        if (m_x + w > a.R) { // a new row
            m_y = m_y + m_rowH + a.gv;
            m_x = a.L + 10 * m_k;
            m_rowH = 0;
        }
        if (m_y + h > a.B) // the area is full: start over, shifted
            restartFill(w, h);
    } else {
        m_x = m_px;
        m_y = m_py + m_ph + a.gv;
        if (m_y + h > a.B) { // a new column
            m_y = a.T + 10 * m_k;
            m_x = m_x + m_colW + a.gh;
            m_colW = 0;
        }
        if (m_x + w > a.R)
            restartFill(w, h);
    }
    m_px = m_x;
    m_py = m_y;
    m_pw = w;
    m_ph = h;
    m_rowH = std::max(m_rowH, h);
    m_colW = std::max(m_colW, w);
    return clamped(m_x, m_y);
}

void cLayerPlacer::restartFill(qint64 w, qint64 h)
{
    const Area &a = m_area;
    ++m_k;
    m_x = a.L + 10 * m_k;
    m_y = a.T + 10 * m_k;
    // Once the shifted corner leaves no room for the note the shifts begin again at none: run on,
    // every later note would stand off the screen (where a window manager piles them in a corner).
    // An area too small for the note even unshifted keeps the diagonal.
    if ((m_x + w > a.R || m_y + h > a.B) && a.L + w <= a.R && a.T + h <= a.B) {
        m_k = 0;
        m_x = a.L;
        m_y = a.T;
    }
}

std::optional<QPoint> cLayerPlacer::stagger(qint64 w, qint64 h)
{
    const Area &a = m_area;
    if (m_n == 0) {
        m_x = a.L;
        m_y = a.T;
        m_k = 0;
    } else {
        m_x = m_x + 10 + a.gh;
        m_y = m_y + 10 + a.gv;
        // A diagonal that would leave the area on the right or at the bottom starts anew at the
        // top, 100 pixels further right per restart.
        if (m_x + w > a.R || m_y + h > a.B) {
            ++m_k;
            m_x = a.L + 100 * m_k;
            m_y = a.T;
            // Restarts that would leave the area begin again at its left edge: run on, they would
            // put every later note off the screen (where a window manager piles them in a corner).
            if (m_x + w > a.R && a.L + w <= a.R) {
                m_k = 0;
                m_x = a.L;
            }
        }
    }
    return clamped(m_x, m_y);
}

std::optional<QPoint> cLayerPlacer::random(qint64 w, qint64 h, const QPoint &current)
{
    const Area &a = m_area;
    if (m_own.holds(current, w, h) || a.holds(current, w, h)) {
        m_keptLast = true;
        return current; // a note wholly inside the area stays
    }
    ++m_drawn;
    const qint64 maxX = std::max(a.L, a.R - w);
    const qint64 maxY = std::max(a.T, a.B - h);
    const qint64 x = a.L + qint64(m_random->bounded(quint64(maxX - a.L) + 1));
    const qint64 y = a.T + qint64(m_random->bounded(quint64(maxY - a.T) + 1));
    return clamped(x, y);
}
