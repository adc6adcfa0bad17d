// What the note manager needs of a note window.
#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class cNote;

// What the note manager needs of a note window. The note window derives from it and registers a
// factory with the note manager (zOrovSetWindowFactory); the manager never sees more than this.
class NoteWindowBase : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NoteWindowBase)

public:
    explicit NoteWindowBase(QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    ~NoteWindowBase() override;

    std::shared_ptr<cNote> Note; // the record the store holds too
    QString Layer;               // the layer the window is placed in
    bool Alarming = false;       // the note's alarm time has come and it was not reset
    // Made empty by a New desktop note command with its options open, and not saved with OK yet:
    // cancelling those options takes the note away again.
    bool NewUnsaved = false;

    // The note's own place while its window stands elsewhere so that it shows on the screens there
    // are (a place off them, or one on a larger screen than now): the record keeps it, and the
    // window goes back there once the screens allow. None while the window stands at its own place.
    std::optional<QPoint> keptPlace() const { return m_keptPlace; }
    // The own place: the held or the kept one, else where the window stands. A window without a
    // frame stands at its geometry's corner, where a placement puts it (pos() asks the window system
    // for the frame's margins at every call while they are none, which a pass over a thousand windows
    // felt).
    QPoint ownPlace() const { return m_heldPlace ? *m_heldPlace : m_keptPlace ? *m_keptPlace : standsAt(); }
    QPoint standsAt() const { return windowFlags() & Qt::FramelessWindowHint ? geometry().topLeft() : pos(); }
    // While the window stands beside its place for a moment (an alarm's shake), the note keeps
    // this one: it is what a save stores, and the window system's reports of those moves are no
    // move of the note's.
    void holdPlace(const QPoint &own) { m_heldPlace = own; }
    void releasePlace() { m_heldPlace.reset(); }
    bool placeHeld() const { return m_heldPlace.has_value(); }
    // Shows the window at shown, its own place being own (kept while they differ).
    void showFitted(const QPoint &shown, const QPoint &own);
    // The window's place is its own again (the user or a placement gave it one).
    void forgetKeptPlace() { m_keptPlace.reset(); }
    // The window system moved the window from `from` (a window manager keeping it on a screen that
    // changed): no move of the user's, so the own place stays what it was.
    void movedBySystem(const QPoint &from);
    // The window system reports the program's moves after they were made, a window manager each in
    // turn, while the program may have moved the window on: a report of a place the program put the
    // window at before its last one is late, and the window goes on to stand at the last one. Each
    // move of the program's is told with putByProgram; for a report of the window at `at`,
    // reportedOwnMove gives the place the program put the window at last, or none for a move of
    // the window system's own.
    void putByProgram(const QPoint &at);
    std::optional<QPoint> reportedOwnMove(const QPoint &at);
    // The left and top a save of the window's frame writes into its record: the kept place while
    // the window stands where it was fitted; any other place it was moved to becomes its own.
    QPoint placeToStore();
    // Whether the window's size was worked out for a screen room of this height (a note of a
    // longer text than the room takes was cut to it, and may show more in a larger one).
    virtual bool sizedForRoom(int roomHeight) const
    {
        Q_UNUSED(roomHeight);
        return true;
    }

    // The sticky type of the window's theme ("Empty" windows are never collapsed).
    virtual QString stickytype() const = 0;
    // Whether the note's options dialog is open (placement leaves such a window where it is).
    virtual bool optionsOpened() const { return false; }
    // The colour the window shows until its first paint where that paint waits (none: what lay
    // beneath stays).
    virtual QColor fillColour() const { return {}; }
    // What the window will show at its first paint, drawn now, for a window drawn with per-pixel
    // alpha (none: it is drawn at that paint).
    virtual QImage firstLook() { return {}; }

    virtual void DoFirstShow() = 0;
    virtual void DoRedraw() = 0;
    virtual void DoSavePos() = 0;
    virtual void DoShowNoteOptions(int page) = 0;
    // Resizes the window (shrinking may be animated) and calls done once the size is reached.
    virtual void DoSmoothResize(int width, int height, const std::function<void()> &done) = 0;
    virtual void DoNoteCollapse() = 0;
    virtual void DoNoteExpand() = 0;
    virtual void DoReset() = 0;

private:
    std::optional<QPoint> m_keptPlace;
    QPoint m_fittedAt;
    std::optional<QPoint> m_heldPlace;
    // The places the program put the window at, oldest first, whose reports may still come (a
    // report of one answers the moves before it too).
    QList<QPoint> m_putAt;
    static constexpr qsizetype kPutAtKept = 32;
};
