// The ties to the user's desktop session: login item, global hot key and the launcher switches.
#include "shell/gApp.h"

#include "common/BundleResources.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "platform/AutostartEntry.h"
#include "platform/HotKey.h"
#include "platform/LauncherEntryFile.h"
#include "shell/Shell.h"

#include <QCoreApplication>
#include <QPointer>

namespace gApp {

namespace {

// Shared by the hot key functions below. The QPointer reads null once the HotKey is destroyed, so
// the checks on it stay valid and the next install makes a new one.
struct State
{
    QPointer<HotKey> hotKey;
    HotkeyRequest request;
};

State &state()
{
    static State s;
    return s;
}

} // namespace

// Only adds an entry: with StartDuringLogin off, one already installed stays until
// gAppOSXLoginItemsRemoveAll runs.
void gAppOSXLoginItemsAdd()
{
    if (!gPreferences::gPref().StartDuringLogin)
        return;
    // Removes our older entries first, so a moved program replaces its old entry.
    AutostartEntry::install(QCoreApplication::applicationFilePath());
}

void gAppOSXLoginItemsRemoveAll()
{
    AutostartEntry::removeAll();
}

void gAppHotkeyInstall()
{
    const cPreferences &pref = gPreferences::gPref();
    // Leaves a key held earlier as it is; letting go of it takes gAppHotkeyRemove.
    if (!pref.HotKeyActive)
        return;
    State &s = state();
    // The object and its connection are made together and reused, so repeated installs do not make
    // one press call bringBack twice.
    if (!s.hotKey) {
        s.hotKey = new HotKey(Shell::instance());
        QObject::connect(s.hotKey, &HotKey::pressed, Shell::instance(), [] {
            gAppGuard(QStringLiteral("App/E/UnhandledException"), [] { Shell::instance()->bringBack(); });
        });
    }
    // The flags combine: Command and Shift give HotKey::Command | HotKey::Shift, and no modifier
    // gives 0.
    int modifiers = 0;
    if (pref.HotKeyWithCommand)
        modifiers |= HotKey::Command;
    if (pref.HotKeyWithShift)
        modifiers |= HotKey::Shift;
    if (pref.HotKeyWithOption)
        modifiers |= HotKey::Option;
    if (pref.HotKeyWithControl)
        modifiers |= HotKey::Control;
    // The adapter releases the key held before grabbing the new one.
    s.request = {true, pref.HotKeyStroke, modifiers};
    s.hotKey->registerKey(pref.HotKeyStroke, modifiers);
}

void gAppHotkeyRemove()
{
    state().request = {};
    if (state().hotKey)
        state().hotKey->unregisterKey();
}

HotkeyRequest gAppHotkeyRequest()
{
    return state().request;
}

// The request is stored before the grab is tried, so gAppHotkeyRequest can show a key while this
// is still false.
bool gAppHotkeyRegistered()
{
    return state().hotKey && state().hotKey->isRegistered();
}

namespace {

void switchLauncher(const QByteArray &key, bool on)
{
    // The bundled text is handed over before each switch is set.
    LauncherEntryFile::setBuiltInText(BundleResources::bytes(QStringLiteral("quillet.desktop")));
    LauncherEntryFile::setSwitch(key, on);
}

} // namespace

void gAppDockless(bool on)
{
    switchLauncher("X-Quillet-Dockless", on);
}

void gAppBackgroundOnly(bool on)
{
    switchLauncher("X-Quillet-BackgroundOnly", on);
}

bool gAppSkipTaskbar()
{
    return LauncherEntryFile::switchOn("X-Quillet-Dockless") ||
           LauncherEntryFile::switchOn("X-Quillet-BackgroundOnly");
}

} // namespace gApp
