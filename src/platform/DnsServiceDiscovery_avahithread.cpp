// DNS-SD through Avahi's own client: one client for the whole program, on a thread of its own.
// Every call of Avahi's client that creates or frees something (the client itself, an entry group,
// a browser, a resolver) waits for the daemon's answer, up to 25 s, so none of them runs on the main
// thread: the objects hand their requests to this thread, which sends the answers back through the
// event loop.
#include "platform/DnsServiceDiscovery_avahi_p.h"

#include "platform/DnsServiceDiscovery.h"
#include "platform/DnsServiceDiscovery_p.h"

#include "platform/PlatformLog.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-client/publish.h>
#include <avahi-common/address.h>
#include <avahi-common/alternative.h>
#include <avahi-common/domain.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/simple-watch.h>
#include <avahi-common/strlst.h>

#include <sys/eventfd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QTimer>

namespace {

using namespace DnsSdAvahi;
using DnsSd::noteReachable;

// A collision on the network renames a registration; after this many names it has failed.
constexpr int maxRenames = 16;
// The daemon keeps at most 1,024 objects for one client (its default): past this many resolves open
// at once, the next ones wait for their turn.
constexpr std::size_t maxOpenResolves = 512;
// How long the program's end waits for the thread to end its client.
constexpr int kShutDownMs = 500;

int errorOf(int avahiError)
{
    switch (avahiError) {
    case AVAHI_OK: return kNoError;
    case AVAHI_ERR_NO_MEMORY: return kNoMemory;
    case AVAHI_ERR_COLLISION: return kNameConflict;
    case AVAHI_ERR_TIMEOUT:
    case AVAHI_ERR_NOT_FOUND: return kNoSuchRecord;
    case AVAHI_ERR_INVALID_HOST_NAME:
    case AVAHI_ERR_INVALID_DOMAIN_NAME:
    case AVAHI_ERR_INVALID_SERVICE_NAME:
    case AVAHI_ERR_INVALID_SERVICE_TYPE:
    case AVAHI_ERR_INVALID_PORT:
    case AVAHI_ERR_INVALID_RECORD:
    case AVAHI_ERR_INVALID_ADDRESS: return kBadParam;
    default: return kUnknown;
    }
}

// A name as DNS-SD hands it on: with its trailing dot.
QString dotted(const char *name)
{
    QString text = QString::fromUtf8(name ? name : "");
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    return text;
}

// The answers on their way to the main thread, taken there a slice at a time: a crowd of answers
// that came together never holds the event loop for long.
class Outbox
{
public:
    static Outbox &get();
    // Who takes them (the objects' side, the same for every answer).
    void setTaker(AnswerTaker taker);
    // From the worker's thread.
    void put(quint64 operation, Answer answer);

private:
    void take();

    std::mutex m_lock;
    std::deque<std::pair<quint64, Answer>> m_answers;
    AnswerTaker m_taker = nullptr;
    bool m_asked = false; // the main thread will look
};

// How long the main thread takes answers at a time.
constexpr int kAnswerSliceMs = 5;

Outbox &Outbox::get()
{
    static Outbox *outbox = new Outbox;
    return *outbox;
}

void Outbox::setTaker(AnswerTaker taker)
{
    const std::lock_guard<std::mutex> locked(m_lock);
    m_taker = taker;
}

void Outbox::put(quint64 operation, Answer answer)
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application)
        return;
    {
        const std::lock_guard<std::mutex> locked(m_lock);
        if (!m_taker)
            return;
        m_answers.emplace_back(operation, std::move(answer));
        if (std::exchange(m_asked, true))
            return;
    }
    QMetaObject::invokeMethod(
        application, [this] { take(); }, Qt::QueuedConnection);
}

void Outbox::take()
{
    QElapsedTimer slice;
    slice.start();
    for (;;) {
        std::pair<quint64, Answer> next;
        AnswerTaker taker = nullptr;
        {
            const std::lock_guard<std::mutex> locked(m_lock);
            if (m_answers.empty()) {
                m_asked = false;
                return;
            }
            next = std::move(m_answers.front());
            m_answers.pop_front();
            taker = m_taker;
        }
        taker(next.first, next.second);
        if (slice.elapsed() >= kAnswerSliceMs) {
            // The rest after the timers and sockets that wait.
            QTimer::singleShot(0, QCoreApplication::instance(), [this] { take(); });
            return;
        }
    }
}

