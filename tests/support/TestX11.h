#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Tests that need a real X server run on the test environment's Xvfb (scripts/test-env.sh names it in
// QUILLET_X11_DISPLAY) and skip without one.
namespace QuilletTest {

// Points this program at the test X server; false when there is none. Must run before the
// application object is made: call it in a namespace-scope initialiser.
inline bool useTestX11()
{
    const QByteArray display = qgetenv("QUILLET_X11_DISPLAY");
    if (display.isEmpty())
        return false;
    qputenv("DISPLAY", display);
    qputenv("QT_QPA_PLATFORM", "xcb");
    return true;
}

// Runs xdotool with these arguments on the test X server; whether it succeeded.
inline bool xdotool(const QStringList &arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

} // namespace QuilletTest
