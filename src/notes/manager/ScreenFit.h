// Where notes stand on the screens there are.
#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSet>
#include <QSize>

#include <utility>
#include <vector>

// Where notes stand on the screens there are: a layer's area moved into the room a screen leaves
// for notes, and a note's frame kept inside that room, off the spots other notes take. Pure: it
// reads the screens only in current(), so tables can give it any.
class ScreenFit
{
public:
    struct Screen
    {
        QRect geometry;  // the whole screen
        QRect available; // what panels and docks leave free
        bool operator==(const Screen &) const = default;
    };

    explicit ScreenFit(QList<Screen> screens);
    // The screens as they are now (primary first).
    static ScreenFit current();

    const QList<Screen> &screens() const { return m_screens; }
    bool none() const { return m_screens.isEmpty(); }
    // The room notes have on a screen: its available area below the strip a note's top stays under.
    QRect room(int screen) const;
    // The screen holding the point, else the one nearest to it.
    int screenAt(const QPoint &point) const;

    // A layer's area moved into the room of the screen it lies on (or the nearest) as far as it
    // must, and cut to that room where it is larger; the stored area where there is no screen.
    QRect area(const QRect &stored) const;
    // Where a window of that frame stands wholly inside the room of the screen that holds its
    // centre (or the nearest), moved as little as it can be; a frame larger than the room keeps its
    // top-left corner inside.
    QPoint inside(const QRect &frame) const;

    // Spots (top-left corners) that notes stand on; room made for n of them at once.
    void reserveSpots(qsizetype n) { m_taken.reserve(n); }
    void take(const QPoint &spot) { m_taken.insert(key(spot)); }
    bool taken(const QPoint &spot) const { return m_taken.contains(key(spot)); }
    // The frame, inside its room, moved in steps towards the room's middle until its spot is free,
    // and that spot taken: a note the program moves never covers another one wholly.
    QPoint dodge(const QRect &frame);

    // Steps a dodging note takes, and how many at most (a screen full of notes takes what is left).
    static constexpr int kDodgeStep = 12;
    static constexpr int kMaxDodges = 256;

private:
    static quint64 key(const QPoint &spot) { return quint64(quint32(spot.x())) << 32 | quint32(spot.y()); }

    QList<Screen> m_screens;
    QList<QRect> m_rooms;      // room(i), worked out once
    QList<QRect> m_geometries; // each screen's whole rectangle, for screenAt
    QSet<quint64> m_taken;
};

// What the notes of a placement pass use of each screen's room, across and down: a layer whose
// screen went away comes onto another one into room no note uses, where there is such room.
class ScreenUse
{
public:
    // The fit the notes and layers are placed by; it must outlive this object.
    explicit ScreenUse(const ScreenFit &fit);

    // Whether a layer's stored area lies on no screen (its centre on none): its screen went away.
    bool offEveryScreen(const QRect &stored) const;
    // A note's frame uses its strip of the room of the screen that holds its centre, across and down.
    void use(const QRect &frame);
    // The stored area moved onto the screen nearest to it (as ScreenFit::area does), into the
    // largest strip of that screen's room, across or down, that no note uses and that holds a note
    // of the given size; where there is no such strip, ScreenFit::area's.
    QRect freeArea(const QRect &stored, const QSize &note);

private:
    using Spans = std::vector<std::pair<int, int>>; // [start, end), sorted and apart once merged
    struct Used
    {
        Spans across, down;       // merged
        Spans newAcross, newDown; // used since the last merge
    };
    static void merge(Spans &merged, Spans &added);
    // The gaps between the spans within [low, high).
    static Spans gaps(const Spans &merged, int low, int high);

    const ScreenFit &m_fit;
    std::vector<Used> m_used; // by screen
};
