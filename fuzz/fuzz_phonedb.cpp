// The phone's Notes database as sftp fetched it into the data folder: opened, checked, cleared of
// an earlier sync's notes, two notes written and committed, as a sync run does.
#include "FuzzSupport.h"

#include "notes/stores/cNote.h"
#include "sync/giPhone.h"

void fuzzSetup() {}

void fuzzOne(const QByteArray &input)
{
    Fuzz::writeFile(giPhone::iPhoneNoteFile(), input);
    if (!giPhone::iPhoneOpenDB())
        return;
    cNote note;
    note.Message = QStringLiteral("Milk\nand bread");
    note.DateCreated = QStringLiteral("3700000000");
    for (int i = 0; i < 2; ++i) {
        if (!giPhone::iPhoneCreateNewNote(note)) {
            giPhone::iPhoneAbortDB();
            return;
        }
    }
    giPhone::iPhoneCloseDB();
}
