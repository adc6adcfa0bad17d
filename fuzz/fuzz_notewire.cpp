// A note text as the servers deliver it: Base64 of the UTF-8 text, or the encrypted form. The
// first byte chooses whether the input is taken as it stands or as the cipher text of an
// encrypted form under a known key, so the fuzzer reaches behind the cipher as well.
#include "FuzzSupport.h"

#include "common/NoteCrypt.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "net/ServerCrypt.h"

#include <cstdlib>

namespace {
const QString kOwnName = QStringLiteral("fuzz");
const QString kKey = QStringLiteral("fuzz key");
} // namespace

void fuzzSetup()
{
    cPreferences &prefs = gPreferences::gPref();
    prefs.Encrypt = true;
    prefs.EncryptKey = kKey;
}

void fuzzOne(const QByteArray &input)
{
    if (input.isEmpty())
        return;
    const QByteArray rest = input.mid(1);
    QString wire;
    const int form = static_cast<unsigned char>(input.at(0)) % 3;
    switch (form) {
    case 0: wire = QString::fromUtf8(rest); break;
    case 1: wire = QString::fromLatin1(rest.toBase64()) + QLatin1String(NoteCrypt::kMarker); break;
    default: wire = NoteCrypt::encrypt(QString::fromUtf8(rest), kKey); break;
    }
    bool ok = false;
    const QString text = ServerCrypt::decode(wire, kOwnName, kOwnName, &ok);
    if (form == 2 && (!ok || text != QString::fromUtf8(rest)))
        std::abort();
    // What the own key encrypts must read back as it was.
    if (ok && NoteCrypt::isEncrypted(wire)) {
        bool again = false;
        if (NoteCrypt::decrypt(NoteCrypt::encrypt(text, kKey), kKey, &again) != text || !again)
            std::abort();
    }
}
