// The themes file.
#include "StoreTarget.h"

#include "notes/stores/cThemes.h"
#include "notes/stores/gTheme.h"

// Hands each input to the store loader, whose callback releases the themes before initialising
// them again.
void fuzzSetup() {}

void fuzzOne(const QByteArray &input)
{
    Fuzz::loadStore(QStringLiteral("QuilletThemes"), input, [] {
        gTheme::ThemeRelease();
        gTheme::ThemeInit();
    });
}
