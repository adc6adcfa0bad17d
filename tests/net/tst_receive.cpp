// A received note as each transport hands it over: the local network's packet, the online
// server's and the sub-server's note record all end in the same record and the same place.
#include "QuilletTest.h"
#include "ServerTestCase.h"
#include "StubNoteWindow.h"

#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "common/gXml.h"
#include "contacts/stores/gContacts.h"
#include "net/cBonjourPacket.h"
#include "net/cServerEngine.h"
#include "net/gQLSSServer.h"
#include "net/gServer.h"
#include "notes/manager/zOrovGlobals.h"
#include "notes/stores/CategoriesGlobals.h"
#include "notes/stores/cNote.h"
#include "notes/stores/cNotes.h"
#include "notes/stores/cThemes.h"
#include "notes/stores/gLayers.h"
#include "notes/stores/gTheme.h"
#include "notes/window/NoteWindowBase.h"

#include <QScopeGuard>

using namespace QuilletTest;

namespace {

// Splits the fields of a note record; both tests join their fields with it before handing the
// record to an engine.
const QChar kSep(4);
const QString kServerId = QStringLiteral("000000000007");
// Lies 20.5 hours after the time that init() pins the clock to, so the alarm is still to come when
// the note arrives.
const QString kAlarm = QStringLiteral("2024-06-02 08:30:00");

// What is special about one received note. receive() reads the value several times: to prepare
// contacts, themes and the held note, to fill the record, and to choose the checks.
enum class Case
{
    NewSender,
    BlockedSender,
    // Only "carol" is blocked here, and the note comes from a different string that looks the
    // same, so comparing names character by character would let it in.
    LookAlikeOfBlocked,
    // Server notes keep their identifier beside a note of another origin that has the same one; a
    // local network note must take another.
    HeldElsewhere,
    Alarm,
    ThemeAttached
};

// A note window as placement sees it: it opens 150 x 100 where its record says, and stores where
// it stands.
class PlaceWindow final : public StubNoteWindow
{
public:
    // Without a frame, x() and y() are the same point as the corner given to setGeometry(). With
    // one they would differ by the frame, and each save and reopen would shift the window.
    PlaceWindow() { setWindowFlag(Qt::FramelessWindowHint); }
    void DoFirstShow() override
    {
        // Only the first two numbers count, the size being fixed. Empty coordinates give 0,0,
        // since value() yields an empty string for a missing part and toInt() turns that into 0.
        const QStringList parts = Note->Coordinates.split(QLatin1Char(','));
        setGeometry(parts.value(0).toInt(), parts.value(1).toInt(), 150, 100);
    }
    void DoSavePos() override
    {
        // Same order as the coordinates in the notes file: "40,60,150,100" is a window at 40,60
        // that is 150 wide and 100 high.
        Note->Coordinates = QStringLiteral("%1,%2,%3,%4").arg(x()).arg(y()).arg(width()).arg(height());
        Note->Save();
    }
};

// Finds the window by the record object, not by its ID, because in the held-elsewhere rows of the
// two servers both notes have the same ID. Entries whose window is gone are null and skipped; a
// note without a window gives nullptr.
QWidget *windowOf(const std::shared_ptr<cNote> &note)
{
    for (const QPointer<NoteWindowBase> &window : zOrovGlobals::zOrovWindows()) {
        if (window && window->Note == note)
            return window;
    }
    return nullptr;
}

} // namespace

class tst_Receive : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void receive_data();
    void receive();
    void alarmAcrossClockChanges_data();
    void alarmAcrossClockChanges();
};

void tst_Receive::initTestCase()
{
    gApp::gAppLocalize();
}

