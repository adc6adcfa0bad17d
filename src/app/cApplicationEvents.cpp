#include "app/cApplicationEvents.h"

#include "app/App.h"
#include "notes/manager/zOrovGlobals.h"
#include "platform/VolumeWatcher.h"
#include "shell/ConnectionPoints.h"
#include "shell/gApp.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

// Declared with the services (gApp.h); the reactions reach the note manager, so they are made here.
void gApp::gAppInstallCarbonEvents()
{
    static QPointer<cApplicationEvents> events;
    delete events.data();
    events = new cApplicationEvents(App::instance());
}

cApplicationEvents::cApplicationEvents(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("cApplicationEvents"));
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        gApp::gAppGuard(QStringLiteral("App/E/UnhandledException"), [&] {
            if (state == Qt::ApplicationActive)
                Event_ApplicationActivated();
            else
                Event_ApplicationDeactivated();
        });
    });
    m_volumes = new VolumeWatcher(this);
    connect(m_volumes, &VolumeWatcher::volumesChanged, this, [this] {
        gApp::gAppGuard(QStringLiteral("App/E/UnhandledException"), [this] { Event_VolumeChanged(); });
    });
    qApp->installEventFilter(this);
}

void cApplicationEvents::Event_ApplicationActivated()
{
    gApp::gAppNotifyKill();
    App::instance()->bringToFront(0);
}

void cApplicationEvents::Event_ApplicationDeactivated()
{
    App::dimOverlayOff();
}

void cApplicationEvents::Event_MouseDown()
{
    App::dimOverlayOff();
}

void cApplicationEvents::Event_VolumeChanged()
{
    if (const auto &check = ConnectionPoints::points().iPodWindowCheck)
        check();
}

bool cApplicationEvents::eventFilter(QObject *watched, QEvent *event)
{
    // Seen, not consumed: a press or a drag anywhere ends the highlight at once.
    // X11 may deliver the activation that framed a note before the press that activated it: such a
    // press keeps the new frame.
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType() &&
        zOrovGlobals::zOrovDimOverlayJustShown(static_cast<QWidget *>(watched)->window()))
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType())
        gApp::gAppGuard(QStringLiteral("App/E/UnhandledException"), [this] { Event_MouseDown(); });
    else if (event->type() == QEvent::MouseMove && watched->isWidgetType() &&
             static_cast<QMouseEvent *>(event)->buttons() != Qt::NoButton)
        gApp::gAppGuard(QStringLiteral("App/E/UnhandledException"), [this] { Event_MouseDown(); });
    return QObject::eventFilter(watched, event);
}
