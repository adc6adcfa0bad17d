#include "FileLimits.h"
#include "QuilletTest.h"

#include "NetFixture.h"

#include "common/cPreferences.h"
#include "common/gAlert.h"
#include "common/gPreferences.h"
#include "common/gSND.h"
#include "contacts/stores/cContactsNotifier.h"
#include "contacts/stores/gContacts.h"
#include "net/cBonjourCommunicator.h"
#include "net/cBonjourPacket.h"
#include "net/cBonjourServer.h"
#include "net/gBonjour.h"
#include "notes/manager/zOrovGlobals.h"
#include "notes/stores/CategoriesGlobals.h"
#include "notes/stores/NotesJournal.h"
#include "notes/stores/cNote.h"
#include "notes/stores/cNotes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QScopeGuard>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

using namespace QuilletTest;

namespace {

// Goes through cBonjourPacket, so the bytes have the form the program itself sends. Category and
// theme are fixed; savedNoteAttributes() relies on them differing from the "Default" it expects in
// the file.
QByteArray packetFrom(const QString &name, const QString &text = QStringLiteral("hello"),
                      const QString &alarm = QString())
{
    cBonjourPacket packet;
    packet.Load(name, QStringLiteral("Work"), QString(), text, QStringLiteral("Yellow"), QString(), alarm);
    return packet.Xml2Packet();
}

// The piece size is rounded up, so there are at most as many pieces as asked for, and the last may
// be shorter: 32 bytes in 3 parts give size (32 + 2) / 3 = 11 and pieces of 11, 11 and 10 bytes.
// Empty input gives size 0, but then the loop is not entered and the list is empty.
QList<QByteArray> split(const QByteArray &bytes, int parts)
{
    QList<QByteArray> pieces;
    const qsizetype size = (bytes.size() + parts - 1) / parts;
    for (qsizetype at = 0; at < bytes.size(); at += size)
        pieces << bytes.mid(at, size);
    return pieces;
}

// A peer that answers every request after a script: the answer's pieces, then close or stay.
class ScriptedPeer : public QObject
{
public:
    QTcpServer server;
    QList<QByteArray> answer;
    bool closeAfter = true;
    // Collected over all connections and not cleared between them, so sender() can look at it
    // after the delivery has ended.
    QByteArray request;
    QList<QTcpSocket *> sockets;

    ScriptedPeer()
    {
        // Port 0 lets the system choose a free port; the tests read it back with serverPort().
        server.listen(QHostAddress::LocalHost, 0);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several pending connections, so the queue is
            // emptied here.
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                sockets << socket;
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                    request += socket->readAll();
                    // A request may arrive in several reads. Nothing is answered until the
                    // collected bytes end with the closing root tag in lower case.
                    if (!request.endsWith("</root>"))
                        return;
                    for (int i = 0; i < answer.size(); ++i) {
                        const QByteArray piece = answer.at(i);
                        // Pieces go out 20 ms apart so that they tend to arrive as separate reads:
                        // three pieces leave at 0, 20 and 40 ms. The socket is the timer's
                        // context, so a piece still due is dropped if the socket is destroyed
                        // first.
                        QTimer::singleShot(20 * i, socket, [socket, piece] { socket->write(piece); });
                    }
                    // The close comes one step after the last piece, at 60 ms for three pieces.
                    // With an empty answer it comes at 0 ms, which gives a peer that hangs up
                    // without a word; with closeAfter off, an empty answer gives a peer that stays
                    // silent.
                    if (closeAfter)
                        QTimer::singleShot(20 * int(answer.size()), socket,
                                           [socket] { socket->disconnectFromHost(); });
                });
            }
        });
    }
};

} // namespace

// Qt Test runs init() and cleanup() around every test function and around every row of its _data
// function, so no row starts with notes or limits left by the one before.
class tst_BonjourTransport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void receiver_data();
    void receiver();
    void receiverSaveFailureLeavesNothing();
    void perAddressLimit();
    void shippedLimits();
    void concurrentDeliveries_data();
    void concurrentDeliveries();

    void lookAlikeSenders_data();
    void lookAlikeSenders();
    void manyNewSendersShareOneWrite();
    void savedNoteAttributes();
    void sameSecondGivesDistinctIds();
    void alarms_data();
    void alarms();
    void collapsedFollowsPreference();
    void notificationSound_data();
    void notificationSound();
    void answerBeforeNotice_data();
    void answerBeforeNotice();

    void sender_data();
    void sender();
    void senderPoolEmptiesAndAbortsOnDrop();

private:
    std::unique_ptr<cBonjourServer> m_server;
    // The port the system gave the server in init(); it differs from the port in the limits, so a
    // test does not need that one to be free.
    quint16 m_port = 0;
    // A copy of the limits as they stood before the first test. The live ones are shared by the
    // server and the sender pool, and tests overwrite them.
    gBonjour::Limits m_defaults;
};

void tst_BonjourTransport::initTestCase()
{
    // Has to happen here and not in init(), which would copy values already changed by an earlier
    // test.
    m_defaults = gBonjour::limits();
}

void tst_BonjourTransport::init()
{
    // Tests shorten the idle time, the share of an address or the delivery deadline without
    // setting them back, so the restore belongs here.
    gBonjour::limits() = m_defaults;
    NetFixture::startStores(QStringLiteral("me"));
    // A standing clock makes the stored creation time predictable and puts all notes of a test
    // into the same second, which sameSecondGivesDistinctIds() depends on.
    NetFixture::setClock(QDateTime(QDate(2024, 6, 1), QTime(12, 0, 0)));
    m_server = std::make_unique<cBonjourServer>();
    QVERIFY(m_server->listen(QHostAddress::AnyIPv4, 0));
    m_port = m_server->serverPort();
}

void tst_BonjourTransport::cleanup()
{
    // The server goes before the stores, so that no open connection can deliver a note into stores
    // that are being stopped.
    m_server.reset();
    cBonjourPacket::setAfterCreateHook({});
    gSND::gSNDSetPlayer({});
    NetFixture::setClock(QDateTime());
    NetFixture::stopStores();
}

