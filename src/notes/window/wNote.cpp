// The note window's construction, its controls, opening, activation and closing, and the three
// menu commands it handles itself.
#include "notes/window/wNote.h"

#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "controls/cAnimationCanvas.h"
#include "notes/faces/gNoteBuild.h"
#include "notes/manager/zOrovGlobals.h"
#include "notes/printing/gPrint.h"
#include "notes/stores/cNote.h"
#include "notes/window/cCarbonNoteEvents.h"
#include "notes/window/gContextualMenus.h"
#include "platform/NoteWindowSystem.h"
#include "shell/MenuEN.h"
#include "shell/Shell.h"
#include "shell/gApp.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDialog>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVariantAnimation>

namespace {

const QString kTagPaint = QStringLiteral("wNote/E/Paint");

// How often the open notes look whether a compositor came or went.
constexpr int kCompositorCheckMs = 2000;

// The compositor state as last seen: asked once, then kept current by the watch in wNoteInit, so
// opening many notes costs no round trips to the X server.
int &compositorSeen()
{
    static int seen = -1; // -1 not asked yet
    return seen;
}

bool compositorState()
{
    if (compositorSeen() < 0)
        compositorSeen() = NoteWindowSystem::compositorRunning() ? 1 : 0;
    return compositorSeen() == 1;
}

} // namespace

wNoteServices &wNoteHooks()
{
    static wNoteServices services = [] {
        wNoteServices s;
        s.openUrl = [](const QUrl &url) {
            return QDesktopServices::openUrl(url);
        };
        s.beep = [] {
            QApplication::beep();
        };
        s.now = [] {
            return QDateTime::currentDateTime();
        };
        s.compositorRunning = [] {
            return compositorState();
        };
        s.gCMBuildCategories = [](const QString &current) {
            return gContextualMenus::gCMBuildCategories(current);
        };
        s.gCMBuildThemes = [](const QString &current) {
            return gContextualMenus::gCMBuildThemes(current);
        };
        s.gPrintNote = [](const std::shared_ptr<cNote> &note) {
            gPrint::gPrintNote(note);
        };
        s.newEvents = [](wNote *window) -> NoteEventsBase * {
            return new cCarbonNoteEvents(window);
        };
        s.buildFace = wNoteServices::programFace;
        return s;
    }();
    return services;
}

void wNoteServices::programFace(QImage &face, QImage &mask, const cTheme &theme, const cNote &note,
                                bool mouseEntered)
{
    gNoteBuild::gNoteBuildFaceShared(face, mask, theme, note, mouseEntered);
}

// ---- construction ----

wNote::wNote(QWidget *parent) : NoteWindowBase(parent, Qt::FramelessWindowHint | Qt::Tool)
{
    // Layout: a frameless tool window out of the task bar (the flags given at construction: set
    // afterwards they would make the widget resolve its palette and font again), painted per pixel
    // where a compositor shows it, its own menu bar being the shared one.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
    resize(180, 180);
    setWindowTitle(gApp::gAppLocalizeGet(QStringLiteral("Note")));
    MenuEN::instance()->attachToFramelessWindow(this);
    // A note looks the same whether it is the active window or not; with one palette for both, a
    // change of the active window repaints no note (a thousand shown at start-up would otherwise
    // each be painted twice).
    // Worked out once for the palette every new note starts with, not per note.
    static qint64 startKey = -1;
    static QPalette same;
    if (const QPalette start = palette(); start.cacheKey() != startKey) {
        startKey = start.cacheKey();
        same = start;
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto r = QPalette::ColorRole(role);
            same.setBrush(QPalette::Inactive, r, same.brush(QPalette::Active, r));
        }
    }
    setPalette(same);

    // Controls, in their creation order.
    tmAlarm = new QTimer(this);
    tmAlarm->setObjectName(QStringLiteral("tmAlarm"));
    tmAlarm->setInterval(15000);
    tmAlarmShake = new QTimer(this);
    tmAlarmShake->setObjectName(QStringLiteral("tmAlarmShake"));
    tmAlarmShake->setInterval(1000);
    tmFlip = new QTimer(this);
    tmFlip->setObjectName(QStringLiteral("tmFlip"));
    tmFlip->setInterval(5);
    tmFlip->setSingleShot(true);
    // The file blocks are made when the note first shows files (DoPositioningFileBlocks), the
    // animation canvas at the first ring (animationCanvas).
    cvNote = new wNoteCanvas(this);
    cvNote->setGeometry(20, 55, 80, 80);
    cvNote->lower();
    // The canvas only keeps the text's extent (the window's paint draws the text): hidden, showing
    // and painting a note visit no child.
    cvNote->hide();

    connect(tmAlarm, &QTimer::timeout, this,
            [this] { gApp::gAppGuard(QStringLiteral("wNote/E/tmAlarm"), [this] { tmAlarm_Action(); }); });
    connect(tmAlarmShake, &QTimer::timeout, this, [this] {
        gApp::gAppGuard(QStringLiteral("wNote/E/tmAlarmShake"), [this] { tmAlarmShake_Action(); });
    });
    connect(tmFlip, &QTimer::timeout, this,
            [this] { gApp::gAppGuard(QStringLiteral("wNote/E/tmFlip"), [this] { tmFlip_Action(); }); });

    AddMenuHandlers();
    Event_Open();
}

