// A vCard file of the user's address book (cards may come from anyone).
#include "FuzzSupport.h"

#include "send/cVCardBook.h"

void fuzzSetup() {}

void fuzzOne(const QByteArray &input)
{
    cVCardBook::parse(QString::fromUtf8(input));
}