void tst_BonjourTransport::receiver_data()
{
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<int>("gapMs");
    QTest::addColumn<int>("idleMs");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("notes");
    QTest::addColumn<int>("contacts"); // contacts added
    QTest::addColumn<bool>("closedAtOnce");

    const QByteArray ok = cBonjourPacket::acceptAnswer();
    const QByteArray whole = packetFrom("alice");
    QByteArray upper = whole;
    // Only the root tags change case; the elements inside stay in lower case.
    upper.replace("<root>", "<ROOT>").replace("</root>", "</ROOT>");
    // An idle limit of a minute. A connection that closes within the 2 s checked by receiver() can
    // then not have been closed for being idle.
    const int slow = 60000;

    QTest::newRow("whole-packet") << QList<QByteArray>{whole} << 0 << slow << ok << 1 << 1 << false;
    QTest::newRow("seven-pieces") << split(whole, 7) << 50 << slow << ok << 1 << 1 << false;
    QTest::newRow("upper-case-root") << QList<QByteArray>{upper} << 0 << slow << ok << 1 << 1 << false;
    QTest::newRow("declaration-first") << QList<QByteArray>{"<?xml version=\"1.0\"?>" + whole} << 0 << slow
                                       << QByteArray() << 0 << 0 << true;
    // Even one blank ahead of the root tag makes the server hang up without an answer.
    QTest::newRow("leading-blank") << QList<QByteArray>{" " + whole} << 0 << slow << QByteArray() << 0 << 0
                                   << true;
    // The bytes no longer end with the root tag, so no answer is due and the connection ends by
    // the idle limit. That is why this row sets 300 ms instead of a minute.
    QTest::newRow("line-feed-after-root")
        << QList<QByteArray>{whole + "\n"} << 0 << 300 << QByteArray() << 0 << 0 << false;
    // One connection carries one note: the second packet is neither stored nor answered, and bob
    // does not become a contact.
    QTest::newRow("two-packets") << QList<QByteArray>{whole + packetFrom("bob")} << 0 << slow << ok << 1 << 1
                                 << false;
    QTest::newRow("two-packets-apart")
        << QList<QByteArray>{whole, packetFrom("bob")} << 100 << slow << ok << 1 << 1 << false;
    // Pieces that each come within the idle limit, though all together take longer.
    QTest::newRow("pieces-apart-outlast-idle") << split(whole, 8) << 100 << 300 << ok << 1 << 1 << false;
    // The largest packets a peer may send: the note's Base64 fills all but 4 bytes of 1 MiB.
    const QByteArray head = "<root><name>alice</name><note>", tail = "</note></root>";
    // Rounded down to a multiple of 4 because Base64 turns 3 bytes into 4 characters. The tags
    // take 30 + 14 = 44 bytes, so room is 1048576 - 4 - 44 = 1048528; 786396 bytes of text encode
    // to just that, and the packet has 1048572 bytes.
    const qsizetype room = (1024 * 1024 - 4 - head.size() - tail.size()) / 4 * 4;
    QTest::newRow("just-under-one-mebibyte")
        << QList<QByteArray>{head + QByteArray(room / 4 * 3, 'x').toBase64() + tail} << 0 << slow << ok << 1
        << 1 << false;
    QTest::newRow("over-one-mebibyte") << QList<QByteArray>{"<root><name>alice</name><note>" +
                                                            QByteArray(1024 * 1024, 'A') + "</note></root>"}
                                       << 0 << slow << QByteArray() << 0 << 0 << true;
    // At the shipped cap exactly a packet is taken; one byte more and it is refused.
    const auto packetOfSize = [](const QByteArray &name, qsizetype size) -> QByteArray {
        // The note can only grow in steps of 4 characters, so the odd byte has to come from the
        // name. With "alice" the tags take 44 bytes and with "alicia" 45; both leave 1048532
        // characters for the note, and the packets have 1048576 and 1048577 bytes.
        const QByteArray front = "<root><name>" + name + "</name><note>", back = "</note></root>";
        return front + QByteArray((size - front.size() - back.size()) / 4 * 3, 'x').toBase64() + back;
    };
    constexpr qsizetype mebibyte = 1024 * 1024;
    const QByteArray atCap = packetOfSize("alice", mebibyte), overCap = packetOfSize("alicia", mebibyte + 1);
    // Checked here because a size that misses the boundary by a few bytes would let both rows pass
    // without testing it.
    QCOMPARE(atCap.size(), mebibyte);
    QCOMPARE(overCap.size(), mebibyte + 1);
    QTest::newRow("exactly-one-mebibyte") << QList<QByteArray>{atCap} << 0 << slow << ok << 1 << 1 << false;
    QTest::newRow("one-byte-over-one-mebibyte")
        << QList<QByteArray>{overCap} << 0 << slow << QByteArray() << 0 << 0 << true;
    // A packet without a sender's name gets no answer at all, unlike the blacklisted sender below,
    // who is told of the refusal.
    QTest::newRow("empty-name") << QList<QByteArray>{packetFrom("")} << 0 << slow << QByteArray() << 0 << 0
                                << true;
    QTest::newRow("blacklisted-sender") << QList<QByteArray>{packetFrom("mallory")} << 0 << slow
                                        << cBonjourPacket::refuseAnswer() << 0 << 0 << false;
}

void tst_BonjourTransport::receiver()
{
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(int, gapMs);
    QFETCH(int, idleMs);
    QFETCH(QByteArray, answer);
    QFETCH(int, notes);
    QFETCH(int, contacts);
    QFETCH(bool, closedAtOnce);

    gBonjour::limits().idleMs = idleMs;
    // Added before the contacts are counted, so the difference taken later holds only what the
    // packet itself added.
    gContacts::ContactsAdd("mallory", true, "mallory", QString(), QString(), QString(), QString(), QString(),
                           false, 1, false, false, QString());
    const int contactsBefore = NetFixture::contactsInStore();

    const NetFixture::Exchange result = NetFixture::exchange(m_port, pieces, gapMs, 10000);
    QVERIFY(result.closedByPeer);
    QCOMPARE(result.received, answer);
    // Checked just for refusals that must not wait for more data. The other rows may end later,
    // for instance by the idle limit.
    if (closedAtOnce)
        QVERIFY2(result.closedAfterMs < 2000, qPrintable(QString::number(result.closedAfterMs)));
    QCOMPARE(NetFixture::notesInStore(), notes);
    QCOMPARE(NetFixture::contactsInStore() - contactsBefore, contacts);
    if (notes == 1) {
        QVERIFY(NetFixture::notesFileBytes().contains("from=\"alice\""));
        QTRY_COMPARE(zOrovGlobals::zOrovWindows().size(), 1); // once the stream pauses
        // The note keeps the address it came from: a reply goes back there, not to every "alice".
        QVERIFY(NetFixture::notesFileBytes().contains("fromaddress=\"127.0.0.1\""));
        QCOMPARE(zOrovGlobals::iNotes()->NoteArray.constFirst()->replyRecipient(),
                 QStringLiteral("alice|@127.0.0.1"));
    } else {
        // The blank after the tag name keeps longer names that begin with "note" from matching.
        QVERIFY(!NetFixture::notesFileBytes().contains("<note "));
    }
    // The server may notice the end of a connection a little after the client does, hence the
    // retry. Once no connection is left, the bytes held for it must have been given back as well,
    // or the shared buffer limit would slowly fill up.
    QTRY_COMPARE(m_server->connections(), 0);
    QCOMPARE(m_server->bufferedBytes(), 0);
}