wNote::~wNote() = default;

cAnimationCanvas *wNote::animationCanvas()
{
    if (!AnimationCanvas) {
        AnimationCanvas = new cAnimationCanvas(this);
        AnimationCanvas->setObjectName(QStringLiteral("AnimationCanvas"));
        AnimationCanvas->setGeometry(20, 23, 20, 20);
        AnimationCanvas->hide();
        // Beneath the file blocks, as when it was made with the window.
        AnimationCanvas->lower();
    }
    return AnimationCanvas;
}

void wNote::stopAnimation()
{
    if (AnimationCanvas)
        AnimationCanvas->Stop();
}

void wNote::AddMenuHandlers()
{
    // Bound once for every note window, not per window.
    Shell *app = Shell::instance();
    if (app->hasClassHandlers(staticMetaObject))
        return;
    auto bind = [app](const QString &name, bool (wNote::*action)()) {
        app->bindClassHandler(staticMetaObject, name, [action](QWidget *window) {
            return (static_cast<wNote *>(window)->*action)();
        });
    };
    bind(QStringLiteral("EditCopy"), &wNote::_EditCopy_Action);
    bind(QStringLiteral("EditPaste"), &wNote::_EditPaste_Action);
    bind(QStringLiteral("miPrint"), &wNote::_miPrint_Action);
}

void wNote::Event_Open()
{
    transparent = 0;
    afterinit = false;
    NoteOptionsOpened = false;
    Alarming = false;
    displayside = 0;
    // A thousand notes open at start-up: their Window-menu entries are made when the menu shows.
    Shell::instance()->doWindowsMenuAppendLater(this);
    setGeometry(0, 0, 0, 0);
    Theme = cTheme();
    m_composited = wNoteHooks().compositorRunning ? wNoteHooks().compositorRunning() : true;
    if (wNoteHooks().newEvents)
        Events = wNoteHooks().newEvents(this);
    NoteWindowSystem::keepOffTaskbar(this);
}

void wNote::wNoteInit()
{
    zOrovGlobals::zOrovSetWindowFactory([] { return new wNote; }, &wNote::openingSizes);
    // A compositor that starts or stops switches every open note between per-pixel transparency
    // and the hard-edged mask.
    static QPointer<QTimer> watch;
    if (!watch) {
        watch = new QTimer(qApp);
        watch->setInterval(kCompositorCheckMs);
        QObject::connect(watch, &QTimer::timeout, qApp, [] {
            gApp::gAppGuard(QStringLiteral("wNote/M/CompositorWatch"), [] {
                compositorSeen() = NoteWindowSystem::compositorRunning() ? 1 : 0;
                const bool running = wNoteHooks().compositorRunning ? wNoteHooks().compositorRunning() : true;
                for (const QPointer<NoteWindowBase> &window : zOrovGlobals::zOrovWindows()) {
                    if (auto *note = qobject_cast<wNote *>(window.data());
                        note && note->composited() != running)
                        note->setComposited(running);
                }
            });
        });
        watch->start();
    }
}

