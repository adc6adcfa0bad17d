/*
 * Turns contacts, local-network peers, user lines and address-book persons into the cAddressee
 * rows of each send channel, with a code such as "S", "B", "L", "IC" or "AE" marking what kind of
 * row it is. The functions keep no state: all input comes in as arguments, and ownFromPreferences
 * is the one place that reads the preferences. Builders that need a key for many recipients make
 * the user-to-key map once and ask it per row, while keyFor makes it for a single question. Names
 * are matched through case folding, group rows appear only for groups some relevant contact
 * belongs to, and rows keep the order of their input, so sorting is the caller's step.
 */
#include "send/gSendRows.h"

#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "send/zOrovGSMNumber.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace gSendRows {

namespace {

using gContacts::Contact;

// Set and hash look-ups need equal strings, so both the stored name and the one asked for must go
// through here; "ANN" and "ann" then meet in the same entry.
QString folded(const QString &text)
{
    return text.toCaseFolded();
}

QString nameOrUser(const Contact &c)
{
    return c.Name.isEmpty() ? c.User : c.Name;
}

// The first contact key per user id, the way the contacts' own look-up answers.
QHash<QString, QString> keysByUser(const std::vector<Contact> &contacts)
{
    QHash<QString, QString> keys;
    keys.reserve(qsizetype(contacts.size()));
    for (const Contact &c : contacts) {
        const QString user = folded(c.User);
        // QHash::insert would replace an earlier entry, so without this test the last of two
        // contacts with the same user id would win instead of the first.
        if (!keys.contains(user))
            keys.insert(user, c.Key);
    }
    return keys;
}

QString keyFromMap(const QString &recipient, const QString &ownName, const Own &own,
                   const QHash<QString, QString> &keys)
{
    // With encryption off, the own name is looked up like any other, so a key stored in a contact
    // of the user's own still counts. With it on, the own key is returned even when it is empty,
    // and the contacts are not asked.
    if (own.Encrypt && recipient.compare(ownName, Qt::CaseInsensitive) == 0)
        return own.EncryptKey;
    return keys.value(folded(recipient));
}

// Adds the folded group names of one contact ("," separated, compared whole, no blanks trimmed).
void addGroups(QSet<QString> &into, const QString &groups)
{
    // Splitting an empty string still gives one empty part, so a contact without groups puts "" in
    // the set. "Team, Staff" gives "team" and " staff", and the latter does not match a group
    // called "Staff".
    for (const QString &g : groups.split(QLatin1Char(',')))
        into.insert(folded(g));
}

} // namespace

Own ownFromPreferences()
{
    const cPreferences &p = gPreferences::gPref();
    return {p.Name, p.UserName, p.SubServerUserName, p.Encrypt, p.EncryptKey};
}

