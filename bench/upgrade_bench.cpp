// The conversion of an older-layout notes file (parse, convert, write) against the note store's own
// load and save of the converted file, in alternating rounds.
#include "BenchHome.h"
#include "BenchReport.h"
#include "common/gAlert.h"
#include "shell/gApp.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "notes/stores/cNotes.h"
#include "notes/manager/zOrovGlobals.h"
#include "upgrade/gConvert.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace {

const char kUsage[] =
    "usage: upgrade_bench [--notes N] [--rounds N]\n"
    "Converts an older-layout notes file of N notes (5,000) against the note store's load and save of\n"
    "the converted file (the floor), in alternating rounds (5). Goal: <= 3x the floor.\n"
    "Works in a temporary home.\n";

QByteArray escaped(const QString &text)
{
    return text.toHtmlEscaped().toUtf8();
}

QByteArray olderFile(int count)
{
    QRandomGenerator random(7);
    QByteArray bytes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><notes>\n";
    for (int i = 0; i < count; ++i) {
        const int length = 200 + int(random.bounded(1801));
        QString message;
        message.reserve(length);
        for (int c = 0; c < length; ++c)
            message.append(c % 60 == 59 ? QChar(u'\n') : QChar(u'a' + random.bounded(26)));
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
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    gApp::gAppInitResources();
    gAlert::setHandler([](const gAlert::Request &) { return 0; });
    gPreferences::gPrefCheckFolder();
    gPreferences::gPrefInit();
    const QString notes = gPreferences::gPref().LocalPath;
    QDir().mkpath(QFileInfo(notes).absolutePath());
    zOrovGlobals::setINotesLastFileInUse(notes);
    const QByteArray older = olderFile(count);
    const auto writeOlder = [&] {
        QFile file(notes);
        return file.open(QIODevice::WriteOnly) && file.write(older) == older.size();
    };

    // The conversion's floor is the store's own load and save of the converted file; each
    // conversion starts from the older file, written before the clock starts.
    bool converted = false;
    BenchReport::Comparison comparison(QStringLiteral("conversion of %1 notes (parse, convert, write)").arg(count),
                                       3.0);
    comparison.alternate(
        rounds,
        [&]() -> BenchReport::Figure {
            if (!writeOlder())
                return std::nullopt;
            QElapsedTimer timer;
            timer.start();
            if (!gConvert::Convert3004())
                return std::nullopt;
            converted = true;
            return timer.nsecsElapsed() / 1e6;
        },
        [&]() -> BenchReport::Figure {
            if (!converted && (!writeOlder() || !gConvert::Convert3004()))
                return std::nullopt;
            converted = true;
            QElapsedTimer timer;
            timer.start();
            bool ok;
            {
                cNotes store;
                ok = store.Load().status == StoreResult::Status::Ok && store.NoteArray.size() == count &&
                     store.Save().status == StoreResult::Status::Ok;
            }
            const double ms = timer.nsecsElapsed() / 1e6;
            return ok ? BenchReport::Figure(ms) : std::nullopt;
        });
    comparison.print();
    return comparison.met() ? 0 : 1;
}
