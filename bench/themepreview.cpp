// The theme editor's preview against a bare preview canvas: per sticky type, the median of 100 full
// rebuilds as a control change makes them (controls to record, load, the canvas painted) and of 100
// paints of a bare cThemeExample with the same record and note into a 352 x 120 picture. Target: at
// most 2 x. A third column times the rebuild a page change or an activation makes, which also grabs
// the screen behind the preview (a round trip to the display server); it is not held to the target.
// Run under an X server (or offscreen): themepreview [--runs N]
#include "app/QuilletApplication.h"
#include "app/gApp.h"
#include "notes/cThemeExample.h"
#include "notes/cThemes.h"
#include "notes/gTheme.h"
#include "notes/zOrovGlobals.h"
#include "themeedit/cThemesOptionsHost.h"
#include "themeedit/wThemeMod.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

class Host final : public cThemesOptionsHost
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

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    QuilletApplication app(argc, argv);
    int runs = 100;
    const QStringList args = app.arguments();
    if (const qsizetype i = args.indexOf(QStringLiteral("--runs")); i >= 0 && i + 1 < args.size())
        runs = std::max(1, args.at(i + 1).toInt());
    gApp::gAppLocalize();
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

    std::printf("%-8s %12s %12s %7s %14s\n", "type", "rebuild ms", "bare ms", "ratio", "with grab ms");
    bool allWithin = true;
    for (int row = 0; row < editor->pmStickyType->count(); ++row) {
        editor->pmStickyType->setCurrentIndex(row);
        const QString type = editor->pmStickyType->currentText();
        if (type == QLatin1String("Picture"))
            editor->gbPath_DropObject(jpeg);
        std::vector<double> rebuild;
        std::vector<double> bare;
        std::vector<double> withGrab;
        QElapsedTimer timer;
        for (int i = 0; i < runs; ++i) {
            QImage picture(352, 120, QImage::Format_ARGB32_Premultiplied);
            timer.start();
            picture.fill(Qt::transparent);
            editor->buildExampleNow();
            // Painted for certain, whether or not the window is on the screen yet.
            editor->cvExample->render(&picture);
            rebuild.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        for (int i = 0; i < runs; ++i) {
            QImage picture(352, 120, QImage::Format_ARGB32_Premultiplied);
            editor->tpPrefs_Change(); // the screen behind is due again; the build is asked for later
            timer.start();
            picture.fill(Qt::transparent);
            editor->buildExampleNow();
            editor->cvExample->render(&picture);
            withGrab.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        // A bare canvas in the same place (a paint without a well behind it costs the same).
        cThemeExample canvas;
        canvas.resize(352, 120);
        for (int i = 0; i < runs; ++i) {
            QImage picture(352, 120, QImage::Format_ARGB32_Premultiplied);
            timer.start();
            picture.fill(Qt::transparent);
            canvas.DoLoad(*editor->exampleTheme, *editor->exampleNote);
            canvas.render(&picture);
            bare.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        const double ratio = median(rebuild) / median(bare);
        allWithin = allWithin && ratio <= 2.0;
        std::printf("%-8s %12.3f %12.3f %7.2f %14.3f\n", qPrintable(type), median(rebuild), median(bare),
                    ratio, median(withGrab));
    }
    std::printf("%s\n", allWithin ? "every type within 2 x" : "some type above 2 x");
    delete editor;
    return 0;
}
