// The arithmetic of one layer in a placement pass.
#pragma once

#include <QPoint>
#include <QRandomGenerator>
#include <QRect>
#include <QString>

#include <optional>

class cNote;

// The arithmetic of one layer in a placement pass: where each of the layer's notes goes, one note
// after the other in sort order. Pure: it reads no window and moves nothing, so tables can test it.
class cLayerPlacer
{
public:
    enum Mode
    {
        Random = 0,
        Fill = 1,
        Stagger = 2,
        Free = 3
    };

    // The layer's values as a layer row gives them (ten fields split at the character with code 4:
    // screen, type, sort, coordleft, coordtop, coordwidth, coordheight, betweenhor, betweenver,
    // sortfilltype). Texts without a leading number count as 0.
    struct Area
    {
        int type = 0;
        int sort = 0;
        qint64 L = 0;
        qint64 T = 0;
        qint64 R = 0;
        qint64 B = 0;
        qint64 gh = 0;
        qint64 gv = 0;
        bool rows = false; // "H" fills rows, anything else columns

        // Whether the mode places notes at all (Free and unknown codes leave them).
        bool places() const { return type == Random || type == Fill || type == Stagger; }
        // Whether a note of size w x h standing at the point lies wholly inside the area.
        bool holds(const QPoint &at, qint64 w, qint64 h) const;
        // The area's rectangle (clamped to what a screen coordinate holds), and the same layer with
        // another rectangle.
        QRect rect() const;
        Area within(const QRect &bounds) const;

        static Area fromRow(const QString &layerRow);
    };

    // random: the pass's generator, drawn from by Random layers (not owned).
    cLayerPlacer(const Area &area, QRandomGenerator *random);
    // Places in shownIn, the layer's area as the screens leave it room (ScreenFit::area); a note of
    // a Random layer that stands inside the stored area keeps its place all the same.
    cLayerPlacer(const Area &area, const Area &shownIn, QRandomGenerator *random);

    // A note's place in the pass's order: its layer's name as the layer table spells it, its sort
    // field in the form of the layer's sort code, and its index in the store.
    struct SortKey
    {
        QString layer;
        QString field;
        int index = 0;
        // The layer with its comma and the field, letter case folded, compared as they stand; a
        // padded field compares as if filled with blanks to 40 characters.
        QString layerFolded;
        QString fieldFolded;
        bool padded = false;
    };
    // layerFolded: the layer's name with its comma, case folded (made here when not given).
    static SortKey makeKey(const QString &layer, int sortCode, const cNote &note, int index,
                           const QString &layerFolded = QString());
    // Layer name with its comma, then the field, both ignoring letter case; then the store index.
    static bool keyLess(const SortKey &a, const SortKey &b);

    // The place of the layer's next note of stored size w x h standing at current; nothing for a
    // mode that places nothing (Free and unknown codes). Positions stay within +-32767.
    std::optional<QPoint> place(qint64 w, qint64 h, const QPoint &current);

    // Notes placed so far in this layer.
    int placed() const { return m_n; }
    // Whether the last note placed keeps the place it stands at as its own (a Random layer's note
    // inside the area): the layer gave it no place.
    bool keptLast() const { return m_keptLast; }
    // Notes given a random place so far (a Random layer's notes outside the area).
    int drawn() const { return m_drawn; }
    // The generator a copy of this placer draws from from now on (not owned).
    void setRandom(QRandomGenerator *random) { m_random = random; }

    static constexpr qint64 kCoordinateLimit = 32767;
    static constexpr qsizetype kPadding = 40;

private:
    std::optional<QPoint> fill(qint64 w, qint64 h);
    // The area is full: start over from its corner moved 10 pixels further right and down.
    void restartFill(qint64 w, qint64 h);
    std::optional<QPoint> stagger(qint64 w, qint64 h);
    std::optional<QPoint> random(qint64 w, qint64 h, const QPoint &current);
    static QPoint clamped(qint64 x, qint64 y);

    Area m_area; // where notes are placed
    Area m_own;  // the stored area, inside which a Random layer's note keeps its place
    QRandomGenerator *m_random;
    bool m_keptLast = false;
    int m_n = 0;
    int m_drawn = 0;
    qint64 m_x = 0;
    qint64 m_y = 0;
    qint64 m_px = 0;
    qint64 m_py = 0;
    qint64 m_pw = 0;
    qint64 m_ph = 0;
    qint64 m_rowH = 0;
    qint64 m_colW = 0;
    qint64 m_k = 0;
};
