// Stepping between notes and layers from the keyboard, by display order.
#include "notes/manager/zOrovGlobals.h"

#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "notes/stores/cNote.h"
#include "notes/window/NoteWindowBase.h"

#include <QStringList>

#include <algorithm>

namespace zOrovGlobals {

namespace {

// Keyboard stepping from one note to the next or previous one, or into the neighbouring layer. The
// four public functions work alike: each copies the window list, works out a target display number
// and has the first window with that number brought forward. Stepping by note is arithmetic on the
// numbers and wraps at both ends; stepping by layer walks sorted text keys that hold layer and
// number together. The numbers come from the last placement pass, so a target that no window
// carries leaves everything as it is.
constexpr int kLayerWidth = 80;

void bringForward(NoteWindowBase *window)
{
    if (gPreferences::gPref().VisualNoteMarking)
        zOrovDimOverlayOn(window);
    // raise() and activateWindow() do not make a hidden window visible, so show() has to run as
    // well.
    window->show();
    window->raise();
    window->activateWindow();
}

// Brings forward the first window whose note has the display number.
void bringForwardNumber(const QList<QPointer<NoteWindowBase>> &windows, qint32 number)
{
    for (const QPointer<NoteWindowBase> &window : windows) {
        // The QPointer turns null once its window is destroyed, so the entry is tested before its
        // note is read.
        if (window && window->Note && window->Note->DisplaySortID == number) {
            bringForward(window);
            return;
        }
    }
}

// An identifier without a window gives 0, the same answer as the first note: the next step then
// goes to 1, the previous one to the last number.
qint32 currentNumber(const QList<QPointer<NoteWindowBase>> &windows, const QString &id)
{
    for (const QPointer<NoteWindowBase> &window : windows) {
        if (window && window->Note && window->Note->ID.compare(id, Qt::CaseInsensitive) == 0)
            return window->Note->DisplaySortID;
    }
    return 0;
}

// One key per window: the layer name padded to a fixed width, ".", the display number in six
// digits; sorted, the keys of one layer lie together in display order.
QStringList layerKeys(const QList<QPointer<NoteWindowBase>> &windows)
{
    QStringList keys;
    for (const QPointer<NoteWindowBase> &window : windows) {
        if (!window || !window->Note)
            continue;
        // Padding first and cutting afterwards makes every layer part exactly 80 characters, so
        // numberOf can cut at a fixed position even if the name contains a ".".
        const QString layer =
            QString(window->Layer + QString(kLayerWidth, QLatin1Char(' '))).left(kLayerWidth);
        // The leading zeros make text order equal number order: 000009 sorts before 000010, where
        // a plain "10" would come before "9".
        keys << layer + QLatin1Char('.') +
                    QStringLiteral("%1").arg(window->Note->DisplaySortID, 6, 10, QLatin1Char('0'));
    }
    std::sort(keys.begin(), keys.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return keys;
}

QString layerOf(const QString &key)
{
    return key.left(kLayerWidth).trimmed();
}

qint32 numberOf(const QString &key)
{
    // Skips the 80 characters and the "."; "000012" is read in base 10 and gives 12.
    return key.mid(kLayerWidth + 1).toInt();
}

} // namespace

void zOrovShowNext(const QString &id)
{
    NoteLock::Walk walk(zOrovWindowSemaphore());
    const QList<QPointer<NoteWindowBase>> windows = zOrovWindows();
    const qint32 last = qint32(windows.size()) - 1;
    const qint32 current = currentNumber(windows, id);
    // With five windows the numbers run to 4: from 4 the step goes to 0, from 2 to 3.
    bringForwardNumber(windows, current == last ? 0 : current + 1);
}

void zOrovShowPrevious(const QString &id)
{
    NoteLock::Walk walk(zOrovWindowSemaphore());
    const QList<QPointer<NoteWindowBase>> windows = zOrovWindows();
    const qint32 last = qint32(windows.size()) - 1;
    const qint32 current = currentNumber(windows, id);
    bringForwardNumber(windows, current == 0 ? last : current - 1);
}

void zOrovShowNextLayer(const QString &layer)
{
    NoteLock::Walk walk(zOrovWindowSemaphore());
    const QList<QPointer<NoteWindowBase>> windows = zOrovWindows();
    if (windows.isEmpty())
        return;
    qint32 target = 0;
    for (const QString &key : layerKeys(windows)) {
        // The keys ascend, so the first one past the given layer is the lowest number of the next
        // layer; if none follows, target stays 0 and the step wraps to the first note.
        if (layerOf(key).compare(layer, Qt::CaseInsensitive) > 0) {
            target = numberOf(key);
            break;
        }
    }
    bringForwardNumber(windows, target);
}

void zOrovShowPreviousLayer(const QString &layer)
{
    NoteLock::Walk walk(zOrovWindowSemaphore());
    const QList<QPointer<NoteWindowBase>> windows = zOrovWindows();
    if (windows.isEmpty())
        return;
    qint32 target = qint32(windows.size()) - 1;
    // Kept in a variable because the reverse iterators need the list to outlive the loop.
    const QStringList keys = layerKeys(windows);
    for (auto it = keys.crbegin(); it != keys.crend(); ++it) {
        // Going backwards, the first hit is the last note of the layer before, not its first: with
        // A holding 0 and 1 and B holding 2 and 3, B leads to 1, and A wraps to 3.
        if (layerOf(*it).compare(layer, Qt::CaseInsensitive) < 0) {
            target = numberOf(*it);
            break;
        }
    }
    bringForwardNumber(windows, target);
}

} // namespace zOrovGlobals
