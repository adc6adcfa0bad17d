// The contacts file.
#include "StoreTarget.h"

#include "contacts/gContacts.h"

void fuzzSetup() {}

void fuzzOne(const QByteArray &input)
{
    Fuzz::loadStore(QStringLiteral("QuilletContacts"), input, [] {
        gContacts::ContactsInit();
        gContacts::ContactsLoad();
    });
}
