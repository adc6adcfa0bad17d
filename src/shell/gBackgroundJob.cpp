// The owner of the background scheduler and the server information loader, and the scheduler's clock.
#include "shell/gBackgroundJob.h"

#include "common/TotalSeconds.h"
#include "shell/ConnectionPoints.h"
#include "shell/cBackgroundJob.h"
#include "shell/gApp.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>

#include <memory>

namespace gBackgroundJob {

namespace {

struct State
{
    QPointer<cBackgroundJob> job;
    std::unique_ptr<ConnectionPoints::InfoLoader> loader;
    std::function<double()> clock;
    double scale = 1.0;
};

State &state()
{
    static State s;
    return s;
}

// Both statics are set at the first call. The scale covers the whole time since then: at scale 60,
// 2000 ms give start + 120 seconds, and a change of scale moves the clock at once.
double steadyNow()
{
    static const qint64 start = TotalSeconds::now();
    static QElapsedTimer elapsed = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return double(start) + double(elapsed.elapsed()) * state().scale / 1000.0;
}

} // namespace

cBackgroundJob *BackgroundJob()
{
    return state().job;
}

ConnectionPoints::InfoLoader *QLSInfoLoader()
{
    return state().loader.get();
}

void QLSInfoLoaderInit()
{
    gApp::gAppGuard(QStringLiteral("bBackgroundJob/M/QLSInfoLoaderInit"), [] {
        const auto &make = ConnectionPoints::points().makeInfoLoader;
        // With no factory connected the loader becomes nullptr; either way the assignment destroys
        // the previous one.
        state().loader = make ? make() : nullptr;
    });
}

void BackgroundInit()
{
    gApp::gAppGuard(QStringLiteral("bBackgroundJob/M/BackgroundInit"), [] {
        // The old job goes first, so the two never run side by side.
        delete state().job.data();
        auto *job = new cBackgroundJob(QCoreApplication::instance());
        // Stored before Init, so BackgroundJob() already returns the new job while Init runs.
        state().job = job;
        job->Init();
        job->setInterval(periodMs(cBackgroundJob::kFirstPeriodMs));
        job->setSingleShot(false);
        job->start();
    });
}

void BackgroundQuit()
{
    gApp::gAppGuard(QStringLiteral("bBackgroundJob/M/BackgroundQuit"), [] {
        // A dropped timer fires no more.
        delete state().job.data();
        state().job = nullptr;
    });
}

double now()
{
    // A replaced clock is used as it is, without the time scale.
    return state().clock ? state().clock() : steadyNow();
}

void setClock(std::function<double()> clock)
{
    state().clock = std::move(clock);
}

void setTimeScale(double factor)
{
    // Zero or less falls back to 1, which keeps periodMs from dividing by zero.
    state().scale = factor > 0 ? factor : 1.0;
}

int periodMs(int milliseconds)
{
    // At scale 1000, 3000 ms become 3; at 10000 the 0.3 would round to 0, so 1 ms is the least.
    return qMax(1, qRound(double(milliseconds) / state().scale));
}

} // namespace gBackgroundJob
