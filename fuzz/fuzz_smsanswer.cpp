// The SMS gateway's answer: the HTTP status (the first two bytes) and the XML body.
#include "FuzzSupport.h"

#include "send/SendGateway.h"

void fuzzSetup() {}

void fuzzOne(const QByteArray &input)
{
    if (input.size() < 2)
        return;
    const int status =
        100 + (static_cast<unsigned char>(input.at(0)) << 8 | static_cast<unsigned char>(input.at(1))) % 500;
    SendGateway::read(status, input.mid(2));
}
