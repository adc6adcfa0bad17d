// The send run's online-server and sub-server recipients: "putnote" for a user or a group.
#include "send/cSendRun.h"

#include "common/gText.h"
#include "contacts/stores/gContacts.h"
#include "net/cServerEngine.h"
#include "net/gQLSSServer.h"
#include "net/gServer.h"
#include "notes/manager/zOrovGlobals.h"
#include "notes/stores/gTheme.h"
#include "send/cSendRun_p.h"
#include "send/cServerDelivery.h"
#include "shell/gApp.h"

#include <QStringList>

using gApp::loc;
using namespace cSendRunDetail;

namespace {

// The chosen sub-server has no usable address: which one, and how it was looked for.
QString subServerNotFound(const QString &address, int port)
{
    // Two failing checks in dispatchServer() lead here, so the cases are told apart in order: no
    // name chosen, no address found, an address that came with a port outside the valid range.
    const QString name = gPreferences::gPref().SubServerName;
    const QString settings = loc(QStringLiteral("Check that it runs, and its name in Options > Server..., "
                                                "page QuilletSubServer."));
    if (name.isEmpty())
        return loc(QStringLiteral("No sub-server is chosen. Choose one in Options > Server..., page "
                                  "QuilletSubServer."));
    if (address.isEmpty() || address == QLatin1String("0.0.0.0"))
        return gApp::fillIn(loc(QStringLiteral(
                                "The sub-server ^0 was not found on the local network: no sub-server of "
                                "that name announces itself there.")),
                            {name}) +
               QLatin1Char(' ') + settings;
    return gApp::fillIn(
               loc(QStringLiteral("The sub-server ^0 announces an address that cannot be used (^1).")),
               {name, address + QLatin1Char(':') + QString::number(port)}) +
           QLatin1Char(' ') + settings;
}

} // namespace

// The four entry points differ just in the two flags they pass: which server, and whether the
// recipient is a user or a group to be split into its members.
void cSendRun::doSend2Server(const cAddressee &recipient)
{
    dispatchServer(recipient, false, false);
}

void cSendRun::doSend2ServerGroup(const cAddressee &recipient)
{
    dispatchServer(recipient, false, true);
}

void cSendRun::doSend2SubServer(const cAddressee &recipient)
{
    dispatchServer(recipient, true, false);
}

void cSendRun::doSend2SubServerGroup(const cAddressee &recipient)
{
    dispatchServer(recipient, true, true);
}

