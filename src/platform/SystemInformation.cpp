/*
 * Asks the system anew on each call and keeps nothing between calls.
 */
#include "platform/SystemInformation.h"

#include <QFile>
#include <QSysInfo>

#if defined(Q_OS_UNIX)
#include <pwd.h>
#include <unistd.h>
#endif

namespace SystemInformation {

QString serialNumber()
{
    // Readable only where the system lets users see it (often root only).
    QFile file(QStringLiteral("/sys/class/dmi/id/product_serial"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // At most 256 bytes are read, and trimming takes off the newline that ends the file's text.
    return QString::fromUtf8(file.read(256)).trimmed();
}

QString computerName()
{
    return QSysInfo::machineHostName();
}

QString osVersion()
{
    return QSysInfo::prettyProductName();
}

QString loginName()
{
#if defined(Q_OS_UNIX)
    // A user id without a password entry gives null here, and the environment variable below is
    // tried instead.
    if (const passwd *entry = getpwuid(getuid()))
        return QString::fromLocal8Bit(entry->pw_name);
#endif
    return qEnvironmentVariable("USERNAME");
}

} // namespace SystemInformation
