// The send run's local-network recipients: a peer, a group's members one gap apart.
#include "send/cSendRun.h"

#include "contacts/stores/gContacts.h"
#include "send/SendConfig.h"
#include "send/cLanDelivery.h"
#include "send/cSendRun_p.h"
#include "shell/gApp.h"

#include <QHash>
#include <QStringList>

#include <memory>

using gApp::loc;
using namespace cSendRunDetail;

void cSendRun::doSend2Bonjour(const cAddressee &recipient)
{
    auto *d = new cLanDelivery(m_payload, {recipient});
    if (m_payload.options.archive)
        d->onSent = [this, user = recipient.User()] {
            archiveFor(user, m_payload.text, m_payload.options.theme, m_payload.options.category, false);
        };
    add(d, true);
}

void cSendRun::doSend2BonjourGroup(const cAddressee &recipient)
{
    // Members: the peer rows whose contact is in the group, a hand-over every gap. A member on two
    // computers gets the note on each; one listed twice on one computer (at an old port too) is
    // one recipient there: one note, counted once.
    const QSet<QString> members = groupMembers(recipient.User());
    QStringList order;
    QHash<QString, QList<cAddressee>> rowsOf;
    QSet<QString> present;
    for (const cAddressee &row : std::as_const(m_payload.userlist)) {
        const QString user = row.User().toCaseFolded();
        if (row.TypeOfConnection().compare(QLatin1String("B"), Qt::CaseInsensitive) != 0 ||
            !members.contains(user))
            continue;
        present.insert(user);
        const QString identity = lanIdentity(row);
        QList<cAddressee> &rows = rowsOf[identity];
        if (rows.isEmpty())
            order.append(identity);
        rows.append(row);
    }
    auto archived = std::make_shared<bool>(false);
    int k = 0;
    for (const QString &identity : std::as_const(order)) {
        const QList<cAddressee> &rows = rowsOf.value(identity);
        // Chosen already (on its own row, or in another group): the note goes to the member once.
        if (sharesDeliveries(identity, rows, rows.constFirst()))
            continue;
        const qsizetype from = m_deliveries.size();
        auto *member = new cLanDelivery(m_payload, rows);
        member->startDelayMs = k++ * SendConfigs::current().lanGroupGapMs;
        if (m_payload.options.archive) {
            member->onSent = [this, archived, group = recipient.User()] {
                if (*archived)
                    return;
                *archived = true;
                archiveFor(group, m_payload.text, m_payload.options.theme, m_payload.options.category, false);
            };
        }
        add(member, true, true, rows.constFirst());
        noteDeliveries(identity, from);
    }
    reportAbsentMembers(recipient.User(), members, present);
}

void cSendRun::reportAbsentMembers(const QString &group, const QSet<QString> &members,
                                   const QSet<QString> &present)
{
    const QStringList absent = membersNotReached(
        members, present, [](const gContacts::Contact &c) { return c.Name.isEmpty() ? c.User : c.Name; });
    if (absent.isEmpty())
        return;
    post(
        loc(QStringLiteral("Not on the network")),
        gApp::fillIn(loc(QStringLiteral(
                         "These members of the group ^0 were not on the local network and got nothing: ^1.")),
                     {group, absent.join(QStringLiteral(", "))}));
}
