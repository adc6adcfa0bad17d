#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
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

// Types the keys (xdotool's names, such as "ctrl+alt+F12") on the test X server.
inline bool xdotoolKey(const QString &keys)
{
    return xdotool({QStringLiteral("key"), keys});
}

// trayer, a system tray at the top right of the test X server, for tests of the tray icon. It is
// stopped by stop() or when the object goes.
class TestTray
{
public:
    TestTray() = default;
    ~TestTray() { stop(); }
    Q_DISABLE_COPY_MOVE(TestTray)

    // trayer's path; empty when it is not installed.
    static QString program() { return QStandardPaths::findExecutable(QStringLiteral("trayer")); }
    // Whether trayer started.
    bool start()
    {
        m_process.start(program(),
                        {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                         QStringLiteral("right"), QStringLiteral("--SetDockType"), QStringLiteral("true"),
                         QStringLiteral("--expand"), QStringLiteral("false"), QStringLiteral("--width"),
                         QStringLiteral("10"), QStringLiteral("--height"), QStringLiteral("24")});
        return m_process.waitForStarted();
    }
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
    }

private:
    QProcess m_process;
};

} // namespace QuilletTest
