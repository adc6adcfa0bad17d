#pragma once

#include "common/StoreResult.h"
#include "contacts/stores/gContacts.h"

#include <vector>

// Shared between the source files of the gContacts module only.
namespace gContacts::detail {

// The store itself, for the module's own changes in place (which change no user id, name or
// order: the look-ups' index follows only ContactsInit, ContactsAdd and ContactsSortOnName).
std::vector<Contact> &store();

// Look-ups through the index: the first contact of a user id (letter case ignored), the first whose
// user id has this confusable skeleton (gText::gTextSkeleton), null for none.
const Contact *findUser(const QString &user);
const Contact *findSkeleton(const QString &skeleton);
// The first blacklisted contact whose user id looks like the name (one of its skeletons is one of
// the name's, gText::gTextSkeletons), null for none.
const Contact *findBlacklistedLookAlike(const QString &name);
// How many contacts have the form the receive rules give a new sender.
int learntCount();
// A new sender was added: the file is written a moment later.
void learntAdded();

// Keys of the contacts, kept in the keyring (gContacts_keys.cpp).
// After a load: fills the keys the file doesn't hold from the keyring and notes the keys found in
// clear. True when clear keys were found that the keyring can now take (the file is to be rewritten).
bool keysAfterLoad(std::vector<Contact> &contacts);
// Before a save: makes the keyring hold the first non-empty key of each user id, and removes the
// entries of user ids that no longer have one. Does nothing during a load's keyring wait, while the
// store's keys are not filled in yet.
// Brings the keyring in line with the contacts after their file has been written, so a file that
// could not be written never leaves keys it does not know. True when a clear key of the file has
// moved into the keyring: the file is then written once more without it.
bool keysAfterFileSaved(const std::vector<Contact> &contacts);
// The "key" attribute to write for a contact: always empty, except for a clear key that an old
// file held and the keyring could not take yet.
QString keyAttributeFor(const Contact &contact);
// What the user is to hear of the keyring since the last call (told by the caller of a load or save).
QList<StoreResult::Notice> takeKeyNotices();
// Forgets everything learnt about the keyring (tests start afresh).
void keysReset();

// Marks a contact added by the receive rules, so a replace-all keeps it.
void noteAutoAdded(const QString &user);

} // namespace gContacts::detail
