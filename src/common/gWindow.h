#pragma once

#include "common/StoreResult.h"

#include <functional>
#include <optional>

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <Qt>

class QKeyEvent;
class QLineEdit;
class QPlainTextEdit;
class QTextEdit;
class QWidget;

// Shared window services: the registry of open single-instance windows, the screen font, the
// remembered window frames, designed layouts, Command-key editing in text fields, animated moves
// and date texts.
namespace gWindow {

// ---- open-window registry ----
// Names compare without regard to letter case. Windows add their name when they open and remove it
// when they close; code that only refreshes a window when it happens to be open asks first.

// Adds the name at the end (duplicates allowed).
void gWinInfoAppend(const QString &name);
// True when any entry equals the name.
bool gWinInfoIsWindowOpen(const QString &name);
// Removes the first entry that equals the name; an unknown name changes nothing.
void gWinInfoRemove(const QString &name);
// The registry, in order of registration.
QStringList gWinType();

// ---- start-up, screen font, send-window cascade ----

// Chooses the screen font ("Osaka" when the localised "Language" is "JA", else "Lucida Grande"),
// maps these historic names (and "Helvetica Neue") to installed fonts, and empties the registry and
// the remembered frames. Called once at start-up, before the frame file is read.
void gWinInit();
// The font name for lists, button faces and note texts; themes store and send it as it is.
QString gPrefScreenFont();
// Number of send windows open now, used to cascade them.
int gPrefStaggerCounter();
void gPrefSetStaggerCounter(int count);

// The part of the primary screen a window is centred in: the area left by panels, or the whole screen.
enum class WinArea
{
    Available,
    Full
};
// Centres the window inside the primary screen's area, lifted by `lift` pixels above the middle,
// and keeps it wholly inside that area; a window larger than the area starts at its top-left.
void WinCenter(QWidget *window, WinArea area = WinArea::Available, int lift = 0);
// Where WinCenter puts a window of the size inside the area (halves round down).
QPoint WinCenterPosition(const QRect &area, const QSize &size, int lift = 0);
// The frame kept on the main screen: a top less than 110 pixels from the screen's top or bottom,
// or a left off the screen or less than 110 from its right side, becomes 110. Unchanged without
// a screen.
QRect WinOnMainScreen(QRect frame);
// The frame moved (and, where it is larger, cut) to lie whole inside the available area of the
// screen that holds its centre, or of the primary screen.
QRect WinInsideArea(QRect frame);
// The frame of a window that opens while count others of its kind are open: step pixels lower and
// to the right per window, starting again at the frame where the next one would leave the
// available area. Whole inside that area.
QRect WinCascade(QRect frame, int step, int count);

// ---- remembered window frames ("QuilletWindowCoord") ----
// Keys compare without regard to letter case; of two equal keys the first serves.

// Applies the frame remembered under the key (or 100, 100 with the designed size), keeping the
// window on a screen: a top-left on no screen becomes 100, 100, a stored width or height of 0 keeps
// the designed size, and a top or left above or left of the available area becomes 60. place,
// when given, is the window's own rule for where it opens (a cascade), given that frame; its result
// lies whole inside the available area. The window is remembered, so its frame is recorded again if
// it is still open when the frames are saved. Only the user's own move is a place: what the program
// makes of the frame until the window is shown (this placing, a cascade, its own rules) and what
// the window manager makes of it while mapping it are never recorded; a window that stands where it
// was placed leaves the remembered frame as it was.
void gWinCoordGet(const QString &key, QWidget *window, const std::function<QRect(const QRect &)> &place = {});
// Records the window's present frame under the key (in memory); for a window placed by
// gWinCoordGet only when it no longer stands where it was placed.
void gWinCoordSet(const QString &key, QWidget *window);
// The frame to apply for a remembered text ("left,top,width,height") to a window of the designed
// size; an empty text means nothing remembered.
QRect gWinCoordFrame(const QString &coord, const QSize &designed);
// Reads the frame file into memory (start-up, right after gWinInit). Shows nothing: a failure is
// said in the result (tag "gWinCoordLoad") for the caller to show.
StoreResult gWinCoordLoad();
// Records the frames of the remembered windows still open, then writes the frame file (quit).
// A failure is said in the result (tag "gWinCoordSave").
StoreResult gWinCoordSave();
// The keys and frame texts in memory, in order.
QStringList gWinCoordName();
QStringList gWinCoord();

// ---- designed layouts ----
// Windows are built to a design that gives each control a rectangle and its texts a size in pixels
// (the old platform drew 72 dots per inch).

// Names the control and puts it at the frame, given in its parent's coordinates (a design in window
// coordinates is translated by the caller).
void placeControl(QWidget *control, const QString &name, const QRect &frame);
template <typename T> T *place(T *control, const QString &name, const QRect &frame)
{
    placeControl(control, name, frame);
    return control;
}
// The base font at the pixel size, bold or not; without `bold` the base's weight stays untouched.
QFont pixelFont(QFont base, int pixels, std::optional<bool> bold = std::nullopt);
// The screen font (gPrefScreenFont) at the pixel size, bold or not.
QFont pixelFont(int pixels, bool bold = false);
// The widget's own font at the pixel size (pixelFont over widget->font()).
void setPixelSize(QWidget *widget, int pixels, std::optional<bool> bold = std::nullopt);

// ---- Command-key editing ----
// Command (Ctrl; Cmd on macOS) with A, C, V or X selects all, copies, pastes or cuts, and answers
// true so the key goes no further; anything else answers false and changes nothing. Pasted line
// breaks (CR, CRLF) become LF in text areas.

bool TextFieldCommandKey(QLineEdit *field, const QString &key, Qt::KeyboardModifiers modifiers);
bool TextFieldCommandKey(QLineEdit *field, const QKeyEvent *event);
bool TextAreaCommandKey(QTextEdit *area, const QString &key, Qt::KeyboardModifiers modifiers);
bool TextAreaCommandKey(QTextEdit *area, const QKeyEvent *event);
bool TextAreaCommandKey(QPlainTextEdit *area, const QString &key, Qt::KeyboardModifiers modifiers);
bool TextAreaCommandKey(QPlainTextEdit *area, const QKeyEvent *event);

// ---- animated moves ----

// Glides the window to the frame (geometry) and returns at once. When the move has finished the
// frame is set exactly and done (if given) runs. A new move of the same window replaces a running
// one (whose done does not run). A hidden window, or any window while animations are off, gets the
// frame at once and done runs before the call returns.
void SmoothMovement(QWidget *window, int left, int top, int width, int height,
                    std::function<void()> done = {});
// Animations on (the default) or off (tests, or where motion is unwanted).
void SmoothMovementSetEnabled(bool enabled);
bool SmoothMovementEnabled();

// ---- date texts ----

// A stored date text ("yyyy-MM-dd hh:mm:ss") for the user, by code: 10 long date, 11 short date,
// 12 abbreviated date, 13 abbreviated date + " " + long time, 14 abbreviated date + " " + short time,
// 20 long time, 21 short time, 30-35 year, month, day, hour, minute, second, 40 ISO week,
// 41 day of the year, 42 day of the week (Monday 1); any other code the date's total seconds.
// The text is read as gXml::gXmlToDate reads it: the zero date, and a text that names no valid
// date after the date origin, give "-"; a time the clock skips shows as the time it stands for.
// Formats follow the default QLocale; a zone named in a time is the one that held at that date.
QString gDate2Local(const QString &dateTime, int code);
// The longest of the locale's forms of a stored date that fits in width pixels of font: code 13,
// code 14, the short date and short time, code 11. Empty when not even the short date fits, so a
// date is never shown cut; "-" (when it fits) for a date that is not set.
QString gDate2LocalFitting(const QString &dateTime, const QFont &font, qreal width);
// The local zone's offset from UTC at this moment, in seconds: what a date text shown in the local
// zone is made again for. Asking the C library for it reads the zone's file each time, so it is
// asked again at once when TZ changed and otherwise at most once a second.
int gDateZoneOffset();

} // namespace gWindow
