// The archive database as a file in the Documents folder (one copied from another computer, or
// left by an older version): opened, upgraded, its folders listed and searched as the archive
// window lists them, and used as the window and the note manager use it (records added, read back
// by row, a delivery report, put back, deleted).
#include "FuzzSupport.h"

#include "archive/cArchiveFill.h"
#include "archive/cArchiveListModel.h"
#include "archive/stores/gArchive.h"

#include <QSignalSpy>

#include <functional>

namespace {

// Runs one fill of the list to its end, waiting as the window's tests do.
void fill(const std::function<void(cArchiveFill &)> &start)
{
    cArchiveListModel model;
    cArchiveFill filler(&model);
    QSignalSpy finished(&filler, &cArchiveFill::finished);
    start(filler);
    if (finished.isEmpty())
        finished.wait(10000);
    for (int row = 0; row < model.rowCount(); ++row)
        model.data(model.index(row), cArchiveListModel::PersonRole);
}

} // namespace

void fuzzSetup() {}

void fuzzOne(const QByteArray &input)
{
    gArchive::gArchiveClose();
    Fuzz::writeFile(gArchive::gArchivePath(), input);
    if (!gArchive::gArchiveOpen().ok())
        return;
    for (const char *folder : {"Local", "Received", "Sent"})
        fill([folder](cArchiveFill &f) { f.startLoad(QString::fromLatin1(folder)); });
    fill([](cArchiveFill &f) {
        f.startSearch(QStringLiteral("Sent"), QStringLiteral("he"), cArchiveFill::Field::Text);
    });
    fill([](cArchiveFill &f) {
        f.startSearch(QStringLiteral("Received"), QStringLiteral("^c.*l$"), cArchiveFill::Field::Addressee);
    });
    const char *tables[] = {gArchive::kTableLocal, gArchive::kTableReceived, gArchive::kTableSent};
    QString sentKey;
    for (const char *name : tables) {
        const QString table = QString::fromLatin1(name);
        const gArchive::Stored stored = gArchive::gArchiveNewRecord(
            table, QStringLiteral("ann"), QStringLiteral("bob"), QStringLiteral("Hello\r\nthere"),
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
