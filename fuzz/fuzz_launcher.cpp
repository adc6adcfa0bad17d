// The user's own copy of the launcher entry (a file any program of the desktop may rewrite): the
// two switches read from it, and each switch set in its text, which must then read back as set
// while the other switch keeps its value.
#include "FuzzSupport.h"

#include "platform/LauncherEntryFile.h"

#include <QDir>
#include <QFileInfo>

#include <cstdlib>

void fuzzSetup()
{
    QDir().mkpath(QFileInfo(LauncherEntryFile::userCopyPath()).absolutePath());
}

void fuzzOne(const QByteArray &input)
{
    Fuzz::writeFile(LauncherEntryFile::userCopyPath(), input);
    const QByteArray keys[] = {QByteArrayLiteral("X-Quillet-Dockless"),
                               QByteArrayLiteral("X-Quillet-BackgroundOnly")};
    for (const QByteArray &key : keys)
        LauncherEntryFile::switchOn(key);
    for (int set = 0; set < 2; ++set) {
        const QByteArray &other = keys[1 - set];
        for (const QByteArray &value : {QByteArrayLiteral("1"), QByteArrayLiteral("0")}) {
            const QByteArray changed = LauncherEntryFile::withKey(input, keys[set], value);
            if (LauncherEntryFile::keyValue(changed, keys[set]) != value ||
                LauncherEntryFile::keyValue(changed, other) != LauncherEntryFile::keyValue(input, other))
                std::abort(); // the switch the user set is not the one the file holds
        }
    }
}
