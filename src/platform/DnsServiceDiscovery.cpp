#include "platform/DnsServiceDiscovery.h"

#include <QByteArray>

// Other programs may publish several strings; they are joined with "|" in the order they come.
QString DnsServiceDiscovery::textOfRecord(const unsigned char *record, quint16 length)
{
    QByteArray bytes;
    int at = 0;
    bool first = true;
    while (record && at < length) {
        const int part = record[at];
        if (at + 1 + part > length)
            break;
        if (!first)
            bytes.append('|');
        first = false;
        bytes.append(reinterpret_cast<const char *>(record + at + 1), part);
        at += 1 + part;
    }
    return QString::fromUtf8(bytes);
}
