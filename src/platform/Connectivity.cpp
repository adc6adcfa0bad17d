#include "platform/Connectivity.h"

#include "platform/PlatformLog.h"

#include <QNetworkInformation>
#include <QString>

namespace Connectivity {

Internet internet()
{
    // Loaded once: the backend follows the desktop's changes from then on.
    static const bool loaded = [] {
        const bool ok = QNetworkInformation::loadDefaultBackend() && QNetworkInformation::instance() &&
                        QNetworkInformation::instance()->supports(QNetworkInformation::Feature::Reachability);
        if (!ok)
            platformLogInfo(QStringLiteral("Connectivity: the desktop does not say whether the internet "
                                           "answers (no NetworkManager); a connection tells"));
        return ok;
    }();
    if (!loaded)
        return Internet::Unknown;
    switch (QNetworkInformation::instance()->reachability()) {
    case QNetworkInformation::Reachability::Online: return Internet::Reachable;
    case QNetworkInformation::Reachability::Disconnected:
    case QNetworkInformation::Reachability::Local: return Internet::Unreachable;
    // A network without the internet, as far as the desktop knows (a portal, a check that failed):
    // the site itself may still answer.
    case QNetworkInformation::Reachability::Site:
    case QNetworkInformation::Reachability::Unknown: break;
    }
    return Internet::Unknown;
}

} // namespace Connectivity