void tst_BonjourTransport::receiverSaveFailureLeavesNothing()
{
    // The exception strikes while the note is being saved. The peer must get no "ok", and the
    // unfinished note must be gone from the store's count, from its XML tree and from the file.
    cBonjourPacket::setAfterCreateHook([] { throw std::runtime_error("disk gone"); });
    const NetFixture::Exchange result = NetFixture::exchange(m_port, {packetFrom("alice")}, 0, 10000);
    QVERIFY(result.closedByPeer);
    QCOMPARE(result.received, QByteArray());
    QCOMPARE(NetFixture::notesInStore(), 0);
    cNotes *notes = zOrovGlobals::iNotes();
    QVERIFY(notes && !notes->Notes.child("note"));
    QVERIFY(!NetFixture::notesFileBytes().contains("<note "));
    // The store is whole: the next note arrives.
    cBonjourPacket::setAfterCreateHook({});
    QCOMPARE(NetFixture::exchange(m_port, {packetFrom("alice")}, 0, 10000).received,
             cBonjourPacket::acceptAnswer());
    QCOMPARE(NetFixture::notesInStore(), 1);
}

void tst_BonjourTransport::perAddressLimit()
{
    // A connection beyond an address's share waits for its turn: not dropped, and served once one
    // of that address's connections ends.
    gBonjour::limits().perAddress = 2;
    // The three sockets share one address, so with a share of two the third has to wait.
    QTcpSocket first, second, third;
    for (QTcpSocket *socket : {&first, &second, &third}) {
        socket->connectToHost(QHostAddress::LocalHost, m_port);
        QVERIFY(socket->waitForConnected(5000));
    }
    // Set up before anything can close the socket, so the signal cannot be missed.
    QSignalSpy thirdClosed(&third, &QTcpSocket::disconnected);
    // The sum is awaited first because connections are accepted in the event loop. Once all three
    // are known to the server, the split into two served and one waiting can be compared directly.
    QTRY_COMPARE(m_server->connections() + m_server->waiting(), 3);
    QCOMPARE(m_server->connections(), 2);
    QCOMPARE(m_server->waiting(), 1);
    QByteArray answer;
    connect(&third, &QTcpSocket::readyRead, &third, [&] { answer += third.readAll(); });
    // Sent while the connection is still waiting. The bytes must be kept until its turn comes,
    // since the client does not send them again.
    third.write(packetFrom("alice"));
    // Frees one of the two places, which lets the third connection move up, be read and be
    // answered.
    first.abort();
    QVERIFY(thirdClosed.wait(10000));
    QCOMPARE(answer, cBonjourPacket::acceptAnswer());
    QCOMPARE(NetFixture::notesInStore(), 1);
    QCOMPARE(m_server->waiting(), 0);
}

void tst_BonjourTransport::shippedLimits()
{
    // The limits the program starts with, each held exactly (init sets none of its own; the request
    // cap is met by the receiver rows at one mebibyte). The port is the one every peer uses.
    const gBonjour::Limits shipped;
    QCOMPARE(shipped.port, quint16(12300));
    QCOMPARE(shipped.maxRequestBytes, qint64(1024 * 1024));
    QCOMPARE(shipped.idleMs, 30 * 1000);
    QCOMPARE(shipped.perAddress, 5);
    QCOMPARE(shipped.total, 256);
    QCOMPARE(shipped.maxBufferedBytes, qint64(16 * 1024 * 1024));
    QCOMPARE(shipped.deliveryDeadlineMs, 8 * 1000);
    // The first group checks a default-made Limits; this group checks the limits the program was
    // really running with before any test changed them.
    QCOMPARE(m_defaults.port, shipped.port);
    QCOMPARE(m_defaults.maxRequestBytes, shipped.maxRequestBytes);
    QCOMPARE(m_defaults.idleMs, shipped.idleMs);
    QCOMPARE(m_defaults.perAddress, shipped.perAddress);
    QCOMPARE(m_defaults.total, shipped.total);
    QCOMPARE(m_defaults.maxBufferedBytes, shipped.maxBufferedBytes);
    QCOMPARE(m_defaults.deliveryDeadlineMs, shipped.deliveryDeadlineMs);

    // And the running transport keeps them. Timers may fire a little early, and a few seconds late
    // on a loaded machine: each time is held to a band that ends well before a larger limit would.
    constexpr qint64 lateMs = 8000;
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    // Returns without waiting; the connections are completed by the event loop inside the retrying
    // checks that follow.
    const auto connectSilent = [&](int count) {
        for (int i = 0; i < count; ++i) {
            clients.push_back(std::make_unique<QTcpSocket>());
            clients.back()->connectToHost(QHostAddress::LocalHost, m_port);
        }
    };
    // connectToHost() takes a socket out of the unconnected state at once, so a client found in
    // that state has been closed again. One that failed to connect would count too, which the
    // check for 0 below would show.
    const auto closedByPeer = [&] {
        return int(std::count_if(clients.begin(), clients.end(), [](const std::unique_ptr<QTcpSocket> &c) {
            return c->state() == QAbstractSocket::UnconnectedState;
        }));
    };

    // 256 connections open in all: one more makes the one silent longest go.
    connectSilent(256);
    // The limit covers served and waiting connections together. All come from one address with a
    // share of 5, so 5 are served and 251 wait.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->connections() + m_server->waiting(), 256, 20000);
    QCOMPARE(closedByPeer(), 0);
    connectSilent(1);
    QTRY_COMPARE_WITH_TIMEOUT(closedByPeer(), 1, 20000);
    QCOMPARE(m_server->connections() + m_server->waiting(), 256);
    clients.clear();
    // The server has to be empty before the timed part, or old connections would take the places
    // of the six new ones.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->connections() + m_server->waiting(), 0, 20000);

    // A delivery waits 8 s for its answer.
    ScriptedPeer silentPeer;
    // Without an answer and without a close, this peer reads the request and leaves the delivery
    // to its deadline.
    silentPeer.closeAfter = false;
    cBonjourCommunicator pool;
    QSignalSpy ended(&pool, &cBonjourCommunicator::deliveryEnded);
    QElapsedTimer delivery;
    delivery.start();
    QVERIFY(pool.Add("127.0.0.1", silentPeer.server.serverPort(), "me", "", "", "hi", "", "", "") > 0);

    // Five connections of one address are served at once; the sixth waits its turn.
    QElapsedTimer idle;
    // The idle time starts while the delivery is still waiting, so the 8 s and the 30 s overlap
    // instead of adding up.
    idle.start();
    connectSilent(6);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->connections() + m_server->waiting(), 6, 20000);
    QCOMPARE(m_server->connections(), 5);
    QCOMPARE(m_server->waiting(), 1);

    // The wait is far longer than the allowed band, so a deadline that is too long shows up below
    // as a measured time and not just as a missing signal.
    QVERIFY(ended.wait(60000));
    QCOMPARE(ended.at(0).at(1).toInt(), gBonjour::kDeliveryNoAnswer);
    const qint64 deliveryMs = delivery.elapsed();
    // The band is 7.5 s to under 16 s, so a deadline doubled to 16 s would fail.
    QVERIFY2(deliveryMs >= 7500 && deliveryMs < 8000 + lateMs, qPrintable(QString::number(deliveryMs)));

    // A connection that sends nothing is closed after 30 s.
    QTRY_VERIFY_WITH_TIMEOUT(closedByPeer() > 0, 90000);
    const qint64 idleMs = idle.elapsed();
    // The band runs from 28 s to under 38 s, counted from just before the six clients connect.
    QVERIFY2(idleMs >= 28000 && idleMs < 30000 + lateMs, qPrintable(QString::number(idleMs)));
}

