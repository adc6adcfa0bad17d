// The four information texts a fetch from the information server brings (the server's address,
// its status, the latest version, the download link). The first byte chooses the text.
#include "FuzzSupport.h"

#include "net/cQLSInfoLoader.h"

void fuzzSetup() {}

void fuzzOne(const QByteArray &input)
{
    if (input.isEmpty())
        return;
    static cQLSInfoLoader loader;
    loader.apply(static_cast<unsigned char>(input.at(0)) % 4, QString::fromUtf8(input.mid(1)));
}
