#pragma once

#include <QString>

// What the deliveries' source files share and nothing else uses.
namespace cDeliveryDetail {

// "host, port n", as every failure names the other side.
QString whereText(const QString &host, int port);

} // namespace cDeliveryDetail