void tst_BonjourTransport::concurrentDeliveries_data()
{
    QTest::addColumn<int>("inFlight");
    QTest::addColumn<bool>("pool"); // the program's sender pool, else bare clients all at once
    // At 256 the bare clients fill the total limit exactly. All share one address, so most of them
    // have to wait in line and still be answered.
    for (const int count : {16, 64, 256}) {
        QTest::addRow("pool-%d", count) << count << true;
        QTest::addRow("bare-%d", count) << count << false;
    }
}

void tst_BonjourTransport::concurrentDeliveries()
{
    QFETCH(int, inFlight);
    QFETCH(bool, pool);
    // Every note is stored once and answered "ok": none waits past its deadline, none is dropped.
    QMap<QString, int> answers;
    int ended = 0;
    // The pool and the clients are declared after answers and ended, and so are destroyed before
    // them. Both can still emit signals while being destroyed, and the handlers write to those two
    // variables.
    cBonjourCommunicator senders;
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    if (pool) {
        connect(&senders, &cBonjourCommunicator::deliveryEnded, &senders, [&](quint32, qint32 result) {
            answers[QString::number(result)] += 1;
            ++ended;
        });
        for (int i = 0; i < inFlight; ++i)
            senders.Add("127.0.0.1", m_port, "alice", "Work", QString(), QStringLiteral("note %1").arg(i),
                        "Yellow", QString(), QString());
    } else {
        for (int i = 0; i < inFlight; ++i) {
            auto socket = std::make_unique<QTcpSocket>();
            QTcpSocket *client = socket.get();
            // Each client needs its own buffer that outlives this pass of the loop; the two
            // handlers share it and keep it alive.
            auto received = std::make_shared<QByteArray>();
            const QByteArray request = packetFrom("alice", QStringLiteral("note %1").arg(i));
            connect(client, &QTcpSocket::connected, client, [client, request] { client->write(request); });
            connect(client, &QTcpSocket::readyRead, client,
                    [client, received] { *received += client->readAll(); });
            // The buffer is captured by value because its local name ends with the loop pass. A
            // connection closed without an answer is counted as "none".
            connect(client, &QTcpSocket::disconnected, client, [&, received] {
                answers[received->isEmpty() ? QStringLiteral("none") : QString::fromLatin1(*received)] += 1;
                ++ended;
            });
            client->connectToHost(QHostAddress::LocalHost, m_port);
            clients.push_back(std::move(socket));
        }
    }
    QTRY_COMPARE_WITH_TIMEOUT(ended, inFlight, 120000);
    const QString ok = pool ? QStringLiteral("0") : QString::fromLatin1(cBonjourPacket::acceptAnswer());
    // Comparing the whole map catches other outcomes too: with 16 deliveries and one failure it
    // would hold 15 under the good answer and 1 under another key.
    QCOMPARE(answers, (QMap<QString, int>{{ok, inFlight}}));
    // Each exactly once, in the store and in the file.
    QCOMPARE(NetFixture::notesInStore(), inFlight);
    // The number of notes alone could hide one lost and one stored twice. If "note 3" came twice
    // and "note 4" not at all, there would still be 16 notes, but 15 different texts.
    QSet<QString> texts;
    for (const std::shared_ptr<cNote> &note : zOrovGlobals::iNotes()->NoteArray)
        texts.insert(note->Message);
    QCOMPARE(texts.size(), inFlight);
    QCOMPARE(int(NetFixture::notesFileBytes().count("<note ")), inFlight);
    QTRY_COMPARE(m_server->connections(), 0);
    QCOMPARE(m_server->waiting(), 0);
}

