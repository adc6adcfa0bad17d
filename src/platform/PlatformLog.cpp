// The platform adapters' logging category and their information lines.
#include "platform/PlatformLog.h"

#include <QString>

Q_LOGGING_CATEGORY(lcPlatform, "quillet.platform")

void platformLogInfo(const QString &text)
{
    if (lcPlatform().isInfoEnabled())
        QMessageLogger().info(lcPlatform()).noquote() << text;
}
