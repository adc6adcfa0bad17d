// The theme editor's preview against the least a preview paint needs, per sticky type, in alternating
// rounds, into a 352 x 120 picture. Two kinds of run: a rebuild after a change of a control (the
// transparency slider moved a step, the build the change asks for, the canvas painted) against the
// least that shows the same face (one write per pixel of its window image, plus what its
// see-through effects add, read off the face the preview built: bench/FaceFloor.h), that face laid
// on the canvas, and the sample note's header and body drawn from kept layouts; goal 3x, the whole
// note paint's goal. A repaint of the same theme (the build asked for again with nothing changed,
// the canvas painted) against one fill and the same header and body; goal 2x. The rebuild a page
// change or an activation makes, which also grabs the screen behind the preview (a round trip to
// the display server), is shown for scale and not held to the goal.
#include "BenchHome.h"
#include "BenchReport.h"
#include "FaceFloor.h"
#include "app/QuilletApplication.h"
#include "common/gPreferences.h"
#include "notes/faces/cThemeExample.h"
#include "notes/faces/gNoteBuild.h"
#include "notes/manager/zOrovGlobals.h"
#include "notes/stores/cThemes.h"
#include "notes/stores/gTheme.h"
#include "shell/gApp.h"
#include "themeedit/cThemeEditorHost.h"
#include "themeedit/wThemeMod.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSlider>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace {

class Host final : public cThemeEditorHost
{
public:
    QWidget window;
    QWidget *hostWindow() override { return &window; }
    void showSheet(QDialog *editor) override
    {
        editor->setParent(&window, Qt::Sheet);
        editor->show();
    }
    QString themeRowName(int) const override { return {}; }
    void doThemesLoad() override {}
    void themesListSort() override {}
    int themesRowOf(const QString &) const override { return -1; }
    void themesListSelect(int, int) override {}
};

const char kUsage[] =
    "usage: themepreview [--rounds N] [--runs N]\n"
    "Per sticky type, N runs (20) of the theme editor's preview (with the preferences a first start\n"
    "loads and the bundled themes) against the same number of paints of the floor into the 352 x 120\n"
    "picture, in alternating rounds (5). Two kinds of run:\n"
    "- a rebuild after a change (the transparency slider moved a step, the build it asks for, the\n"
    "  canvas painted) against the least that shows the same face: one write per pixel of its window\n"
    "  image, then the kept opacity of its outline and of all that lets the desktop through laid in\n"
    "  and a kept sheen laid over where the theme lights it (read off the face the preview built),\n"
    "  that face laid on the canvas, and the sample note's header rows, icons and body drawn from\n"
    "  layouts made once. Goal: <= 3x, the whole note paint's goal;\n"
    "- a repaint of the same theme (the build asked for again, nothing changed) against one fill and\n"
    "  the same header and body. Goal: <= 2x.\n"
    "The preview keeps the text it laid out and its header's dates, so both floors draw theirs from\n"
    "layouts made once.\n"
    "Runs under an X server, or offscreen. Exit status 0 when every goal was met, 1 otherwise.\n";

constexpr double kRebuildGoal = 3;
constexpr double kRepaintGoal = 2;

} // namespace

int main(int argc, char **argv)
{
    if (BenchReport::helpAsked(argc, argv, kUsage))
        return 0;
    const BenchReport::LoadWatch loadWatch;
    const int rounds = BenchReport::intOption(argc, argv, "--rounds", 5);
    const int runs = BenchReport::intOption(argc, argv, "--runs", 20);
    QTemporaryDir home;
    useBenchHome(home.path());
    QuilletApplication app(argc, argv);
    gApp::gAppInitResources();
    gApp::gAppLocalize();
    // The preferences a first start writes: the program as users run it.
    gPreferences::gPrefCheckFolder();
    gPreferences::gPrefInit();
    gTheme::ThemeInit(); // the Aqua set
    // A picture for "Picture".
    const QString jpeg = home.path() + QStringLiteral("/wood.jpg");
    QImage wood(200, 120, QImage::Format_RGB32);
    wood.fill(QColor(150, 100, 50));
    wood.save(jpeg, "JPEG");

    Host host;
    host.window.show();
    wThemeMod *editor = wThemeMod::accessor();
    editor->showOn(&host);
    editor->selectedRow = -1;
    editor->Init(false);

    bool allMet = true;
    for (int row = 0; row < editor->pmStickyType->count(); ++row) {
        editor->pmStickyType->setCurrentIndex(row);
        const QString type = editor->pmStickyType->currentText();
        if (type == QLatin1String("Picture"))
            editor->gbPath_DropObject(jpeg);
        editor->buildExampleNow(); // the example note is filled at the first build
        const cTheme theme = *editor->exampleTheme;
        const FaceFloor::KeptNote keptText(theme, *editor->exampleNote, 352, 120);
        const FaceFloor::FaceLeast least = FaceFloor::leastOf(editor->cvExample->windowImage, theme);
        const auto timed = [runs](const std::function<void(QImage &)> &paint) {
            QElapsedTimer timer;
            double ms = 0;
            for (int i = 0; i < runs; ++i) {
                QImage picture(352, 120, QImage::Format_ARGB32_Premultiplied);
                timer.start();
                picture.fill(Qt::transparent);
                paint(picture);
                ms += double(timer.nsecsElapsed()) / 1e6;
            }
            return ms / runs;
        };
        // The least face laid on the canvas, or a fill; then the header and body. The face's picture
        // is made once: the program's builds keep their pictures' memory too.
        QImage window(352, 120, QImage::Format_ARGB32_Premultiplied);
        const auto floorOf = [&](bool face) {
            return [&, face]() -> BenchReport::Figure {
                return timed([&, face](QImage &picture) {
                    if (!face)
                        picture.fill(QColor(255, 236, 140));
                    QPainter p(&picture);
                    if (face) {
                        FaceFloor::drawLeast(window, least);
                        p.drawImage(0, 0, window);
                    }
                    keptText.draw(p);
                });
            };
        };
        // A user's change: one slider step, as a drag makes them, and the build it asks for.
        QSlider *slider = editor->slStickyTransparency;
        BenchReport::Comparison rebuild(
            QStringLiteral("preview of %1 rebuilt after a change, ms per paint (the floor: the least face, "
                           "laid on the canvas, the header and text)")
                .arg(type),
            kRebuildGoal);
        rebuild.alternate(
            rounds,
            [&]() -> BenchReport::Figure {
                return timed([editor, slider](QImage &picture) {
                    slider->setValue(slider->value() == slider->minimum() ? slider->minimum() + 1
                                                                          : slider->minimum());
                    editor->buildExampleNow();
                    // Painted for certain, whether or not the window is on the screen yet.
                    editor->cvExample->render(&picture);
                });
            },
            floorOf(true));
        BenchReport::Comparison repaint(
            QStringLiteral("preview of %1 repainted, same theme, ms per paint").arg(type), kRepaintGoal);
        repaint.alternate(
            rounds,
            [&]() -> BenchReport::Figure {
                return timed([editor](QImage &picture) {
                    editor->buildExampleNow();
                    editor->cvExample->render(&picture);
                });
            },
            floorOf(false));
        const double withGrab = timed([editor](QImage &picture) {
            editor->tpPrefs_Change(); // the screen behind is due again
            editor->buildExampleNow();
            editor->cvExample->render(&picture);
        });
        rebuild.print();
        repaint.print();
        std::printf("  (with the grab of the screen behind: %.3f ms, for scale)\n", withGrab);
        allMet = allMet && rebuild.met() && repaint.met();
    }
    delete editor;
    return allMet ? 0 : 1;
}
