// The pixel memory of the pictures a face build makes. A build makes a face, a mask and often a
// light of the note's size, and lets all but the window image go at its end: memory of that size
// straight back from the allocator costs a page fault for every 4 KiB written (the allocator gives
// blocks this big back to the system), more than the drawing itself. Memory let go is kept for
// the next build instead.
#include "notes/faces/gNoteBuild_p.h"

#include <QMutex>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace gNoteBuild::detail {

namespace {

// Kept while let go: a few pictures, at most this many bytes (a face, a mask and a light of a
// 1920 x 1080 note; some 300 of a usual note's size).
constexpr size_t kKeptBytes = 32u * 1024 * 1024;
constexpr size_t kKeptBlocks = 8;

struct Block
{
    uchar *data = nullptr;
    size_t bytes = 0;
};

struct Pool
{
    QMutex mutex;
    std::vector<Block *> free; // the most recent last
    size_t freeBytes = 0;
};

Pool &pool()
{
    // Never destroyed: a picture let go as the program ends still finds it.
    static Pool *p = new Pool;
    return *p;
}

// A picture may be let go on any thread (the text workers hold copies).
void letGo(void *info)
{
    auto *block = static_cast<Block *>(info);
    Pool &p = pool();
    {
        const QMutexLocker lock(&p.mutex);
        if (block->bytes <= kKeptBytes) {
            while (!p.free.empty() &&
                   (p.free.size() >= kKeptBlocks || p.freeBytes + block->bytes > kKeptBytes)) {
                Block *oldest = p.free.front();
                p.free.erase(p.free.begin());
                p.freeBytes -= oldest->bytes;
                std::free(oldest->data);
                delete oldest;
            }
            p.free.push_back(block);
            p.freeBytes += block->bytes;
            return;
        }
    }
    std::free(block->data);
    delete block;
}

Block *takeBlock(size_t bytes)
{
    Pool &p = pool();
    {
        const QMutexLocker lock(&p.mutex);
        for (size_t i = p.free.size(); i-- > 0;) {
            if (p.free[i]->bytes != bytes)
                continue;
            Block *found = p.free[i];
            p.free.erase(p.free.begin() + qsizetype(i));
            p.freeBytes -= bytes;
            return found;
        }
    }
    auto *data = static_cast<uchar *>(std::malloc(bytes));
    if (!data)
        return nullptr;
    return new Block{data, bytes};
}

} // namespace

QImage newPicture(const QSize &size, QImage::Format format)
{
    const int w = std::max(1, size.width()), h = std::max(1, size.height());
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied)
        return QImage(w, h, format);
    const qsizetype line = qsizetype(w) * 4;
    Block *block = takeBlock(size_t(line) * size_t(h));
    if (!block)
        return QImage(w, h, format); // as null as the allocator's own answer would be
    return QImage(block->data, w, h, line, format, letGo, block);
}

void ownBlank(QImage &image)
{
    if (image.isDetached())
        return;
    const double ratio = image.devicePixelRatio();
    image = newPicture(image.size(), image.format());
    image.setDevicePixelRatio(ratio);
}

void ownPixels(QImage &image)
{
    if (image.isNull() || image.isDetached())
        return;
    QImage own = newPicture(image.size(), image.format());
    if (own.bytesPerLine() != image.bytesPerLine() || own.isNull()) {
        image.detach();
        return;
    }
    own.setDevicePixelRatio(image.devicePixelRatio());
    own.setDotsPerMeterX(image.dotsPerMeterX());
    own.setDotsPerMeterY(image.dotsPerMeterY());
    if (isBlank(image))
        std::memset(own.bits(), 0xff, size_t(own.sizeInBytes()));
    else
        std::memcpy(own.bits(), image.constBits(), size_t(own.sizeInBytes()));
    image = std::move(own);
}

} // namespace gNoteBuild::detail