void tst_BonjourTransport::lookAlikeSenders_data()
{
    QTest::addColumn<QByteArray>("name"); // as the packet's XML holds it
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("shownAs"); // the stored note's sender
    QTest::addColumn<bool>("contactAdded");
    const QByteArray sales = QStringLiteral("Sales").toUtf8();
    QTest::newRow("blacklisted-name") << sales << true << "" << false;
    QTest::newRow("zero-width-space") << QStringLiteral("Sales\u200B").toUtf8() << true << "" << false;
    QTest::newRow("zero-width-joiner") << QStringLiteral("S\u200Dales").toUtf8() << true << "" << false;
    QTest::newRow("cyrillic-a") << QStringLiteral("S\u0430les").toUtf8() << true << "" << false;
    QTest::newRow("trailing-blank") << QByteArray("Sales ") << true << "" << false;
    QTest::newRow("line-break") << QByteArray("Sa\nles") << true << "" << false;
    // The length is given because a QByteArray made from a plain C string would stop at the 0 byte
    // and hold just "Sa".
    QTest::newRow("byte-0") << QByteArray("Sa\0les", 6) << true << "" << false;
    QTest::newRow("reference-to-0") << QByteArray("Sa&#0;les") << true << "" << false;
    QTest::newRow("hex-reference-to-0") << QByteArray("Sa&#x000;les") << true << "" << false;
    // Names of one script that look like the blocked one: a capital I for an l, other letters,
    // other forms, a variation selector.
    QTest::newRow("capital-i-for-l") << QByteArray("SaIes") << true << "" << false;
    // Cyrillic letters that look like S, a, l, e and s. There is no mix of scripts to notice here,
    // so the match has to come from the look of the letters.
    QTest::newRow("all-cyrillic") << QStringLiteral("\u0405\u0430\u04CF\u0435\u0455").toUtf8() << true << ""
                                  << false;
    QTest::newRow("fullwidth") << QStringLiteral("\uFF33\uFF41\uFF4C\uFF45\uFF53").toUtf8() << true << ""
                               << false;
    QTest::newRow("variation-selector") << QStringLiteral("Sal\uFE0Fes").toUtf8() << true << "" << false;
    // A name that only resembles it is its own sender.
    QTest::newRow("different-name") << QByteArray("Sails") << false << "Sails" << true;
    // Shown from right to left this would read "Sales". The override character is removed before
    // the names are compared, which leaves "selaS", a different name that is accepted and stored.
    QTest::newRow("right-to-left-override")
        << QStringLiteral("\u202EselaS").toUtf8() << false << "selaS" << true;
    QTest::newRow("override-in-file-name")
        << QStringLiteral("Report\u202Etxt.exe").toUtf8() << false << "Reporttxt.exe" << true;
    // The stores are started for "me": the user's own name gets no contact, whatever its case, but
    // the note keeps the spelling that was sent.
    QTest::newRow("own-name-no-contact") << QByteArray("Me") << false << "Me" << false;
    // A million characters still fit below the request limit of 1048576 bytes, so it is the limit
    // on the name, not the one on the request, that cuts it.
    QTest::newRow("million-characters")
        << QByteArray(1000000, 'x') << false << QString(gContacts::kMaxSenderChars, QLatin1Char('x')) << true;
}

// Names a peer gives itself that look like another's: what cannot be seen is left out, a name that
// looks like a blacklisted contact's is that contact, and the blacklist holds for all of them; a
// name with a character 0 is refused at once. The note's text stays as sent.
void tst_BonjourTransport::lookAlikeSenders()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, refused);
    QFETCH(QString, shownAs);
    QFETCH(bool, contactAdded);
    // This contact is already in the store, which is why the count below is 1 when nothing was
    // added and 2 when the sender was.
    gContacts::ContactsAdd(QStringLiteral("Sales"), true, QStringLiteral("Sales"), {}, {}, {}, {}, {}, false,
                           1, false, false, {});
    const QString text = QStringLiteral("Sales \u200B\u202Eneeds you\nnow");
    // Put together by hand so that the name reaches the receiver byte for byte, with its 0 bytes
    // and character references as the row gives them.
    const QByteArray request = "<root><name>" + name + "</name><category>Work</category><note>" +
                               text.toUtf8().toBase64() + "</note></root>";
    const NetFixture::Exchange result = NetFixture::exchange(m_port, {request}, 0, 30000);
    QVERIFY(result.closedByPeer);
    // Holds for the name of a million characters too: comparing it with the contacts must not take
    // noticeable time.
    QVERIFY2(result.closedAfterMs < 2000, qPrintable(QString::number(result.closedAfterMs)));
    QCOMPARE(result.received, refused ? cBonjourPacket::refuseAnswer() : cBonjourPacket::acceptAnswer());
    QCOMPARE(NetFixture::contactsInStore(), contactAdded ? 2 : 1);
    if (refused) {
        QCOMPARE(NetFixture::notesInStore(), 0);
        return;
    }
    QCOMPARE(NetFixture::notesInStore(), 1);
    const std::shared_ptr<cNote> note = zOrovGlobals::iNotes()->NoteArray.constFirst();
    QCOMPARE(note->From, shownAs);
    // The text contains two of the invisible characters that are dropped from names, and they must
    // still be there.
    QCOMPARE(note->Message, text);
    if (contactAdded)
        QCOMPARE(gContacts::Contacts().back().User, shownAs);
}

