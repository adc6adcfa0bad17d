// The e-mail address check and the host name look-up that never blocks the window.
#include "shell/gInternet.h"

#include <QHostInfo>
#include <QPointer>

namespace gInternet {

namespace {

bool allowedCharacters(const QString &part, bool allowPlus)
{
    // Plain ASCII ranges, so an accented letter is refused. An empty part passes, hence the
    // caller's own checks for emptiness.
    for (const QChar c : part) {
        const ushort u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                        u == '.' || u == '_' || u == '-' || (allowPlus && u == '+');
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

bool gNetworkValidateEmailAddress(const QString &address)
{
    const QStringList fields = address.split(QLatin1Char('@'));
    // Exactly one "@" is needed: none gives one field, two give three.
    if (fields.size() != 2)
        return false;
    const QString &local = fields.at(0);
    const QString &domain = fields.at(1);
    if (local.isEmpty())
        return false;
    // With a dot in it the local part needs three characters: "a." fails, "a.b" passes.
    if (local.contains(QLatin1Char('.')) && local.size() < 3)
        return false;
    if (domain.isEmpty() || !domain.contains(QLatin1Char('.')))
        return false;
    const QStringList labels = domain.split(QLatin1Char('.'));
    // The minimum of two characters also refuses the empty labels that a leading, trailing or
    // doubled dot leaves, as in "example..org".
    for (const QString &label : labels) {
        if (label.size() < 2)
            return false;
    }
    // "+" is valid in the local part (sub-addressing), never in the domain.
    return allowedCharacters(local, true) && allowedCharacters(domain, false);
}

void gNetworkCheckDNS(const QString &host, QObject *context, std::function<void(bool)> done)
{
    // A blank name is answered without a look-up, but still through the queue, so done never runs
    // before this function returns.
    if (host.trimmed().isEmpty()) {
        QPointer<QObject> guard(context);
        QMetaObject::invokeMethod(
            context,
            [guard, done] {
                if (guard)
                    done(false);
            },
            Qt::QueuedConnection);
        return;
    }
    QHostInfo::lookupHost(host, context, [done](const QHostInfo &info) {
        // The absence of an error is not enough: at least one address must have come back.
        done(info.error() == QHostInfo::NoError && !info.addresses().isEmpty());
    });
}

} // namespace gInternet
