// What the two halves of the Avahi back-end share: the objects' side (DnsServiceDiscovery_avahi.cpp)
// and the thread of the one client (DnsServiceDiscovery_avahithread.cpp).
#pragma once

#include <QByteArray>
#include <QString>

namespace DnsSdAvahi {

// The codes the adapter reports are DNS-SD's, which the program has always shown the user.
enum Error : int
{
    kNoError = 0,
    kUnknown = -65537,
    kNoMemory = -65539,
    kBadParam = -65540,
    kNameConflict = -65548,
    kNoSuchRecord = -65554,
};

// What an operation asks of the daemon (names as the daemon takes them: no trailing dot).
struct Request
{
    enum class Kind
    {
        Register,
        Browse,
        Resolve
    };
    Kind kind = Kind::Browse;
    QByteArray name, type, domain, host, text;
    quint16 port = 0;
};

// What the daemon answered, on its way to the object that asked.
struct Answer
{
    enum class Kind
    {
        Registered,
        Found,
        Lost,
        Resolved,
        Failed
    };
    Kind kind = Kind::Failed;
    int error = kNoError;
    bool nameInUse = false; // a registration refused because the name is taken on this daemon
    QString name, type, domain, address, text, host;
    quint16 port = 0;
};

// Takes the answers on the main thread, a few at a time from the event loop.
using AnswerTaker = void (*)(quint64 operation, const Answer &answer);

// Each hands the request to the client's thread (started with the first) and returns at once.
void open(AnswerTaker taker, quint64 operation, const Request &request);
void close(quint64 operation);
// Makes a client where there is none (the system bus is back, or was never reached).
void connect();

} // namespace DnsSdAvahi
