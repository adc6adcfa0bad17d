#pragma once

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QRect>

#include <qpa/qplatformnativeinterface.h>

namespace QuilletTest {

// The offscreen platform's screens, changed while the program runs as a monitor change or xrandr
// changes them: a screen keeps its name and gets the new rectangle (the platform tells the program
// as the window system would), screens beyond the list go, new ones come. False on another platform.
class OffscreenScreens
{
public:
    OffscreenScreens()
    {
        QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
        if (!native || QGuiApplication::platformName() != QLatin1String("offscreen"))
            return;
        m_native = native;
        m_get = reinterpret_cast<Get>(native->nativeResourceForIntegration("configuration"));
        m_set = reinterpret_cast<Set>(native->nativeResourceForIntegration("setConfiguration"));
        if (m_get)
            m_before = m_get(native);
    }
    // Puts the screens back as they were.
    ~OffscreenScreens()
    {
        if (available())
            m_set(m_before, m_native);
    }
    Q_DISABLE_COPY_MOVE(OffscreenScreens)

    bool available() const { return m_get && m_set; }

    bool set(const QList<QRect> &screens)
    {
        if (!available())
            return false;
        QJsonObject configuration = m_get(m_native);
        const QJsonArray before = m_before.value(QLatin1String("screens")).toArray();
        QJsonArray list;
        for (int i = 0; i < screens.size(); ++i) {
            QJsonObject screen = i < before.size() ? before.at(i).toObject() : QJsonObject();
            if (i >= before.size())
                screen.insert(QLatin1String("name"), QStringLiteral("added-%1").arg(i));
            screen.insert(QLatin1String("x"), screens.at(i).x());
            screen.insert(QLatin1String("y"), screens.at(i).y());
            screen.insert(QLatin1String("width"), screens.at(i).width());
            screen.insert(QLatin1String("height"), screens.at(i).height());
            list.append(screen);
        }
        configuration.insert(QLatin1String("screens"), list);
        m_set(configuration, m_native);
        return true;
    }

private:
    using Get = QJsonObject (*)(QPlatformNativeInterface *);
    using Set = void (*)(const QJsonObject &, QPlatformNativeInterface *);
    QPlatformNativeInterface *m_native = nullptr;
    Get m_get = nullptr;
    Set m_set = nullptr;
    QJsonObject m_before;
};

} // namespace QuilletTest
