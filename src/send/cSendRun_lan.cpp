// The send run's local-network recipients: a peer, a group's members one gap apart.
#include "send/cSendRun.h"

#include "shell/gApp.h"
#include "contacts/stores/gContacts.h"
#include "send/SendConfig.h"
#include "send/cLanDelivery.h"
#include "send/cRefusedDelivery.h"
#include "send/cSendRun_p.h"

#include <QHash>
#include <QStringList>

#include <memory>

using gApp::loc;
using namespace SendRunPrivate;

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
    // Members: the peer rows whose contact is in the group, a hand-over every gap. A member
    // listed more than once (on two computers) is one recipient: one note, counted once.
    const QSet<QString> members = groupMembers(recipient.User());
    QStringList order;
    QHash<QString, QList<cAddressee>> rowsOf;
    for (const cAddressee &row : std::as_const(m_payload.userlist)) {
        const QString user = row.User().toCaseFolded();
        if (row.TypeOfConnection().compare(QLatin1String("B"), Qt::CaseInsensitive) != 0 ||
            !members.contains(user))
            continue;
        QList<cAddressee> &rows = rowsOf[user];
        if (rows.isEmpty())
            order.append(user);
        rows.append(row);
    }
    QSet<QString> present;
    auto archived = std::make_shared<bool>(false);
    int k = 0;
    for (const QString &user : std::as_const(order)) {
        present.insert(user);
        const QList<cAddressee> &rows = rowsOf.value(user);
        // Chosen already (on its own row, or in another group): the note goes to the member once.
        if (sharesDeliveries(user, rows, rows.constFirst()))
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
        noteDeliveries(user, from);
    }
    reportAbsentMembers(recipient.User(), members, present);
}

void cSendRun::reportAbsentMembers(const QString &group, const QSet<QString> &members,
                                   const QSet<QString> &present)
{
    QStringList absent;
    QSet<QString> told;
    for (const gContacts::Contact &c : gContacts::Contacts()) {
        const QString user = c.User.toCaseFolded();
        if (user.isEmpty() || !members.contains(user) || present.contains(user) || told.contains(user))
            continue;
        told.insert(user);
        // Named and counted once a run, however many of the chosen groups hold the member.
        if (m_absentTold.contains(user))
            continue;
        m_absentTold.insert(user);
        absent << (c.Name.isEmpty() ? c.User : c.Name);
        // Told once below, for all of them.
        add(new cRefusedDelivery({}, {}), false, false);
    }
    if (absent.isEmpty())
        return;
    post(
        loc(QStringLiteral("Not on the network")),
        gApp::fillIn(loc(QStringLiteral(
                         "These members of the group ^0 were not on the local network and got nothing: ^1.")),
                     {group, absent.join(QStringLiteral(", "))}));
}
