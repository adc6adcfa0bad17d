// The contact groups file.
#include "StoreTarget.h"

#include "contacts/gContacts.h"

void fuzzSetup() {}

void fuzzOne(const QByteArray &input)
{
    Fuzz::loadStore(QStringLiteral("QuilletContactGroups"), input, [] {
        gContacts::UserGroupsInit();
        gContacts::UserGroupsLoad();
    });
}
