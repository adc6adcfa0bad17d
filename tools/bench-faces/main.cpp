// Times what a note window paints, like against like, in alternating rounds (a load that comes and
// goes weighs on both alike; each round gives one ratio):
// - the face as a note window builds it (the window image of a bundled theme's face and shape, made
//   in one pass) against the least that shows what the face shows: one write per pixel of the
//   window image, plus what its see-through effects add (the opacity of its outline and of what
//   lets the desktop through, a light's alpha pixel by pixel blended in), laid in from kept
//   pictures (FaceFloor.h);
// - the whole note paint (that face, the note's header and text drawn on it from what the note
//   keeps of them) against that least face and the same header and body drawn from kept layouts;
// - the note text drawing against the same header and body drawn from kept layouts.
// The whole note's goal is at least the face's (the note paints its face and more): 3x at the two
// small sizes, 10x at 1920x1080, for both.
// Not run by CTest; run on the offscreen platform.
#include "BenchReport.h"
#include "FaceFloor.h"
#include "FaceSheet.h"

#include "common/gWindow.h"
#include "notes/faces/gNoteBuild.h"
#include "shell/gApp.h"

#include <QApplication>
#include <QHash>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>

namespace {

// The goals of the face and of the whole note paint: the whole note's at least the face's.
constexpr double kGoalSmall = 3;
constexpr double kGoalLarge = 10;
constexpr double kTextGoal = 2;

struct Options
{
    int rounds = 15;
    bool quick = false;     // the two small sizes only
    bool facesOnly = false; // the face tables only, for a profiler
    bool show = false;      // what the floors show against the faces, no timing
    QString type;           // this case only, when given
};

constexpr const char *kUsage =
    "Usage: bench-faces [--rounds N] [--small] [--faces] [--type NAME] [--show] [--help]\n"
    "Times every face type of the bundled themes at 160x120, 352x120 and 1920x1080, in N\n"
    "alternating rounds (default 15), in this thread's processor time, like against like:\n"
    "- the face (the window image of face and shape, made in one pass as a note window makes it)\n"
    "  against\n"
    "  the least that shows what it shows, read off the window image it made: one write per pixel\n"
    "  of the window image, then what its see-through effects add, the kept opacity of its outline\n"
    "  and of all that lets the desktop through laid in, and where the theme lights the face each\n"
    "  pixel blended with the light at its kept alpha, in the same write;\n"
    "- the whole note paint (that face, then the note's header and text drawn over it from what\n"
    "  the note keeps of them: its laid-out body and its header's dates) against that least face\n"
    "  and the same header rows, icons and body drawn from layouts made once.\n"
    "Goal for both: 3x at the two small sizes, 10x at 1920x1080 (the whole note paints its face\n"
    "and more, so its goal is at least the face's). Then the note text (every header row and 2,000\n"
    "characters at 300 px, drawn from what the note keeps) against the same header and body drawn\n"
    "from kept layouts (goal 2x). Prints the floor, the ratio's min/median/max over the rounds and\n"
    "its goal, and \"over target\" when the median misses the goal.\n"
    "  --rounds N  rounds per case (3..1000)\n"
    "  --small     the two small sizes only\n"
    "  --faces     the faces only (no whole note, no text), for a profiler\n"
    "  --type NAME one case only (\"Border\", \"Aqua light 2\", \"DrawText\"), for a profiler\n"
    "  --show      no timing: for each face, the pixels its floor's picture shows otherwise than\n"
    "              its window image, and its light's alpha along a row\n"
    "Run it with QT_QPA_PLATFORM=offscreen on an otherwise quiet machine, pinned to idle cores.\n"
    "Exit status: 0 when every comparison run met its goal, 1 when one is over target, 2 for an\n"
    "argument it does not know.\n";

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

// The floor of a face: the least that shows what it shows, in a window picture of its size (made
// once: the program's builds keep their pictures' memory too).
void leastFace(QImage &window, const FaceFloor::FaceLeast &least)
{
    FaceFloor::drawLeast(window, least);
}

// The floor of a note's paint: that picture, then the note's header and body from their kept
// layouts.
void leastNote(QImage &window, const FaceFloor::FaceLeast &least, const FaceFloor::KeptNote &text)
{
    FaceFloor::drawLeast(window, least);
    QPainter p(&window);
    text.draw(p);
}

// What a note window does for its face: the window image of its face and shape, made in one pass.
QImage faceOf(const cTheme &theme, const cNote &note, int w, int h)
{
    return gNoteBuild::gNoteBuild_Window(theme, note, w, h);
}

// The whole paint of a note window: its face, then its header and text drawn over it from what
// the note keeps of them (its laid-out body and its header's dates), as a note paints.
void wholeNoteOf(const cTheme &theme, const cNote &note, int w, int h, gNoteBuild::KeptText &kept)
{
    QImage window = faceOf(theme, note, w, h);
    QPainter p(&window);
    gNoteBuild::gNoteBuild_DrawText(p, theme, note, false, w, -1, &kept);
}

// The pixels of two pictures that differ by more than 2 in a channel, where a light lies (lit and
// unlit differ) or elsewhere.
struct Differing
{
    int lit = 0, litDiffering = 0, elsewhere = 0;
};
Differing differing(const QImage &a, const QImage &b, const QImage &unlit)
{
    Differing d;
    for (int y = 0; y < a.height(); ++y) {
        const auto *p = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *q = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        const auto *u = reinterpret_cast<const QRgb *>(unlit.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            bool differs = false;
            for (int shift = 0; shift < 32; shift += 8)
                differs = differs || std::abs(int((p[x] >> shift) & 0xff) - int((q[x] >> shift) & 0xff)) > 2;
            const bool lit = p[x] != u[x];
            d.lit += lit ? 1 : 0;
            (lit ? d.litDiffering : d.elsewhere) += differs ? 1 : 0;
        }
    }
    return d;
}

// What a face's floor shows against its window image: the pixels it shows otherwise, beside those
// of a floor that lays one light value per row over its rows of one opacity; then the light's alpha
// along a row an eighth down the face (- where none shows) and how often it changes along it.
void showFloor(const QString &name, const cTheme &theme, const cNote &note, const QSize &size,
               const FaceFloor::FaceLeast &least)
{
    const int w = size.width(), h = size.height();
    const QImage face = faceOf(theme, note, w, h).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    cTheme unlit = theme;
    unlit.stickylighteffect = false;
    const QImage bare = faceOf(unlit, note, w, h).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage floor(w, h, QImage::Format_ARGB32_Premultiplied);
    floor.fill(0);
    FaceFloor::drawLeast(floor, least);
    QImage sheen(w, h, QImage::Format_ARGB32_Premultiplied);
    sheen.fill(0);
    FaceFloor::drawLeast(sheen, FaceFloor::leastOf(face, theme));
    const int y = h / 8;
    const auto *lit = reinterpret_cast<const QRgb *>(face.constScanLine(y));
    const auto *under = reinterpret_cast<const QRgb *>(bare.constScanLine(y));
    QString alphas;
    int changes = 0, shown = 0;
    for (int x = 0; x < w; ++x) {
        const int a = FaceFloor::lightAlpha(lit[x], under[x]);
        shown += a >= 0 ? 1 : 0;
        if (x > 0 && a != FaceFloor::lightAlpha(lit[x - 1], under[x - 1]))
            ++changes;
        if (x < 48)
            alphas += a < 0 ? QStringLiteral(" -") : QStringLiteral(" %1").arg(a);
    }
    const Differing now = differing(face, floor, bare), before = differing(face, sheen, bare);
    std::printf("%-14s %4dx%-4d under the light %6d px; shown otherwise there: floor %6d, one light value a "
                "row %6d; elsewhere: floor %6d, one light value a row %6d (of %d)\n"
                "  row %d: light over %d px, its alpha changes %d times; first 48:%s\n",
                qPrintable(name), w, h, now.lit, now.litDiffering, before.litDiffering, now.elsewhere,
                before.elsewhere, w * h, y, shown, changes, qPrintable(alphas));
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
        } else if (arg == QLatin1String("--show")) {
            options.show = true;
        } else if (arg == QLatin1String("--faces")) {
            options.facesOnly = true;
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
    // Each case's floor and work are made before its rounds (what is kept laid out and read off
    // once); goalOf gives its goal.
    using Run = std::function<void()>;
    const auto table = [&](const char *title, const std::function<double(const cTheme &)> &goalOf,
                           const std::function<std::pair<Run, Run>(const cTheme &)> &sidesOf) {
        std::printf("%s\n", title);
        std::printf("  %-14s %9s %9s %7s %7s %7s %7s\n", "type", "floor us", "work us", "min", "median",
                    "max", "goal");
        for (const auto &c : std::as_const(cases)) {
            if (!options.type.isEmpty() && c.first.compare(options.type, Qt::CaseInsensitive) != 0)
                continue;
            const double goal = goalOf(c.second);
            const auto [floor, work] = sidesOf(c.second);
            const Result r = alternate(floor, work, options.rounds);
            const bool met = r.median <= goal;
            missed += met ? 0 : 1;
            std::printf("  %-14s %9.1f %9.1f %6.2fx %6.2fx %6.2fx %6.1fx%s\n", qPrintable(c.first), r.floor,
                        r.work, r.min, r.median, r.max, goal, met ? "" : "  over target");
        }
    };
    // What each face shows, read off the window image it makes at a size.
    QHash<QString, FaceFloor::FaceLeast> leastAt;
    const auto leastFor = [&](const cTheme &t, int w, int h) -> const FaceFloor::FaceLeast & {
        const QString key = t.stickytype + QString::number(t.stickylighteffect) +
                            QString::number(t.stickylighteffecttype) + QString::number(t.stickytornedges) +
                            QStringLiteral("/%1x%2").arg(w).arg(h);
        auto found = leastAt.find(key);
        if (found == leastAt.end()) {
            // Where the light lies and its alpha there: the face as built with and without it.
            cTheme unlit = t;
            unlit.stickylighteffect = false;
            found = leastAt.insert(key, FaceFloor::leastOf(faceOf(t, note, w, h), faceOf(unlit, note, w, h)));
        }
        return *found;
    };
    if (options.show) {
        for (const QSize &size : std::as_const(sizes)) {
            for (const auto &c : std::as_const(cases)) {
                if (!options.type.isEmpty() && c.first.compare(options.type, Qt::CaseInsensitive) != 0)
                    continue;
                showFloor(c.first, c.second, note, size, leastFor(c.second, size.width(), size.height()));
            }
        }
        return 0;
    }
    for (const QSize &size : std::as_const(sizes)) {
        const int w = size.width(), h = size.height();
        const bool large = w > 1000;
        const QByteArray faceTitle =
            QStringLiteral("%1x%2 face (builder and window image) against the least that shows it (goal %3x)")
                .arg(w)
                .arg(h)
                .arg(large ? kGoalLarge : kGoalSmall)
                .toUtf8();
        table(
            faceTitle.constData(), [large](const cTheme &) { return large ? kGoalLarge : kGoalSmall; },
            [&](const cTheme &t) {
                const FaceFloor::FaceLeast least = leastFor(t, w, h);
                auto window = std::make_shared<QImage>(w, h, QImage::Format_ARGB32_Premultiplied);
                return std::pair<Run, Run>([window, least] { leastFace(*window, least); },
                                           [&, t] { (void)faceOf(t, note, w, h); });
            });
        if (options.facesOnly)
            continue;
        const QByteArray noteTitle =
            QStringLiteral(
                "%1x%2 whole note paint (face, header, text) against the least that shows the face "
                "and the kept text (goal %3x)")
                .arg(w)
                .arg(h)
                .arg(large ? kGoalLarge : kGoalSmall)
                .toUtf8();
        table(
            noteTitle.constData(), [large](const cTheme &) { return large ? kGoalLarge : kGoalSmall; },
            [&](const cTheme &t) {
                const FaceFloor::FaceLeast least = leastFor(t, w, h);
                auto text = std::make_shared<FaceFloor::KeptNote>(t, note, w, h);
                auto kept = std::make_shared<gNoteBuild::KeptText>();
                auto window = std::make_shared<QImage>(w, h, QImage::Format_ARGB32_Premultiplied);
                return std::pair<Run, Run>([window, least, text] { leastNote(*window, least, *text); },
                                           [&, t, kept] { wholeNoteOf(t, note, w, h, *kept); });
            });
    }

    // Text: every header row and 2,000 characters at 300 px, against that body drawn plainly.
    if (options.facesOnly || (!options.type.isEmpty() &&
                              options.type.compare(QLatin1String("DrawText"), Qt::CaseInsensitive) != 0)) {
        std::printf(missed == 0 ? "all targets met\n" : "%d over target\n", missed);
        return missed == 0 ? 0 : 1;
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
    const FaceFloor::KeptNote keptText(textTheme, long_, 300, 1200);
    gNoteBuild::KeptText kept;
    const Result text = alternate(
        [&] {
            canvas.fill(Qt::transparent);
            QPainter p(&canvas);
            keptText.draw(p);
        },
        [&] {
            canvas.fill(Qt::transparent);
            QPainter p(&canvas);
            gNoteBuild::gNoteBuild_DrawText(p, textTheme, long_, false, 300, -1, &kept);
        },
        options.rounds);
    const bool textMet = text.median <= kTextGoal;
    missed += textMet ? 0 : 1;
    std::printf("text 300x1200 (goal %.0fx the header and body drawn from kept layouts)\n  %-14s %9.1f %9.1f "
                "%6.2fx %6.2fx %6.2fx%s\n",
                kTextGoal, "DrawText", text.floor, text.work, text.min, text.median, text.max,
                textMet ? "" : "  over target");
    if (missed == 0)
        std::printf("all targets met\n");
    else
        std::printf("%d over target\n", missed);
    return missed == 0 ? 0 : 1;
}
