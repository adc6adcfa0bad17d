// The categories file.
#include "StoreTarget.h"

#include "notes/stores/CategoriesGlobals.h"

// Each input becomes the categories store's file before CategoriesInit and then CategoriesLoad run
// over it.
void fuzzSetup() {}

void fuzzOne(const QByteArray &input)
{
    Fuzz::loadStore(QStringLiteral("QuilletCategories"), input, [] {
        CategoriesGlobals::CategoriesInit();
        CategoriesGlobals::CategoriesLoad();
    });
}
