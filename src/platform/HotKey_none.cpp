/*
 * Answers for systems with no key grab: every registration fails, isRegistered() stays false and
 * pressed() is never emitted, so callers can use HotKey without knowing the platform.
 */
#include "platform/HotKey.h"
#include "platform/PlatformLog.h"

struct HotKey::Private
{
};

HotKey::HotKey(QObject *parent) : QObject(parent), d(std::make_unique<Private>()) {}

HotKey::~HotKey() = default;

bool HotKey::available()
{
    return false;
}

bool HotKey::registerKey(int, int)
{
    static bool said = false;
    if (!said)
        platformLogInfo(QStringLiteral("No global hot key on this system."));
    said = true;
    return false;
}

void HotKey::unregisterKey() {}

bool HotKey::isRegistered() const
{
    return false;
}
