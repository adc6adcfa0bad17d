#pragma once

#include <QString>

// The unread count on docks and launchers that read the LauncherEntry signal of the session bus
// ("com.canonical.Unity.LauncherEntry"). Does nothing without a session bus.
namespace LauncherBadge {

QString applicationUri(); // "application://quillet.desktop"
// Shows count (count-visible true) or, for 0, hides it.
void update(int count);

} // namespace LauncherBadge
