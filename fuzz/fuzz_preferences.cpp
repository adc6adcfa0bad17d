// The preferences file.
#include "StoreTarget.h"

#include "common/cPreferences.h"
#include "common/gPreferences.h"

// Loads each input through the object gPref() returns; unlike a list store, its callback has no
// init step.
void fuzzSetup() {}

void fuzzOne(const QByteArray &input)
{
    Fuzz::loadStore(QStringLiteral("QuilletPrefs"), input, [] { gPreferences::gPref().Load(); });
}
