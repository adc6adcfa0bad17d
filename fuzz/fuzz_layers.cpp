// The layers file.
#include "StoreTarget.h"

#include "notes/stores/gLayers.h"

// Gives loadStore each input under the layers store's name; the callback initialises before
// loading.
void fuzzSetup() {}

void fuzzOne(const QByteArray &input)
{
    Fuzz::loadStore(QStringLiteral("QuilletLayers"), input, [] {
        gLayers::gLayersInit();
        gLayers::gLayersLoad();
    });
}