// A stream of notes from ever new senders: each sender up to the cap becomes a contact and the
// contacts file is written once for them all, not once a sender; past the cap the notes still
// arrive, the log says so once, and no more contacts or categories are kept.
void tst_BonjourTransport::manyNewSendersShareOneWrite()
{
    gPreferences::gPref().DefaultCategory = QStringLiteral("@");
    // Goes 50 past the limit, so the message about senders that are not added has 50 occasions to
    // appear and must still appear once.
    const int senders = gContacts::kMaxLearntContacts + 50;
    // Categories that exist from the start do not count against the learnt ones, so they are
    // subtracted later.
    const int categoriesBefore = int(CategoriesGlobals::CategoriesName().size());
    // Must be watching before the first delivery, since it counts how often the contacts are
    // reported as changed.
    QSignalSpy written(gContacts::ContactsNotifier(), &cContactsNotifier::changed);
    MessageLog log;
    QMap<QString, int> answers;
    int ended = 0;
    cBonjourCommunicator pool;
    connect(&pool, &cBonjourCommunicator::deliveryEnded, &pool, [&](quint32, qint32 result) {
        answers[QString::number(result)] += 1;
        ++ended;
    });
    for (int i = 0; i < senders; ++i)
        pool.Add("127.0.0.1", m_port, QStringLiteral("sender %1").arg(i), QStringLiteral("topic %1").arg(i),
                 QString(), QStringLiteral("note %1").arg(i), "Yellow", QString(), QString());
    QTRY_COMPARE_WITH_TIMEOUT(ended, senders, 120000);
    QCOMPARE(answers, (QMap<QString, int>{{QStringLiteral("0"), senders}}));
    QCOMPARE(NetFixture::notesInStore(), senders);
    QCOMPARE(NetFixture::contactsInStore(), gContacts::kMaxLearntContacts);
    // The store is up to date as soon as the notes are answered, but the file is written later,
    // hence the retry.
    QTRY_COMPARE(int(readText(gContacts::ContactsFilePath()).count(QStringLiteral("<contact "))),
                 gContacts::kMaxLearntContacts);
    // One signal for each sender would give hundreds; two leave room for the stream to fall into
    // two writes.
    QVERIFY2(written.size() <= 2, qPrintable(QString::number(written.size())));
    QCOMPARE(int(log.text().count(QStringLiteral("new senders are not added"))), 1);
    // Categories the notes brought: as many as the cap of learnt ones allows.
    QVERIFY(CategoriesGlobals::CategoriesName().size() - categoriesBefore <=
            CategoriesGlobals::kMaxLearntCategories);
    QCOMPARE(int(log.text().count(QStringLiteral("categories from notes"))), 1);
}

void tst_BonjourTransport::savedNoteAttributes()
{
    cBonjourPacket packet;
    QVERIFY(packet.Packet2Xml(packetFrom("alice", "Zeile 1\r\nZeile 2")));
    QString id;
    // Without a callback, Save() finishes the write before it returns and reports Stored. With one
    // it may report Pending, as in answerBeforeNotice().
    QCOMPARE(packet.Save(&id), cBonjourPacket::SaveResult::Stored);
    QVERIFY(id.startsWith('2'));
    QCOMPARE(id.size(), 13);
    const QByteArray file = NetFixture::notesFileBytes();
    const qsizetype at = file.indexOf("<note ");
    QVERIFY(at >= 0);
    // The start tag up to its first ">". The message is Base64, so the text cannot bring a ">" of
    // its own into it.
    const QByteArray element = file.mid(at, file.indexOf('>', at) - at);
    const QStringList order{"id=",     "from=", "message=",     "datecreated=", "datemodified=", "priority=",
                            "origin=", "type=", "coordinates=", "onserver=",    "isnew="};
    qsizetype last = -1;
    for (const QString &name : order) {
        // The blank in front keeps a name from matching the end of a longer one, such as "type="
        // inside "subtype=". A missing attribute gives -1, which is not greater than last even on
        // the first pass, so absence fails as well as wrong order. Other attributes may stand in
        // between.
        const qsizetype position = element.indexOf(QByteArray(' ' + name.toLatin1()));
        QVERIFY2(position > last, qPrintable(name));
        last = position;
    }
    QVERIFY(element.contains(QByteArray("id=\"" + id.toLatin1() + "\"")));
    QVERIFY(element.contains("from=\"alice\""));
    // The text was sent with a carriage return and a line feed; it is stored with the line feed
    // alone.
    QVERIFY(element.contains(QByteArray("message=\"" + QByteArray("Zeile 1\nZeile 2").toBase64() + "\"")));
    QVERIFY(element.contains("datecreated=\"2024-06-01 12:00:00\""));
    QVERIFY(element.contains("datemodified=\"0000-00-00 00:00:00\""));
    QVERIFY(element.contains("origin=\"R\""));
    QVERIFY(element.contains("isnew=\"True\""));
    QVERIFY(element.contains("onserver=\"False\""));
    QVERIFY(element.contains("coordinates=\"0,0,0,0\"") || element.contains("coordinates="));
    // A new sender becomes a contact, and its first note already gets the defaults.
    QVERIFY(!gContacts::ContactsIsANewUser("alice"));
    // The packet asked for "Work" and "Yellow", but the note of a sender who was unknown until now
    // gets the defaults instead.
    QVERIFY(element.contains("category=\"Default\""));
    QVERIFY(element.contains("theme=\"Default\""));
}

void tst_BonjourTransport::sameSecondGivesDistinctIds()
{
    QStringList ids;
    // The clock stands still, so the time alone would give the three notes the same id.
    for (int i = 0; i < 3; ++i) {
        cBonjourPacket packet;
        QVERIFY(packet.Packet2Xml(packetFrom("alice", QString::number(i))));
        QString id;
        QCOMPARE(packet.Save(&id), cBonjourPacket::SaveResult::Stored);
        ids << id;
    }
    ids.removeDuplicates();
    QCOMPARE(ids.size(), 3);
    QCOMPARE(NetFixture::notesInStore(), 3);
    // Compared without a retry: when Save() is called without a callback, the window is there by
    // the time it returns.
    QCOMPARE(zOrovGlobals::zOrovWindows().size(), 3);
}

void tst_BonjourTransport::alarms_data()
{
    QTest::addColumn<QString>("alarm");
    QTest::addColumn<bool>("set");
    // A moment long before the fixed clock of 2024 still sets the alarm; the packet's date is kept
    // as it is.
    QTest::newRow("moment") << "2011-05-04 17:30:00" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("zero-date") << "0000-00-00 00:00:00" << false;
    QTest::newRow("tomorrow") << "tomorrow" << false;
}

void tst_BonjourTransport::alarms()
{
    QFETCH(QString, alarm);
    QFETCH(bool, set);
    cPreferences &pref = gPreferences::gPref();
    // The packet carries just the alarm's date. The other alarm attributes come from these
    // preferences, so each gets a value that can be recognised in the file.
    pref.AlarmSendAppToFront = true;
    pref.AlarmDefaultCategory = "Ring";
    pref.AlarmDefaultTheme = "Red";
    pref.AlarmDefaultSound = "bell";
    pref.AlarmDefaultAnimation = 2;
    cBonjourPacket packet;
    QVERIFY(packet.Packet2Xml(packetFrom("alice", "x", alarm)));
    QCOMPARE(packet.Save(), cBonjourPacket::SaveResult::Stored);
    const QByteArray file = NetFixture::notesFileBytes();
    const QList<QByteArray> expected{"alarmactive=\"True\"",         "alarmdate=\"2011-05-04 17:30:00\"",
                                     "alarmsendapptofront=\"True\"", "alarmcategory=\"Ring\"",
                                     "alarmtheme=\"Red\"",           "alarmsound=\"bell\"",
                                     "alarmanimation=\"2\""};
    for (const QByteArray &attribute : expected)
        QVERIFY2(file.contains(attribute) == set, attribute.constData());
}

