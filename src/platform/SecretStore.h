#pragma once

#include <functional>

#include <QString>

class QObject;

// Keeps the program's secrets (account passwords, keys) in the system keyring, one item per
// service and account name. When no keyring service runs, secrets are kept in memory for this run
// only; callers learn of it once through takeFallbackNotice() and tell the user. A secret is never
// written to a log.
namespace SecretStore {

enum class Status
{
    Ok,       // done; for a read, secret holds the value
    NotFound, // a read found no item (deleting a missing item is Ok)
    Failed    // the keyring refused or failed; errorText says why
};

struct Result
{
    Status status = Status::Failed;
    QString secret;        // the value read; empty for writes and deletes
    QString errorText;     // why it failed, for the user; never holds a secret
    bool inMemory = false; // served by the in-memory store, because no keyring runs
    bool ok() const { return status == Status::Ok; }
};

using Callback = std::function<void(const Result &)>;

// Is a keyring service running (or startable) for this session?
bool available();

// Asynchronous forms: done runs later on the event loop, never before the call returns, and is
// dropped when context is destroyed first. A null context means done always runs. Operations
// started one after the other finish in that order.
void readSecret(const QString &service, const QString &account, QObject *context, Callback done);
void writeSecret(const QString &service, const QString &account, const QString &secret, QObject *context,
                 Callback done);
void deleteSecret(const QString &service, const QString &account, QObject *context, Callback done);

// Blocking forms for start-up code that cannot go on without the answer. The keyring call runs on
// the adapter's worker thread while the caller waits on a condition: no event loop runs and nothing
// is dispatched meanwhile (no timer, socket, signal or window event). After a while without an
// answer (WaitLimits) they give up with Status::Failed; until that keyring answers again, later blocking
// calls give up at once, so a hanging keyring costs one wait, not one per secret.
Result readSecretBlocking(const QString &service, const QString &account);
Result writeSecretBlocking(const QString &service, const QString &account, const QString &secret);
Result deleteSecretBlocking(const QString &service, const QString &account);

// How long a blocking call waits: until the keyring has answered once in this run (it may first
// have to be started), and after that. Tests shorten them.
struct WaitLimits
{
    int firstContactMs = 20000;
    int answeringMs = 3000;
};
void setWaitLimits(const WaitLimits &limits);

// True once the keyring was found missing; from then on this run keeps secrets in memory.
bool inMemoryOnly();
// True exactly once after secrets fell back to memory, so the caller tells the user once.
bool takeFallbackNotice();

} // namespace SecretStore