void tst_Receive::init()
{
    cPreferences &prefs = ServerFixture::resetStores();
    prefs.UserName = QStringLiteral("alice");
    prefs.SubServerUserName = QStringLiteral("alice");
    prefs.BonjourName = QStringLiteral("alice");
    prefs.WindowDrop = false; // windows go straight to their places, not sliding
    // The second function gives one size for each record, in step with the 150 x 100 that
    // PlaceWindow opens with; change both together.
    zOrovGlobals::zOrovSetWindowFactory(
        [] { return new PlaceWindow; },
        [](const QList<cNote *> &records) { return QList<QSize>(records.size(), QSize(150, 100)); });
    // One layer that fills rows, so every note has a place to be checked.
    gLayers::LayerTable layers;
    // The numbers 40, 60, 400 and 2000 are the rectangle that receive() checks the new window's
    // corner against.
    layers.append({"Default", "0", "1", "0", "40", "60", "400", "2000", "5", "5", "H"});
    gLayers::gLayersReplaceAll(layers);
    CategoriesGlobals::CategoriesReplaceAll({"Default", "Work"}, {"Default", "Default"}, {false, false});
    gServer::iServerQuit();
    gQLSSServer::gQLSServerQuit();
    // The local network's identifier is made from the clock's seconds. With the clock standing
    // still, the identifier worked out in receive() is still right when the packet is saved.
    zOrovGlobals::zOrovSetClock([] { return QDateTime(QDate(2024, 6, 1), QTime(12, 0, 0)); });
}

// Runs after a failed check too, as a failing QVERIFY or QCOMPARE merely returns from the test
// function. An empty function takes the pinned clock away again.
void tst_Receive::cleanup()
{
    gServer::iServerQuit();
    gQLSSServer::gQLSServerQuit();
    zOrovGlobals::zOrovSetClock({});
    zOrovGlobals::zOrovCloseAll();
    zOrovGlobals::zOrovReset();
}

void tst_Receive::receive_data()
{
    QTest::addColumn<QString>("origin"); // "R" local network, "S" online server, "L" sub-server
    QTest::addColumn<Case>("what");
    // Three transports times six cases make 18 rows, with names such as "lan-alarm" or
    // "subserver-theme-attached".
    const QList<std::pair<const char *, QString>> transports{
        {"lan", QStringLiteral("R")}, {"server", QStringLiteral("S")}, {"subserver", QStringLiteral("L")}};
    const QList<std::pair<const char *, Case>> cases{
        {"new-sender", Case::NewSender},
        {"blocked-sender", Case::BlockedSender},
        {"look-alike-of-blocked-sender", Case::LookAlikeOfBlocked},
        {"note-held-elsewhere", Case::HeldElsewhere},
        {"alarm", Case::Alarm},
        {"theme-attached", Case::ThemeAttached}};
    for (const auto &[transport, origin] : transports) {
        for (const auto &[name, what] : cases)
            QTest::addRow("%s-%s", transport, name) << origin << what;
    }
}

