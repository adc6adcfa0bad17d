// The contact groups file.
#include "StoreTarget.h"

#include "contacts/stores/gContacts.h"

// Runs each input through loadStore as the groups store, whose callback calls UserGroupsInit
// before UserGroupsLoad.
void fuzzSetup() {}

void fuzzOne(const QByteArray &input)
{
    Fuzz::loadStore(QStringLiteral("QuilletContactGroups"), input, [] {
        gContacts::UserGroupsInit();
        gContacts::UserGroupsLoad();
    });
}
