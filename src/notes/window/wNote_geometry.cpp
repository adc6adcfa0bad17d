// The note window's place and size, kept in step with the note record, and its states: first
// show, collapse, expand, reset, lock, re-placing and the Window-menu title.
#include "common/gText.h"
#include "notes/window/wNote.h"

#include "common/gWindow.h"
#include "common/gXml.h"
#include "notes/manager/ScreenFit.h"
#include "notes/manager/zOrovGlobals.h"
#include "notes/stores/cNote.h"
#include "notes/stores/gLayers.h"
#include "shell/Shell.h"
#include "shell/gApp.h"

#include <QMoveEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QVariantAnimation>
#include <QWindow>

namespace {

constexpr int kShrinkMs = 200;

} // namespace

void wNote::DoFirstShow()
{
    DoLoadTheme();
    DoCalcHeight();
    // The face shows whether the alarm rings: known before it is built, so it is built once.
    Alarming = alarmDueNow();
    DoDrawFrontSide(0, 0);
    DoPositioningFileBlocks();
    DoPosition();
    DoSetAlarm(false);
    DoMenuTitle();
    applyShadow(Theme.stickyshadow);
    DoLockUnlock();
    afterinit = true;
}

void wNote::DoPosition()
{
    const QStringList fields = Note->Coordinates.split(QLatin1Char(','));
    const QString left = fields.value(0);
    const QString top = fields.value(1);
    if (left == QLatin1String("0") || top == QLatin1String("0")) {
        // Waits above the top edge until placement or the drop-down brings it in.
        const QRect avail = availableScreen();
        move(avail.x() + avail.width() - width() - 50, -height());
        return;
    }
    // A place from another screen layout (or written by hand) never leaves the note off the screen;
    // the record keeps it for when the screens allow it again.
    const QRect frame(gXml::gXmlToInteger(left), gXml::gXmlToInteger(top), width(), height());
    const ScreenFit fit = ScreenFit::current();
    // On a screen, the place is the one a save keeps (below the strip, right of the screen's left
    // edge); a place off every screen (one that was taken away) stays as it is.
    QPoint own = frame.topLeft();
    if (!fit.none() && fit.screens().at(fit.screenAt(frame.center())).geometry.contains(frame.center()))
        own = zOrovGlobals::zOrovKeptPlace(frame);
    showFitted(fit.inside(QRect(own, frame.size())), own);
}

void wNote::DoSavePos()
{
    if (!Note)
        return;
    // A window shown elsewhere to fit on the screen stores its own place, not where it stands.
    const QPoint own = placeToStore();
    if (placeHeld()) {
        // Beside its place for a moment: the held place is stored, and the window left where it is.
    } else if (!keptPlace()) {
        // Kept below the menu-bar strip of the screen that holds the note, not of the primary
        // screen's origin: a screen left of or above the primary one has negative coordinates.
        const QPoint kept = zOrovGlobals::zOrovKeptPlace(geometry());
        if (kept != pos()) {
            m_savingPos = true;
            move(kept);
            m_savingPos = false;
        }
    }
    const QPoint stored = keptPlace() || placeHeld() ? own : pos();
    Note->Coordinates =
        QStringLiteral("%1,%2,%3,%4").arg(stored.x()).arg(stored.y()).arg(width()).arg(height());
    Note->Save();
    if (gText::gTextSame(Theme.stickytype, "Picture") && Theme.stickypuzzleeffect)
        DoPuzzlePlace();
}

void wNote::moveEvent(QMoveEvent *event)
{
    NoteWindowBase::moveEvent(event);
    if (!event->spontaneous()) {
        m_placedAt = pos();
        putByProgram(pos());
        if (m_placeStays)
            return; // the note's place stays as it was
        if (placeHeld()) {
            // Another's move while the note shakes: the place it was put at is its place now.
            releasePlace();
            shakeorigx = x();
            holdPlace(placeToStore());
        }
    } else if (const std::optional<QPoint> last = reportedOwnMove(pos())) {
        // A window manager's report of a move of the program's. One made before the last (notes
        // placed twice in a moment, a shake's steps) is late: the window stays where the program
        // put it last, whose report is still to come.
        if (pos() != *last) {
            m_placeStays = true;
            move(*last);
            m_placeStays = false;
        }
        return;
    } else if (isVisible() && windowHandle() && !windowHandle()->isExposed() && pos() != m_placedAt) {
        // Reported while the window is still being mapped: a window manager takes it into its frame
        // then, and Qt may read the frame's corner before the frame is in place. That is no move of
        // the user's; the note stays where it was put.
        m_savingPos = true;
        move(m_placedAt);
        m_savingPos = false;
        return;
    } else {
        // The window system moved it (a window manager keeps a window on a screen that shrank):
        // the user moves a note only through the program, so the record keeps the note's own place.
        movedBySystem(event->oldPos());
        return;
    }
    // A hidden window's pending move arrives at show(): storing it would clamp a note parked
    // above the screen.
    if (!m_savingPos && Note && isVisible() && Shell::instance()->ProgramStarted)
        gApp::gAppGuard(QStringLiteral("wNote/E/Moved"), [this] { DoSavePos(); });
}

