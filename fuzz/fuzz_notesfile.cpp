// The notes file, loaded by the note manager as at start-up: every note read, placed and opened
// (in windows that draw nothing).
#include "FuzzSupport.h"

void fuzzSetup()
{
    Fuzz::startNotes();
}

void fuzzOne(const QByteArray &input)
{
    Fuzz::restartNotes(input);
}
