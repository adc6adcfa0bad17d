/*
 * Turns note text into a wire form and back, with OpenSSL doing the cipher work. Both directions
 * share one cipher routine, so key derivation and padding cannot drift apart. Encrypting adds the
 * check text first and the marker last; decrypting undoes the steps in reverse and accepts the
 * result only if the check text is there.
 */
#include "common/NoteCrypt.h"

#include <openssl/evp.h>

#include <QByteArray>
#include <QCryptographicHash>

#include <memory>

namespace NoteCrypt {

namespace {

constexpr qsizetype kMarkerLength = sizeof(kMarker) - 1;

struct CipherFree
{
    void operator()(EVP_CIPHER_CTX *ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

// Runs AES-256-ECB with PKCS#7 padding over data; false on a cipher failure (a wrong key shows
// here as bad padding).
bool run(const QString &key, const QByteArray &data, bool encrypting, QByteArray &out)
{
    const QByteArray aesKey = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256);
    std::unique_ptr<EVP_CIPHER_CTX, CipherFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_256_ecb(), nullptr,
                                  reinterpret_cast<const unsigned char *>(aesKey.constData()), nullptr,
                                  encrypting ? 1 : 0) != 1)
        return false;
    // Padding adds 1 to 16 bytes, so 16 bytes in become 32 out; the buffer needs that room before
    // the true length is known.
    out.resize(data.size() + 32);
    int written = 0;
    int last = 0;
    if (EVP_CipherUpdate(ctx.get(), reinterpret_cast<unsigned char *>(out.data()), &written,
                         reinterpret_cast<const unsigned char *>(data.constData()), int(data.size())) != 1)
        return false;
    if (EVP_CipherFinal_ex(ctx.get(), reinterpret_cast<unsigned char *>(out.data()) + written, &last) != 1)
        return false;
    out.resize(written + last);
    return true;
}

} // namespace

QString plain(const QString &text)
{
    return QString::fromLatin1(text.toUtf8().toBase64());
}

// Gives an empty string on a cipher failure; a success is never empty, as it ends in the marker.
QString encrypt(const QString &text, const QString &key)
{
    QByteArray cipher;
    if (!run(key, (text + QLatin1String(kCheckText)).toUtf8(), true, cipher))
        return QString();
    return QString::fromLatin1(cipher.toBase64()) + QLatin1String(kMarker);
}

bool isEncrypted(const QString &wire)
{
    return wire.size() >= kMarkerLength && wire.endsWith(QLatin1String(kMarker), Qt::CaseInsensitive);
}

QString decrypt(const QString &wire, const QString &key, bool *ok)
{
    // Set first, so that each early return reports failure. An empty note also decrypts to an
    // empty string, and only ok tells the two apart.
    if (ok)
        *ok = false;
    if (!isEncrypted(wire))
        return QString();
    const QByteArray cipher = QByteArray::fromBase64(wire.left(wire.size() - kMarkerLength).toLatin1());
    QByteArray clear;
    if (!run(key, cipher, false, clear))
        return QString();
    // Only the end is trimmed: the check text follows the note, and the note's own leading white
    // space is part of it.
    qsizetype end = clear.size();
    while (end > 0 && QChar::isSpace(uchar(clear.at(end - 1))))
        --end;
    const QString text = QString::fromUtf8(clear.left(end));
    const QString tail = QString::fromLatin1(kCheckText).trimmed();
    // A wrong key can leave valid padding by chance, so the check text is a second test.
    if (!text.endsWith(tail, Qt::CaseInsensitive))
        return QString();
    if (ok)
        *ok = true;
    return text.left(text.size() - tail.size());
}

} // namespace NoteCrypt
