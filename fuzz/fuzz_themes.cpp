// The themes file.
#include "StoreTarget.h"

#include "notes/gTheme.h"
#include "notes/cThemes.h"

void fuzzSetup() {}

void fuzzOne(const QByteArray &input)
{
    Fuzz::loadStore(QStringLiteral("QuilletThemes"), input, [] {
        gTheme::ThemeRelease();
        gTheme::ThemeInit();
    });
}
