// The "ip" override file in the data folder, which names the online server's address and port in
// place of the fetched one.
#include "FuzzSupport.h"

#include "common/gPreferences.h"
#include "net/cQLSInfoLoader.h"

#include <QDir>

void fuzzSetup() {}

void fuzzOne(const QByteArray &input)
{
    static cQLSInfoLoader loader;
    Fuzz::writeFile(QDir(gPreferences::gPrefDataFolder()).filePath(QStringLiteral("ip")), input);
    // The fetched text is the built-in server's form; the file wins over it when it holds anything.
    loader.apply(0, QStringLiteral("quillet.invalid:12310"));
}