void tst_BonjourTransport::collapsedFollowsPreference()
{
    for (bool collapsed : {false, true}) {
        gPreferences::gPref().NewNotesCollapsed = collapsed;
        cBonjourPacket packet;
        QVERIFY(packet.Packet2Xml(packetFrom("alice")));
        QString id;
        QCOMPARE(packet.Save(&id), cBonjourPacket::SaveResult::Stored);
        // Both passes save into the same store, so the note is looked up by the id from its own
        // Save().
        QCOMPARE(zOrovGlobals::iNotes()->GetNote(id)->Collapsed, collapsed);
    }
}

void tst_BonjourTransport::notificationSound_data()
{
    QTest::addColumn<bool>("notify");
    QTest::addColumn<QString>("sound");
    QTest::addColumn<int>("played");
    QTest::newRow("off") << false << "bell" << 0;
    QTest::newRow("on-empty") << true << "" << 0;
    QTest::newRow("on-not-in-use") << true << "Not in use" << 0;
    QTest::newRow("on-bell") << true << "bell" << 1;
}

void tst_BonjourTransport::notificationSound()
{
    QFETCH(bool, notify);
    QFETCH(QString, sound);
    QFETCH(int, played);
    gPreferences::gPref().NotifyNewBonjour = notify;
    gPreferences::gPref().NotifyNewBonjourSound = sound;
    int plays = 0;
    // Counts the sounds instead of playing them. The player refers to a local variable; cleanup()
    // removes it before another test could use it.
    gSND::gSNDSetPlayer([&plays](const gSND::Sound &) { ++plays; });
    cBonjourPacket packet;
    QVERIFY(packet.Packet2Xml(packetFrom("alice")));
    QCOMPARE(packet.Save(), cBonjourPacket::SaveResult::Stored);
    QCOMPARE(plays, played);
}

void tst_BonjourTransport::answerBeforeNotice_data()
{
    QTest::addColumn<bool>("storeFails");
    QTest::addColumn<bool>("journalFails");
    QTest::newRow("stored") << false << false;
    // Both columns are set in this row, so neither the notes file nor the journal can take the
    // note.
    QTest::newRow("store-fails") << true << true;
    QTest::newRow("journal-fails") << false << true;
}

void tst_BonjourTransport::answerBeforeNotice()
{
    QFETCH(bool, storeFails);
    QFETCH(bool, journalFails);
    // A note alone is written in the event loop's next turn, not after a fixed wait; the peer's
    // answer goes first (once the note is in the file, or as a failure), the sound after it. The
    // note is on the desktop either way.
    gPreferences::gPref().NotifyNewBonjour = true;
    gPreferences::gPref().NotifyNewBonjourSound = QStringLiteral("bell");
    // The callback, the sound and the timer all append here, so the list shows the order in which
    // they ran.
    QStringList log;
    gSND::gSNDSetPlayer([&log](const gSND::Sound &) { log << QStringLiteral("sound"); });
    std::optional<gAlert::Handler> alerts;
    // A note saved before, as at any start: from then on a note received alone goes to the journal.
    cNotes &store = *zOrovGlobals::iNotes();
    store.CreateNote().append_attribute("id").set_value("1000000000001");
    QVERIFY(zOrovGlobals::zOrovSaveStore(store).ok());
    const QString journal = NotesJournal::pathFor(NetFixture::notesFile());
    if (storeFails) {
        // A folder where the notes file was: every write of it fails.
        QFile::remove(NetFixture::notesFile());
        QVERIFY(QDir().mkpath(NetFixture::notesFile()));
    }
    // Optional, so that the limit can be lifted before the end of the test: the last part has to
    // write the whole notes file, which needs far more than 16 bytes.
    std::optional<QuilletTest::FileSizeLimit> full;
    if (journalFails) {
        // A journal that takes no more (a file size limit below the entry's header): no note can be
        // appended to it.
        full.emplace(16);
        QVERIFY(full->ok());
    }
    // The failed write may raise an alert; this handler answers it at once, so the test does not
    // stop at a dialog. The handler set before is kept to be put back.
    if (storeFails || journalFails)
        alerts = gAlert::setHandler([](const gAlert::Request &) { return 0; });
    // A failed comparison returns from the function early, so putting things back is left to a
    // guard that runs on every way out.
    const auto restore = qScopeGuard([&] {
        if (alerts)
            gAlert::setHandler(*alerts);
        if (storeFails)
            QDir(NetFixture::notesFile()).removeRecursively();
        QFile::remove(journal);
    });
    cBonjourPacket packet;
    QVERIFY(packet.Packet2Xml(packetFrom("alice")));
    QString id;
    // Looks into the file at the moment the answer would be sent, so an "ok" given before the note
    // is written shows up as "written 1, in the file 0". The id is captured by reference because
    // Save() fills it in later.
    const auto written = [&log, &id](bool ok) {
        const bool inFile = NetFixture::notesFileBytes().contains(QByteArray("id=\"" + id.toLatin1() + "\""));
        log << QStringLiteral("written %1, in the file %2").arg(ok).arg(inFile);
    };
    QCOMPARE(packet.Save(&id, written), cBonjourPacket::SaveResult::Pending);
    // Queued after Save() returns, as a mark in the event loop. If the note were written after a
    // fixed wait, this entry would come first in the log.
    QTimer::singleShot(0, this, [&log] { log << QStringLiteral("next turn"); });
    QTRY_COMPARE(log.size(), 3);
    // Lifted here because the second delivery below must be able to write the file.
    full.reset();
    const bool fails = storeFails || journalFails;
    const QString answer =
        fails ? QStringLiteral("written 0, in the file 0") : QStringLiteral("written 1, in the file 1");
    QCOMPARE(log, (QStringList{answer, QStringLiteral("sound"), QStringLiteral("next turn")}));
    QTRY_COMPARE(zOrovGlobals::zOrovWindows().size(), 1);
    if (storeFails) {
        // Over the wire: no "ok" for a note that is not in the file.
        const NetFixture::Exchange result = NetFixture::exchange(m_port, {packetFrom("alice")}, 0, 10000);
        QVERIFY(result.closedByPeer);
        QCOMPARE(result.received, QByteArray());
        // A note that could not be saved still gets its window: one from the direct Save() and one
        // from the delivery just made.
        QTRY_COMPARE(zOrovGlobals::zOrovWindows().size(), 2);
    } else if (!journalFails) {
        // Soon after the last note the journal goes into the notes file.
        QVERIFY(QFileInfo::exists(journal));
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(journal), 10000);
        QFile file(NetFixture::notesFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains(QByteArray("id=\"" + id.toLatin1() + "\"")));
    } else {
        // The next note goes into the notes file written whole, with both notes: then it is answered.
        const NetFixture::Exchange result = NetFixture::exchange(m_port, {packetFrom("alice")}, 0, 10000);
        QCOMPARE(result.received, cBonjourPacket::acceptAnswer());
        // The three are the note saved at the start, the one that did not fit into the journal and
        // the one just delivered.
        QCOMPARE(int(NetFixture::notesFileBytes().count("<note ")), 3);
    }
}