// The one client and its thread. Everything below runs on that thread, except post().
class Worker
{
public:
    static Worker &get();
    // Runs job on the worker's thread; from any thread.
    void post(std::function<void(Worker &)> job);

    void open(quint64 number, const Request &request);
    void close(quint64 number);
    // Makes a client where there is none (the system bus is back, or was never reached).
    void connect();

private:
    struct Operation
    {
        quint64 number = 0;
        Request request;
        QByteArray name; // a registration's name, renamed after a collision on the network
        int renames = 0;
        bool started = false;
        AvahiEntryGroup *group = nullptr;
        AvahiServiceBrowser *browser = nullptr;
        AvahiServiceResolver *resolver = nullptr;
        Worker *worker = nullptr;
    };

    Worker();
    static void shutDown();
    void run();
    void answer(quint64 number, Answer answer);
    void fail(Operation &operation, int error, bool nameInUse = false);
    void start(Operation &operation);
    void startWaiting();
    bool addService(Operation &operation);
    void end(quint64 number);
    void endAll(int error);
    void clientState(AvahiClient *client, AvahiClientState state);

    static void onWake(AvahiWatch *, int fd, AvahiWatchEvent, void *userdata);
    static void onClient(AvahiClient *client, AvahiClientState state, void *userdata);
    static void onGroup(AvahiEntryGroup *group, AvahiEntryGroupState state, void *userdata);
    static void onBrowse(AvahiServiceBrowser *, AvahiIfIndex, AvahiProtocol, AvahiBrowserEvent event,
                         const char *name, const char *type, const char *domain, AvahiLookupResultFlags,
                         void *userdata);
    static void onResolve(AvahiServiceResolver *, AvahiIfIndex, AvahiProtocol, AvahiResolverEvent event,
                          const char *name, const char *type, const char *domain, const char *host,
                          const AvahiAddress *address, uint16_t port, AvahiStringList *text,
                          AvahiLookupResultFlags, void *userdata);

    AvahiSimplePoll *m_poll = nullptr;
    int m_wake = -1;
    std::mutex m_lock;
    std::deque<std::function<void(Worker &)>> m_jobs;
    bool m_quit = false;
    AvahiClient *m_client = nullptr;
    bool m_running = false;     // the client is connected and the daemon runs
    bool m_noDaemon = false;    // the client waits for a daemon to appear
    bool m_clientEnded = false; // freed once the dispatch that ended it has returned
    std::unordered_map<quint64, std::unique_ptr<Operation>> m_operations;
    std::deque<quint64> m_resolvesWaiting; // in their order
    std::size_t m_resolvesOpen = 0;
    std::thread m_thread;
    // The thread has ended its run (see shutDown).
    std::mutex m_endLock;
    std::condition_variable m_endedCv;
    bool m_ended = false;
};

Worker &Worker::get()
{
    static Worker *worker = new Worker;
    return *worker;
}

Worker::Worker()
{
    m_poll = avahi_simple_poll_new();
    m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_thread = std::thread([this] { run(); });
    // Ended with the application: the thread never outlives what it answers to.
    qAddPostRoutine(&Worker::shutDown);
}

void Worker::shutDown()
{
    Worker &worker = get();
    if (!worker.m_thread.joinable())
        return;
    worker.post([](Worker &w) {
        w.m_quit = true;
        avahi_simple_poll_quit(w.m_poll);
    });
    // A call under way waits for the daemon up to 25 s: the program does not wait for it to end. The
    // thread touches nothing of the application's once it has gone.
    std::unique_lock<std::mutex> locked(worker.m_endLock);
    if (worker.m_endedCv.wait_for(locked, std::chrono::milliseconds(kShutDownMs),
                                  [&] { return worker.m_ended; })) {
        locked.unlock();
        worker.m_thread.join();
        return;
    }
    qCWarning(lcPlatform, "DNS-SD: the program ends while a call to the daemon still waits for its answer");
    worker.m_thread.detach();
}

void Worker::post(std::function<void(Worker &)> job)
{
    {
        const std::lock_guard<std::mutex> locked(m_lock);
        m_jobs.push_back(std::move(job));
    }
    const eventfd_t one = 1;
    if (::eventfd_write(m_wake, one) != 0)
        qCWarning(lcPlatform, "DNS-SD: the request could not be handed on");
}