std::vector<Contact> sortedByName(const std::vector<Contact> &contacts)
{
    // Sort positions, then copy each contact once into its place.
    std::vector<size_t> order(contacts.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // The comparison must stay strict (less than 0, not 0 as well), as std::stable_sort requires;
    // the stable sort is what keeps contacts of equal name in their old order.
    std::stable_sort(order.begin(), order.end(), [&contacts](size_t a, size_t b) {
        return contacts[a].Name.compare(contacts[b].Name, Qt::CaseInsensitive) < 0;
    });
    std::vector<Contact> sorted;
    sorted.reserve(contacts.size());
    for (const size_t i : order)
        sorted.push_back(contacts[i]);
    return sorted;
}

QString keyFor(const QString &recipient, const QString &ownName, const Own &own,
               const std::vector<Contact> &contacts)
{
    // Every call walks all contacts to build the map, so a loop over many recipients should build
    // it once and use keyFromMap, as serverRows and subServerRows do.
    return keyFromMap(recipient, ownName, own, keysByUser(contacts));
}

QList<cAddressee> desktopRows(const Own &own, const QString &desktopWord)
{
    return {cAddressee(own.Name, desktopWord, QStringLiteral("D"), {}, {}, false, true)};
}

QList<cAddressee> selfRows(const Own &own, const std::vector<Contact> &contacts)
{
    // The recipient and the own name are the same here, so the own key decides the lock whenever
    // encryption is on.
    const bool locked = !keyFor(own.UserName, own.UserName, own, contacts).isEmpty();
    return {cAddressee(own.Name, own.UserName, QStringLiteral("S"), {}, {}, locked, true)};
}

QList<cAddressee> bonjourRows(const QStringList &peers, const std::vector<Contact> &contacts,
                              const QStringList &groups, const QString &groupWord)
{
    QList<cAddressee> rows;
    QSet<QString> peerNames;
    for (const QString &entry : peers) {
        const QStringList f = entry.split(QLatin1Char('|'));
        // Noted before the flag is tested, so that a peer that gets no row can still bring in its
        // contact's groups. value() answers an empty string for a field that is not there, so a
        // short entry fails the flag test below and is skipped.
        peerNames.insert(folded(f.value(0)));
        if (f.value(8).compare(QLatin1String("Y"), Qt::CaseInsensitive) != 0)
            continue;
        // Fields 7, 2 and 3 being "a", "b" and "c" give "a.b, c". Field 3 is also handed over by
        // itself below with field 4 as a number, which is 0 when the text is no number.
        const QString description =
            f.value(7) + QLatin1Char('.') + f.value(2) + QLatin1String(", ") + f.value(3);
        // Local-network notes travel unencrypted: no lock.
        rows.append(cAddressee(f.value(0), f.value(0), QStringLiteral("B"), description, {}, false, false,
                               f.value(3), f.value(4).toInt()));
    }
    // The groups of the contacts whose user ids are names of found peers (whatever their flag).
    QSet<QString> peerGroups;
    for (const Contact &c : contacts) {
        if (peerNames.contains(folded(c.User)))
            addGroups(peerGroups, c.Group);
    }
    // Walking the given group list, not the set, keeps its order and spelling and gives a group
    // one row however many peers' contacts are in it.
    for (const QString &group : groups) {
        if (peerGroups.contains(folded(group)))
            rows.append(cAddressee(group, group, QStringLiteral("BG"), QStringLiteral("Bonjour ") + groupWord,
                                   {}, false, false));
    }
    return rows;
}

QList<cAddressee> serverRows(const Own &own, const std::vector<Contact> &sortedContacts,
                             const QStringList &groups, const QString &groupWord)
{
    QList<cAddressee> rows;
    const QHash<QString, QString> keys = keysByUser(sortedContacts);
    QSet<QString> usedGroups;
    for (const Contact &c : sortedContacts) {
        // Collected before the contact is filtered, so a group whose members are all blocked or
        // offline still gets its row.
        addGroups(usedGroups, c.Group);
        // A name learnt from the local network or the sub-server is no online user.
        if (c.Black || c.User.isEmpty() || !gContacts::ContactsUserIsOnline(c))
            continue;
        const bool locked = !keyFromMap(c.User, own.UserName, own, keys).isEmpty();
        const bool myself = c.User.compare(own.UserName, Qt::CaseInsensitive) == 0;
        rows.append(cAddressee(nameOrUser(c), c.User, QStringLiteral("S"), {}, {}, locked, myself));
    }
    for (const QString &group : groups) {
        if (usedGroups.contains(folded(group)))
            rows.append(cAddressee(group, group, QStringLiteral("SG"),
                                   QStringLiteral("QuilletServer ") + groupWord, {}, false, false));
    }
    return rows;
}

void addReplyRow(QList<cAddressee> &rows, const QString &sender, const Own &own,
                 const std::vector<Contact> &contacts)
{
    if (sender.isEmpty())
        return;
    for (const cAddressee &row : std::as_const(rows)) {
        // Unlike the other name tests this one heeds letter case: with a row for "Ann", a note
        // from "ann" still adds a row of its own.
        if (row.User() == sender)
            return;
    }
    const bool locked = !keyFor(sender, own.UserName, own, contacts).isEmpty();
    const bool myself = sender.compare(own.UserName, Qt::CaseInsensitive) == 0;
    rows.append(cAddressee(sender, sender, QStringLiteral("S"), {}, {}, locked, myself));
}

QList<cAddressee> subServerRows(const Own &own, const QStringList &lines,
                                const std::vector<Contact> &contacts)
{
    QList<cAddressee> rows;
    const QHash<QString, QString> keys = keysByUser(contacts);
    for (const QString &line : lines) {
        const QStringList f = line.split(QLatin1Char(','));
        const QString user = f.value(1);
        // The line "Ann,ann1" gives name "Ann" and user "ann1"; ",ann1" gives "ann1" for both.
        const QString name = f.value(0).isEmpty() ? user : f.value(0);
        // The key is looked up under the cleaned user id, whereas the row's constructor and the
        // test for the own account take the id as it came.
        const bool locked = !keyFromMap(cAddressee::clean(user), own.SubServerUserName, own, keys).isEmpty();
        const bool myself = user.compare(own.SubServerUserName, Qt::CaseInsensitive) == 0;
        rows.append(cAddressee(name, user, QStringLiteral("L"), {}, {}, locked, myself));
    }
    return rows;
}

QList<cAddressee> smsRows(const std::vector<Contact> &sortedContacts,
                          const QList<cVCardBook::Person> &persons)
{
    QList<cAddressee> rows;
    // An upper bound for the reserve only: contacts that are blocked or have no number are counted
    // too, but get no row.
    qsizetype count = qsizetype(sortedContacts.size());
    for (const cVCardBook::Person &p : persons)
        count += p.PhoneNumbers.size();
    rows.reserve(count);
    for (const Contact &c : sortedContacts) {
        if (c.Black || c.GSM.isEmpty())
            continue;
        const QString n = zOrovGlobals::zOrovGSMNumberFormat(c.GSM);
        rows.append(cAddressee(nameOrUser(c), n, QStringLiteral("IC"), n,
                               zOrovGlobals::zOrovGSMNumberCountry(n), false, false));
    }
    for (const cVCardBook::Person &p : persons) {
        const QString name = smsName(p);
        for (const cVCardBook::Value &v : p.PhoneNumbers) {
            // The country is derived from the formatted number, so the formatting has to come
            // first. A person with three numbers gets three rows of the same name.
            const QString n = zOrovGlobals::zOrovGSMNumberFormat(v.value);
            // A number without a label is shown alone, as an address is on the mail channel.
            rows.append(cAddressee(name, n, QStringLiteral("AC"),
                                   v.label.isEmpty() ? n : v.label + QLatin1String(": ") + n,
                                   zOrovGlobals::zOrovGSMNumberCountry(n), false, false));
        }
    }
    return rows;
}

QList<cAddressee> mailRows(const std::vector<Contact> &sortedContacts,
                           const QList<cVCardBook::Person> &persons)
{
    QList<cAddressee> rows;
    qsizetype count = qsizetype(sortedContacts.size());
    for (const cVCardBook::Person &p : persons)
        count += p.EmailAddresses.size();
    rows.reserve(count);
    for (const Contact &c : sortedContacts) {
        if (c.Black || c.Emailaddress.isEmpty())
            continue;
        rows.append(cAddressee(nameOrUser(c), c.Emailaddress, QStringLiteral("IE"), c.Emailaddress, {}, false,
                               false));
    }
    for (const cVCardBook::Person &p : persons) {
        const QString name = mailName(p);
        for (const cVCardBook::Value &v : p.EmailAddresses)
            // An address without a label is shown alone, without a stray ": " before it.
            rows.append(cAddressee(name, v.value, QStringLiteral("AE"),
                                   v.label.isEmpty() ? v.value : v.label + QLatin1String(": ") + v.value, {},
                                   false, false));
    }
    return rows;
}

QString smsName(const cVCardBook::Person &p)
{
    // Without a last name the first name is dropped as well: "Ann" with the company "Bakery"
    // becomes "Bakery", and "Ann" without a company becomes an empty name.
    if (p.LastName.isEmpty())
        return p.CompanyName;
    if (!p.MiddleName.isEmpty())
        return p.FirstName + QLatin1Char(' ') + p.MiddleName + QLatin1Char(' ') + p.LastName;
    return p.FirstName + QLatin1Char(' ') + p.LastName;
}

QString mailName(const cVCardBook::Person &p)
{
    // There is no fallback on the company here, so a person without a last name is named
    // differently on this channel than by smsName.
    if (!p.MiddleName.isEmpty())
        return p.FirstName + QLatin1Char(' ') + p.MiddleName + QLatin1Char(' ') + p.LastName;
    return p.FirstName + QLatin1Char(' ') + p.LastName;
}

} // namespace gSendRows
