/*
 * Thin wrappers that narrow Qt's qintptr descriptor to the int of the POSIX calls and turn their
 * failures into an empty string or -1.
 */
#include "platform/SocketDescriptors.h"

#include <QHostAddress>

#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace SocketDescriptors {

QString peerAddress(qintptr descriptor)
{
    // sockaddr_storage is large enough for IPv4 and IPv6 peers alike; QHostAddress reads the
    // family from it.
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    if (::getpeername(int(descriptor), reinterpret_cast<sockaddr *>(&peer), &length) != 0)
        return QString();
    return QHostAddress(reinterpret_cast<const sockaddr *>(&peer)).toString();
}

qint64 bytesWaiting(qintptr descriptor)
{
    int waiting = 0;
    if (descriptor < 0 || ::ioctl(int(descriptor), FIONREAD, &waiting) != 0)
        return -1;
    return waiting;
}

void shutdown(qintptr descriptor)
{
    ::shutdown(int(descriptor), SHUT_RDWR);
}

int close(qintptr descriptor)
{
    return ::close(int(descriptor));
}

} // namespace SocketDescriptors
