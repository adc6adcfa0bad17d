// Opening one note whose text is long: the time from reading the notes file to a note window
// with its face and text built, for texts of 10,000 characters to 1 MB, written as one unbroken
// word or as words of six letters, against the least the text needs: Qt's own layout of the same
// text at the note's width, drawn once. Alternating rounds; the ratio stays flat as the text grows
// when the time grows with the text's length, not its square.
#include "BenchReport.h"
#include "app/QuilletApplication.h"
#include "app/gApp.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "notes/gTheme.h"
#include "notes/wNote.h"
#include "notes/zOrovGlobals.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextLayout>

#include <cstdio>

namespace {

const char kUsage[] =
    "usage: bench_notetext [--longest N] [--rounds N]\n"
    "Opens one note whose text has 10,000 to N characters (1,000,000), unbroken or in words, against\n"
    "Qt's layout of the same text at the note's width drawn once (the floor), in alternating rounds\n"
    "(3). Goal: <= 2x the floor at every length. Runs offscreen unless a platform is set.\n";

constexpr int kNoteWidth = 180;

// The floor: the text laid out at the note's width and its first lines drawn.
BenchReport::Figure layoutOnce(const QString &message)
{
    QElapsedTimer timer;
    timer.start();
    QTextLayout layout(message, QApplication::font());
    layout.beginLayout();
    qreal y = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(kNoteWidth - 10);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    QImage image(kNoteWidth, 400, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    layout.draw(&painter, QPointF(5, 5));
    return double(timer.nsecsElapsed()) / 1e6;
}

QString text(qsizetype length, bool words)
{
    QString result(length, QLatin1Char('x'));
    for (qsizetype i = 0; i < length; ++i)
        result[i] = words && i % 7 == 6 ? QLatin1Char(' ') : QChar(u'a' + char16_t(i % 26));
    return result;
}

// Milliseconds from the notes file to the built window; nothing when no window was built.
BenchReport::Figure openOnce(const QString &notesFile, const QString &message)
{
    const QByteArray note = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><notes><note id=\"1100000000001\" "
                            "from=\"Bench\" theme=\"Default\" category=\"Default\" origin=\"H\" "
                            "coordinates=\"100,100,180,0\" message=\"" +
                            message.toUtf8().toBase64() + "\"/></notes></root>";
    QFile file(notesFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(note) != note.size())
        return std::nullopt;
    file.close();
    QElapsedTimer timer;
    timer.start();
    zOrovGlobals::zOrovInit();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    const bool opened = zOrovGlobals::zOrovWindows().size() == 1;
    zOrovGlobals::zOrovCloseAll();
    zOrovGlobals::zOrovReset();
    return opened ? BenchReport::Figure(ms) : std::nullopt;
}

} // namespace

int main(int argc, char **argv)
{
    if (BenchReport::helpAsked(argc, argv, kUsage))
        return 0;
    const qsizetype longest = BenchReport::intOption(argc, argv, "--longest", 1000000, 10000);
    const int rounds = BenchReport::intOption(argc, argv, "--rounds", 3);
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
    const QString folder = home.path() + QStringLiteral("/Documents");
    QDir().mkpath(folder);
    gPreferences::gPref().LocalPath = folder + QStringLiteral("/Quillets");
    gPreferences::gPref().NoteShow = QStringLiteral("##1##");

    bool allMet = true;
    for (qsizetype length = 10000; length <= longest; length *= 10) {
        for (const qsizetype n : {length, length * 3}) {
            if (n > longest)
                continue;
            for (const bool words : {false, true}) {
                const QString message = text(n, words);
                BenchReport::Comparison comparison(
                    QStringLiteral("%1 characters, %2").arg(n).arg(words ? QStringLiteral("words") : QStringLiteral("unbroken")),
                    2.0);
                comparison.alternate(
                    rounds, [&] { return openOnce(gPreferences::gPref().LocalPath, message); },
                    [&] { return layoutOnce(message); });
                comparison.print();
                allMet = allMet && comparison.met();
            }
        }
    }
    return allMet ? 0 : 1;
}
