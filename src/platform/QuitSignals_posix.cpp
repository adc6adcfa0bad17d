#include "platform/QuitSignals.h"

#include <atomic>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

#include <QObject>
#include <QSocketNotifier>

namespace QuitSignals {

namespace {

int g_pipe[2] = {-1, -1};
// Requests that arrived, counted in the handler (a lock-free atomic is safe there), and those
// handed to onQuit; the two paths of delivery share them, so each request is delivered once.
std::atomic<unsigned> g_arrived{0};
unsigned g_delivered = 0;
std::function<void()> g_onQuit;

static_assert(std::atomic<unsigned>::is_always_lock_free);

void onSignal(int)
{
    g_arrived.fetch_add(1, std::memory_order_relaxed);
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_pipe[0], &byte, 1);
}

} // namespace

bool available()
{
    return true;
}

void install(QObject *context, std::function<void()> onQuit)
{
    if (g_pipe[0] >= 0)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_pipe) != 0)
        return;
    g_onQuit = std::move(onQuit);
    auto *notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, context);
    // Stays armed: a second request while quitting reaches onQuit too, which must ignore it.
    QObject::connect(notifier, &QSocketNotifier::activated, context, [] {
        char byte;
        [[maybe_unused]] const auto got = ::read(g_pipe[1], &byte, 1);
        deliverPending();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &action, nullptr);
}

bool deliverPending()
{
    const unsigned arrived = g_arrived.load(std::memory_order_relaxed);
    if (arrived == g_delivered || !g_onQuit)
        return false;
    g_delivered = arrived;
    g_onQuit();
    return true;
}

bool pending()
{
    return g_arrived.load(std::memory_order_relaxed) != g_delivered;
}

} // namespace QuitSignals
