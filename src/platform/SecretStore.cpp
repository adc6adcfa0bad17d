#include "platform/SecretStore.h"

#include "common/gAppBase.h"
#include "platform/PlatformLog.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHash>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace SecretStore {

namespace {

enum class Operation
{
    Read,
    Write,
    Delete
};

struct State
{
    bool keyringSeen = false; // a keyring answered once; not asked again
    bool memoryOnly = false;  // no keyring this run: the in-memory store serves
    bool noticePending = false;
    // A blocking call gave up on the keyring and its job has not answered since: later blocking
    // calls give up at once instead of waiting their full time each.
    bool keyringSilent = false;
    QHash<QPair<QString, QString>, QString> memory;
};

State &state()
{
    static State s;
    return s;
}

const char *operationName(Operation operation)
{
    switch (operation) {
    case Operation::Read: return "read";
    case Operation::Write: return "write";
    case Operation::Delete: return "delete";
    }
    return "?";
}

void fallBackToMemory()
{
    State &s = state();
    if (s.memoryOnly)
        return;
    s.memoryOnly = true;
    s.noticePending = true;
    gApp::gAppLogX(
        QStringLiteral("SecretStore: no keyring service runs; secrets are kept in memory for this run."));
}

// Decides once per run whether the keyring or the memory serves.
bool useMemory()
{
    State &s = state();
    if (s.memoryOnly)
        return true;
    if (s.keyringSeen)
        return false;
    if (available()) {
        s.keyringSeen = true;
        return false;
    }
    fallBackToMemory();
    return true;
}

Result runInMemory(Operation operation, const QString &service, const QString &account, const QString &secret)
{
    auto &memory = state().memory;
    const QPair<QString, QString> key(service, account);
    Result result;
    result.inMemory = true;
    result.status = Status::Ok;
    switch (operation) {
    case Operation::Read: {
        const auto found = memory.constFind(key);
        if (found == memory.constEnd())
            result.status = Status::NotFound;
        else
            result.secret = found.value();
        break;
    }
    case Operation::Write: memory.insert(key, secret); break;
    case Operation::Delete: memory.remove(key); break;
    }
    return result;
}

// Runs done on the event loop unless its context has gone.
void deliver(QObject *context, const Callback &done, const Result &result)
{
    if (!done)
        return;
    const bool hadContext = context != nullptr;
    QPointer<QObject> guard(context);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [guard, hadContext, done, result] {
            if (!hadContext || guard)
                done(result);
        },
        Qt::QueuedConnection);
}

void start(Operation operation, const QString &service, const QString &account, const QString &secret,
           QObject *context, Callback done)
{
    if (useMemory()) {
        deliver(context, done, runInMemory(operation, service, account, secret));
        return;
    }

    QKeychain::Job *job = nullptr;
    switch (operation) {
    case Operation::Read: job = new QKeychain::ReadPasswordJob(service); break;
    case Operation::Write: {
        auto *write = new QKeychain::WritePasswordJob(service);
        write->setTextData(secret);
        job = write;
        break;
    }
    case Operation::Delete: job = new QKeychain::DeletePasswordJob(service); break;
    }
    job->setAutoDelete(true);
    // A secret must never land in a plain settings file.
    job->setInsecureFallback(false);
    job->setKey(account);

    const bool hadContext = context != nullptr;
    QPointer<QObject> guard(context);
    QObject::connect(
        job, &QKeychain::Job::finished, job,
        [operation, service, account, secret, guard, hadContext, done](QKeychain::Job *finished) {
            state().keyringSilent = false; // it answers again
            Result result;
            switch (finished->error()) {
            case QKeychain::NoError:
                result.status = Status::Ok;
                if (operation == Operation::Read)
                    result.secret = static_cast<QKeychain::ReadPasswordJob *>(finished)->textData();
                break;
            case QKeychain::EntryNotFound:
                result.status = operation == Operation::Delete ? Status::Ok : Status::NotFound;
                break;
            case QKeychain::NoBackendAvailable:
                fallBackToMemory();
                result = runInMemory(operation, service, account, secret);
                break;
            default:
                result.status = Status::Failed;
                result.errorText = finished->errorString();
                // Names and codes only: the secret stays out of every log.
                qCWarning(lcPlatform, "keyring %s of %s/%s failed with code %d", operationName(operation),
                          qUtf8Printable(service), qUtf8Printable(account), int(finished->error()));
                break;
            }
            if (done && (!hadContext || guard))
                done(result);
        });
    job->start();
}

// How long a blocking call waits for the keyring.
constexpr int kBlockingLimitMs = 3000;

Result runBlocking(Operation operation, const QString &service, const QString &account, const QString &secret)
{
    if (useMemory())
        return runInMemory(operation, service, account, secret);
    Result out;
    out.errorText = QStringLiteral("The keyring did not answer in time.");
    if (state().keyringSilent) {
        qCWarning(lcPlatform, "keyring %s of %s/%s not tried: the keyring has not answered yet",
                  operationName(operation), qUtf8Printable(service), qUtf8Printable(account));
        return out;
    }
    bool finished = false;
    QEventLoop loop;
    start(operation, service, account, secret, &loop, [&](const Result &result) {
        out = result;
        finished = true;
        loop.quit();
    });
    if (!finished) {
        // A keyring that does not answer must not hang the caller: give up after a while. The
        // job's late answer is dropped, since its context (the loop) is gone by then.
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        limit.start(kBlockingLimitMs);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        if (!finished) {
            qCWarning(lcPlatform, "keyring %s of %s/%s did not answer within %d ms", operationName(operation),
                      qUtf8Printable(service), qUtf8Printable(account), kBlockingLimitMs);
            out.status = Status::Failed;
            state().keyringSilent = true;
        }
    }
    return out;
}

} // namespace

void readSecret(const QString &service, const QString &account, QObject *context, Callback done)
{
    start(Operation::Read, service, account, QString(), context, std::move(done));
}

void writeSecret(const QString &service, const QString &account, const QString &secret, QObject *context,
                 Callback done)
{
    start(Operation::Write, service, account, secret, context, std::move(done));
}

void deleteSecret(const QString &service, const QString &account, QObject *context, Callback done)
{
    start(Operation::Delete, service, account, QString(), context, std::move(done));
}

Result readSecretBlocking(const QString &service, const QString &account)
{
    return runBlocking(Operation::Read, service, account, QString());
}

Result writeSecretBlocking(const QString &service, const QString &account, const QString &secret)
{
    return runBlocking(Operation::Write, service, account, secret);
}

Result deleteSecretBlocking(const QString &service, const QString &account)
{
    return runBlocking(Operation::Delete, service, account, QString());
}

bool inMemoryOnly()
{
    return state().memoryOnly;
}

bool takeFallbackNotice()
{
    State &s = state();
    const bool pending = s.noticePending;
    s.noticePending = false;
    return pending;
}

} // namespace SecretStore