// Sets up the stores for the row, hands over one note by the row's transport, then checks the
// record, the contacts, the notes file and the windows. Apart from the values that depend on the
// transport, the expectations are the same for all three.
void tst_Receive::receive()
{
    QFETCH(QString, origin);
    QFETCH(Case, what);
    const bool lan = origin == QLatin1String("R");
    // The identifier the note will have: the server's, or the local network's "2" and the clock's
    // seconds (1904 to 2024-06-01 12:00:00, local time).
    const QString lanId = zOrovGlobals::zOrovNewNoteID(QStringLiteral("2"), zOrovGlobals::zOrovNow());
    // lanId was asked for before the notes file is loaded, so the held note gets the very
    // identifier the packet would have received. Asked again after the load, zOrovNewNoteID() has
    // to pass over it, and that second answer is expectedId.
    const QString id = lan ? lanId : kServerId;
    // A note of another origin already bears the identifier: the local network's next free one, a
    // server note of the other server.
    const QString heldOrigin = lan                            ? QStringLiteral("H")
                               : origin == QLatin1String("S") ? QStringLiteral("L")
                                                              : QStringLiteral("S");
    // The held note stands where its window opened, in the size the window keeps.
    ServerFixture::loadNotesFile(
        what == Case::HeldElsewhere
            ? "<note id=\"" + id.toLatin1() + "\" from=\"bob\" origin=\"" + heldOrigin.toLatin1() +
                  "\" message=\"" + QByteArray("held").toBase64() +
                  "\" category=\"Default\" theme=\"Default\" coordinates=\"40,60,150,100\"/>"
            : QByteArray());
    // Places the held note before the new one comes, so that the pass at the end of the test has
    // no reason of its own to move it.
    zOrovGlobals::zOrovPosition(true);
    // The local network's next free identifier; a server's own.
    const QString expectedId =
        lan ? zOrovGlobals::zOrovNewNoteID(QStringLiteral("2"), zOrovGlobals::zOrovNow()) : id;
    gServer::iServerInit();
    gServer::iServerQuit(); // puts wait without a run
    gQLSSServer::gQLSServerInit();
    gQLSSServer::gQLSServerQuit();
    const bool blocked = what == Case::BlockedSender || what == Case::LookAlikeOfBlocked;
    // A zero-width space and a Cyrillic "o" make a name that looks like the blocked one.
    const QString sender =
        what == Case::LookAlikeOfBlocked ? QStringLiteral("car\u043El\u200B") : QStringLiteral("carol");
    // The contact is plain "carol" in both blocked cases, also when the sender is the look-alike.
    // The second argument is what blocks; the theme case below passes false there.
    if (blocked)
        gContacts::ContactsAdd(QStringLiteral("carol"), true, QStringLiteral("carol"), {}, {}, {}, {}, {},
                               false, 0, false, false, {});
    QString packed;
    // Set up before ThemeInit(), so the themes are released even if a check in between ends the
    // test early.
    const auto releaseThemes = qScopeGuard([what] {
        if (what == Case::ThemeAttached)
            gTheme::ThemeRelease();
    });
    if (what == Case::ThemeAttached) {
        gTheme::ThemeInit();
        packed = gTheme::ThemePack(QStringLiteral("Ocean"));
        QVERIFY(!packed.isEmpty());
        // This contact is what lets the note keep its own look. The other rows also send the
        // category "Work" and the theme "Ocean.desk", yet their notes must end with "Default" for
        // both.
        gContacts::ContactsAdd(sender, false, sender, {}, {}, {}, {}, {}, false, 0, true, true, {});
    }
    const QString alarm = what == Case::Alarm ? kAlarm : QString();
    const QString text = QStringLiteral("from carol\nsecond line");

    if (lan) {
        cBonjourPacket packet;
        packet.Load(sender, QStringLiteral("Work"), QStringLiteral("2"), text, QStringLiteral("Ocean.desk"),
                    packed, alarm);
        // The loaded fields are made into a packet and read back before Save(), so the note passes
        // through the transport's own format instead of being stored directly.
        QVERIFY(packet.Packet2Xml(packet.Xml2Packet()));
        const cBonjourPacket::SaveResult saved = packet.Save();
        QCOMPARE(saved, blocked ? cBonjourPacket::SaveResult::Refused : cBonjourPacket::SaveResult::Stored);
    } else {
        cServerEngine *engine =
            origin == QLatin1String("S") ? gServer::iServerEngine() : gQLSSServer::gQLSServerEngine();
        QVERIFY(engine);
        // Ten fields, told apart by position alone: the empty ones must stay, or the text, theme,
        // category and alarm behind them would move forward. The text travels as base64.
        const QString record = QStringList{id,
                                           sender,
                                           QString(),
                                           QStringLiteral("2024-05-31 10:00:00"),
                                           QString(),
                                           ServerFixture::b64(text),
                                           QStringLiteral("Ocean.desk"),
                                           QStringLiteral("Work"),
                                           packed,
                                           alarm}
                                   .join(kSep);
        // True is expected for a blocked sender as well; that the note was refused shows only in
        // the stores checked below.
        QVERIFY(engine->iServerOpenWindow(record));
    }

    cNotes *notes = zOrovGlobals::iNotes();
    const int held = what == Case::HeldElsewhere ? 1 : 0;
    // The count of 1 is the blocked contact itself: a refused look-alike must not be added as a
    // new contact either.
    if (blocked) {
        QCOMPARE(gContacts::ContactsCount(), 1);
        QCOMPARE(notes->NoteArray.size(), 0);
        QCOMPARE(zOrovGlobals::zOrovWindows().size(), 0);
        return;
    }
    QCOMPARE(notes->NoteArray.size(), 1 + held);
    // The new note is appended, so it is the last one, and a held note stays first.
    const std::shared_ptr<cNote> note = notes->NoteArray.last();
    // The record.
    QCOMPARE(note->Origin, origin);
    QCOMPARE(note->ID, expectedId);
    QCOMPARE(note->From, sender);
    QCOMPARE(note->Message, text);
    QVERIFY(note->IsNew);
    QCOMPARE(note->OnServer, !lan);
    // The packet was loaded with priority "2"; the server record built above has no value for it,
    // which leaves 0.
    QCOMPARE(note->Priority, lan ? 2 : 0);
    QCOMPARE(note->AlarmActive, what == Case::Alarm);
    if (what == Case::Alarm)
        QCOMPARE(note->AlarmDate, QDateTime(QDate(2024, 6, 2), QTime(8, 30)));
    if (what == Case::ThemeAttached) {
        // The attached theme is stored under its name and the sender's: "Ocean.desk" from carol
        // becomes "Ocean.carol".
        QCOMPARE(note->Theme, QStringLiteral("Ocean.carol"));
        QVERIFY(gTheme::Themes()->Exists(note->Theme));
        QCOMPARE(note->Category, QStringLiteral("Work"));
    } else {
        QCOMPARE(note->Theme, QStringLiteral("Default"));
        QCOMPARE(note->Category, QStringLiteral("Default"));
    }
    // The test added no contact in this case, so receiving the note must itself have made the
    // sender known.
    if (what == Case::NewSender)
        QVERIFY(!gContacts::ContactsIsANewUser(sender));
    if (held) {
        const std::shared_ptr<cNote> before = notes->NoteArray.first();
        QCOMPARE(before->Origin, heldOrigin);
        QCOMPARE(before->Message, QStringLiteral("held"));
    }

    // The window: open, and where a pass over every note puts it, next to the held note's.
    QCOMPARE(zOrovGlobals::zOrovWindows().size(), 1 + held);
    // The file is written some time after the note is stored, hence the wait. It holds the message
    // as base64, so that form is searched for.
    QTRY_VERIFY(readText(ServerFixture::notesFilePath()).contains(ServerFixture::b64(text)));
    QWidget *window = windowOf(note);
    QVERIFY(window);
    const QPoint placed = window->geometry().topLeft();
    // Tests the corner only: x from 40 to 439 and y from 60 to 2059 pass, even if the window
    // reaches beyond the layer.
    QVERIFY2(QRect(40, 60, 400, 2000).contains(placed),
             qPrintable(QStringLiteral("%1,%2").arg(placed.x()).arg(placed.y())));
    QList<QPoint> before;
    for (const QPointer<NoteWindowBase> &each : zOrovGlobals::zOrovWindows())
        before << each->geometry().topLeft();
    zOrovGlobals::zOrovPosition(true);
    QList<QPoint> after;
    for (const QPointer<NoteWindowBase> &each : zOrovGlobals::zOrovWindows())
        after << each->geometry().topLeft();
    QCOMPARE(before, after);
    // Without this, two windows on the same spot would pass, since neither moves in the second
    // pass.
    if (held)
        QVERIFY(before.first() != before.last());
}

