// Times the notes store against the bare library on a large notes file and reports two ratios:
// loading against parsing the same file, saving against writing the same bytes through QSaveFile.
#include "BenchReport.h"
#include "QuilletTest.h"

#include "common/FileIO.h"
#include "notes/stores/cNote.h"
#include "notes/stores/cNotes.h"
#include "notes/manager/zOrovGlobals.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>

#include <pugixml.hpp>

#include <algorithm>
#include <functional>
#include <limits>
#include <utility>

using namespace QuilletTest;

namespace {

constexpr int kNotes = 5000;
constexpr int kRuns = 9;

// The fastest of several runs of each of two pieces of work, taken in turn so that a change of the
// machine's load touches both alike; in nanoseconds.
std::pair<qint64, qint64> fastest(const std::function<void()> &first, const std::function<void()> &second)
{
    qint64 a = std::numeric_limits<qint64>::max();
    qint64 b = a;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        first();
        a = std::min(a, timer.nsecsElapsed());
        timer.restart();
        second();
        b = std::min(b, timer.nsecsElapsed());
    }
    return {a, b};
}

} // namespace

class bench_NoteStore : public QObject
{
    Q_OBJECT

private slots:
    void loadAndSaveRatios();
};

void bench_NoteStore::loadAndSaveRatios()
{
    const BenchReport::LoadWatch loadWatch;
    const QString path = home().documentsFolder() + QStringLiteral("/Quillets");
    zOrovGlobals::setINotesLastFileInUse(path);
    QFile::remove(path);

    {
        // The file: the empty store, then 5,000 notes with messages of 200 to 2,000 characters.
        cNotes store;
        store.Load();
        store.DeleteAllNotes();
        QRandomGenerator random(42);
        for (int i = 0; i < kNotes; ++i) {
            store.PutNote(store.CreateNote());
            cNote &note = *store.NoteArray.last();
            note.ID = QStringLiteral("1%1").arg(3000000000LL + i, 12, 10, QLatin1Char('0'));
            note.From = QStringLiteral("Desktop");
            note.DateCreated = QStringLiteral("2025-01-02 03:04:05");
            note.Theme = QStringLiteral("Default");
            note.Category = QStringLiteral("Default");
            QString message;
            const int length = 200 + int(random.bounded(1801));
            for (int c = 0; c < length; ++c)
                message.append(QChar(u'a' + char16_t(random.bounded(26))));
            note.Message = message;
            note.Save();
        }
        store.Save();
    }

    const auto [parse, load] = fastest(
        [&] {
            pugi::xml_document doc;
            QVERIFY(doc.load_file(path.toLocal8Bit().constData()));
        },
        [&] {
            cNotes store;
            store.Load();
            QCOMPARE(store.NoteArray.size(), kNotes);
        });

    cNotes store;
    store.Load();
    const QByteArray bytes = store.documentBytes();
    const QString copy = path + QStringLiteral(" copy");
    const auto [write, save] = fastest(
        [&] {
            QSaveFile file(copy);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(bytes), bytes.size());
            QVERIFY(file.commit());
        },
        [&] { store.Save(); });

    const auto [serialise, writeAgain] =
        fastest([&] { (void)store.documentBytes(); },
                [&] { QVERIFY(FileIO::writeFileAtomically(copy, bytes).isEmpty()); });
    qInfo("serialise %.1f ms, FileIO write %.1f ms", serialise / 1e6, writeAgain / 1e6);
    const double loadRatio = double(load) / double(parse);
    const double saveRatio = double(save) / double(write);
    qInfo("notes file: %d notes, %lld bytes", kNotes, qint64(bytes.size()));
    qInfo("cNotes::Load %.1f ms, pugixml load_file %.1f ms: ratio %.2f (at most 5)", load / 1e6, parse / 1e6,
          loadRatio);
    qInfo("cNotes::Save %.1f ms, QSaveFile write %.1f ms: ratio %.2f (at most 2)", save / 1e6, write / 1e6,
          saveRatio);
    // The ratios are reported, not asserted: the machine's other load moves the plain write by half
    // its time from run to run, and unoptimised or instrumented builds time our code against an
    // optimised library.
    qInfo("load ratio %s, save ratio %s", loadRatio <= 5.0 ? "within 5" : "ABOVE 5",
          saveRatio <= 2.0 ? "within 2" : "ABOVE 2");
}

QUILLET_TEST_MAIN(bench_NoteStore)
#include "bench_notestore.moc"
