#pragma once

// The shape of every store's target: the input becomes the store's file, and the store loads it.
#include "FuzzSupport.h"

#include <QString>

#include <functional>

namespace Fuzz {

// For fuzzOne: writes input as the file of that name in the data folder, then runs load.
inline void loadStore(const QString &fileName, const QByteArray &input, const std::function<void()> &load)
{
    writeFile(dataFolder() + QLatin1Char('/') + fileName, input);
    load();
}

} // namespace Fuzz
