// The archive database as a file in the Documents folder (one copied from another computer, or
// left by an older version): opened, upgraded, and used as the archive window and the note manager
// use it (records added, read back by row, a delivery report, put back, deleted).
#include "FuzzSupport.h"

#include "archive/stores/gArchive.h"

void fuzzSetup() {}

void fuzzOne(const QByteArray &input)
{
    gArchive::gArchiveClose();
    Fuzz::writeFile(gArchive::gArchivePath(), input);
    if (!gArchive::gArchiveOpen().ok())
        return;
    const char *tables[] = {gArchive::kTableLocal, gArchive::kTableReceived, gArchive::kTableSent};
    QString sentKey;
    for (const char *name : tables) {
        const QString table = QString::fromLatin1(name);
        const gArchive::Stored stored =
            gArchive::gArchiveNewRecord(table, QStringLiteral("ann"), QStringLiteral("bob"), QStringLiteral("Hello\r\nthere"),
                                        QStringLiteral("2024-01-02 03:04:05"), QString(), QStringLiteral("Default"),
                                        QStringLiteral("Default"), QStringLiteral("B"), QString(), QStringLiteral("0"));
        if (table == QLatin1String(gArchive::kTableSent))
            sentKey = stored.key;
        for (qint64 rowid = 1; rowid <= 3; ++rowid) {
            if (const auto entry = gArchive::gArchiveEntry(table, rowid))
                gArchive::gArchiveLineBreaks(entry->message);
        }
        gArchive::gArchiveMarkPutBack(table, 1);
        gArchive::gArchiveDeleteRows(table, {2, 1});
    }
    gArchive::gArchiveGetInfoDeliveryReport(sentKey);
    gArchive::gArchiveGetInfoDeliveryReport(QStringLiteral("2024-01-02 03.04.05"));
}
