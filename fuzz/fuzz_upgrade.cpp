// What the data upgrade reads that an older installation left: the marker with its data version,
// and a notes file of the older layout, converted to the current one.
#include "StoreTarget.h"

#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "upgrade/gConvert.h"

#include <QFileInfo>

void fuzzSetup()
{
    gPreferences::gPref().LocalPath = Fuzz::dataFolder() + QStringLiteral("/OlderNotes");
}

void fuzzOne(const QByteArray &input)
{
    gConvert::ConvertVersion(input);
    Fuzz::loadStore(QStringLiteral("OlderNotes"), input, [] { gConvert::Convert3004(); });
}
