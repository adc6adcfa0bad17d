// Another program's version of the notes file with many new notes, taken in by the note store's next
// save (read, merged note by note, written whole with them), against the least that job needs: pugixml
// parsing that version, looking each of its notes up by identifier among the store's, copying those
// the store lacks into a document of the store's notes with each message decoded as its window shows
// it (NotesFloor.h), and writing the result synced and renamed over the file. Alternating rounds.
#include "BenchHome.h"
#include "BenchNotesProgram.h"
#include "BenchReport.h"
#include "NotesFloor.h"
#include "common/FileIO.h"
#include "notes/manager/zOrovGlobals.h"
#include "notes/stores/cNote.h"
#include "notes/stores/cNotes.h"

#include <pugixml.hpp>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace {

// Times a note store's save after the file beneath it has been replaced, next to a plain pugixml
// merge of the same bytes. main builds two files in memory with notesFile, one of the store's 100
// notes and one of these plus the new ones, and both sides lay out their starting state from them
// before the clock starts. The work itself runs inside timed, which gives a figure only if it
// succeeded. The floor ends by renaming its result over the notes file, so the program's side must
// write that file afresh every round.
const char kUsage[] =
    "usage: otherversion_bench [--notes N] [--rounds N]\n"
    "A store of 100 notes takes in another program's version of the file that holds them and N new\n"
    "ones (100,000), at its next save: read, merged, written whole. The floor: pugixml parses that\n"
    "version, looks each of its notes up by identifier among the store's, copies those the store lacks\n"
    "into a document of the store's with each message decoded (Base64, then UTF-8 into a QString), and\n"
    "the result is written, synced and renamed over the file. Alternating rounds (5). Goal: <= 3x the\n"
    "floor. Works in a temporary home.\n"
    "Exit status: 0 the goal met; 1 the goal missed or a round failed (a file not written, a load or\n"
    "the save failed).\n";

// The message goes in as Base64, whose alphabet has no quote, ampersand or angle bracket, so it
// needs no XML escaping inside the attribute.
QByteArray noteText(qint64 id)
{
    return "<note id=\"" + QByteArray::number(id) + "\" from=\"Ann\" message=\"" +
           QByteArray("the text of note " + QByteArray::number(id)).toBase64() +
           "\" datecreated=\"2006-01-02 03:04:05\" datemodified=\"0000-00-00 00:00:00\" priority=\"0\" "
           "category=\"Default\" origin=\"H\" type=\"0\" coordinates=\"40,60,200,150\" onserver=\"False\" "
           "isnew=\"False\" theme=\"Default\" files=\"\" manual=\"False\" collapsed=\"False\" "
           "alarmactive=\"False\" alarmsendapptofront=\"False\" alarmdate=\"0000-00-00 00:00:00\" "
           "alarmcategory=\"\" alarmtheme=\"\" alarmsound=\"\" alarmanimation=\"0\" locked=\"False\"/>";
}

// The notes file of own notes, and then of count more.
QByteArray notesFile(int own, int count)
{
    QByteArray bytes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><notes>";
    // Own identifiers count up from 1000000000000 and new ones from 2000000000000, so the two
    // groups cannot meet at these sizes. notesFile(100, 0) and notesFile(100, 100000) therefore
    // begin with the same 100 notes, and exactly the last 100,000 are new to the store.
    for (int i = 0; i < own; ++i)
        bytes += noteText(1000000000000LL + i);
    for (int i = 0; i < count; ++i)
        bytes += noteText(2000000000000LL + i);
    return bytes + "</notes></root>";
}

