#include "platform/WriteFaults.h"

#include <QFile>
#include <QtGlobal>

#include <cerrno>
#include <system_error>

#include <unistd.h>

namespace WriteFaults {

Fault faultNamedIn(const QString &text)
{
    static const struct
    {
        int code;
        Fault fault;
    } known[] = {{ENOSPC, Fault::DiskFull},
                 {EDQUOT, Fault::QuotaFull},
                 {EROFS, Fault::ReadOnly},
                 {EACCES, Fault::NotAllowed},
                 {EPERM, Fault::NotAllowed}};
    for (const auto &entry : known) {
        // Qt words some errors itself (and may translate them); the rest, and every text made
        // straight from the C library, is the library's strerror.
        const QString words[] = {qt_error_string(entry.code),
                                 QString::fromLocal8Bit(std::generic_category().message(entry.code))};
        for (const QString &word : words) {
            if (!word.isEmpty() && text.contains(word))
                return entry.fault;
        }
    }
    return Fault::Other;
}

QString writeRefusal(const QString &path)
{
    if (::access(QFile::encodeName(path).constData(), W_OK) == 0 || errno == ENOENT)
        return {};
    return QString::fromLocal8Bit(std::generic_category().message(errno));
}

} // namespace WriteFaults
