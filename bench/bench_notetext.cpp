// Opening one note whose text is long: the time from reading the notes file to a note window
// with its face and text built, for texts of 10,000 characters to 1 MB, written as one unbroken
// word or as words of six letters. The time should grow with the text's length, not its square.
//
//   bench_notetext [longest]          (runs on the offscreen platform unless one is set)
#include "app/QuilletApplication.h"
#include "app/gApp.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "notes/gTheme.h"
#include "notes/wNote.h"
#include "notes/zOrovGlobals.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

QString text(qsizetype length, bool words)
{
    QString result(length, QLatin1Char('x'));
    for (qsizetype i = 0; i < length; ++i)
        result[i] = words && i % 7 == 6 ? QLatin1Char(' ') : QChar(u'a' + char16_t(i % 26));
    return result;
}

// Milliseconds from the notes file to the built window.
double openOnce(const QString &notesFile, const QString &message)
{
    const QByteArray note = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><notes><note id=\"1100000000001\" "
                            "from=\"Bench\" theme=\"Default\" category=\"Default\" origin=\"H\" "
                            "coordinates=\"100,100,180,0\" message=\"" +
                            message.toUtf8().toBase64() + "\"/></notes></root>";
    QFile file(notesFile);
    if (!file.open(QIODevice::WriteOnly))
        return -1;
    file.write(note);
    file.close();
    QElapsedTimer timer;
    timer.start();
    zOrovGlobals::zOrovInit();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    zOrovGlobals::zOrovCloseAll();
    zOrovGlobals::zOrovReset();
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_DOCUMENTS_DIR", (home.path() + QStringLiteral("/Documents")).toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QuilletApplication app(argc, argv);
    gApp::gAppInitResources();
    gApp::gAppLocalize();
    gTheme::ThemeInit();
    wNote::wNoteInit();
    zOrovGlobals::zOrovSetWindowFactory([] { return new wNote; });
    const qsizetype longest = argc >= 2 ? QByteArray(argv[1]).toLongLong() : 1000000;
    const QString folder = home.path() + QStringLiteral("/Documents");
    QDir().mkpath(folder);
    gPreferences::gPref().LocalPath = folder + QStringLiteral("/Quillets");
    gPreferences::gPref().NoteShow = QStringLiteral("##1##");

    std::printf("%12s %16s %16s\n", "characters", "unbroken (ms)", "words (ms)");
    for (qsizetype length = 10000; length <= longest; length *= 10) {
        for (const qsizetype n : {length, length * 3}) {
            if (n > longest)
                continue;
            const double unbroken = openOnce(gPreferences::gPref().LocalPath, text(n, false));
            const double words = openOnce(gPreferences::gPref().LocalPath, text(n, true));
            std::printf("%12lld %16.1f %16.1f\n", static_cast<long long>(n), unbroken, words);
        }
    }
    return 0;
}
