#pragma once

#include "common/StoreResult.h"

#include <QString>
#include <QStringList>

#include <vector>

class cContactsNotifier;

// The user's contacts and contact groups, with the look-ups and receive rules built on them.
// Everything runs on the main thread; callers read a const view.
namespace gContacts {

// One contact. Keys are held here in memory only; on disk they live in the keyring.
struct Contact
{
    QString User; // the identity notes carry as sender; every look-up searches it
    bool Black = false;
    QString Name;
    QString Emailaddress;
    QString GSM;
    QString Key;
    QString Theme; // fixed theme; empty when the contact keeps the sender's
    QString Group; // group names joined by ","
    bool InMenuBar = false;
    qint32 Type = 0; // channel last used: 0 server or sub-server, 1 local network, 2 SMS, 3 e-mail
    bool AcceptCategory = false;
    bool AcceptTheme = false;
    QString Category; // fixed category; empty when the contact keeps the sender's
    // Where the receive rules learnt the contact (its user id is a name on that channel): the origin
    // letter of the notes of that transport, "R" local network, "S" online server, "L" sub-server;
    // empty for a contact the user made.
    QString Learnt;
};

// The last-send-method / new-contact types.
inline constexpr qint32 kTypeServer = 0;
inline constexpr qint32 kTypeLocalNetwork = 1;
inline constexpr qint32 kTypeSMS = 2;
inline constexpr qint32 kTypeMail = 3;

// ---- the contacts store ----
QString ContactsFileName(); // "QuilletContacts"
QString ContactsFilePath();

// Empties the store.
void ContactsInit();
// Replaces the store with the contacts file (written from the defaults when missing).
// An unreadable file leaves the store as it was. Shows nothing: the result says what failed and
// carries the keyring's notices, for the caller to show (gStoreAlert).
StoreResult ContactsLoad();
// Writes the whole store; the result says when nothing was written, or where an unreadable
// file's copy was kept, and carries the keyring's notices.
StoreResult ContactsSave();
// The receive rules add new senders without writing the file each time: a short timer after the
// first writes them all, so a stream of notes from new senders costs one write. This writes them
// now when some wait (at quit, before a notes-file switch; a load first does it too), else it is
// Skipped. A failure is told once, until a write works again (toldBefore).
StoreResult ContactsSaveLearnt();
// Appends one contact, filling an empty fixed theme/category from the new-sender defaults.
void ContactsAdd(const QString &user, bool black, const QString &name, const QString &emailaddress,
                 const QString &gsm, const QString &key, const QString &theme, const QString &group,
                 bool inmenubar, qint32 type, bool acceptcategory, bool accepttheme, const QString &category);
void ContactsAdd(const Contact &contact);
// Whether the contact's user id names a user of the online server: not for a contact learnt from a
// note of the local network or of the sub-server, whose user id is a name there.
bool ContactsUserIsOnline(const Contact &contact);
// Sorts by name, ignoring case; contacts of equal names keep their order.
void ContactsSortOnName();
// Replaces the whole store with rows edited elsewhere (the options window), keeping the contacts
// that arrived from new senders since the last load and that the rows don't know, then saves.
StoreResult ContactsReplaceAll(const std::vector<Contact> &rows);

// A category got a new name: every contact whose fixed category has the old one (letter case
// ignored) takes the new one, and the file is saved; Skipped when no contact named it.
StoreResult ContactsRenameCategory(const QString &oldName, const QString &newName);

const std::vector<Contact> &Contacts();
int ContactsCount();

// Emits changed() after every successful load and save (the status item's Contacts submenu).
cContactsNotifier *ContactsNotifier();

// ---- look-ups (the first contact whose user id equals, ignoring case, answers) ----
bool ContactsIsANewUser(const QString &user);
bool ContactsIsBlacklisted(const QString &user);
QString ContactsGetKey(const QString &user);
QString ContactsGetSpecialTheme(const QString &user);
QString ContactsGetSpecialCategory(const QString &user);
bool ContactsGetAcceptCategory(const QString &user);
bool ContactsGetAcceptTheme(const QString &user);
bool ContactsIsInGroup(const QString &user, const QString &group);
// Records the channel last used for every contact matching target, then saves (the save's result).
StoreResult ContactsSetLastSendMethod(const QString &target, qint32 method);
bool ContactsGetDefaultCategoryAccept();
bool ContactsGetDefaultThemeAccept();

// ---- senders of received notes ----
// The longest sender name kept, in characters.
inline constexpr int kMaxSenderChars = 256;
// The name a received note's sender is shown and looked up by: the sent name without what cannot be
// seen or sets the text's direction (format characters such as zero-width spaces and joiners, the
// bidirectional controls, the default-ignorable characters such as variation selectors and Hangul
// fillers, the blank braille pattern, control characters and line breaks), without blanks around
// it, cut to kMaxSenderChars. Peers name themselves; a name that looks like a contact's is that
// contact.
QString ContactsSenderName(const QString &sent);
// The user id whose contact answers for a sender (a name as ContactsSenderName gives it): the
// contact of that name; else the first blacklisted contact whose name looks the same on the screen
// (gText::gTextSkeletons: an all-Cyrillic, fullwidth or mathematical bold "Sales" is a blocked
// Sales); else, for a name whose letters come from more than one script, the first contact whose
// name looks the same (the same confusable skeleton: "Sales" with a Cyrillic "a" is Sales); else
// the name itself. A name of one script is taken for no contact but a blacklisted one.
QString ContactsSenderContact(const QString &sender);
// The most contacts the receive rules keep of the kind they make for a new sender (nothing but the
// sender's name as user id and name); past it a new sender is not added, and the log says so once.
inline constexpr int kMaxLearntContacts = 100;

// ---- receive rules: one function for the three receiving transports ----
enum class Transport
{
    LocalNetwork,
    Server,
    SubServer
};

struct ReceivedNote
{
    QString sender;
    QString category;
    QString theme;
    QString packedTheme;
};

struct ReceiveDecision
{
    bool refused = false; // blacklisted sender: make no note
    QString sender;       // the sender as the note shows it (ContactsSenderName)
    QString category;
    QString theme;
    // The category the sender's note brought that was passed to the categories store (empty: none).
    QString categoryToAdd;
    // A new sender became a contact; the file is written a moment later (ContactsSaveLearnt).
    bool senderAdded = false;
};

ReceiveDecision ContactsReceiveRules(Transport transport, const ReceivedNote &note);

// ---- contact groups ----
QString UserGroupsFileName(); // "QuilletContactGroups"
void UserGroupsInit();
StoreResult UserGroupsLoad();
StoreResult UserGroupsSave();
const QStringList &UserGroups();
// Replaces the names (the options window's Groups page); call UserGroupsSave after.
void UserGroupsSet(const QStringList &names);

} // namespace gContacts
