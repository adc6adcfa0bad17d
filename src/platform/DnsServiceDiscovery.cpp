/*
 * Holds the process-wide record of whether the DNS-SD daemon answers, and turns a TXT record's
 * length-prefixed strings into one text.
 */
#include "platform/DnsServiceDiscovery.h"

#include "platform/DnsServiceDiscovery_p.h"
#include "platform/PlatformLog.h"

#include <atomic>

#include <QByteArray>

namespace {

enum class Reachable
{
    Unknown,
    Yes,
    No
};
std::atomic<Reachable> g_reachable{Reachable::Unknown};

} // namespace

void DnsSd::noteReachable(bool reachable, int error)
{
    if (reachable) {
        g_reachable = Reachable::Yes;
        return;
    }
    // Storing No and reading the old state is one atomic step, so of several threads reporting the
    // same loss one logs it.
    if (g_reachable.exchange(Reachable::No) != Reachable::No)
        platformLogInfo(QStringLiteral("DnsServiceDiscovery: the DNS-SD daemon cannot be reached (error %1).")
                            .arg(error));
}

bool DnsSd::daemonGone()
{
    // Unknown does not count as gone, so requests are tried before the first report.
    return g_reachable == Reachable::No;
}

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
        // A flag, not bytes.isEmpty(), so that an empty first string keeps its separator: 00 01 61
        // gives "|a".
        if (!first)
            bytes.append('|');
        first = false;
        bytes.append(reinterpret_cast<const char *>(record + at + 1), part);
        at += 1 + part;
    }
    return QString::fromUtf8(bytes);
}
