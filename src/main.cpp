#include "app/App.h"
#include "app/BundleResources.h"
#include "app/QuilletApplication.h"

#include <QTimer>

int main(int argc, char **argv)
{
    QuilletApplication application(argc, argv);
    App *app = App::instance();
    // The start-up sequence runs once the event loop is up, as every later event does.
    QTimer::singleShot(0, app, &App::Event_Open);
    const int status = application.exec();
    BundleResources::release();
    return status;
}
