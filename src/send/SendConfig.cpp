/*
 * Keeps the configuration in a function-local static, built at first use, so replace() changes
 * what earlier references see.
 */
#include "send/SendConfig.h"

#include <QUrl>

QString SendConfig::gatewayHost() const
{
    return QUrl(gatewayBaseUrl).host();
}

namespace SendConfigs {

SendConfig &current()
{
    static SendConfig config;
    return config;
}

SendConfig replace(const SendConfig &config)
{
    SendConfig previous = current();
    current() = config;
    return previous;
}

} // namespace SendConfigs
