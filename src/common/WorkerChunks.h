#pragma once

#include <QtGlobal>

#include <functional>

// Runs work split into chunks on the worker threads of the global thread pool and on the calling
// thread at once, and returns when every chunk is done: a start-up that needs all the results
// before it goes on waits on the workers, never on an event loop. work(chunk) runs once per chunk
// index, on any thread, and must touch nothing the other chunks touch (each writes its own part of
// the results). A worker that the pool starts only after the work is over finds nothing left; it
// never calls work. At most helpers workers take part: each thread that measures or draws text keeps
// fonts and glyphs of its own.
namespace WorkerChunks {

void run(qsizetype chunks, const std::function<void(qsizetype chunk)> &work, int helpers);

// The number of chunks of at most size items that count items make.
constexpr qsizetype chunksOf(qsizetype count, qsizetype size)
{
    return count <= 0 ? 0 : (count + size - 1) / size;
}

} // namespace WorkerChunks
