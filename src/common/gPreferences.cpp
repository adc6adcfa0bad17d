/*
 * Holds the preferences record and a few run-wide values in one shared state, and prepares the
 * data folder on disk. Loading swaps in a new record, reports the result and settles the
 * first-start answer, while saving writes whichever record is current. Both finish by showing a
 * pending keyring notice, after any store alert.
 */
#include "common/gPreferences.h"

#include "common/StoreResult.h"
#include "common/cPreferences.h"
#include "common/gAlert.h"
#include "common/gAppBase.h"
#include "common/gDisk.h"
#include "platform/SecretStore.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <memory>
#include <optional>

namespace gPreferences {

namespace {

struct State
{
    std::unique_ptr<cPreferences> pref;
    QString allNotesAgain = QStringLiteral("N");
    std::optional<bool> firstStart; // decided by the first load of the run
};

State &state()
{
    static State s;
    return s;
}

QString configFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

// Told after the load or save has returned, never from inside it.
void tellNoKeyringIfFound()
{
    if (!cPreferences::TakeNoKeyringNotice())
        return;
    // A keyring service that runs but refuses to store (no default keyring, or a locked one) needs
    // another remedy than a missing one.
    const QString remedy =
        SecretStore::available()
            ? QStringLiteral(
                  "They are kept until the program quits. A keyring service runs, but it did not store "
                  "them: it has no default keyring, or the keyring stays locked. Create a default "
                  "keyring, for example in Passwords and Keys, or unlock it, so that they are "
                  "remembered.")
            : QStringLiteral("They are kept until the program quits. Start a keyring service (such as GNOME "
                             "Keyring or KWallet) so that they are remembered.");
    gAlert::message(gAlert::Icon::Warning,
                    gApp::gAppLocalizeGet(
                        QStringLiteral("Passwords and keys could not be stored in the system keyring.")),
                    gApp::gAppLocalizeGet(remedy));
}

} // namespace

QString gPrefDataFolder()
{
    return configFolder() + QStringLiteral("/Quillet3");
}

bool gPrefCheckFolder()
{
    const QString data = gPrefDataFolder();
    // An existing entry settles the answer without creating anything: a folder gives true, a plain
    // file of that name false.
    if (QFileInfo::exists(data))
        return QFileInfo(data).isDir();
    // A new account may not have ~/.config yet.
    QDir().mkpath(configFolder());
    if (!gDisk::gDiskCheckWritePermission(configFolder()))
        return false;
    // mkdir makes only the last level, so the configuration folder has to exist by now.
    return QDir().mkdir(data);
}

// The reference holds until the next gPrefInit, which destroys the record, so don't keep it across
// a reload.
cPreferences &gPref()
{
    State &s = state();
    if (!s.pref)
        s.pref = std::make_unique<cPreferences>();
    return *s.pref;
}

void gPrefInit()
{
    State &s = state();
    auto fresh = std::make_unique<cPreferences>();
    // Replaced before loading, so code reached from Load that asks for gPref gets the new record.
    s.pref = std::move(fresh);
    const StoreResult loaded = s.pref->Load();
    gStoreAlert(loaded);
    if (!s.firstStart)
        s.firstStart = s.pref->FirstStart();
    s.allNotesAgain = QStringLiteral("N");
    tellNoKeyringIfFound();
}

bool gPrefSave()
{
    const StoreResult saved = gPref().Save();
    gStoreAlert(saved);
    tellNoKeyringIfFound();
    return saved.ok();
}

bool gPrefFirstStart()
{
    const State &s = state();
    // Before the first load the current record answers, and that answer is not kept.
    return s.firstStart ? *s.firstStart : gPref().FirstStart();
}

// Clears only the first-start decision; the record and the all-notes flag stay.
void gPrefNewRun()
{
    state().firstStart.reset();
}

bool gPrefHasAccount()
{
    return gPrefIsNetworkID(gPref().NetworkID);
}

bool gPrefIsNetworkID(const QString &id)
{
    bool ok = false;
    // The conversion fails for empty text, "12a" or a number beyond 64 bits. " 42 " passes, "0"
    // and "-5" do not.
    const qlonglong number = id.trimmed().toLongLong(&ok);
    return ok && number > 0;
}

QString gPrefAllNotesAgain()
{
    return state().allNotesAgain;
}

void gPrefSetAllNotesAgain(const QString &flag)
{
    state().allNotesAgain = flag;
}

} // namespace gPreferences