void tst_BonjourTransport::sender_data()
{
    QTest::addColumn<QList<QByteArray>>("answer");
    QTest::addColumn<bool>("closeAfter");
    QTest::addColumn<int>("result");

    // The peer stays connected in most rows, so a result of 0 or 3 has to come from the answer
    // itself and not from the end of the connection.
    QTest::newRow("ok") << QList<QByteArray>{"<root><result>ok</result></root>"} << false << 0;
    QTest::newRow("OK") << QList<QByteArray>{"<ROOT><RESULT>OK</RESULT></ROOT>"} << false << 0;
    QTest::newRow("blacklist") << QList<QByteArray>{"<root><result>blacklist</result></root>"} << false << 3;
    QTest::newRow("ok-in-three-pieces") << split("<root><result>ok</result></root>", 3) << false << 0;
    // As on the receiving side, a byte after the closing root tag spoils the message, and the
    // delivery ends as unanswered.
    QTest::newRow("ok-and-line-feed")
        << QList<QByteArray>{"<root><result>ok</result></root>\n"} << false << 2003;
    QTest::newRow("silence") << QList<QByteArray>{} << false << 2003;
    QTest::newRow("closed-without-answer") << QList<QByteArray>{} << true << 2003;
    // One byte more than the longest answer in these rows: the refusal with "blacklist" has 39.
    QTest::newRow("answer-too-long") << QList<QByteArray>{QByteArray(40, 'x')} << false << 2003;
}

void tst_BonjourTransport::sender()
{
    QFETCH(QList<QByteArray>, answer);
    QFETCH(bool, closeAfter);
    QFETCH(int, result);
    // Short enough for the silent rows to end well within the 5 s wait below.
    gBonjour::limits().deliveryDeadlineMs = 1500;
    ScriptedPeer peer;
    peer.answer = answer;
    peer.closeAfter = closeAfter;
    cBonjourCommunicator pool;
    QSignalSpy ended(&pool, &cBonjourCommunicator::deliveryEnded);
    const quint32 number = pool.Add("127.0.0.1", peer.server.serverPort(), "me", "Work", QString(), "hi",
                                    "Yellow", "ignored", "0000-00-00 00:00:00");
    QVERIFY(number > 0);
    QVERIFY(ended.wait(5000));
    // A delivery reports its end once, even where the peer closes and a deadline is also running.
    QCOMPARE(ended.size(), 1);
    QCOMPARE(ended.at(0).at(0).toUInt(), number);
    QCOMPARE(ended.at(0).at(1).toInt(), result);
    QCOMPARE(pool.count(), 0);
    QVERIFY(peer.request.startsWith("<root><name>me</name><category>Work</category>"));
}

void tst_BonjourTransport::senderPoolEmptiesAndAbortsOnDrop()
{
    // A closed port fails at once, well before the deadline: the wait outlasts the deadline, so a
    // delivery ended only by it would still end within the wait and fail the time check.
    gBonjour::limits().deliveryDeadlineMs = 3000;
    const quint16 closed = NetFixture::freePort();
    // Held by pointer so that the pool can be destroyed in the middle of the test while the spy
    // lives on.
    auto pool = std::make_unique<cBonjourCommunicator>();
    QSignalSpy ended(pool.get(), &cBonjourCommunicator::deliveryEnded);
    QElapsedTimer clock;
    clock.start();
    pool->Add("127.0.0.1", closed, "me", "", "", "hi", "", "", "");
    // Waits up to 9 s for a deadline of 3 s, and the time check below then demands less than 3 s.
    QVERIFY(ended.wait(3 * gBonjour::limits().deliveryDeadlineMs));
    QCOMPARE(ended.at(0).at(1).toInt(), gBonjour::kDeliveryNotFound);
    QVERIFY(clock.elapsed() < gBonjour::limits().deliveryDeadlineMs);
    QCOMPARE(pool->count(), 0);

    // Deliveries still under way when the pool goes are ended, each with its number.
    ScriptedPeer silent;
    // This peer would hang up after a request, but the test does not wait for events between here
    // and the reset, so both deliveries are still under way.
    const quint32 a = pool->Add("127.0.0.1", silent.server.serverPort(), "me", "", "", "hi", "", "", "");
    const quint32 b = pool->Add("127.0.0.1", silent.server.serverPort(), "me", "", "", "hi", "", "", "");
    QCOMPARE(pool->count(), 2);
    // Drops the entry of the first delivery, so that the counts and positions below start from
    // zero.
    ended.clear();
    // The destructor reports the two open deliveries, in the order they were added; the spy keeps
    // its entries after the pool is gone.
    pool.reset();
    QCOMPARE(ended.size(), 2);
    QCOMPARE(ended.at(0).at(0).toUInt(), a);
    QCOMPARE(ended.at(1).at(0).toUInt(), b);
}

// The test class is declared in this source file, so the generated code for its Q_OBJECT has to be
// included after it.
QUILLET_TEST_MAIN(tst_BonjourTransport)
#include "tst_bonjourtransport.moc"
