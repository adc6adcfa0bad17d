// A note file from the music player's notes folder: read as the player sheet reads it, then put on
// the desktop as a new note, as its Add button does.
#include "FuzzSupport.h"

#include "notes/manager/zOrovGlobals.h"
#include "sync/giPod.h"

void fuzzSetup()
{
    Fuzz::startNotes();
}

void fuzzOne(const QByteArray &input)
{
    Fuzz::restartNotesNowAndThen();
    const QString text = giPod::iPodNoteText(input);
    zOrovGlobals::zOrovCreateDesktopNote(0, text, QString(), QString(), false);
}