// A note's alarm in the hour the clock skips here is kept as the time it rings, moved on by the
// gap; one in the hour the clock shows twice rings at the first. The notes file holds that time.
void tst_Receive::alarmAcrossClockChanges_data()
{
    QTest::addColumn<QString>("origin");
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("alarm");
    QTest::addColumn<QString>("rings");
    // Seconds east of UTC at the moment of ringing. The overlap row depends on it: 02:30 reads the
    // same both times, but the first is at 7200 and the second at 3600.
    QTest::addColumn<int>("offset");
    struct Zone
    {
        const char *name;
        QByteArray zone;
        QString alarm;
        QString rings;
        int offset;
    };
    const QList<Zone> zones{
        {"berlin-gap", "Europe/Berlin", "2024-03-31 02:30:00", "2024-03-31 03:30:00", 7200},
        {"berlin-overlap-first", "Europe/Berlin", "2024-10-27 02:30:00", "2024-10-27 02:30:00", 7200},
        {"new-york-gap", "America/New_York", "2024-03-10 02:30:00", "2024-03-10 03:30:00", -14400},
        {"utc", "UTC", "2024-03-31 02:30:00", "2024-03-31 02:30:00", 0}};
    const QList<std::pair<const char *, QString>> transports{
        {"lan", QStringLiteral("R")}, {"server", QStringLiteral("S")}, {"subserver", QStringLiteral("L")}};
    // Three transports times four zones make 12 rows, such as "lan-berlin-gap".
    for (const auto &[transport, origin] : transports) {
        for (const Zone &z : zones)
            QTest::addRow("%s-%s", transport, z.name) << origin << z.zone << z.alarm << z.rings << z.offset;
    }
}

