// Times the face builders (face, mask and the composed window image) against a floor that holds
// none of the code under test: a plain paint of the same size, one colour and the note's text in
// one drawText. The text drawing is timed against one plain drawText of the same body. Prints the
// median of 50 runs per case, its ratio, and "over target" for each miss; not run by CTest.
#include "FaceSheet.h"

#include "app/gApp.h"
#include "common/gWindow.h"
#include "notes/gNoteBuild.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QTextOption>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int kRuns = 50;

double medianMicros(const std::function<void()> &work)
{
    QList<double> times;
    work(); // warm the caches
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times << timer.nsecsElapsed() / 1000.0;
    }
    std::sort(times.begin(), times.end());
    return times.at(kRuns / 2);
}

void baseline(int w, int h, const cNote &note)
{
    QImage window(w, h, QImage::Format_ARGB32_Premultiplied);
    window.fill(QColor(255, 236, 140));
    QPainter p(&window);
    QFont font(QStringLiteral("Lucida Grande"));
    font.setPixelSize(12);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QRect(10, 10, w - 20, h - 20), Qt::TextWordWrap, note.Message);
}

void faceOf(const cTheme &theme, const cNote &note, int w, int h)
{
    QImage face = gNoteBuild::gNoteBuild_NewFace(w, h);
    QImage mask = gNoteBuild::gNoteBuild_NewMask(w, h);
    gNoteBuild::gNoteBuildFace(face, mask, theme, note, false);
    const QImage window = gNoteBuild::gNoteBuild_Compose(face, mask);
    Q_UNUSED(window);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    gApp::gAppInitResources();
    gApp::gAppLocalize();
    gWindow::gWinInit();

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

    bool allMet = true;
    const QSize sizes[] = {{160, 120}, {352, 120}, {1920, 1080}};
    for (const QSize &size : sizes) {
        const double b = medianMicros([&] { baseline(size.width(), size.height(), note); });
        const double limit = size.width() > 1000 ? 20 : 10;
        std::printf("%dx%d: floor B (colour and text) = %.0f us (target %.0f x B)\n", size.width(), size.height(), b, limit);
        for (const auto &c : cases) {
            const double t = medianMicros([&] { faceOf(c.second, note, size.width(), size.height()); });
            const bool met = t <= limit * b;
            allMet = allMet && met;
            std::printf("  %-14s %9.0f us  %5.2f x B%s\n", qPrintable(c.first), t, t / b,
                        met ? "" : "  over target");
        }
    }

    // Text: every header row and 2,000 characters at 300 px, against one drawText of that body.
    cNote long_ = note;
    QString body;
    while (body.size() < 2000)
        body += QStringLiteral("The quick brown fox jumps over the lazy dog. ");
    long_.Message = body.left(2000);
    cTheme textTheme = aqua;
    textTheme.headershow = textTheme.headericonshow = textTheme.headerrecipientshow = true;
    textTheme.headerdatecreatedshow = textTheme.headerdatemodifiedshow = textTheme.headeralarmshow = true;
    QImage canvas(300, 1200, QImage::Format_ARGB32_Premultiplied);
    const double text = medianMicros([&] {
        canvas.fill(Qt::transparent);
        QPainter p(&canvas);
        gNoteBuild::gNoteBuild_DrawText(p, textTheme, long_, true, 300);
    });
    const double plain = medianMicros([&] {
        canvas.fill(Qt::transparent);
        QPainter p(&canvas);
        QFont font(textTheme.bodyfont);
        font.setPixelSize(textTheme.bodyfontsize);
        p.setFont(font);
        p.drawText(QRectF(10, 80, 280, 1100), Qt::TextWrapAnywhere, long_.Message);
    });
    const bool textMet = text <= 2 * plain;
    allMet = allMet && textMet;
    std::printf("DrawText: %.0f us, plain drawText %.0f us, %.2f x%s\n", text, plain, text / plain,
                textMet ? "" : "  over target");
    std::printf("%s\n", allMet ? "all targets met" : "some targets missed");
    return 0;
}
