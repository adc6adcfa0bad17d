// The conversion of an older-layout notes file (parse, convert, write) against the least the job
// needs, written apart from the program: pugixml parses the same file, gives each note the two
// attributes the current layout adds and its message as the current layout stores it (line breaks
// LF, Base64), and the document is written to a new file that is fsynced and renamed over the old
// one. Alternating rounds.
#include "BenchHome.h"
#include "BenchNotesProgram.h"
#include "BenchReport.h"
#include "NotesFloor.h"
#include "notes/manager/zOrovGlobals.h"
#include "upgrade/gConvert.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <pugixml.hpp>

#include <cstdio>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Times the program's conversion against a hand-written floor on one generated file. main builds
// the older file once in memory, and both sides write those same bytes to the notes path before
// each measurement, because a conversion leaves the file changed. olderFile supplies the input,
// Convert3004 and floorConvert take turns on it, and either gives a figure in milliseconds or
// nothing when a step fails. The comparison gathers the figures and decides the exit status.
const char kUsage[] =
    "usage: upgrade_bench [--notes N] [--rounds N]\n"
    "Converts an older-layout notes file of N notes (5,000) as the program's upgrade does, with the\n"
    "preferences a first start loads, against the floor: pugixml parses the same file, adds the two\n"
    "attributes the current layout has (alarmsendapptofront, locked) to each note, writes its\n"
    "message as the current layout stores it (line breaks LF, then Base64 by OpenSSL), and writes\n"
    "the document to a new file, fsynced and renamed over the old one. Alternating rounds (5), each\n"
    "side starting from the older file. Goal: <= 3x the floor. Works in a temporary home.\n"
    "Exit status: 0 every goal met; 1 a goal missed or a round failed.\n";

QByteArray escaped(const QString &text)
{
    // Double quotes are escaped too, which a value set between double quotes needs; the generated
    // letters and line feeds pass unchanged.
    return text.toHtmlEscaped().toUtf8();
}

QByteArray olderFile(int count)
{
    // The fixed seed gives the same messages on every run, so figures from separate runs measure
    // the same input.
    QRandomGenerator random(7);
    QByteArray bytes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><notes>\n";
    for (int i = 0; i < count; ++i) {
        // bounded(1801) yields 0 to 1800, so a message has 200 to 2000 characters.
        const int length = 200 + int(random.bounded(1801));
        QString message;
        // Every 60th character is a line feed: a message of 200 has them at indexes 59, 119 and
        // 179.
        message.reserve(length);
        for (int c = 0; c < length; ++c)
            message.append(c % 60 == 59 ? QChar(u'\n') : QChar(u'a' + random.bounded(26)));
        // Ids count up from the base, so no two notes share one; the base needs 64 bits, hence LL.
        // The two attributes floorConvert adds are left out here.
        bytes += "<note id=\"" + QByteArray::number(1000000000000LL + i) + "\" from=\"Ann\" message=\"" +
                 escaped(message) +
                 "\" datecreated=\"2006-01-02 03:04:05\" datemodified=\"2006-01-02 03:04:05\" priority=\"1\" "
                 "category=\"Work\" origin=\"S\" type=\"0\" coordinates=\"10,20,200,100\" onserver=\"False\" "
                 "isnew=\"False\" theme=\"Yellow\" files=\"\" manual=\"False\" collapsed=\"False\" "
                 "alarmactive=\"False\" alarmdate=\"0000-00-00 00:00:00\" alarmcategory=\"\" alarmtheme=\"\" "
                 "alarmsound=\"\" alarmanimation=\"0\"/>\n";
    }
    bytes += "</notes></root>\n";
    return bytes;
}

// The floor: parse, add the two attributes, write durably. Nothing when a step fails.
BenchReport::Figure floorConvert(const QString &path, int count)
{
    // The clock covers reading the file as well as the work on it.
    QElapsedTimer timer;
    timer.start();
    const QByteArray file = path.toLocal8Bit();
    pugi::xml_document doc;
    if (!doc.load_file(file.constData()))
        return std::nullopt;
    int notes = 0;
    for (pugi::xml_node note : doc.child("root").child("notes").children("note")) {
        // Appending without this test would give a note that already has the attribute a second
        // one of the same name.
        if (!note.attribute("alarmsendapptofront"))
            note.append_attribute("alarmsendapptofront") = "False";
        if (!note.attribute("locked"))
            note.append_attribute("locked") = "False";
        pugi::xml_attribute message = note.attribute("message");
        message.set_value(NotesFloor::encodeMessage(message.value()).constData());
        ++notes;
    }
    std::ostringstream text;
    doc.save(text);
    const std::string bytes = text.str();
    const QByteArray temporary = file + ".new";
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    bool ok = fd >= 0;
    // write may take only part of the bytes, so each pass goes on from what is already written; a
    // result of 0 or -1 ends the loop as a failure.
    for (size_t written = 0; ok && written < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        ok = n > 0;
        written += n > 0 ? size_t(n) : 0;
    }
    // The sync comes before the rename, so the notes path is never switched to data that has not
    // been flushed.
    ok = ok && ::fsync(fd) == 0;
    // close stands left of && so that the descriptor is released even when an earlier step failed.
    if (fd >= 0)
        ok = ::close(fd) == 0 && ok;
    ok = ok && std::rename(temporary.constData(), file.constData()) == 0;
    const double ms = timer.nsecsElapsed() / 1e6;
    // A wrong note count voids the figure: 4,999 notes found of 5,000 gives nothing, however fast
    // it was.
    return ok && notes == count ? BenchReport::Figure(ms) : std::nullopt;
}

} // namespace

int main(int argc, char **argv)
{
    if (BenchReport::helpAsked(argc, argv, kUsage))
        return 0;
    const BenchReport::LoadWatch loadWatch;
    const int count = BenchReport::intOption(argc, argv, "--notes", 5000);
    const int rounds = BenchReport::intOption(argc, argv, "--rounds", 5);
    QTemporaryDir home;
    useBenchHome(home.path());
    // Qt picks its platform when the application object is constructed, so this has to be set
    // first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString notes = startNotesProgram();
    zOrovGlobals::setINotesLastFileInUse(notes);
    const QByteArray older = olderFile(count);
    const auto writeOlder = [&] {
        QFile file(notes);
        return file.open(QIODevice::WriteOnly) && file.write(older) == older.size();
    };

    // Each side starts from the older file, written before the clock starts.
    BenchReport::Comparison comparison(
        QStringLiteral("conversion of %1 notes (parse, convert, write)").arg(count), 3.0);
    comparison.alternate(
        rounds,
        [&]() -> BenchReport::Figure {
            if (!writeOlder())
                return std::nullopt;
            QElapsedTimer timer;
            timer.start();
            if (!gConvert::Convert3004())
                return std::nullopt;
            return timer.nsecsElapsed() / 1e6;
        },
        [&]() -> BenchReport::Figure {
            if (!writeOlder())
                return std::nullopt;
            // floorConvert starts its own clock, which keeps the rewrite above out of its figure.
            return floorConvert(notes, count);
        });
    comparison.print();
    return comparison.met() ? 0 : 1;
}
