// The contacts' encryption keys in the keyring.
#include "contacts/stores/gContacts_p.h"

#include "platform/SecretStore.h"
#include "shell/gApp.h"

#include <QHash>
#include <QScopeGuard>
#include <QSet>

#include <utility>

namespace gContacts::detail {

namespace {

const QString kService = QStringLiteral("Quillet");

QString accountFor(const QString &lowerUser)
{
    return QStringLiteral("contact-key:") + lowerUser;
}

struct KeyState
{
    // What the keyring holds per user id (lower case), as far as this run knows; "" = no entry.
    QHash<QString, QString> known;
    // User ids whose keyring entry could not be read: a save neither writes nor removes it.
    QSet<QString> unknown;
    // Keys an old file held in clear that the keyring has not taken yet; they stay in the file.
    QHash<QString, QString> clearInFile;
    bool fallbackTold = false;
    // The user has been told that the keyring failed; told again only after it has worked since.
    bool failureTold = false;
    // A load is filling in the keys: other work that runs while the keyring answers may save the
    // store, whose contacts don't hold their keys yet, so that save must leave the keyring alone.
    bool filling = false;
    // What the user is to hear of the keyring, taken into the load's or save's result.
    QList<StoreResult::Notice> notices;
};

KeyState &keys()
{
    static KeyState s;
    return s;
}

enum class Op
{
    Read,
    Write,
    Delete
};

// The keyring answers through the shared adapter, which every user of the keyring must share: the
// keyring library keeps per-thread state, so all calls stay on this thread.
SecretStore::Result call(Op op, const QString &lowerUser, const QString &secret = QString())
{
    const QString account = accountFor(lowerUser);
    switch (op) {
    case Op::Read: return SecretStore::readSecretBlocking(kService, account);
    case Op::Write: return SecretStore::writeSecretBlocking(kService, account, secret);
    case Op::Delete: break;
    }
    return SecretStore::deleteSecretBlocking(kService, account);
}

// Tells the user once that keys are kept for this run only.
void tellFallbackOnce()
{
    KeyState &s = keys();
    if (!SecretStore::takeFallbackNotice() || s.fallbackTold)
        return;
    s.fallbackTold = true;
    s.notices.append({gApp::gAppLocalizeGet(QStringLiteral("No keyring is available.")),
                      gApp::gAppLocalizeGet(QStringLiteral(
                          "The encryption keys of your contacts are kept only until Quillet quits. Start the "
                          "desktop's keyring service to keep them."))});
}

// A key the keyring did not take or give is kept for this run only, and a contact whose key could
// not be read sends without encryption: the user hears of it once, again after the keyring has
// worked in between.
void noteOutcome(const SecretStore::Result &result)
{
    KeyState &s = keys();
    if (result.ok() || result.status == SecretStore::Status::NotFound) {
        s.failureTold = false;
        return;
    }
    if (s.failureTold)
        return;
    s.failureTold = true;
    s.notices.append(
        {gApp::gAppLocalizeGet(QStringLiteral("The keyring failed to keep your contacts' encryption keys.")),
         gApp::fillIn(gApp::gAppLocalizeGet(QStringLiteral(
                          "Keys it did not store are kept only until Quillet quits, and notes to contacts "
                          "whose key it "
                          "did not give are sent without encryption until it does. The keyring said: ^0")),
                      {result.errorText})});
}

// Reads the keyring entry of one user id once per run; one that could not be read is asked for
// again at the next load, since a keyring slow to start would otherwise leave the contact without
// its key, and its notes unencrypted, for the whole run.
void learn(const QString &lower)
{
    KeyState &s = keys();
    if (s.known.contains(lower))
        return;
    s.unknown.remove(lower);
    const SecretStore::Result result = call(Op::Read, lower);
    tellFallbackOnce();
    noteOutcome(result);
    if (result.status == SecretStore::Status::Ok)
        s.known.insert(lower, result.secret);
    else if (result.status == SecretStore::Status::NotFound)
        s.known.insert(lower, QString());
    else
        s.unknown.insert(lower);
}

} // namespace

bool keysAfterLoad(std::vector<Contact> &contacts)
{
    KeyState &s = keys();
    // First note what the file holds; the keyring is asked only afterwards, since its answer may
    // take a moment in which other work runs.
    bool clearKeysFound = false;
    QStringList toLearn;
    for (const Contact &contact : contacts) {
        const QString lower = contact.User.toLower();
        if (!contact.Key.isEmpty()) {
            if (!s.clearInFile.contains(lower))
                s.clearInFile.insert(lower, contact.Key);
            clearKeysFound = true;
        } else if (!toLearn.contains(lower)) {
            toLearn << lower;
        }
    }
    s.filling = true;
    const auto filled = qScopeGuard([&s] { s.filling = false; });
    for (const QString &lower : std::as_const(toLearn))
        learn(lower);
    for (Contact &contact : contacts) {
        if (contact.Key.isEmpty())
            contact.Key = s.known.value(contact.User.toLower());
    }
    return clearKeysFound && !SecretStore::inMemoryOnly();
}

bool keysAfterFileSaved(const std::vector<Contact> &contacts)
{
    KeyState &s = keys();
    if (s.filling)
        return false;
    bool clearKeyMoved = false;
    // Per user id, the first non-empty key among its contacts.
    QHash<QString, QString> wanted;
    for (const Contact &contact : contacts) {
        const QString lower = contact.User.toLower();
        if (!wanted.contains(lower) || wanted.value(lower).isEmpty())
            wanted.insert(lower, contact.Key);
    }
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
        const QString &lower = it.key();
        const QString &key = it.value();
        if (key.isEmpty() || s.unknown.contains(lower))
            continue;
        if (s.known.value(lower) == key && !s.clearInFile.contains(lower))
            continue;
        const SecretStore::Result result = call(Op::Write, lower, key);
        tellFallbackOnce();
        noteOutcome(result);
        if (!result.ok())
            continue;
        s.known.insert(lower, key);
        if (!result.inMemory)
            clearKeyMoved = s.clearInFile.remove(lower) || clearKeyMoved;
    }
    // Entries whose key was cleared, or whose contacts are all gone, leave the keyring.
    const QStringList held = s.known.keys();
    for (const QString &lower : held) {
        if (s.known.value(lower).isEmpty() || !wanted.value(lower).isEmpty() || s.unknown.contains(lower))
            continue;
        const SecretStore::Result result = call(Op::Delete, lower);
        noteOutcome(result);
        if (result.ok() || result.status == SecretStore::Status::NotFound)
            s.known.insert(lower, QString());
    }
    // A clear key the user has since changed or removed is no longer kept in the file.
    for (auto it = s.clearInFile.begin(); it != s.clearInFile.end();) {
        if (wanted.value(it.key()) != it.value())
            it = s.clearInFile.erase(it);
        else
            ++it;
    }
    return clearKeyMoved;
}

QList<StoreResult::Notice> takeKeyNotices()
{
    return std::exchange(keys().notices, {});
}

QString keyAttributeFor(const Contact &contact)
{
    const auto found = keys().clearInFile.constFind(contact.User.toLower());
    if (found != keys().clearInFile.constEnd() && found.value() == contact.Key)
        return contact.Key;
    return QString();
}

void keysReset()
{
    keys() = KeyState();
}

} // namespace gContacts::detail