// ---- activation and closing ----

void wNote::changeEvent(QEvent *event)
{
    NoteWindowBase::changeEvent(event);
    if (event->type() != QEvent::ActivationChange)
        return;
    if (isActiveWindow())
        gApp::gAppGuard(QStringLiteral("wNote/E/Activate"), [this] { Event_Activate(); });
    else
        gApp::gAppGuard(QStringLiteral("wNote/E/Deactivate"), [this] { Event_Deactivate(); });
}

void wNote::Event_Activate()
{
    // Bringing the whole program forward belongs to the application's own activation: per click
    // on a note it would raise every note.
    if (Shell::instance()->ProgramStarted) {
        if (zOrovGlobals::zOrovActivationViaMenu() || gPreferences::gPref().VisualNoteMarking)
            zOrovGlobals::zOrovDimOverlayOn(this);
    }
    zOrovGlobals::setZOrovActivationViaMenu(false);
    gApp::gAppNotifyKill();
}

void wNote::Event_Deactivate()
{
    zOrovGlobals::zOrovDimOverlayOff(true);
}

void wNote::closeEvent(QCloseEvent *event)
{
    gApp::gAppGuard(QStringLiteral("wNote/E/Close"), [this] { Event_Close(); });
    event->accept();
}

void wNote::Event_Close()
{
    stopAnimation();
    tmAlarm->stop();
    tmAlarmShake->stop();
    if (NoteOptionsOpened && NoteOptions)
        NoteOptions->close();
    if (Note2iPodOpened && Note2iPod)
        Note2iPod->close();
    zOrovGlobals::zOrovDimOverlayOff(false);
    Shell::instance()->doWindowsMenuRemove(this);
}

bool wNote::focusNextPrevChild(bool)
{
    // Tab and Shift+Tab are note commands, not focus moves.
    return false;
}

// ---- menu commands ----

bool wNote::_EditCopy_Action()
{
    if (Note)
        QApplication::clipboard()->setText(Note->Message);
    return true;
}

bool wNote::_miPrint_Action()
{
    if (Note && wNoteHooks().gPrintNote)
        wNoteHooks().gPrintNote(Note);
    return true;
}

// ---- the canvases ----

wNoteCanvas::wNoteCanvas(wNote *window) : QWidget(window), m_window(window)
{
    setObjectName(QStringLiteral("cvNote"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void wNoteCanvas::paintEvent(QPaintEvent *)
{
    // Header and text are drawn by the window's own paint, over its picture (wNote::paintEvent).
}

wNoteFileBlock::wNoteFileBlock(wNote *window, int index) : QWidget(window), m_window(window), m_index(index)
{
    setObjectName(QStringLiteral("cvFileBlock"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_NoSystemBackground);
}

void wNoteFileBlock::paintEvent(QPaintEvent *)
{
    gApp::gAppGuard(QStringLiteral("wNote/E/cvFileBlock_Paint"), [this] {
        QPainter g(this);
        m_window->cvFileBlock_Paint(this, g);
    });
}

void wNoteFileBlock::mousePressEvent(QMouseEvent *event)
{
    m_pressed = false;
    gApp::gAppGuard(QStringLiteral("wNote/E/cvFileBlock_MouseDown"), [&] {
        const QPoint p = event->position().toPoint();
        m_pressed = m_window->cvFileBlock_MouseDown(this, p.x(), p.y());
    });
    event->accept();
}

void wNoteFileBlock::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return;
    m_pressed = false;
    gApp::gAppGuard(QStringLiteral("wNote/E/cvFileBlock_MouseUp"), [&] {
        const QPoint p = event->position().toPoint();
        m_window->cvFileBlock_MouseUp(this, p.x(), p.y());
    });
}
