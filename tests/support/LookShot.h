#pragma once

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QString>
#include <QTest>
#include <QWidget>

namespace QuilletTest {

// A picture of a window for a person to look at, written only when QUILLET_LOOK_DIR names a
// folder. On a real X server the screen is grabbed where the window stands, so its sheets and
// frame are in the picture too; offscreen, the widget paints itself.
inline bool lookShot(QWidget *window, const QString &name)
{
    const QString folder = qEnvironmentVariable("QUILLET_LOOK_DIR");
    if (folder.isEmpty() || !window)
        return true;
    QPixmap shot;
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        if (!window->isVisible())
            window->show();
        if (!QTest::qWaitForWindowExposed(window))
            return false;
        window->repaint();
        const QRect area = window->frameGeometry().adjusted(-20, -20, 20, 20);
        shot = window->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    } else {
        shot = window->grab();
    }
    return shot.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace QuilletTest
