#include "common/gPreferences.h"

#include <QDir>
#include <QStandardPaths>

namespace gPreferences {

QString gPrefDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Quillet3");
}

bool gPrefCheckFolder()
{
    return QDir().mkpath(gPrefDataFolder());
}

} // namespace gPreferences
