// The notes file at scale: the note store's load and save of a file of many notes (what every start
// and every change costs) against the least a durable load and save of notes that show needs:
// pugixml's load_file of the same file, every message decoded (Base64, then UTF-8) as a note window
// needs it, and save_file, the new file synced and renamed over the old one. Alternating rounds.
#include "BenchHome.h"
#include "BenchNotesProgram.h"
#include "BenchReport.h"
#include "NotesFloor.h"
#include "notes/manager/zOrovGlobals.h"
#include "notes/stores/cNotes.h"

#include <pugixml.hpp>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

const char kUsage[] =
    "usage: notesfile_bench [--notes N] [--rounds N]\n"
    "Loads and saves a notes file of N notes (10,000) through the note store, against pugixml's\n"
    "load_file, every message decoded (OpenSSL's Base64 decoder, then UTF-8 into a QString) and\n"
    "save_file with the new file synced and renamed over the old one (the floor), in alternating\n"
    "rounds (5). Goal: <= 1.5x the floor. The preferences a first start loads; works in a temporary\n"
    "home.\n"
    "Exit status: 0 every goal met; 1 a goal missed or a round failed; 2 the benchmark could not run\n"
    "(its notes file could not be written).\n";

// Builds the whole file in memory with ids counting up from 1000000000000, so no two notes share
// one. Categories cycle by i % 3 and themes by i % 4, so the pairing repeats every 12 notes: note
// 5 gets "Home" and "Blue".
QByteArray notesFile(int count)
{
    // The fixed seed makes the same count give the same bytes in every run, so times from separate
    // runs compare like with like.
    QRandomGenerator random(11);
    const char *const themes[] = {"Yellow", "Blue", "Green", "Pink"};
    const char *const categories[] = {"Default", "Work", "Home"};
    QByteArray bytes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><notes>";
    for (int i = 0; i < count; ++i) {
        // bounded(1801) yields 0 to 1800, so a message is 200 to 2000 characters long before
        // Base64.
        const int length = 200 + int(random.bounded(1801));
        QByteArray message;
        message.reserve(length);
        // Every 60th character is a newline: 59 letters, then the break at c = 59, 119 and so on.
        // Base64 carries these breaks through the attribute, where an XML parser would turn raw
        // ones into spaces.
        for (int c = 0; c < length; ++c)
            message.append(c % 60 == 59 ? '\n' : char('a' + random.bounded(26)));
        bytes += "<note id=\"" + QByteArray::number(1000000000000LL + i) + "\" from=\"Ann\" message=\"" +
                 message.toBase64() +
                 "\" datecreated=\"2006-01-02 03:04:05\" datemodified=\"2007-05-06 07:08:09\" priority=\"1\" "
                 "category=\"" +
                 categories[i % 3] + "\" origin=\"S\" type=\"0\" coordinates=\"" +
                 QByteArray::number(random.bounded(1800)) + ',' + QByteArray::number(random.bounded(1000)) +
                 ",200,150\" onserver=\"False\" isnew=\"False\" theme=\"" + themes[i % 4] +
                 "\" files=\"\" manual=\"False\" collapsed=\"False\" alarmactive=\"False\" "
                 "alarmsendapptofront=\"False\" alarmdate=\"0000-00-00 00:00:00\" alarmcategory=\"\" "
                 "alarmtheme=\"\" "
                 "alarmsound=\"\" alarmanimation=\"0\" locked=\"False\"/>";
    }
    bytes += "</notes></root>";
    return bytes;
}

// The least a durable save needs besides the writing: the data on the disk before the rename.
bool syncAndRename(const QString &from, const QString &to)
{
    // A read-only descriptor is enough, since fsync flushes the file's data whichever descriptor
    // wrote it.
    const int fd = ::open(QFile::encodeName(from).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    // The result is kept so that the descriptor is closed whether or not the sync succeeded.
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    // A failed sync stops before the rename and leaves the old file in place; the rename itself
    // swaps the name in one step.
    return synced && ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (BenchReport::helpAsked(argc, argv, kUsage))
        return 0;
    const BenchReport::LoadWatch loadWatch;
    const int count = BenchReport::intOption(argc, argv, "--notes", 10000);
    const int rounds = BenchReport::intOption(argc, argv, "--rounds", 5);
    QTemporaryDir home;
    useBenchHome(home.path());
    // Has to be set before the QApplication below, which picks its platform plugin while it is
    // constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString notes = startNotesProgram();
    {
        // The block's end closes the file and so writes out what QFile still buffers, before the
        // first round reads it.
        QFile file(notes);
        if (!file.open(QIODevice::WriteOnly) || file.write(notesFile(count)) < 0)
            BenchReport::couldNotRun("notesfile_bench: the notes file could not be written");
    }
    // Load and Save below take no path, so the file is named here, ahead of the first store.
    zOrovGlobals::setINotesLastFileInUse(notes);
    const QByteArray path = QFile::encodeName(notes);
    // Beside the notes file, hence on the same file system, which rename requires.
    const QString temporary = notes + QStringLiteral(".bench");

    BenchReport::Comparison comparison(QStringLiteral("notes file load + save, %1 notes").arg(count), 1.5);
    // Both sides load and replace the same file, so each run reads what the one before it wrote. A
    // run that fails returns nullopt instead of a time.
    comparison.alternate(
        rounds,
        [&]() -> BenchReport::Figure {
            QElapsedTimer clock;
            clock.start();
            bool ok;
            {
                cNotes store;
                // The chain stops at the first failure: a load that yields any number of notes but
                // count fails the run without saving over the file.
                ok = store.Load().status == StoreResult::Status::Ok && store.NoteArray.size() == count &&
                     store.Save().status == StoreResult::Status::Ok;
            }
            // Read after the block has closed, so the time includes destroying the store, as the
            // floor's includes destroying its document.
            const double ms = clock.nsecsElapsed() / 1e6;
            return ok ? BenchReport::Figure(ms) : std::nullopt;
        },
        [&]() -> BenchReport::Figure {
            QElapsedTimer clock;
            clock.start();
            bool ok;
            {
                pugi::xml_document doc;
                // The decoded count is checked like the store's, and format_raw writes without
                // indentation or line breaks. The sync and rename fall inside the timed part.
                ok = doc.load_file(path.constData()) && NotesFloor::decodeMessages(doc) == count &&
                     doc.save_file(QFile::encodeName(temporary).constData(), "", pugi::format_raw) &&
                     syncAndRename(temporary, notes);
            }
            const double ms = clock.nsecsElapsed() / 1e6;
            return ok ? BenchReport::Figure(ms) : std::nullopt;
        });
    comparison.print();
    return comparison.met() ? 0 : 1;
}
