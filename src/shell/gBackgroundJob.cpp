// The owner of the background scheduler and the server information loader, and the scheduler's clock.
#include "shell/gBackgroundJob.h"

#include "shell/ConnectionPoints.h"
#include "shell/cBackgroundJob.h"
#include "shell/gApp.h"
#include "common/TotalSeconds.h"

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
};

State &state()
{
    static State s;
    return s;
}

double steadyNow()
{
    static const qint64 start = TotalSeconds::now();
    static QElapsedTimer elapsed = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return double(start) + double(elapsed.elapsed()) / 1000.0;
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
        state().loader = make ? make() : nullptr;
    });
}

void BackgroundInit()
{
    gApp::gAppGuard(QStringLiteral("bBackgroundJob/M/BackgroundInit"), [] {
        delete state().job.data();
        auto *job = new cBackgroundJob(QCoreApplication::instance());
        state().job = job;
        job->Init();
        job->setInterval(3000);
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
    return state().clock ? state().clock() : steadyNow();
}

void setClock(std::function<double()> clock)
{
    state().clock = std::move(clock);
}

} // namespace gBackgroundJob
