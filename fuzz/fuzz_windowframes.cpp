// The file of the windows' places, and each remembered frame as a window would take it.
#include "StoreTarget.h"

#include "common/gWindow.h"

#include <QSize>

void fuzzSetup() {}

void fuzzOne(const QByteArray &input)
{
    Fuzz::loadStore(QStringLiteral("QuilletWindowCoord"), input, [] {
        gWindow::gWinInit();
        gWindow::gWinCoordLoad();
        for (const QString &coord : gWindow::gWinCoord())
            gWindow::gWinCoordFrame(coord, QSize(300, 200));
    });
}
