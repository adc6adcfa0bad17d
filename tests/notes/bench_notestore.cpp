// Times the notes store against the bare library on a large notes file and reports three ratios:
// loading against parsing the same file and decoding every message (Base64, then UTF-8), as a load
// of notes that show must; saving a store in which a note changed (its whole text made
// again) against pugixml making the text of its own copy with the same change and QSaveFile writing
// it; saving an unchanged store (the text kept from the last save) against QSaveFile writing the same
// bytes. Each pair runs in alternating rounds, the program first in even rounds. It asserts nothing
// about time: the machine's other load moves the plain write by half its time from run to run, and
// unoptimised or instrumented builds time our code against an optimised library.
#include "BenchReport.h"
#include "NotesFloor.h"
#include "QuilletTest.h"

#include "notes/manager/zOrovGlobals.h"
#include "notes/stores/cNote.h"
#include "notes/stores/cNotes.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>

#include <pugixml.hpp>

#include <functional>
#include <string>
#include <vector>

using namespace QuilletTest;

namespace {

constexpr int kNotes = 5000;
constexpr int kRounds = 9;

// The milliseconds work took, or nothing when it failed.
BenchReport::Figure timed(const std::function<bool()> &work)
{
    QElapsedTimer timer;
    timer.start();
    const bool ok = work();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    return ok ? BenchReport::Figure(ms) : std::nullopt;
}

bool writeDurably(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// The moment a round's change gives a note: a new one each round.
QString modifiedIn(int round)
{
    return QStringLiteral("2025-02-03 04:%1:%2")
        .arg(round / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(round % 60, 2, 10, QLatin1Char('0'));
}

struct ByteWriter final : pugi::xml_writer
{
    QByteArray &out;
    explicit ByteWriter(QByteArray &bytes) : out(bytes) {}
    void write(const void *data, size_t size) override
    {
        out.append(static_cast<const char *>(data), qsizetype(size));
    }
};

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
    qInfo("bench_notestore: reports the ratios and asserts nothing about them; it fails only when a "
          "load or a save fails");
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
        QVERIFY(store.Save().ok());
    }
    const QByteArray localPath = QFile::encodeName(path);

    BenchReport::Comparison load(
        QStringLiteral("cNotes::Load against pugixml load_file and the messages decoded, %1 notes")
            .arg(kNotes),
        5);
    load.alternate(
        kRounds,
        [&] {
            return timed([&] {
                cNotes store;
                return store.Load().ok() && store.NoteArray.size() == kNotes;
            });
        },
        [&] {
            return timed([&] {
                pugi::xml_document doc;
                return doc.load_file(localPath.constData()) && NotesFloor::decodeMessages(doc) == kNotes;
            });
        });

    // The changed store: one note takes a new moment each round, in the store through the note's
    // own save and in pugixml's copy as the same attribute.
    cNotes store;
    QVERIFY(store.Load().ok());
    QCOMPARE(store.NoteArray.size(), kNotes);
    pugi::xml_document copyDoc;
    QVERIFY(copyDoc.load_file(localPath.constData()));
    std::vector<pugi::xml_node> copyNotes;
    for (pugi::xml_node note : copyDoc.child("root").child("notes").children("note"))
        copyNotes.push_back(note);
    QCOMPARE(int(copyNotes.size()), kNotes);
    const QString copy = path + QStringLiteral(" copy");
    int programRound = 0, floorRound = 0;
    QByteArray floorText;
    BenchReport::Comparison changed(
        QStringLiteral("cNotes::Save of a changed store against pugixml's text and QSaveFile"), 2);
    changed.alternate(
        kRounds,
        [&] {
            const int round = programRound++;
            cNote &note = *store.NoteArray.at(round * 613 % kNotes);
            note.DateModified = modifiedIn(round);
            note.Save();
            return timed([&] { return store.Save().ok(); });
        },
        [&] {
            const int round = floorRound++;
            const std::string moment = modifiedIn(round).toStdString();
            copyNotes.at(size_t(round * 613 % kNotes)).attribute("datemodified").set_value(moment.c_str());
            return timed([&] {
                floorText.clear();
                ByteWriter writer(floorText);
                copyDoc.save(writer, "", pugi::format_raw, pugi::encoding_utf8);
                return writeDurably(copy, floorText);
            });
        });

    // The unchanged store writes the text kept from its last save, as the floor writes its bytes.
    const QByteArray bytes = store.documentBytes();
    BenchReport::Comparison unchanged(
        QStringLiteral("cNotes::Save of an unchanged store against QSaveFile writing the same bytes"), 2);
    unchanged.alternate(
        kRounds, [&] { return timed([&] { return store.Save().ok(); }); },
        [&] { return timed([&] { return writeDurably(copy, bytes); }); });

    qInfo("notes file: %d notes, %lld bytes", kNotes, qint64(bytes.size()));
    load.print();
    changed.print();
    unchanged.print();
    // Only work that failed fails the test.
    QCOMPARE(load.failures() + changed.failures() + unchanged.failures(), 0);
}

QUILLET_TEST_MAIN(bench_NoteStore)
#include "bench_notestore.moc"
