// The conversion of an older-layout notes file (parse, convert, write) against the note store's own
// load and save of the converted file, in the same run. Usage: upgrade_bench [notes]
#include "BenchHome.h"
#include "app/gAlert.h"
#include "app/gApp.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "notes/cNotes.h"
#include "notes/zOrovGlobals.h"
#include "upgrade/gConvert.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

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
    QTemporaryDir home;
    useBenchHome(home.path());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 5000;
    gApp::gAppInitResources();
    gAlert::setHandler([](const gAlert::Request &) { return 0; });
    gPreferences::gPrefCheckFolder();
    gPreferences::gPrefInit();
    const QString notes = gPreferences::gPref().LocalPath;
    {
        QDir().mkpath(QFileInfo(notes).absolutePath());
        QFile file(notes);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write(olderFile(count));
    }
    zOrovGlobals::setINotesLastFileInUse(notes);

    QElapsedTimer timer;
    timer.start();
    const bool converted = gConvert::Convert3004();
    const qint64 conversion = timer.nsecsElapsed();

    timer.restart();
    cNotes store;
    store.Load();
    store.Save();
    const qint64 baseline = timer.nsecsElapsed();

    QTextStream out(stdout);
    out << "notes " << count << (converted ? "" : " (conversion failed)") << "\n"
        << "conversion (parse, convert, write): " << conversion / 1000000 << " ms\n"
        << "note store load + save:             " << baseline / 1000000 << " ms\n"
        << "ratio: " << QString::number(double(conversion) / double(baseline), 'f', 2) << " (target <= 3)\n";
    return 0;
}
