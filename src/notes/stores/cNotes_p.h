#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

#include <pugixml.hpp>

// What the source files of the cNotes store share and nothing else uses.
namespace cNotesDetail {

// A notes file beyond this is not one of ours.
constexpr qint64 kMaxNotesFileBytes = 512 * 1024 * 1024;

// A hash of a version of the notes file, to know it again. Seeded: Qt takes its fast hash (the
// processor's AES instructions, where it has them) only when given a seed, a quarter of the time
// its unseeded hash takes over a large file.
size_t fileBytesHash(QByteArrayView bytes);

// Writes what pugixml prints into a byte array.
struct ByteWriter final : pugi::xml_writer
{
    explicit ByteWriter(QByteArray &target) : bytes(target) {}
    QByteArray &bytes;
    void write(const void *data, size_t size) override;
};

} // namespace cNotesDetail
