/*
 * Turns note texts into their wire form and back, choosing the key by the other party's name.
 * encode() takes the own key for the own name while Encrypt is on; otherwise it asks the contacts,
 * and a name without a key there gets the plain form. decode() tells from the wire text which form
 * arrived.
 */
#include "net/ServerCrypt.h"
#include "common/gText.h"

#include "common/NoteCrypt.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "contacts/stores/gContacts.h"
#include "shell/gApp.h"

namespace ServerCrypt {

QString warningText()
{
    return gApp::gAppLocalizeGet(
        QStringLiteral("WARNING: This note is not decrypted with the right encryption key!"));
}

QString encode(const QString &text, const QString &recipient, const QString &ownName)
{
    const cPreferences &prefs = gPreferences::gPref();
    QString key;
    if (gText::gTextSame(recipient, ownName) && prefs.Encrypt) {
        key = prefs.EncryptKey; // used as it stands, even when empty
    } else {
        key = gContacts::ContactsGetKey(recipient);
        if (key.isEmpty())
            return NoteCrypt::plain(text);
    }
    return NoteCrypt::encrypt(text, key);
}

QString decode(const QString &wire, const QString &sender, const QString &ownName, bool *ok)
{
    if (ok)
        *ok = true;
    // The plain form is base64 over UTF-8 and leaves ok true: "SGk=" gives "Hi".
    if (!NoteCrypt::isEncrypted(wire))
        return QString::fromUtf8(QByteArray::fromBase64(wire.toLatin1()));
    // Encrypt is not consulted here, so switching it off does not stop own encrypted notes from
    // being decrypted.
    const QString key = gText::gTextSame(sender, ownName) ? gPreferences::gPref().EncryptKey
                                                          : gContacts::ContactsGetKey(sender);
    bool readable = false;
    QString text;
    // For another sender without a key the decryption is skipped; readable stays false and the
    // warning is returned.
    if (gText::gTextSame(sender, ownName) || !key.isEmpty())
        text = NoteCrypt::decrypt(wire, key, &readable);
    if (ok)
        *ok = readable;
    return readable ? text : warningText();
}

} // namespace ServerCrypt