void tst_Receive::alarmAcrossClockChanges()
{
    QFETCH(QString, origin);
    QFETCH(QByteArray, zone);
    QFETCH(QString, alarm);
    QFETCH(QString, rings);
    QFETCH(int, offset);
    // Pinned before the stores are loaded and the note arrives, so the alarm text is read as local
    // time of the row's zone.
    const PinnedZone pinned(zone);
    ServerFixture::loadNotesFile(QByteArray());
    gServer::iServerInit();
    gServer::iServerQuit();
    gQLSSServer::gQLSServerInit();
    gQLSSServer::gQLSServerQuit();
    const QString sender = QStringLiteral("carol");
    const QString text = QStringLiteral("wake up");
    if (origin == QLatin1String("R")) {
        cBonjourPacket packet;
        packet.Load(sender, QStringLiteral("Work"), QString(), text, QStringLiteral("Ocean"), QString(),
                    alarm);
        QVERIFY(packet.Packet2Xml(packet.Xml2Packet()));
        QCOMPARE(packet.Save(), cBonjourPacket::SaveResult::Stored);
    } else {
        cServerEngine *engine =
            origin == QLatin1String("S") ? gServer::iServerEngine() : gQLSSServer::gQLSServerEngine();
        QVERIFY(engine);
        QVERIFY(engine->iServerOpenWindow(QStringList{
            kServerId, sender, QString(), QStringLiteral("2024-01-31 10:00:00"), QString(),
            ServerFixture::b64(text), QStringLiteral("Ocean"), QStringLiteral("Work"), QString(), alarm}
                                              .join(kSep)));
    }
    cNotes *notes = zOrovGlobals::iNotes();
    QCOMPARE(notes->NoteArray.size(), 1);
    const std::shared_ptr<cNote> note = notes->NoteArray.constFirst();
    // The pinned clock says June 2024, so the March alarms are already past; they must be kept as
    // active all the same.
    QVERIFY(note->AlarmActive);
    // For Berlin's gap, 02:30 does not exist on 31 March, as clocks go from 02:00 to 03:00; the
    // note must hold 03:30.
    QCOMPARE(gXml::gXmlFromDate(note->AlarmDate), rings);
    QCOMPARE(note->AlarmDate.offsetFromUtc(), offset);
    QTRY_VERIFY(
        readText(ServerFixture::notesFilePath()).contains(QStringLiteral("alarmdate=\"%1\"").arg(rings)));
}

QUILLET_TEST_MAIN(tst_Receive)
#include "tst_receive.moc"