bool syncAndRename(const QString &from, const QString &to)
{
    const int fd = ::open(QFile::encodeName(from).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    // The data must reach the disk before the rename: otherwise a crash could leave the final name
    // on a file whose contents were not yet written.
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced && ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

BenchReport::Figure timed(const std::function<bool()> &work)
{
    QElapsedTimer clock;
    clock.start();
    const bool ok = work();
    // The clock is read before the result is looked at, and 2,500,000 ns become 2.5 ms. Failed
    // work gives no figure, so a quick failure cannot pass for a fast round.
    const double ms = clock.nsecsElapsed() / 1e6;
    return ok ? BenchReport::Figure(ms) : std::nullopt;
}

} // namespace

int main(int argc, char **argv)
{
    if (BenchReport::helpAsked(argc, argv, kUsage))
        return 0;
    const BenchReport::LoadWatch loadWatch;
    const int count = BenchReport::intOption(argc, argv, "--notes", 100000);
    const int rounds = BenchReport::intOption(argc, argv, "--rounds", 5);
    QTemporaryDir home;
    useBenchHome(home.path());
    // Qt picks its platform plugin while QApplication is constructed, so this must be set before
    // that line.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString notes = startNotesProgram();
    zOrovGlobals::setINotesLastFileInUse(notes);
    constexpr int kOwn = 100;
    const QByteArray own = notesFile(kOwn, 0);
    const QByteArray theirs = notesFile(kOwn, count);
    // Both names are siblings of the notes file, which keeps the floor's final rename within one
    // directory.
    const QString version = notes + QStringLiteral(".version");
    const QString temporary = notes + QStringLiteral(".bench");

    BenchReport::Comparison comparison(QStringLiteral("a version of %1 new notes taken in").arg(count), 3.0);
    comparison.alternate(
        rounds,
        [&]() -> BenchReport::Figure {
            // The order matters: the store has to load its own 100 notes first, and only then is
            // the longer version put in the file behind it. All of this stays off the clock.
            if (!FileIO::writeFileAtomically(notes, own).isEmpty())
                return std::nullopt;
            cNotes store;
            if (!store.Load().ok() || !FileIO::writeFileAtomically(notes, theirs).isEmpty())
                return std::nullopt;
            return timed([&] {
                // The size is tested after the save: with the default count it must be 100 +
                // 100,000 = 100,100, so a note lost or taken in twice fails the round.
                return store.Save().ok() && store.NoteArray.size() == kOwn + count &&
                       store.takeOtherVersion();
            });
        },
        [&]() -> BenchReport::Figure {
            QFile file(version);
            if (!file.open(QIODevice::WriteOnly) || file.write(theirs) != theirs.size())
                return std::nullopt;
            // Closing flushes QFile's buffer, so that load_file below finds the whole version on
            // disk.
            file.close();
            pugi::xml_document store;
            // load_buffer parses a private copy, so own stays intact for later rounds and each
            // round starts from a fresh document of 100 notes.
            if (!store.load_buffer(own.constData(), size_t(own.size())))
                return std::nullopt;
            return timed([&] {
                pugi::xml_document other;
                if (!other.load_file(QFile::encodeName(version).constData()))
                    return false;
                pugi::xml_node target = store.child("root").child("notes");
                // Which of their notes are new is known only by looking each up among the store's.
                QSet<QByteArrayView> ids;
                ids.reserve(kOwn);
                // The set holds views into the store document's own attribute values, not copies.
                // Appending nodes leaves those values in place, but the document must outlive the
                // set and its identifiers must not be changed meanwhile.
                for (pugi::xml_node note : target.children("note"))
                    ids.insert(QByteArrayView(note.attribute("id").value()));
                QString text;
                for (pugi::xml_node note : other.child("root").child("notes").children("note")) {
                    if (ids.contains(QByteArrayView(note.attribute("id").value())))
                        continue;
                    // The decoded text is not kept: the copied node carries its message still in
                    // Base64. The decoding is here for its cost, and text is reused from note to
                    // note.
                    if (!NotesFloor::decodeMessage(note.attribute("message").value(), text))
                        return false;
                    target.append_copy(note);
                }
                return store.save_file(QFile::encodeName(temporary).constData(), "", pugi::format_raw) &&
                       syncAndRename(temporary, notes);
            });
        });
    comparison.print();
    return comparison.met() ? 0 : 1;
}
