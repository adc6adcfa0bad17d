#include "platform/SecretStore.h"

#include "platform/PlatformLog.h"

#include "platform/SecretBackend.h"

#include <QCoreApplication>
#include <QHash>
#include <QObject>
#include <QPair>
#include <QPointer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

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
    QHash<QPair<QString, QString>, QString> memory;
};

State &state()
{
    static State s;
    return s;
}

// A blocking call gave up on the keyring and the worker has not finished a call since: later
// blocking calls give up at once instead of waiting their full time each. Cleared by the worker.
std::atomic<bool> g_keyringSilent{false};
// The worker has finished a call: the keyring service is up and answers.
std::atomic<bool> g_keyringAnswered{false};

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
    platformLogInfo(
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

// ---- the worker thread ----
// The keyring's calls block until the keyring answers; they run one after the other on one thread
// of their own, so the caller's thread never runs an event loop while it waits.

using Finish = std::function<void(const SecretBackend::Answer &)>;

struct Job
{
    Operation operation;
    std::string service;
    std::string account;
    std::string secret;
    Finish finish; // runs on the worker thread
};

class Worker
{
public:
    void post(Job job)
    {
        {
            std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(job));
            if (!m_thread.joinable())
                m_thread = std::thread([this] { run(); });
        }
        m_wake.notify_one();
    }

private:
    void run()
    {
        for (;;) {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return !m_jobs.empty(); });
            Job job = std::move(m_jobs.front());
            m_jobs.pop_front();
            lock.unlock();
            SecretBackend::Answer answer;
            switch (job.operation) {
            case Operation::Read: answer = SecretBackend::lookup(job.service, job.account); break;
            case Operation::Write: answer = SecretBackend::store(job.service, job.account, job.secret); break;
            case Operation::Delete: answer = SecretBackend::remove(job.service, job.account); break;
            }
            // The copy of the secret is not kept longer than the call.
            std::fill(job.secret.begin(), job.secret.end(), '\0');
            job.finish(answer);
            // It answers again. Cleared after the answer is handed over, so a caller that gave up
            // just before cannot mark the keyring silent after this.
            g_keyringSilent = false;
            g_keyringAnswered = true;
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    std::thread m_thread;
};

Worker &worker()
{
    // Never destroyed: a call the keyring never answers keeps the thread inside libsecret until the
    // process ends, and joining it at exit would hang the quit.
    static Worker *w = new Worker;
    return *w;
}

Job makeJob(Operation operation, const QString &service, const QString &account, const QString &secret,
            Finish finish)
{
    return {operation, service.toStdString(), account.toStdString(), secret.toStdString(), std::move(finish)};
}

// Turns the keyring's answer into the caller's result; runs on the caller's thread.
Result toResult(Operation operation, const QString &service, const QString &account, const QString &secret,
                const SecretBackend::Answer &answer)
{
    Result result;
    switch (answer.outcome) {
    case SecretBackend::Outcome::Ok:
        result.status = Status::Ok;
        if (operation == Operation::Read)
            result.secret = QString::fromStdString(answer.secret);
        break;
    case SecretBackend::Outcome::NotFound:
        result.status = operation == Operation::Delete ? Status::Ok : Status::NotFound;
        break;
    case SecretBackend::Outcome::NoKeyring:
        fallBackToMemory();
        result = runInMemory(operation, service, account, secret);
        break;
    case SecretBackend::Outcome::Failed:
        result.status = Status::Failed;
        result.errorText = QString::fromStdString(answer.error);
        // Names only: the secret stays out of every log.
        qCWarning(lcPlatform, "keyring %s of %s/%s failed: %s", operationName(operation),
                  qUtf8Printable(service), qUtf8Printable(account), answer.error.c_str());
        break;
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
    const bool hadContext = context != nullptr;
    QPointer<QObject> guard(context);
    worker().post(makeJob(
        operation, service, account, secret,
        [operation, service, account, secret, guard, hadContext, done](const SecretBackend::Answer &answer) {
            // Back on the event loop's thread, in the order the calls were made.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [operation, service, account, secret, guard, hadContext, done, answer] {
                    const Result result = toResult(operation, service, account, secret, answer);
                    if (done && (!hadContext || guard))
                        done(result);
                },
                Qt::QueuedConnection);
        }));
}

// How long a blocking call waits for the keyring. The first call of a run may have to start the
// keyring service (D-Bus activation just after login, on a busy machine), which takes far longer
// than an answer from a running one; giving up too early would tell the user that their passwords
// cannot be kept.
WaitLimits g_waitLimits;

// What a blocking call and the worker share: the answer, once it has come.
struct Waiter
{
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    SecretBackend::Answer answer;
};

Result runBlocking(Operation operation, const QString &service, const QString &account, const QString &secret)
{
    if (useMemory())
        return runInMemory(operation, service, account, secret);
    Result out;
    out.errorText = QStringLiteral("The keyring did not answer in time.");
    if (g_keyringSilent) {
        qCWarning(lcPlatform, "keyring %s of %s/%s not tried: the keyring has not answered yet",
                  operationName(operation), qUtf8Printable(service), qUtf8Printable(account));
        return out;
    }
    // Shared with the worker: a late answer lands here after this call has given up.
    auto waiter = std::make_shared<Waiter>();
    worker().post(makeJob(operation, service, account, secret, [waiter](const SecretBackend::Answer &answer) {
        {
            std::lock_guard lock(waiter->mutex);
            waiter->answer = answer;
            waiter->done = true;
        }
        waiter->answered.notify_one();
    }));
    std::unique_lock lock(waiter->mutex);
    // Nothing is dispatched meanwhile: no timer, socket or window event runs inside this wait.
    const int limitMs = g_keyringAnswered ? g_waitLimits.answeringMs : g_waitLimits.firstContactMs;
    if (!waiter->answered.wait_for(lock, std::chrono::milliseconds(limitMs),
                                   [&waiter] { return waiter->done; })) {
        // A keyring that does not answer must not hang the caller: give up after a while.
        qCWarning(lcPlatform, "keyring %s of %s/%s did not answer within %d ms", operationName(operation),
                  qUtf8Printable(service), qUtf8Printable(account), limitMs);
        g_keyringSilent = true; // under the waiter's lock: see Worker::run
        return out;
    }
    const SecretBackend::Answer answer = waiter->answer;
    lock.unlock();
    return toResult(operation, service, account, secret, answer);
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

void setWaitLimits(const WaitLimits &limits)
{
    g_waitLimits = limits;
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
