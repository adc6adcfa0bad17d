// The journal beside the notes file, taken in by the load as at a start after a crash: its whole
// entries read, their notes added to a notes file that already holds two, the file written whole.
#include "FuzzSupport.h"

namespace {

const QByteArray kNotesFile =
    QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><notes>"
                      "<note id=\"A1\" category=\"Default\" coordinates=\"10,10,120,200\" message=\"b25l\"/>"
                      "<note id=\"A2\" category=\"Default\" coordinates=\"40,40,150,230\" message=\"dHdv\"/>"
                      "</notes></root>");

} // namespace

void fuzzSetup()
{
    Fuzz::startNotes(kNotesFile);
}

void fuzzOne(const QByteArray &input)
{
    Fuzz::restartNotes(kNotesFile, input);
    Fuzz::sweep();
}