void Worker::run()
{
    const AvahiPoll *api = avahi_simple_poll_get(m_poll);
    AvahiWatch *wake = api->watch_new(api, m_wake, AVAHI_WATCH_IN, &Worker::onWake, this);
    while (!m_quit && avahi_simple_poll_iterate(m_poll, -1) == 0) {
        if (!m_clientEnded)
            continue;
        // The daemon or the bus went: the client that saw it goes, and a new one waits for the daemon.
        m_clientEnded = false;
        avahi_client_free(m_client);
        m_client = nullptr;
        connect();
    }
    endAll(kUnknown);
    if (m_client)
        avahi_client_free(m_client);
    m_client = nullptr;
    api->watch_free(wake);
    const std::lock_guard<std::mutex> locked(m_endLock);
    m_ended = true;
    m_endedCv.notify_all();
}

void Worker::onWake(AvahiWatch *, int fd, AvahiWatchEvent, void *userdata)
{
    auto *worker = static_cast<Worker *>(userdata);
    eventfd_t count = 0;
    if (::eventfd_read(fd, &count) != 0)
        return;
    std::deque<std::function<void(Worker &)>> jobs;
    {
        const std::lock_guard<std::mutex> locked(worker->m_lock);
        jobs.swap(worker->m_jobs);
    }
    for (const std::function<void(Worker &)> &job : jobs)
        job(*worker);
}

void Worker::connect()
{
    if (m_client || m_quit)
        return;
    int error = AVAHI_OK;
    m_running = m_noDaemon = false;
    // Without a daemon the client waits for one to appear, and says so when it does.
    m_client = avahi_client_new(avahi_simple_poll_get(m_poll), AVAHI_CLIENT_NO_FAIL, &Worker::onClient, this,
                                &error);
    if (!m_client)
        noteReachable(false, errorOf(error));
}

void Worker::onClient(AvahiClient *client, AvahiClientState state, void *userdata)
{
    static_cast<Worker *>(userdata)->clientState(client, state);
}

void Worker::clientState(AvahiClient *client, AvahiClientState state)
{
    // Called from inside avahi_client_new too, before it has returned the client.
    m_client = client;
    switch (state) {
    case AVAHI_CLIENT_S_RUNNING: {
        m_running = true;
        m_noDaemon = false;
        noteReachable(true, 0);
        // Registrations and browses start now (with a group kept, its service goes in again); the
        // resolves in their turn.
        std::vector<quint64> waiting;
        for (const auto &[number, operation] : m_operations) {
            if (!operation->started && operation->request.kind != Request::Kind::Resolve)
                waiting.push_back(number);
        }
        for (const quint64 number : waiting) {
            const auto found = m_operations.find(number);
            if (found != m_operations.end())
                start(*found->second);
        }
        startWaiting();
        break;
    }
    case AVAHI_CLIENT_S_REGISTERING:
    case AVAHI_CLIENT_S_COLLISION:
        // The daemon takes a new host name: the services go until it runs again.
        m_running = false;
        for (const auto &[number, operation] : m_operations) {
            if (operation->group) {
                avahi_entry_group_reset(operation->group);
                operation->started = false;
            }
        }
        break;
    case AVAHI_CLIENT_CONNECTING:
        m_running = false;
        m_noDaemon = true;
        noteReachable(false, kUnknown);
        endAll(kUnknown);
        break;
    case AVAHI_CLIENT_FAILURE:
        m_running = false;
        noteReachable(false, kUnknown);
        endAll(kUnknown);
        m_clientEnded = true;
        break;
    }
}

void Worker::answer(quint64 number, Answer answer)
{
    Outbox::get().put(number, std::move(answer));
}

void Worker::fail(Operation &operation, int error, bool nameInUse)
{
    Answer failed;
    failed.kind =
        operation.request.kind == Request::Kind::Register ? Answer::Kind::Registered : Answer::Kind::Failed;
    failed.error = error == kNoError ? kUnknown : error;
    failed.nameInUse = nameInUse;
    const quint64 number = operation.number;
    answer(number, std::move(failed));
    end(number);
}

