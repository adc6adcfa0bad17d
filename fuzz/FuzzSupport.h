#pragma once

// What every fuzz target shares: a private home with the program's data folder, an offscreen Qt
// application, alerts and log lines swallowed, and the input as Qt types.
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace Fuzz {

// Once per process, from LLVMFuzzerInitialize: HOME and the XDG folders point at a fresh temporary
// folder, and the application object is made.
void start(int *argc, char ***argv);

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// The program's data folder (~/.config/Quillet3), made.
QString dataFolder();

// Replaces the file at path with data (a plain write: the target reads it at once).
void writeFile(const QString &path, const QByteArray &data);

// The note manager over a notes file in the private home, with note windows that draw nothing and
// the stores a received note passes (preferences, one category, one layer, themes, no contacts).
// The notes file holds notesFile when it is made.
void startNotes(const QByteArray &notesFile = QByteArrayLiteral("<root><notes/></root>"));
// Closes every note and opens notesFile as the notes file, over the stores startNotes made; with
// a journal, that stands beside it (else none does).
void restartNotes(const QByteArray &notesFile = QByteArrayLiteral("<root><notes/></root>"),
                  const QByteArray &journal = QByteArray());
// Before each input of a target that adds notes: every 200th input starts an empty notes file, so
// the store (and each input's work) stays small over a long run. True when it did.
bool restartNotesNowAndThen();

// After every input: clears away now and then what the program keeps aside of unreadable files.
void sweep();

} // namespace Fuzz

// Each target defines these two: the setup runs once (after Fuzz::start), the step for every input.
void fuzzSetup();
void fuzzOne(const QByteArray &input);
