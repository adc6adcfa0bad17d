// The scripting entry that sends a note or puts one on the own desktop.
#include "notes/manager/zOrovGlobals.h"

#include "archive/stores/gArchive.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "common/gText.h"
#include "common/gXml.h"
#include "notes/stores/gTheme.h"
#include "shell/NoteServers.h"

#include <QStringList>

#include <functional>

namespace zOrovGlobals {

namespace {

const QChar kFieldSeparator(4);

QString putnoteValue(const QString &recipient, const QString &wire, const QString &theme,
                     const QString &category, const QString &checksum)
{
    const QString zero = gXml::kZeroDate;
    return QStringList{recipient, wire, theme,    category, checksum, gTheme::ThemePack(theme),
                       zero,      zero, QString()}
        .join(kFieldSeparator);
}

} // namespace

namespace {

// The send itself; a desktop note is made by makeDesktop (with the cleaned text, category and theme),
// which says whether it was.
bool sendByAppleScript(
    const QString &network, const QString &user, const QString &theme, const QString &category,
    const QString &archive, const QString &message,
    const std::function<void(const QString &, const QString &, const QString &)> &makeDesktop)
{
    const QString text = gText::gTextLeftChars(message, gText::kNoteTextLimit).trimmed();
    const QString recipient = gText::gTextWithoutSeparators(user);
    const QString themeName = gText::gTextWithoutSeparators(theme);
    const QString categoryName = gText::gTextWithoutSeparators(category);
    const QString checksum = zOrovCRCCalculate(text);
    const cPreferences &pref = gPreferences::gPref();

    bool delivered = false;
    bool desktop = false;
    if (network.compare(QStringLiteral("qls"), Qt::CaseInsensitive) == 0) {
        const QString wire = NoteServers::iServerCryptEncode(text, recipient);
        delivered = NoteServers::iServerCommandPut(
            QStringLiteral("putnote"), putnoteValue(recipient, wire, themeName, categoryName, checksum));
    } else if (network.compare(QStringLiteral("qlss"), Qt::CaseInsensitive) == 0) {
        const QString wire = NoteServers::gQLSServerCryptEncode(text, recipient);
        delivered = NoteServers::gQLSServerCommandPut(
                        QStringLiteral("putnote"),
                        putnoteValue(recipient, wire, themeName, categoryName, checksum)) != 0;
    } else if (network.compare(QStringLiteral("desktop"), Qt::CaseInsensitive) == 0) {
        // The note is made even when its save fails (it stays on the desktop and in memory).
        makeDesktop(text, categoryName, themeName);
        delivered = desktop = true;
    } else if (network.compare(QStringLiteral("self"), Qt::CaseInsensitive) == 0) {
        // A note to oneself is encoded for oneself, whoever the user argument names.
        const QString self = gText::gTextWithoutSeparators(pref.UserName);
        const QString wire = NoteServers::iServerCryptEncode(text, self);
        delivered = NoteServers::iServerCommandPut(
            QStringLiteral("putnote"), putnoteValue(self, wire, themeName, categoryName, checksum));
    }

    // A sent copy only for a note that really left or was made.
    if (delivered && archive.compare(QStringLiteral("yes"), Qt::CaseInsensitive) == 0)
        gArchive::gArchiveCCopy(QStringLiteral("Sent"), user, message, theme, category);
    return desktop;
}

} // namespace

StoreResult zOrovSendByAppleScript(const QString &network, const QString &user, const QString &theme,
                                   const QString &category, const QString &archive, const QString &message)
{
    StoreResult saved;
    sendByAppleScript(network, user, theme, category, archive, message,
                      [&saved](const QString &text, const QString &categoryName, const QString &themeName) {
                          saved = zOrovCreateDesktopNote(0, text, categoryName, themeName, false);
                      });
    return saved;
}

void zOrovSendByAppleScript(const QString &network, const QString &user, const QString &theme,
                            const QString &category, const QString &archive, const QString &message,
                            std::function<void(const StoreResult &saved)> done)
{
    const bool desktop = sendByAppleScript(
        network, user, theme, category, archive, message,
        [&done](const QString &text, const QString &categoryName, const QString &themeName) {
            zOrovCreateDesktopNoteThen(0, text, categoryName, themeName, std::move(done));
        });
    if (!desktop && done)
        done(StoreResult());
}

} // namespace zOrovGlobals
