// Note text drawn on worker threads ahead of the first paints.
#include "notes/faces/gNoteBuild.h"

#include "notes/faces/gNoteBuild_p.h"
#include "notes/stores/cNote.h"
#include "notes/stores/cTheme.h"

#include <QCoreApplication>
#include <QMutex>
#include <QPainter>
#include <QThreadPool>
#include <QWaitCondition>

#include <cstring>
#include <deque>

namespace gNoteBuild {

struct TextJob
{
    // Waiting for its turn, Ready (its inputs gathered, its picture made) for a worker, being
    // drawn, drawn; Dropped once taken or let go.
    enum class State
    {
        Waiting,
        Ready,
        Drawing,
        Done,
        Dropped
    };
    State state = State::Waiting;
    std::function<TextInputs()> gather; // GUI thread, while Waiting
    bool gathered = false;
    qsizetype bytes = 0;
    // The inputs, the job's own copies.
    QImage picture; // the picture without the text, shared with the window
    qint64 pictureKey = 0;
    cTheme theme;
    cNote note; // only the fields the text shows
    bool alarming = false;
    int width = 0;
    int bodyHeight = 0;
    detail::TextLook look;
    QImage drawn; // made on the GUI thread when the job is ready, drawn by a worker
};

namespace {

// Pictures made for jobs and not yet taken, at most this many bytes (some 80 notes of 200 x 120);
// the jobs beyond wait. Drawn ahead of the paints, not ahead of the windows.
constexpr qsizetype kBudget = 8LL * 1024 * 1024;
// Each worker keeps fonts and glyphs of its own.
constexpr int kWorkers = 3;
// Workers are started for this many ready jobs at once (a worker goes on while there are more).
constexpr size_t kBatch = 16;

struct Queue
{
    QMutex mutex;
    QWaitCondition changed;                       // a job drawn, a worker ended
    std::deque<std::shared_ptr<TextJob>> waiting; // for their turn
    std::deque<std::shared_ptr<TextJob>> ready;   // for a worker
    qsizetype held = 0;                           // bytes of the pictures made for jobs and not taken
    int workers = 0;                              // started, or queued in the pool
    int drawing = 0;                              // jobs a worker draws right now
    bool stopped = false;
    bool paused = false; // jobs queue up, none is gathered or drawn
    bool hooked = false;
};

Queue &queue()
{
    // Never destroyed: a worker the pool starts only as the program ends still finds it (and
    // nothing to do).
    static Queue *q = new Queue;
    return *q;
}

// The next ready job, dropped ones passed over; null when none. Under the mutex.
std::shared_ptr<TextJob> nextReady(Queue &q)
{
    while (!q.stopped && !q.ready.empty()) {
        std::shared_ptr<TextJob> job = std::move(q.ready.front());
        q.ready.pop_front();
        if (job->state == TextJob::State::Ready)
            return job;
    }
    return nullptr;
}

void draw(TextJob &job)
{
    // The picture without text copied in, then the text over it (pixels only: the rest of the
    // picture's settings were copied when it was made).
    std::memcpy(job.drawn.bits(), job.picture.constBits(), size_t(job.picture.sizeInBytes()));
    job.picture = QImage();
    QPainter g(&job.drawn);
    detail::drawTextAlone(g, job.theme, job.note, job.width, job.bodyHeight, job.look);
}

void work()
{
    Queue &q = queue();
    QMutexLocker lock(&q.mutex);
    for (std::shared_ptr<TextJob> job = nextReady(q); job; job = nextReady(q)) {
        job->state = TextJob::State::Drawing;
        ++q.drawing;
        lock.unlock();
        draw(*job);
        lock.relock();
        --q.drawing;
        job->state = TextJob::State::Done;
        q.changed.wakeAll();
    }
    --q.workers;
    q.changed.wakeAll();
}

// The fields of a note its text shows: a job keeps copies of these only, and its drawing still
// fits the note while they are the same.
void copyShownFields(cNote &to, const cNote &from)
{
    to.From = from.From;
    to.FromHost = from.FromHost;
    to.DateCreated = from.DateCreated;
    to.DateModified = from.DateModified;
    to.Origin = from.Origin;
    to.Message = from.Message;
    to.AlarmActive = from.AlarmActive;
    to.Locked = from.Locked;
    to.IsNew = from.IsNew;
}

bool sameShownFields(const cNote &a, const cNote &b)
{
    return a.From == b.From && a.FromHost == b.FromHost && a.DateCreated == b.DateCreated &&
           a.DateModified == b.DateModified && a.Origin == b.Origin && a.Message == b.Message &&
           a.AlarmActive == b.AlarmActive && a.Locked == b.Locked && a.IsNew == b.IsNew;
}

// The window's inputs copied into the job; false when there is nothing to draw here.
bool gatherInto(TextJob &job)
{
    job.gathered = true;
    const TextInputs in = std::exchange(job.gather, nullptr)();
    if (!in.theme || !in.note || in.note->Collapsed || in.picture.isNull() || in.width < 1)
        return false;
    const cNote &note = *in.note;
    job.picture = in.picture;
    job.pictureKey = in.picture.cacheKey();
    job.bytes = in.picture.sizeInBytes();
    job.theme = *in.theme;
    copyShownFields(job.note, note);
    job.alarming = in.alarming;
    job.width = in.width;
    job.bodyHeight = in.bodyHeight;
    job.look =
        detail::textLook(job.theme, job.note, job.alarming, job.width, in.kept ? &in.kept->dates : nullptr);
    return true;
}

// Readies the waiting jobs that the budget allows, in order, here on the GUI thread: their inputs
// gathered now (what the window holds when its turn comes), their pictures made here (a picture a
// worker made would stay with that worker's heap once freed). Starts workers for a batch of them,
// or for any when flush. Under the mutex.
void pump(Queue &q, bool flush)
{
    while (q.paused && !q.waiting.empty() && q.waiting.front()->state != TextJob::State::Waiting)
        q.waiting.pop_front();
    if (q.paused)
        return;
    while (!q.stopped && !q.waiting.empty()) {
        const std::shared_ptr<TextJob> job = q.waiting.front();
        if (job->state != TextJob::State::Waiting) {
            q.waiting.pop_front();
            continue;
        }
        if (!job->gathered && !gatherInto(*job)) {
            job->state = TextJob::State::Dropped; // drawn by the window itself
            q.waiting.pop_front();
            continue;
        }
        if (q.held > 0 && q.held + job->bytes > kBudget)
            break;
        q.waiting.pop_front();
        QImage drawn(job->picture.size(), job->picture.format());
        if (drawn.isNull() || drawn.bytesPerLine() != job->picture.bytesPerLine()) {
            job->state = TextJob::State::Dropped;
            continue;
        }
        drawn.setDevicePixelRatio(job->picture.devicePixelRatio());
        drawn.setDotsPerMeterX(job->picture.dotsPerMeterX());
        drawn.setDotsPerMeterY(job->picture.dotsPerMeterY());
        job->drawn = std::move(drawn);
        job->state = TextJob::State::Ready;
        q.held += job->bytes;
        q.ready.push_back(job);
    }
    if (q.stopped || q.ready.empty() || (!flush && q.ready.size() < kBatch))
        return;
    const int wanted = int(std::min<size_t>(kWorkers, q.ready.size()));
    for (; q.workers < wanted; ++q.workers)
        QThreadPool::globalInstance()->start(work);
}

// Lets a job go, its pictures with it; waits for it while it is being drawn. Under the mutex.
void release(Queue &q, TextJob &job)
{
    while (job.state == TextJob::State::Drawing)
        q.changed.wait(&q.mutex);
    if (job.state == TextJob::State::Ready || job.state == TextJob::State::Done)
        q.held -= job.bytes;
    job.state = TextJob::State::Dropped;
    job.gather = nullptr;
    job.drawn = QImage();
    job.picture = QImage();
}

} // namespace

PreparedText::PreparedText(PreparedText &&other) noexcept : m_job(std::move(other.m_job)) {}

PreparedText &PreparedText::operator=(PreparedText &&other) noexcept
{
    if (this != &other) {
        drop();
        m_job = std::move(other.m_job);
    }
    return *this;
}

PreparedText::~PreparedText()
{
    drop();
}

PreparedText PreparedText::start(std::function<TextInputs()> gather)
{
    PreparedText prepared;
    Queue &q = queue();
    if (!q.hooked && QCoreApplication::instance()) {
        q.hooked = true;
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] { stopAll(); });
    }
    auto job = std::make_shared<TextJob>();
    job->gather = std::move(gather);
    // Paused for long (an opening that never ended), the queue stays short: the rest draw their own.
    constexpr size_t kMostWaiting = 8192;
    const QMutexLocker lock(&q.mutex);
    if (q.stopped || q.waiting.size() >= kMostWaiting)
        return prepared;
    q.waiting.push_back(job);
    prepared.m_job = std::move(job);
    pump(q, false);
    return prepared;
}

