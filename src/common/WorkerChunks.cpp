/*
 * Hands out chunk indexes from one shared atomic counter: the calling thread and the pool's
 * workers each take the next free index until the count is used up, then the caller sleeps on a
 * condition until the finished count matches.
 */
#include "common/WorkerChunks.h"

#include <QMutex>
#include <QThreadPool>
#include <QWaitCondition>

#include <algorithm>
#include <atomic>
#include <memory>

namespace WorkerChunks {

namespace {

struct Shared
{
    explicit Shared(qsizetype count, std::function<void(qsizetype)> job) : chunks(count), work(std::move(job))
    {}
    const qsizetype chunks;
    const std::function<void(qsizetype)> work;
    std::atomic<qsizetype> next{0};
    QMutex mutex;
    QWaitCondition allDone;
    qsizetype finished = 0;
};

// Takes chunks until none is left.
void take(Shared &shared)
{
    for (qsizetype chunk = shared.next.fetch_add(1); chunk < shared.chunks;
         chunk = shared.next.fetch_add(1)) {
        shared.work(chunk);
        // Counting under the mutex keeps the last wake-up from falling between the caller's test
        // and its sleep in run.
        const QMutexLocker lock(&shared.mutex);
        if (++shared.finished == shared.chunks)
            shared.allDone.wakeAll();
    }
}

} // namespace

void run(qsizetype chunks, const std::function<void(qsizetype chunk)> &work, int helpers)
{
    if (chunks <= 0)
        return;
    // The workers hold the state: one the pool starts late still finds it, and nothing left in it.
    auto shared = std::make_shared<Shared>(chunks, work);
    QThreadPool *pool = QThreadPool::globalInstance();
    // One less than the chunks, as the caller works too: 4 chunks, 8 helpers and a pool of 2
    // threads start 2 workers.
    const qsizetype started = std::min<qsizetype>({chunks - 1, helpers, pool->maxThreadCount()});
    for (qsizetype i = 0; i < started; ++i)
        pool->start([shared] { take(*shared); });
    take(*shared);
    const QMutexLocker lock(&shared->mutex);
    while (shared->finished < shared->chunks)
        shared->allDone.wait(&shared->mutex);
}

} // namespace WorkerChunks
