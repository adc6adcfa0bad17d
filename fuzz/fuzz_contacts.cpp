// The contacts file.
#include "StoreTarget.h"

#include "contacts/stores/gContacts.h"

// Passes each input to loadStore with a callback that initialises contacts, then loads them.
void fuzzSetup() {}

void fuzzOne(const QByteArray &input)
{
    Fuzz::loadStore(QStringLiteral("QuilletContacts"), input, [] {
        gContacts::ContactsInit();
        gContacts::ContactsLoad();
    });
}