QImage PreparedText::take(const QImage &picture, const cNote &note, bool alarming, int width, int bodyHeight)
{
    const std::shared_ptr<TextJob> job = std::move(m_job);
    if (!job)
        return {};
    Queue &q = queue();
    const QMutexLocker lock(&q.mutex);
    const bool begun = job->state == TextJob::State::Drawing || job->state == TextJob::State::Done;
    // Drawn by the caller when not begun yet (sooner than waited for), or when anything it shows
    // changed since its inputs were gathered.
    const bool same = begun && job->pictureKey == picture.cacheKey() && job->alarming == alarming &&
                      job->width == width && job->bodyHeight == bodyHeight && !note.Collapsed &&
                      sameShownFields(job->note, note);
    QImage drawn;
    if (same) {
        while (job->state == TextJob::State::Drawing)
            q.changed.wait(&q.mutex);
        if (job->state == TextJob::State::Done)
            drawn = std::move(job->drawn);
    }
    release(q, *job);
    pump(q, true);
    return drawn;
}

bool PreparedText::isDrawn() const
{
    Queue &q = queue();
    const QMutexLocker lock(&q.mutex);
    if (m_job && !m_job->gathered)
        pump(q, true); // its turn may have come while no paint asked
    return m_job && m_job->state == TextJob::State::Done;
}

void PreparedText::drop()
{
    const std::shared_ptr<TextJob> job = std::move(m_job);
    if (!job)
        return;
    Queue &q = queue();
    const QMutexLocker lock(&q.mutex);
    release(q, *job);
    pump(q, false);
}

void PreparedText::pause(bool paused)
{
    Queue &q = queue();
    const QMutexLocker lock(&q.mutex);
    q.paused = paused;
    pump(q, true);
}

void PreparedText::stopAll()
{
    Queue &q = queue();
    QMutexLocker lock(&q.mutex);
    q.stopped = true;
    for (const auto *jobs : {&q.waiting, &q.ready}) {
        for (const std::shared_ptr<TextJob> &job : *jobs) {
            if (job->state != TextJob::State::Drawing)
                release(q, *job);
        }
    }
    q.waiting.clear();
    q.ready.clear();
    // Only a drawing uses fonts; a worker not begun yet finds nothing to do.
    while (q.drawing > 0)
        q.changed.wait(&q.mutex);
}

} // namespace gNoteBuild
