#pragma once

// What the account test programs share.
#include "QuilletTest.h"

#include "common/cPreferences.h"
#include "common/gPreferences.h"

#include <QFile>

namespace AccountTests {

inline QString prefsFile()
{
    return QuilletTest::home().dataFolder() + QStringLiteral("/QuilletPrefs");
}

// The preferences of a first start: no file, the defaults, and no secret of an earlier test (the
// test keyring outlives each test).
inline void freshPreferences()
{
    QFile::remove(prefsFile());
    gPreferences::gPrefNewRun();
    gPreferences::gPrefInit();
    cPreferences &p = gPreferences::gPref();
    p.Password.clear();
    p.SubServerPassword.clear();
    p.EncryptKey.clear();
}

} // namespace AccountTests
