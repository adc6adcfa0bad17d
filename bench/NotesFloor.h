#pragma once

#include <openssl/evp.h>
#include <pugixml.hpp>

#include <QByteArray>
#include <QString>

#include <cstring>

// The least a load of a notes file that shows its notes must do besides parsing: every note's
// message decoded, Base64 into bytes (OpenSSL's decoder, the fastest of the libraries at hand) and
// the bytes as UTF-8 into the text a window shows; and what a conversion of an older file into the
// current layout must do to each message: its line breaks made LF and the UTF-8 bytes written as
// Base64. For the benchmarks that hold the note store's load and the upgrade against pugixml.
namespace NotesFloor {

// The text of one Base64 message; false when it is not Base64.
inline bool decodeMessage(const char *base64, QString &text)
{
    const size_t length = std::strlen(base64);
    if (length % 4 != 0)
        return false;
    if (length == 0) {
        text.clear();
        return true;
    }
    QByteArray bytes(qsizetype(length / 4 * 3), Qt::Uninitialized);
    const int decoded = EVP_DecodeBlock(reinterpret_cast<unsigned char *>(bytes.data()),
                                        reinterpret_cast<const unsigned char *>(base64), int(length));
    if (decoded < 0)
        return false;
    // The decoder counts the padding as bytes.
    const int padding = base64[length - 1] != '=' ? 0 : base64[length - 2] != '=' ? 1 : 2;
    bytes.truncate(decoded - padding);
    text = QString::fromUtf8(bytes);
    return true;
}

// The messages of every note of the parsed notes file decoded; the notes, or -1 when a message was
// not Base64.
inline int decodeMessages(const pugi::xml_document &doc)
{
    int notes = 0;
    QString text;
    for (pugi::xml_node note : doc.child("root").child("notes").children("note")) {
        if (!decodeMessage(note.attribute("message").value(), text))
            return -1;
        ++notes;
    }
    return notes;
}

// A plain message (UTF-8, line breaks CR, CRLF or LF) as the current layout stores it: its line
// breaks LF, Base64.
inline QByteArray encodeMessage(const char *text)
{
    const char *bytes = text;
    size_t length = std::strlen(text);
    QByteArray lineFeeds;
    if (std::memchr(text, '\r', length)) {
        lineFeeds = QByteArray(text, qsizetype(length)).replace("\r\n", "\n").replace('\r', '\n');
        bytes = lineFeeds.constData();
        length = size_t(lineFeeds.size());
    }
    if (length == 0)
        return {};
    // One byte more for the end mark the encoder writes.
    QByteArray base64(qsizetype((length + 2) / 3 * 4 + 1), Qt::Uninitialized);
    EVP_EncodeBlock(reinterpret_cast<unsigned char *>(base64.data()),
                    reinterpret_cast<const unsigned char *>(bytes), int(length));
    base64.chop(1);
    return base64;
}

} // namespace NotesFloor