void wNote::hideEvent(QHideEvent *event)
{
    NoteWindowBase::hideEvent(event);
    endShake(); // a hidden window hears of no move: it holds no place
}

void wNote::resizeEvent(QResizeEvent *event)
{
    NoteWindowBase::resizeEvent(event);
    if (cvNote)
        cvNote->setGeometry(0, 0, width(), height());
    if (!m_savingPos && !m_building && Note && isVisible() && Shell::instance()->ProgramStarted)
        gApp::gAppGuard(QStringLiteral("wNote/E/Resized"), [this] { DoSavePos(); });
}

void wNote::DoRestorePos()
{
    // A locked note shown elsewhere to fit on the screen stays where it shows.
    if (Note && Note->Locked && keptPlace() != QPoint(lockingx, lockingy))
        move(lockingx, lockingy);
}

void wNote::DoLockUnlock()
{
    if (Note->Locked) {
        lockingx = ownPlace().x();
        lockingy = ownPlace().y();
        if (Events)
            Events->deleteLater();
        Events = nullptr;
        return;
    }
    lockingx = -1;
    lockingy = -1;
    // The handler made when the window opened stays; an unlocked note gets a new one.
    if (!Events && wNoteHooks().newEvents)
        Events = wNoteHooks().newEvents(this);
}

void wNote::DoRepos()
{
    const QString type = gLayers::gLayersType(Layer);
    if (type == QLatin1String("1") || type == QLatin1String("2"))
        zOrovGlobals::zOrovReposition();
}

void wNote::DoSmoothResize(int width, int height)
{
    // Callers read the size right after, so it is set at once.
    resize(std::max(width, 0), std::max(height, 0));
}

void wNote::DoSmoothResize(int width, int height, const std::function<void()> &done)
{
    if (!done) {
        DoSmoothResize(width, height);
        return;
    }
    if (width >= this->width() && height >= this->height()) {
        DoSmoothResize(width, height);
        done();
        return;
    }
    // The note rolls up before it goes.
    auto *animation = new QVariantAnimation(this);
    animation->setStartValue(QSize(this->width(), this->height()));
    animation->setEndValue(QSize(std::max(width, 1), std::max(height, 1)));
    animation->setDuration(kShrinkMs);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_savingPos = true;
        resize(value.toSize());
        m_savingPos = false;
    });
    QPointer<wNote> self(this);
    connect(animation, &QVariantAnimation::finished, this, [self, done] {
        if (self)
            done();
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void wNote::DoResize(int dx, int dy)
{
    applyShadow(false);
    DoDrawFrontSide(dx, dy);
    DoSavePos();
    DoCalcHeight();
    DoDrawFrontSide(0, 0);
    DoSavePos();
    applyShadow(Theme.stickyshadow);
    DoPositioningFileBlocks();
    refresh();
}

void wNote::DoNoteCollapse()
{
    if (gText::gTextSame(Theme.stickytype, "Empty"))
        return;
    applyShadow(false);
    refresh();
    Note->Collapsed = true;
    CalcTotalHeight = 0;
    DoRedraw();
    DoRepos();
}

void wNote::DoNoteExpand()
{
    applyShadow(false);
    refresh();
    Note->Collapsed = false;
    CalcTotalHeight = 0;
    DoRedraw();
    DoRepos();
}

void wNote::DoReset()
{
    if (y() <= 10)
        move(x(), 30);
    applyShadow(false);
    DoLoadTheme();
    Note->Coordinates = QStringLiteral("%1,%2,%3,0").arg(x()).arg(y()).arg(Theme.stickydefwidth);
    CalcTotalHeight = 0;
    Note->Manual = false;
    DoRedraw();
}

QString wNote::menuTitle(const QString &from, const QString &message)
{
    // Lines are joined by " - "; blank lines between them add no empty fields.
    static const QRegularExpression lineBreaks(QStringLiteral("[\r\n]+"));
    const QStringList lines = message.left(40).split(lineBreaks, Qt::SkipEmptyParts);
    const QString text = lines.join(QStringLiteral(" - "));
    return gApp::gAppLocalizeGet(QStringLiteral("Note")) + QStringLiteral(", ") + from +
           QStringLiteral(", ") + text + QStringLiteral("...");
}

void wNote::DoMenuTitle()
{
    setWindowTitle(menuTitle(Note->From, Note->Message));
    Shell::instance()->doWindowsMenuUpdate(this);
}

void wNote::nudge(int dx, int dy)
{
    // Quick repeats add up: the next step starts where the running slide ends.
    const QPoint from = m_nudging ? m_nudgeTarget : pos();
    m_nudgeTarget = from + QPoint(dx, dy);
    m_nudging = true;
    QPointer<wNote> self(this);
    auto done = [self] {
        if (!self)
            return;
        self->m_nudging = false;
        self->DoSavePos();
    };
    gWindow::SmoothMovement(this, m_nudgeTarget.x(), m_nudgeTarget.y(), width(), height(), done);
}