void Worker::open(quint64 number, const Request &request)
{
    connect();
    auto operation = std::make_unique<Operation>();
    operation->number = number;
    operation->request = request;
    operation->name = request.name;
    operation->worker = this;
    Operation &opened = *operation;
    m_operations[number] = std::move(operation);
    if (!m_client || m_noDaemon) {
        fail(opened, kUnknown); // no daemon: refused as the daemon's absence is
        return;
    }
    // Else it starts now, or once the daemon has chosen its host name and the client runs.
    if (request.kind == Request::Kind::Resolve) {
        m_resolvesWaiting.push_back(number);
        startWaiting();
    } else if (m_running) {
        start(opened);
    }
}

void Worker::startWaiting()
{
    while (m_running && m_resolvesOpen < maxOpenResolves && !m_resolvesWaiting.empty()) {
        const quint64 number = m_resolvesWaiting.front();
        m_resolvesWaiting.pop_front();
        const auto found = m_operations.find(number);
        if (found != m_operations.end() && !found->second->started)
            start(*found->second);
    }
}

void Worker::start(Operation &operation)
{
    operation.started = true;
    const Request &request = operation.request;
    const char *domain = request.domain.isEmpty() ? nullptr : request.domain.constData();
    switch (request.kind) {
    case Request::Kind::Register:
        if (!operation.group)
            operation.group = avahi_entry_group_new(m_client, &Worker::onGroup, &operation);
        if (!operation.group) {
            fail(operation, errorOf(avahi_client_errno(m_client)));
            return;
        }
        addService(operation);
        return;
    case Request::Kind::Browse:
        operation.browser =
            avahi_service_browser_new(m_client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, request.type.constData(),
                                      domain, AvahiLookupFlags(0), &Worker::onBrowse, &operation);
        if (!operation.browser)
            fail(operation, errorOf(avahi_client_errno(m_client)));
        return;
    case Request::Kind::Resolve:
        // The local network speaks IPv4: the service's host is resolved to its IPv4 address.
        operation.resolver = avahi_service_resolver_new(
            m_client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, request.name.constData(), request.type.constData(),
            domain, AVAHI_PROTO_INET, AvahiLookupFlags(0), &Worker::onResolve, &operation);
        if (!operation.resolver)
            fail(operation, errorOf(avahi_client_errno(m_client)));
        else
            ++m_resolvesOpen;
        return;
    }
}

// Adds the registration's service under its name and commits it; false when it has failed (and
// was ended).
bool Worker::addService(Operation &operation)
{
    const Request &request = operation.request;
    AvahiStringList *text = request.text.isEmpty()
                                ? nullptr
                                : avahi_string_list_add_arbitrary(
                                      nullptr, reinterpret_cast<const uint8_t *>(request.text.constData()),
                                      std::size_t(request.text.size()));
    int error = avahi_entry_group_add_service_strlst(
        operation.group, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, AvahiPublishFlags(0),
        operation.name.constData(), request.type.constData(),
        request.domain.isEmpty() ? nullptr : request.domain.constData(),
        request.host.isEmpty() ? nullptr : request.host.constData(), request.port, text);
    avahi_string_list_free(text);
    if (error == AVAHI_ERR_COLLISION && operation.name == request.name) {
        // Another service of this daemon holds the name: refused at once, as the caller may choose another.
        fail(operation, kNameConflict, true);
        return false;
    }
    if (error == AVAHI_OK)
        error = avahi_entry_group_commit(operation.group);
    if (error != AVAHI_OK) {
        fail(operation, errorOf(error));
        return false;
    }
    return true;
}

void Worker::onGroup(AvahiEntryGroup *group, AvahiEntryGroupState state, void *userdata)
{
    auto &operation = *static_cast<Operation *>(userdata);
    Worker &worker = *operation.worker;
    if (state == AVAHI_ENTRY_GROUP_ESTABLISHED) {
        Answer registered;
        registered.kind = Answer::Kind::Registered;
        registered.name = QString::fromUtf8(operation.name);
        worker.answer(operation.number, std::move(registered));
    } else if (state == AVAHI_ENTRY_GROUP_COLLISION) {
        // Another computer holds the name: the daemon's next name for it, as it renames a clash.
        char *next = avahi_alternative_service_name(operation.name.constData());
        if (!next || ++operation.renames > maxRenames) {
            avahi_free(next);
            worker.fail(operation, kNameConflict);
            return;
        }
        operation.name = QByteArray(next);
        avahi_free(next);
        avahi_entry_group_reset(group);
        worker.addService(operation);
    } else if (state == AVAHI_ENTRY_GROUP_FAILURE) {
        worker.fail(operation, errorOf(avahi_client_errno(avahi_entry_group_get_client(group))));
    }
}

