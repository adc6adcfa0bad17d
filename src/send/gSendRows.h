#pragma once

#include "contacts/stores/gContacts.h"
#include "send/cAddressee.h"
#include "send/cVCardBook.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

// The recipient rows of each channel of the send window, built from copies of their sources. Each
// builder walks its sources once (group rows from one pass over the contacts), so a rebuild stays
// linear in the number of contacts, peers, users and cards.
namespace gSendRows {

// The user's own data the rows need.
struct Own
{
    QString Name;
    QString UserName;          // own account on the online server
    QString SubServerUserName; // own account on the sub-server
    bool Encrypt = false;
    QString EncryptKey;
};
Own ownFromPreferences();

// The contacts in name order (ignoring case; equal names keep their order). The store is not touched.
std::vector<gContacts::Contact> sortedByName(const std::vector<gContacts::Contact> &contacts);

// The key a note to recipient is encrypted with: the own key when the recipient is ownName and
// encryption is on, else the first matching contact's key. Empty: the note goes unencrypted.
QString keyFor(const QString &recipient, const QString &ownName, const Own &own,
               const std::vector<gContacts::Contact> &contacts);

QList<cAddressee> desktopRows(const Own &own, const QString &desktopWord);
QList<cAddressee> selfRows(const Own &own, const std::vector<gContacts::Contact> &contacts);
// peers: the local network's entries (nine "|"-separated fields).
QList<cAddressee> bonjourRows(const QStringList &peers, const std::vector<gContacts::Contact> &contacts,
                              const QStringList &groups, const QString &groupWord);
QList<cAddressee> serverRows(const Own &own, const std::vector<gContacts::Contact> &sortedContacts,
                             const QStringList &groups, const QString &groupWord);
// The sender of a note replied to on the Server channel, as a row of its own at the end when no row
// has exactly that user id (a sender who is no contact, or one whose name only a contact of the
// local network or in another letter case has): the reply goes to the user the note came from.
void addReplyRow(QList<cAddressee> &rows, const QString &sender, const Own &own,
                 const std::vector<gContacts::Contact> &contacts);
QList<cAddressee> subServerRows(const Own &own, const QStringList &lines,
                                const std::vector<gContacts::Contact> &contacts);
QList<cAddressee> smsRows(const std::vector<gContacts::Contact> &sortedContacts,
                          const QList<cVCardBook::Person> &persons);
QList<cAddressee> mailRows(const std::vector<gContacts::Contact> &sortedContacts,
                           const QList<cVCardBook::Person> &persons);

// The name of an address-book person on the SMS and on the mail channel.
QString smsName(const cVCardBook::Person &person);
QString mailName(const cVCardBook::Person &person);

} // namespace gSendRows
