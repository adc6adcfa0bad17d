// The frame cutter of the server clients against the plainest possible cutter (append the chunk,
// memchr for byte 3). Target: at most 3x. A cutter that rescans its buffer or moves the rest of it
// once per frame shows as a ratio far above that.
#include "net/ServerFrames.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>

#include <cstdio>
#include <cstring>

namespace {

QList<QByteArray> chunked(const QByteArray &stream, qsizetype size)
{
    QList<QByteArray> out;
    for (qsizetype at = 0; at < stream.size(); at += size)
        out << stream.mid(at, size);
    return out;
}

// The baseline: appends each chunk and finds the end marks with memchr, keeping a start offset; each
// frame is handed out as a copy, as any cutter must hand it to its reader.
qint64 baseline(const QList<QByteArray> &chunks, qsizetype &frames)
{
    QElapsedTimer timer;
    timer.start();
    QByteArray buffer;
    qsizetype start = 0;
    qsizetype scan = 0;
    frames = 0;
    for (const QByteArray &chunk : chunks) {
        buffer.append(chunk);
        while (const void *hit = std::memchr(buffer.constData() + scan, 3, size_t(buffer.size() - scan))) {
            scan = static_cast<const char *>(hit) - buffer.constData() + 1;
            const QByteArray frame = buffer.mid(start, scan - start);
            frames += frame.isEmpty() ? 0 : 1;
            start = scan;
        }
        scan = buffer.size();
        if (start == buffer.size()) {
            buffer.clear();
            start = scan = 0;
        }
    }
    return timer.nsecsElapsed();
}

qint64 cutter(const QList<QByteArray> &chunks, qsizetype &frames)
{
    QElapsedTimer timer;
    timer.start();
    ServerFrames frameCutter;
    QList<QByteArray> payloads;
    frames = 0;
    for (const QByteArray &chunk : chunks) {
        frameCutter.feed(chunk, payloads);
        frames += payloads.size();
        payloads.clear();
    }
    return timer.nsecsElapsed();
}

bool report(const char *name, const QByteArray &stream, qsizetype chunkSize)
{
    const QList<QByteArray> chunks = chunked(stream, chunkSize);
    qsizetype baseFrames = 0;
    qsizetype cutFrames = 0;
    qint64 base = 0;
    qint64 cut = 0;
    for (int round = 0; round < 3; ++round) { // alternating, best of three each
        const qint64 b = baseline(chunks, baseFrames);
        const qint64 c = cutter(chunks, cutFrames);
        base = round == 0 ? b : qMin(base, b);
        cut = round == 0 ? c : qMin(cut, c);
    }
    const double ratio = double(cut) / double(qMax<qint64>(base, 1));
    std::printf("%-28s chunk %7lld  frames %6lld/%6lld  baseline %9.3f ms  cutter %9.3f ms  ratio %5.2f %s\n", name,
                static_cast<long long>(chunkSize), static_cast<long long>(cutFrames),
                static_cast<long long>(baseFrames), base / 1e6, cut / 1e6, ratio, ratio <= 3.0 ? "ok" : "OVER 3x");
    return ratio <= 3.0 && cutFrames == baseFrames;
}

} // namespace

int main()
{
    QByteArray small;
    const QByteArray payload(1024, 'n');
    for (int i = 0; i < 20000; ++i)
        small.append(char(2)).append(payload).append(char(3));
    QByteArray big;
    big.append(char(2)).append(QByteArray(4 * 1024 * 1024 - 8, 'b')).append(char(3));

    bool ok = true;
    ok &= report("20,000 frames of 1 KiB", small, small.size());
    for (qsizetype size : {16, 1460, 65536})
        ok &= report("20,000 frames of 1 KiB", small, size);
    ok &= report("one 4 MiB frame", big, 1460);
    return ok ? 0 : 1;
}
