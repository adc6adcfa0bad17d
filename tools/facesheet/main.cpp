#include "FaceSheet.h"

#include "common/gWindow.h"
#include "shell/gApp.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSaveFile>

#include <cstdio>

// Usage: facesheet OUTDIR [--update]
// Draws the sheet of note faces into OUTDIR/facesheet.png (and over a light desktop into
// facesheet-light.png); --update also rewrites the committed
// signature, to be committed after looking at the sheet.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    gApp::gAppInitResources();
    gApp::gAppLocalize();
    gWindow::gWinInit();
    const QStringList args = app.arguments();
    const QString out = args.size() > 1 ? args.at(1) : QDir::currentPath();
    QDir().mkpath(out);
    const QList<FaceSheet::Cell> cells = FaceSheet::renderCells(out);
    FaceSheet::composeSheet(cells).save(out + QStringLiteral("/facesheet.png"));
    FaceSheet::composeSheet(cells, true).save(out + QStringLiteral("/facesheet-light.png"));
    if (args.contains(QStringLiteral("--update"))) {
        QSaveFile file(QStringLiteral(QUILLET_FACESHEET_SIGNATURE));
        if (!file.open(QIODevice::WriteOnly) || file.write(FaceSheet::signature(cells).toUtf8()) < 0 ||
            !file.commit()) {
            std::fprintf(stderr, "facesheet: could not write the signature\n");
            return 1;
        }
    }
    return 0;
}
