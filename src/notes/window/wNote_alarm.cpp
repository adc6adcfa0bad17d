// The note's alarm: arming, the check every second, one ring, the shake, and the reset.
#include "common/gText.h"
#include "notes/window/wNote.h"

#include "common/TotalSeconds.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "common/gSND.h"
#include "controls/cAnimationCanvas.h"
#include "notes/manager/zOrovGlobals.h"
#include "notes/stores/cNote.h"
#include "shell/Shell.h"
#include "shell/gApp.h"

#include <QTimer>

namespace {

QDateTime now()
{
    return wNoteHooks().now ? wNoteHooks().now() : QDateTime::currentDateTime();
}

// Due from the start of its second on. A note without an alarm date (the zero date) is never due:
// it would ring at once and be built twice. Moments compare, not their wall-clock texts, so an
// alarm in the hour the clock shows twice is due from its first occurrence on. The clock is read
// only for a note that has an alarm date (a thousand notes open at start-up).
bool isDue(const QDateTime &alarm, QDateTime (*moment)())
{
    return TotalSeconds::fromDateTime(alarm) > 0 && alarm.toSecsSinceEpoch() <= moment().toSecsSinceEpoch();
}

QString notInUse()
{
    return gApp::gAppLocalizeGet(QStringLiteral("Not in use"), QStringLiteral("localizable"));
}

// An alarm's category, theme or sound that asks for something.
bool isSet(const QString &value)
{
    return !value.isEmpty() && !gText::gTextSame(value, notInUse());
}

} // namespace

bool wNote::alarmDueNow() const
{
    return Note && isDue(Note->AlarmDate, now);
}

void wNote::DoSetAlarm(bool redraw)
{
    if (Note->AlarmActive) {
        tmAlarm->setInterval(1000);
        tmAlarm->start();
    } else {
        tmAlarm->stop();
        stopShake();
        stopAnimation();
    }
    Alarming = alarmDueNow();
    if (gText::gTextSame(gPreferences::gPref().NoteShow, cPreferences::kNoteShowAlarm))
        setVisible(Note->AlarmActive && Alarming);
    if (redraw)
        DoRedraw();
}

void wNote::tmAlarm_Action()
{
    if (!isDue(Note->AlarmDate, now))
        return;
    Alarming = true;
    DoDrawFrontSide(0, 0);
    DoAlarm();
    const int seconds = gPreferences::gPref().NoteCheckAlarmTime;
    tmAlarm->setInterval((seconds > 0 ? seconds : 20) * 1000);
}

void wNote::DoAlarm()
{
    if (NoteOptionsOpened)
        return;
    if (gText::gTextSame(gPreferences::gPref().NoteShow, cPreferences::kNoteShowAlarm))
        setVisible(Note->AlarmActive && Alarming);
    if (Note->AlarmSendAppToFront)
        Shell::instance()->bringToFront(1);

    if (isSet(Note->AlarmCategory) && !gText::gTextSame(Note->AlarmCategory, Note->Category)) {
        Note->IsNew = false;
        Note->Category = Note->AlarmCategory;
        Note->Save();
        DoRedraw();
        zOrovGlobals::zOrovSortSoon();
        Alarming = false;
    }
    if (isSet(Note->AlarmTheme) && !gText::gTextSame(Note->AlarmTheme, Note->Theme)) {
        Note->IsNew = false;
        Note->Theme = Note->AlarmTheme;
        Note->Save();
        DoRedraw();
        zOrovGlobals::zOrovSortSoon();
        Alarming = false;
    }
    if (isSet(Note->AlarmSound)) {
        Note->IsNew = false;
        gSND::PlaySystemSound(Note->AlarmSound);
    }

    Note->IsNew = false;
    switch (Note->AlarmAnimation) {
    case 2:
        shakewiggle = 0;
        if (!placeHeld())
            shakeorigx = x(); // a shake under way keeps the place it swings around
        tmAlarmShake->setInterval(30);
        tmAlarmShake->start();
        break;
    case 3:
        if (cAnimationCanvas *canvas = animationCanvas(); !canvas->Running)
            canvas->Run(int(width() / 2.0 - 24), int(height() / 2.0 - 24), 48, 48, true, 60,
                        QStringLiteral("spinning.png"));
        break;
    default:
        // "Pointing", and no choice at all: the dot in the top right corner blinks.
        if (cAnimationCanvas *canvas = animationCanvas(); !canvas->Running)
            canvas->Run(width() - 20, 4, 16, 16, false, 750, QStringLiteral("dotwhite.png"));
        break;
    }
}

void wNote::tmAlarmShake_Action()
{
    if (shakewiggle > 7) {
        tmAlarmShake->stop();
        endShake();
        return;
    }
    shakeStep(shakewiggle % 2 == 0 ? shakeorigx - 15 : shakeorigx + 15);
    ++shakewiggle;
}

void wNote::shakeStep(int left)
{
    // A hidden window has nothing to show: it stays where it stands.
    if (!isVisible())
        return;
    if (!placeHeld()) {
        // From where the window stands now (the notes may have been placed since the ring).
        const int offset = left - shakeorigx;
        shakeorigx = x();
        left = shakeorigx + offset;
        holdPlace(placeToStore());
    }
    m_placeStays = true;
    move(left, y());
    m_placeStays = false;
}

void wNote::endShake()
{
    if (!placeHeld())
        return;
    m_placeStays = true;
    move(shakeorigx, y());
    m_placeStays = false;
    releasePlace();
}

void wNote::stopShake()
{
    tmAlarmShake->stop();
    endShake(); // back at its place, not left beside it
}

void wNote::DoResetAlarm()
{
    Note->AlarmActive = false;
    tmAlarm->stop();
    stopShake();
    stopAnimation();
    Alarming = false;
    CalcTotalHeight = 0;
    DoRedraw();
    DoRepos();
    if (gText::gTextSame(gPreferences::gPref().NoteShow, cPreferences::kNoteShowAlarm))
        setVisible(Note->AlarmActive && Alarming);
}
