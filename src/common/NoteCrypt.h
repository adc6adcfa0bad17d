#pragma once

#include <QString>

// The wire forms of a note text for the online server and the sub-server: plain (Base64 of the
// UTF-8 text) or encrypted (AES-256 in ECB mode, key = SHA-256 of the key text's UTF-8 bytes,
// PKCS#7 padding, a fixed check text appended before encryption, Base64, then the marker).
// Both server clients use these functions, so a text made by one reads on the other.
namespace NoteCrypt {

inline constexpr char kMarker[] = "<ENCRYPTED>";
inline constexpr char kCheckText[] = "QUILLET-NOTE-CHECK-TEXT-01";

// Base64 of the UTF-8 text, on one line.
QString plain(const QString &text);
// The encrypted wire form under the key text (used as given, even when empty).
QString encrypt(const QString &text, const QString &key);
// Whether a wire text is in the encrypted form (the marker at its end, letter case ignored).
bool isEncrypted(const QString &wire);
// The text of an encrypted wire form. ok is false when the key does not fit or the cipher text is
// damaged; the result is then empty.
QString decrypt(const QString &wire, const QString &key, bool *ok = nullptr);

} // namespace NoteCrypt