void Worker::onBrowse(AvahiServiceBrowser *browser, AvahiIfIndex, AvahiProtocol, AvahiBrowserEvent event,
                      const char *name, const char *type, const char *domain, AvahiLookupResultFlags,
                      void *userdata)
{
    auto &operation = *static_cast<Operation *>(userdata);
    Worker &worker = *operation.worker;
    if (event == AVAHI_BROWSER_FAILURE) {
        worker.fail(operation, errorOf(avahi_client_errno(avahi_service_browser_get_client(browser))));
        return;
    }
    if (event != AVAHI_BROWSER_NEW && event != AVAHI_BROWSER_REMOVE)
        return;
    Answer seen;
    seen.kind = event == AVAHI_BROWSER_NEW ? Answer::Kind::Found : Answer::Kind::Lost;
    seen.name = QString::fromUtf8(name ? name : "");
    seen.type = dotted(type);
    seen.domain = dotted(domain);
    worker.answer(operation.number, std::move(seen));
}

void Worker::onResolve(AvahiServiceResolver *resolver, AvahiIfIndex, AvahiProtocol, AvahiResolverEvent event,
                       const char *, const char *, const char *, const char *host,
                       const AvahiAddress *address, uint16_t port, AvahiStringList *text,
                       AvahiLookupResultFlags, void *userdata)
{
    auto &operation = *static_cast<Operation *>(userdata);
    Worker &worker = *operation.worker;
    if (event != AVAHI_RESOLVER_FOUND) {
        worker.fail(operation, errorOf(avahi_client_errno(avahi_service_resolver_get_client(resolver))));
        return;
    }
    if (!address || address->proto != AVAHI_PROTO_INET) {
        qCWarning(lcPlatform, "no IPv4 address for a resolved DNS-SD service host");
        worker.fail(operation, kNoSuchRecord);
        return;
    }
    char printed[AVAHI_ADDRESS_STR_MAX] = {};
    avahi_address_snprint(printed, sizeof printed, address);
    // The TXT record as it travels, so its strings read as DNS-SD gives them.
    QByteArray record(int(avahi_string_list_serialize(text, nullptr, 0)), '\0');
    avahi_string_list_serialize(text, record.data(), std::size_t(record.size()));
    Answer resolved;
    resolved.kind = Answer::Kind::Resolved;
    resolved.address = QString::fromLatin1(printed);
    resolved.port = port;
    resolved.text =
        DnsServiceDiscovery::textOfRecord(reinterpret_cast<const unsigned char *>(record.constData()),
                                          quint16(std::min<qsizetype>(record.size(), 65535)));
    resolved.host = QString::fromUtf8(host ? host : "");
    worker.answer(operation.number, std::move(resolved));
}

void Worker::close(quint64 number)
{
    end(number);
}

// The operation's objects go (a registration is withdrawn); nothing more comes from it.
void Worker::end(quint64 number)
{
    const auto found = m_operations.find(number);
    if (found == m_operations.end())
        return;
    const std::unique_ptr<Operation> operation = std::move(found->second);
    m_operations.erase(found);
    if (operation->group)
        avahi_entry_group_free(operation->group);
    if (operation->browser)
        avahi_service_browser_free(operation->browser);
    if (operation->resolver) {
        avahi_service_resolver_free(operation->resolver);
        --m_resolvesOpen;
        startWaiting();
    }
}

// The daemon went: every operation hears it once and has ended.
void Worker::endAll(int error)
{
    std::vector<quint64> numbers;
    numbers.reserve(m_operations.size());
    for (const auto &[number, operation] : m_operations)
        numbers.push_back(number);
    for (const quint64 number : numbers) {
        const auto found = m_operations.find(number);
        if (found != m_operations.end())
            fail(*found->second, error);
    }
}

} // namespace

namespace DnsSdAvahi {

void open(AnswerTaker taker, quint64 operation, const Request &request)
{
    Outbox::get().setTaker(taker);
    Worker::get().post([operation, request](Worker &w) { w.open(operation, request); });
}

void close(quint64 operation)
{
    Worker::get().post([operation](Worker &w) { w.close(operation); });
}

void connect()
{
    Worker::get().post([](Worker &w) { w.connect(); });
}

} // namespace DnsSdAvahi
