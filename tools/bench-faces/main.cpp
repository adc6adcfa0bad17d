// Times what a note window paints, like against like, in alternating rounds (a load that comes and
// goes weighs on both alike; each round gives one ratio):
// - the face builders as a note window runs them (face and shape of a bundled theme, composed into
//   the window image) against the least a face needs: a picture of the same size filled with one
//   colour;
// - the whole note paint (that face, the note's text drawn on it) against the least a note's paint
//   needs: one fill and the note's text in one drawText, in the theme's body font;
// - the note text drawing against one plain drawText of the same body.
// Not run by CTest; run on the offscreen platform.
#include "BenchReport.h"
#include "FaceSheet.h"

#include "shell/gApp.h"
#include "common/gWindow.h"
#include "notes/faces/gNoteBuild.h"

#include <QApplication>
#include <QHash>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>

namespace {

// A face against one fill of its size. A face makes its pictures, its shading, its shape and the
// window image from them: several passes over the pixels, each more than a fill's. At the small
// sizes the fill runs from the cache, at 1920x1080 both sides wait on memory.
constexpr double kFaceGoalSmall = 50;
constexpr double kFaceGoalLarge = 20;
// The whole note paint against one fill and one drawText, as the face alone was held before.
constexpr double kNoteGoalSmall = 5;
constexpr double kNoteGoalLarge = 20;

struct Options
{
    int rounds = 15;
    bool quick = false; // the two small sizes only
    QString type;       // this case only, when given
};

constexpr const char *kUsage =
    "Usage: bench-faces [--rounds N] [--small] [--type NAME] [--help]\n"
    "Times every face type of the bundled themes at 160x120, 352x120 and 1920x1080, in N\n"
    "alternating rounds (default 15), in this thread's processor time, like against like: the face\n"
    "(face, shape and the composed window image) against one colour fill of the same size (goal\n"
    "50x at the two small sizes, 20x at 1920x1080), and the whole note paint (that face and the\n"
    "note's text) against one fill and one drawText in the theme's body font (goal 5x at the two\n"
    "small sizes, 20x at 1920x1080). Prints the floor, the ratio's min/median/max over the rounds\n"
    "and its goal, and \"over target\" when the median misses the goal. Then the note text drawing\n"
    "against one plain drawText of the same body (goal 2x).\n"
    "  --rounds N  rounds per case (3..1000)\n"
    "  --small     the two small sizes only\n"
    "  --type NAME one case only (\"Border\", \"Aqua light 2\", \"DrawText\"), for a profiler\n"
    "Run it with QT_QPA_PLATFORM=offscreen on an otherwise quiet machine.\n";

// This thread's processor time in nanoseconds: on a shared machine the time other programs hold
// the processor would otherwise land on whichever side happened to be running.
qint64 threadNanos()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Times work repeated until it took at least a millisecond or so; microseconds per run.
double microsPerRun(const std::function<void()> &work, int repeats)
{
    const qint64 start = threadNanos();
    for (int i = 0; i < repeats; ++i)
        work();
    return double(threadNanos() - start) / 1000.0 / repeats;
}

// How often one run is repeated inside a round: some milliseconds per round.
int repeatsFor(const std::function<void()> &work)
{
    work(); // warm the caches
    const double once = std::max(0.5, microsPerRun(work, 1));
    return std::clamp(int(2000.0 / once), 1, 200);
}

struct Result
{
    double floor = 0;                    // median microseconds of the floor
    double work = 0;                     // median microseconds of the work
    double min = 0, median = 0, max = 0; // the ratio over the rounds
};

double medianOf(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

Result alternate(const std::function<void()> &floor, const std::function<void()> &work, int rounds)
{
    const int floorRepeats = repeatsFor(floor);
    const int workRepeats = repeatsFor(work);
    QList<double> floors, works, ratios;
    for (int round = 0; round < rounds; ++round) {
        // Which goes first alternates too.
        double f = 0, w = 0;
        if (round % 2 == 0) {
            f = microsPerRun(floor, floorRepeats);
            w = microsPerRun(work, workRepeats);
        } else {
            w = microsPerRun(work, workRepeats);
            f = microsPerRun(floor, floorRepeats);
        }
        floors << f;
        works << w;
        ratios << w / f;
    }
    Result r;
    r.floor = medianOf(floors);
    r.work = medianOf(works);
    r.min = *std::min_element(ratios.cbegin(), ratios.cend());
    r.max = *std::max_element(ratios.cbegin(), ratios.cend());
    r.median = medianOf(ratios);
    return r;
}

// The floor of a face: a window picture of this size in one colour.
QImage plainFace(int w, int h)
{
    QImage window(w, h, QImage::Format_ARGB32_Premultiplied);
    window.fill(QColor(255, 236, 140));
    return window;
}

// The floor of a note's paint: that picture and the note's text in one drawText.
void plainNote(int w, int h, const cTheme &theme, const cNote &note)
{
    QImage window = plainFace(w, h);
    QPainter p(&window);
    QFont font(theme.bodyfont);
    font.setPixelSize(theme.bodyfontsize);
    p.setFont(font);
    p.setPen(theme.bodyfontcolor);
    p.drawText(QRect(10, 10, w - 20, h - 20), Qt::TextWordWrap, note.Message);
}

// What a note window does for its face: fresh pictures, the builder, the window image.
QImage faceOf(const cTheme &theme, const cNote &note, int w, int h)
{
    QImage face = gNoteBuild::gNoteBuild_NewFace(w, h);
    QImage mask = gNoteBuild::gNoteBuild_NewMask(w, h);
    gNoteBuild::gNoteBuildFace(face, mask, theme, note, false);
    return gNoteBuild::gNoteBuild_Compose(std::move(face), mask);
}

// The whole paint of a note window: its face, then its text drawn on the window image.
void wholeNoteOf(const cTheme &theme, const cNote &note, int w, int h)
{
    QImage window = faceOf(theme, note, w, h);
    QPainter p(&window);
    gNoteBuild::gNoteBuild_DrawText(p, theme, note, false, w);
}

bool parse(const QStringList &args, Options &options)
{
    for (int i = 1; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            std::fputs(kUsage, stdout);
            std::exit(0);
        } else if (arg == QLatin1String("--small")) {
            options.quick = true;
        } else if (arg == QLatin1String("--type") && i + 1 < args.size()) {
            options.type = args.at(++i);
        } else if (arg == QLatin1String("--rounds") && i + 1 < args.size()) {
            bool ok = false;
            options.rounds = args.at(++i).toInt(&ok);
            if (!ok || options.rounds < 3 || options.rounds > 1000)
                return false;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // Read before the application starts: --help and a wrong argument need no display.
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    Options options;
    if (!parse(args, options)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const BenchReport::LoadWatch loadWatch;
    QApplication app(argc, argv);
    gApp::gAppInitResources();
    gApp::gAppLocalize();
    gWindow::gWinInit();

    // The bundled set: the first theme of each sticky type, as a new user finds them.
    QHash<QString, cTheme> byType;
    for (const auto &entry : FaceSheet::setThemes(QStringLiteral("defaultthemesaqua.txt"))) {
        if (!byType.contains(entry.second.stickytype))
            byType.insert(entry.second.stickytype, entry.second);
    }
    const cTheme aqua = byType.value(QStringLiteral("Aqua"));
    cTheme picture = aqua;
    picture.stickytype = QStringLiteral("Picture");
    byType.insert(QStringLiteral("Picture"), picture);
    const cNote note = FaceSheet::sampleNote();

    QList<QPair<QString, cTheme>> cases;
    QStringList types = byType.keys();
    types.sort();
    for (const QString &type : types)
        cases.append({type, byType.value(type)});
    for (int light = 0; light <= 4; ++light) {
        cTheme lit = aqua;
        lit.stickylighteffect = true;
        lit.stickylighteffecttype = light;
        cases.append({QStringLiteral("Aqua light %1").arg(light), lit});
    }
    cTheme torn = aqua;
    torn.stickytornedges = true;
    cases.append({QStringLiteral("Aqua torn"), torn});

    int missed = 0;
    QList<QSize> sizes{{160, 120}, {352, 120}};
    if (!options.quick)
        sizes << QSize(1920, 1080);
    std::printf("%d alternating rounds per case; ratio = program / floor (this thread's processor time)\n",
                options.rounds);
    const auto table = [&](const char *title, double goal, const std::function<void(const cTheme &)> &floor,
                           const std::function<void(const cTheme &)> &work) {
        std::printf("%s (goal %.0fx)\n", title, goal);
        std::printf("  %-14s %9s %9s %7s %7s %7s\n", "type", "floor us", "work us", "min", "median", "max");
        for (const auto &c : std::as_const(cases)) {
            if (!options.type.isEmpty() && c.first.compare(options.type, Qt::CaseInsensitive) != 0)
                continue;
            const Result r = alternate([&] { floor(c.second); }, [&] { work(c.second); }, options.rounds);
            const bool met = r.median <= goal;
            missed += met ? 0 : 1;
            std::printf("  %-14s %9.1f %9.1f %6.2fx %6.2fx %6.2fx%s\n", qPrintable(c.first), r.floor, r.work,
                        r.min, r.median, r.max, met ? "" : "  over target");
        }
    };
    for (const QSize &size : std::as_const(sizes)) {
        const int w = size.width(), h = size.height();
        const bool large = w > 1000;
        const QByteArray faceTitle =
            QStringLiteral("%1x%2 face (builder and window image) against one fill of the same size")
                .arg(w)
                .arg(h)
                .toUtf8();
        table(
            faceTitle.constData(), large ? kFaceGoalLarge : kFaceGoalSmall,
            [&](const cTheme &) { (void)plainFace(w, h); },
            [&](const cTheme &t) { (void)faceOf(t, note, w, h); });
        const QByteArray noteTitle =
            QStringLiteral(
                "%1x%2 whole note paint (face, text, window image) against one fill and one drawText")
                .arg(w)
                .arg(h)
                .toUtf8();
        table(
            noteTitle.constData(), large ? kNoteGoalLarge : kNoteGoalSmall,
            [&](const cTheme &t) { plainNote(w, h, t, note); },
            [&](const cTheme &t) { wholeNoteOf(t, note, w, h); });
    }

    // Text: every header row and 2,000 characters at 300 px, against one drawText of that body.
    if (!options.type.isEmpty() &&
        options.type.compare(QLatin1String("DrawText"), Qt::CaseInsensitive) != 0) {
        std::printf(missed == 0 ? "all targets met\n" : "%d over target\n", missed);
        return 0;
    }
    cNote long_ = note;
    QString body;
    while (body.size() < 2000)
        body += QStringLiteral("The quick brown fox jumps over the lazy dog. ");
    long_.Message = body.left(2000);
    cTheme textTheme = aqua;
    textTheme.headershow = textTheme.headericonshow = textTheme.headerrecipientshow = true;
    textTheme.headerdatecreatedshow = textTheme.headerdatemodifiedshow = textTheme.headeralarmshow = true;
    QImage canvas(300, 1200, QImage::Format_ARGB32_Premultiplied);
    const Result text = alternate(
        [&] {
            canvas.fill(Qt::transparent);
            QPainter p(&canvas);
            QFont font(textTheme.bodyfont);
            font.setPixelSize(textTheme.bodyfontsize);
            p.setFont(font);
            p.drawText(QRectF(10, 80, 280, 1100), Qt::TextWrapAnywhere, long_.Message);
        },
        [&] {
            canvas.fill(Qt::transparent);
            QPainter p(&canvas);
            gNoteBuild::gNoteBuild_DrawText(p, textTheme, long_, true, 300);
        },
        options.rounds);
    const bool textMet = text.median <= 2;
    missed += textMet ? 0 : 1;
    std::printf("text 300x1200 (goal 2x one plain drawText)\n  %-14s %9.1f %9.1f %6.2fx %6.2fx %6.2fx%s\n",
                "DrawText", text.floor, text.work, text.min, text.median, text.max,
                textMet ? "" : "  over target");
    if (missed == 0)
        std::printf("all targets met\n");
    else
        std::printf("%d over target\n", missed);
    return 0;
}
