// What the phone's sftp session prints, in pieces, as the session reads it: prompts, questions,
// refusals, the answers to the get and the put. The first byte chooses the size of the pieces and
// when the terminal stops echoing; a put is asked for once the get has been answered.
#include "FuzzSupport.h"

#include "sync/ciPhoneShell.h"

void fuzzSetup() {}

void fuzzOne(const QByteArray &input)
{
    if (input.isEmpty())
        return;
    const int control = static_cast<unsigned char>(input.at(0));
    const qsizetype piece = 1 + (control % 32);
    const QByteArray stream = input.mid(1);
    ciPhoneShell shell;
    shell.password = QStringLiteral("alpine");
    shell.font2use = (control & 0x80) ? QStringLiteral("Arial") : QStringLiteral("Marker Felt");
    int pieces = 0;
    for (qsizetype at = 0; at < stream.size(); at += piece, ++pieces) {
        // Echo is off while a password is asked for: here from the second piece on, or never.
        const bool echoOff = (control & 0x40) && pieces > 0;
        shell.feed(stream.mid(at, piece), echoOff);
        if (shell.status_getnotefile == 2 && shell.status_putnotefile == 0)
            shell.cmd_PutNoteFile();
    }
    shell.fontLines();
    ciPhoneShell::endedText(shell.status_ended);
}
