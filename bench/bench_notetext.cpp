// Opening one note whose text is long: the time from reading the notes file to a note window
// with its face and text built, for texts of 10,000 characters to 1 MB, written as one unbroken
// word or as words of six letters, against the least the job needs: the notes file read, the text
// decoded, a bare window shown, the text laid out by Qt at the note's width as far as the note shows
// it, and drawn once.
// Alternating rounds; the ratio stays flat as the text grows when the time grows with the text's
// length, not its square.
#include "BareWindow.h"
#include "BenchHome.h"
#include "BenchReport.h"
#include "app/QuilletApplication.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "notes/manager/zOrovGlobals.h"
#include "notes/stores/gTheme.h"
#include "notes/window/wNote.h"
#include "shell/gApp.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextLayout>

#include <algorithm>
#include <cstdio>

namespace {

const char kUsage[] =
    "usage: bench_notetext [--longest N] [--rounds N]\n"
    "Opens one note whose text has 10,000 to N characters (1,000,000), unbroken or in words, with the\n"
    "bundled default preferences, against reading the notes file, decoding the text, showing a bare\n"
    "window and Qt's layout of the text at the note's width as far as the note shows it, drawn once\n"
    "(the floor), in alternating rounds (3). Goal: <= 2x the floor at every length. Runs offscreen\n"
    "unless a platform is set.\n"
    "Exit status: 0 every goal met; 1 a goal missed or a round failed.\n";

constexpr int kNoteWidth = 180;
// The height the program's note window opened at (the part of the text a note shows).
int gNoteHeight = 400;

// The floor: the notes file read, the text decoded, a bare window of the note's size shown, the
// beginning of the text laid out at the note's width as far as the note shows it, and drawn;
// nothing when the text read back differs. A glyph is at least one pixel wide, so the note cannot
// show more characters than its lines hold pixels.
BenchReport::Figure layoutOnce(const QString &notesFile, const QString &message)
{
    BareWindow window;
    QElapsedTimer timer;
    timer.start();
    QFile file(notesFile);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    const qsizetype start = bytes.indexOf("message=\"") + 9;
    const qsizetype end = bytes.indexOf('"', start);
    const QString text = QString::fromUtf8(QByteArray::fromBase64(bytes.mid(start, end - start)));
    window.setGeometry(100, 100, kNoteWidth, gNoteHeight);
    window.show();
    const qsizetype shown = (gNoteHeight / QFontMetrics(QApplication::font()).lineSpacing() + 1) * kNoteWidth;
    QTextLayout layout(text.left(shown), QApplication::font());
    layout.beginLayout();
    qreal y = 0;
    while (y < gNoteHeight) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(kNoteWidth - 10);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    QImage image(kNoteWidth, gNoteHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    layout.draw(&painter, QPointF(5, 5));
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    return text.size() == message.size() ? BenchReport::Figure(ms) : std::nullopt;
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
    const QByteArray note =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><notes><note id=\"1100000000001\" "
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
    if (opened)
        gNoteHeight = std::max(1, zOrovGlobals::zOrovWindows().constFirst()->height());
    zOrovGlobals::zOrovCloseAll();
    zOrovGlobals::zOrovReset();
    return opened ? BenchReport::Figure(ms) : std::nullopt;
}

} // namespace

int main(int argc, char **argv)
{
    if (BenchReport::helpAsked(argc, argv, kUsage))
        return 0;
    const BenchReport::LoadWatch loadWatch;
    const qsizetype longest = BenchReport::intOption(argc, argv, "--longest", 1000000, 10000);
    const int rounds = BenchReport::intOption(argc, argv, "--rounds", 3);
    QTemporaryDir home;
    useBenchHome(home.path());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QuilletApplication app(argc, argv);
    gApp::gAppInitResources();
    // The preferences a first start writes: the program as users run it.
    gPreferences::gPrefCheckFolder();
    gPreferences::gPrefInit();
    gApp::gAppLocalize();
    gTheme::ThemeInit();
    wNote::wNoteInit();
    zOrovGlobals::zOrovSetWindowFactory([] { return new wNote; });
    const QString folder = home.path() + QStringLiteral("/Documents");
    QDir().mkpath(folder);
    gPreferences::gPref().LocalPath = folder + QStringLiteral("/Quillets");
    gPreferences::gPref().NoteShow = QStringLiteral("##1##");

    bool allMet = true;
    bool heightShown = false;
    for (qsizetype length = 10000; length <= longest; length *= 10) {
        for (const qsizetype n : {length, length * 3}) {
            if (n > longest)
                continue;
            for (const bool words : {false, true}) {
                const QString message = text(n, words);
                BenchReport::Comparison comparison(
                    QStringLiteral("%1 characters, %2")
                        .arg(n)
                        .arg(words ? QStringLiteral("words") : QStringLiteral("unbroken")),
                    2.0);
                comparison.alternate(
                    rounds, [&] { return openOnce(gPreferences::gPref().LocalPath, message); },
                    [&] { return layoutOnce(gPreferences::gPref().LocalPath, message); });
                if (!heightShown) {
                    std::printf("note window %d x %d\n", kNoteWidth, gNoteHeight);
                    heightShown = true;
                }
                comparison.print();
                allMet = allMet && comparison.met();
            }
        }
    }
    return allMet ? 0 : 1;
}