// Refusals come first, then the command value is built and one delivery added for a user, or one
// for each matching member of a group. The deliveries do their work later, so whatever their
// callbacks use has to be copied into them.
void cSendRun::dispatchServer(const cAddressee &recipient, bool subServer, bool group)
{
    cServerEngine *engine = subServer ? gQLSSServer::gQLSServerEngine() : gServer::iServerEngine();
    const QString d2 = loc(
        subServer ? QStringLiteral("There is no valid network available to connect with QuilletSubServer.")
                  : QStringLiteral("There is no valid network available to connect with QuilletServer."));
    // Tested before the address and for groups too, so a user without an account is told about
    // that and not about the network.
    const bool hasAccount = subServer ? gQLSSServer::gQLSServerHasAccount() : gServer::iServerHasAccount();
    if (!hasAccount) {
        refuse(loc(QStringLiteral("Connection error")),
               loc(subServer ? QStringLiteral("There is no account for QuilletSubServer set up.")
                             : QStringLiteral("There is no account for QuilletServer set up.")),
               true);
        return;
    }
    // A group skips this test: its members' deliveries report a missing engine or a command that
    // was not queued themselves, in cServerDelivery::begin().
    if (!group) {
        // Without an engine the address stays empty and the port 0, so the test below refuses and
        // nothing dereferences the null pointer.
        const QString address = engine ? engine->profile().address() : QString();
        const int port = engine ? engine->profile().port() : 0;
        // An unspecified address reaches this machine on Linux, never the chosen server.
        if (address.isEmpty() || address == QLatin1String("0.0.0.0") || !validPort(port)) {
            refuse(loc(QStringLiteral("Connection error")), subServer ? subServerNotFound(address, port) : d2,
                   true);
            return;
        }
    }
    const SendPayload &p = m_payload;
    const QString text = noteText(p.text);
    // One archive copy: the recipient's, or the group's for every member.
    const bool report = p.options.archive && p.options.deliveryReport;
    // The lambda below holds these two by reference. That works because it is called within this
    // function alone; it must not be kept in an onSent callback.
    QString reportKey;
    bool archivedOnce = false;
    // Builds the command for one recipient and, on the first call, stores the archive copy. The
    // copy has to come before the fields because its key travels in the last one. For a group of
    // three, the first call archives under the group's name and the other two reuse the same key.
    const auto makeValue = [this, subServer, text, &reportKey, &archivedOnce,
                            report](const QString &to, const QString &archiveTo) {
        const SendPayload &pl = m_payload;
        if (pl.options.archive && !archivedOnce) {
            archivedOnce = true;
            reportKey = archiveFor(archiveTo, pl.text, pl.options.theme, pl.options.category, report);
        }
        // Encoded for this recipient by name, so members of a group can't share one encoded text.
        const QString wire =
            subServer ? gQLSSServer::gQLSServerCryptEncode(text, to) : gServer::iServerCryptEncode(text, to);
        // Nine fields whose position gives their meaning. Names, categories and the key are
        // stripped of separators first, as a stray one would shift the fields after it. The
        // checksum is taken over the plain text, not over the encoded one.
        const QStringList fields = {gText::gTextWithoutSeparators(to),
                                    wire,
                                    gText::gTextWithoutSeparators(pl.options.theme),
                                    gText::gTextWithoutSeparators(pl.options.category),
                                    zOrovGlobals::zOrovCRCCalculate(text),
                                    gText::gTextWithoutSeparators(gTheme::ThemePack(pl.options.theme)),
                                    pl.AlarmDateString,
                                    pl.DeliveryDateString,
                                    gText::gTextWithoutSeparators(reportKey)};
        // Empty fields keep their place: with archiving off the value simply ends in a separator.
        return fields.join(kField);
    };
    if (!group) {
        auto *d = new cServerDelivery(subServer, QStringLiteral("putnote"),
                                      makeValue(recipient.User(), recipient.User()));
        // Copied for the callback, which runs when the server's answer arrives, after this
        // function has returned.
        const QString user = recipient.User();
        d->onSent = [user] {
            markLastSendMethod(user, 0);
        };
        add(d, true);
        return;
    }
    // The list can hold the same user under several connection types; rows of another type are
    // passed over here.
    const QString memberType = subServer ? QStringLiteral("L") : QStringLiteral("S");
    // The names in this set are case-folded, so each row's user is folded before the lookup:
    // "Anna" and "ANNA" count as one member.
    const QSet<QString> members = groupMembers(recipient.User());
    // A member listed twice, or chosen already (on its own row, or in another group), gets one note.
    QSet<QString> sent;
    bool shared = false;
    for (const cAddressee &row : std::as_const(p.userlist)) {
        const QString user = row.User().toCaseFolded();
        if (row.TypeOfConnection().compare(memberType, Qt::CaseInsensitive) != 0 || !members.contains(user) ||
            sent.contains(user))
            continue;
        // Entered before the check for shared deliveries, so that a member served through another
        // row is not reported below as having got nothing.
        sent.insert(user);
        if (sharesDeliveries(user, {row}, row)) {
            shared = true;
            continue;
        }
        // Taken before add(), so that noteDeliveries() is told where this member's own deliveries
        // begin.
        const qsizetype from = m_deliveries.size();
        // The note is addressed to the member but archived under the group, which is why the two
        // names differ here.
        add(new cServerDelivery(subServer, QStringLiteral("putnote"),
                                makeValue(row.User(), recipient.User())),
            true, true, row);
        noteDeliveries(user, from);
    }
    // Members who all had the note from another row have their copies already.
    if (p.options.archive && !archivedOnce && !shared)
        archiveFor(recipient.User(), p.text, p.options.theme, p.options.category, false);
    // With members anna, bob and carl and rows for anna and bob, the message names carl alone.
    reportMembersWithoutUser(recipient.User(), members, sent, subServer);
}

// Gathers the members without a row into a single message, each with the reason, instead of one
// message per member.
void cSendRun::reportMembersWithoutUser(const QString &group, const QSet<QString> &members,
                                        const QSet<QString> &present, bool subServer)
{
    const QStringList absent =
        membersNotReached(members, present, [subServer](const gContacts::Contact &c) -> QString {
            // The first reason that fits wins: a blacklisted contact that was also learnt from the
            // local network is shown as blacklisted. For the sub-server one reason covers
            // everybody, and the contact's marks are not looked at.
            QString why;
            if (subServer)
                why = loc(QStringLiteral("not a user of the sub-server"));
            else if (c.Black)
                why = loc(QStringLiteral("on your blacklist"));
            else if (c.Learnt == QLatin1String("R"))
                why = loc(QStringLiteral("a name of the local network, not a user of the online server"));
            else if (c.Learnt == QLatin1String("L"))
                why = loc(QStringLiteral("a name of the sub-server, not a user of the online server"));
            else
                why = loc(QStringLiteral("not among the recipients listed"));
            // Gives for example "Bob (on your blacklist)", with the user name standing in for an
            // empty contact name.
            return (c.Name.isEmpty() ? c.User : c.Name) + QStringLiteral(" (") + why + QLatin1Char(')');
        });
    if (absent.isEmpty())
        return;
    // Joined by semicolons because some of the reasons contain commas themselves.
    post(loc(QStringLiteral("Not sent to every member")),
         gApp::fillIn(loc(QStringLiteral("These members of the group ^0 got nothing: ^1.")),
                      {group, absent.join(QStringLiteral("; "))}));
}
