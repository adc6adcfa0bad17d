#pragma once

#include <QString>

// The wire form of note texts for both server clients. The key is chosen by the other party's name:
// the own key for the own name (ownName is the account name of the client in use), else the key the
// contacts hold for that name.
namespace ServerCrypt {

QString encode(const QString &text, const QString &recipient, const QString &ownName);
// The text, or the localised warning text (never "") when an encrypted text cannot be read; ok
// tells which.
QString decode(const QString &wire, const QString &sender, const QString &ownName, bool *ok = nullptr);

// The warning text that stands for a note that could not be decrypted.
QString warningText();

} // namespace ServerCrypt
