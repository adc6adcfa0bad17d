// The frame cutter of the server clients against the plainest possible cutter (append the chunk,
// memchr for byte 3). Goal: at most 3x. A cutter that rescans its buffer or moves the rest of it
// once per frame shows as a ratio far above that. Every comparison runs in alternating rounds.
//
// Then, over loopback, the sub-server client's reading of what a sub-server sends:
// - a user list of 10,000 lines sent in 64 KiB chunks, read by the user-list request, against a bare
//   socket that reads the same bytes and splits them at each carriage return. Goal: at most 2x.
// - a batch of 500 plain 2 KiB notes, "notecount" and "note" frames from login to the last note's
//   window on the screen, against the least the job needs, written apart from the program: the same
//   exchange on a bare socket, the frames cut and their fields made into pugixml note elements, and
//   a window shown per note, of the note's size, that paints a fill and the note's header and text,
//   laid out once and kept as the program keeps its laid-out note bodies. Each round brings texts
//   the program has not measured before, as a new batch does. Goal: 1.5x.
#include "BenchHome.h"
#include "BenchReport.h"
#include "FaceFloor.h"
#include "NotesFloor.h"
#include "common/cPreferences.h"
#include "common/gAlert.h"
#include "common/gPreferences.h"
#include "common/gXml.h"
#include "contacts/stores/gContacts.h"
#include "net/ServerFrames.h"
#include "net/cServerEngine.h"
#include "net/cUserListRequest.h"
#include "net/gQLSS.h"
#include "net/gQLSSServer.h"
#include "notes/faces/gNoteBuild.h"
#include "notes/manager/ScreenFit.h"
#include "notes/manager/zOrovGlobals.h"
#include "notes/stores/CategoriesGlobals.h"
#include "notes/stores/cNote.h"
#include "notes/stores/cNotes.h"
#include "notes/stores/cTheme.h"
#include "notes/stores/gLayers.h"
#include "notes/stores/gTheme.h"
#include "notes/window/wNote.h"
#include "shell/gApp.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPainter>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include <pugixml.hpp>

namespace {

const char kUsage[] =
    "usage: frames_bench [--rounds N]\n"
    "The server clients' frame cutter against appending and memchr (goal <= 3x), the sub-server's user\n"
    "list of 10,000 lines against a bare socket read and split (goal <= 2x), and a batch of 500 notes\n"
    "from a loopback sub-server, to the note windows on the screen (the preferences a first start\n"
    "loads, with the sub-server account set), against the same exchange on a bare socket whose notes\n"
    "become pugixml elements and windows of the notes' sizes that paint a fill and the note's header\n"
    "and text, laid out once and kept (goal <= 1.5x), each in alternating rounds (5 for the cutter\n"
    "and the batch, 9 for the user list). Runs offscreen.\n"
    "Exit status: 0 every goal met; 1 a goal missed or a round failed.\n";

int gRounds = 5;

QList<QByteArray> chunked(const QByteArray &stream, qsizetype size)
{
    QList<QByteArray> out;
    for (qsizetype at = 0; at < stream.size(); at += size)
        out << stream.mid(at, size);
    return out;
}

// The baseline: appends each chunk and finds the end marks with memchr, keeping a start offset; each
// frame is handed out as a copy, as any cutter must hand it to its reader.
qint64 baseline(const QList<QByteArray> &chunks, qsizetype &frames)
{
    QElapsedTimer timer;
    timer.start();
    QByteArray buffer;
    qsizetype start = 0;
    qsizetype scan = 0;
    frames = 0;
    for (const QByteArray &chunk : chunks) {
        buffer.append(chunk);
        while (const void *hit = std::memchr(buffer.constData() + scan, 3, size_t(buffer.size() - scan))) {
            scan = static_cast<const char *>(hit) - buffer.constData() + 1;
            const QByteArray frame = buffer.mid(start, scan - start);
            frames += frame.isEmpty() ? 0 : 1;
            start = scan;
        }
        scan = buffer.size();
        if (start == buffer.size()) {
            buffer.clear();
            start = scan = 0;
        }
    }
    return timer.nsecsElapsed();
}

qint64 cutter(const QList<QByteArray> &chunks, qsizetype &frames)
{
    QElapsedTimer timer;
    timer.start();
    ServerFrames frameCutter;
    QList<QByteArray> payloads;
    frames = 0;
    for (const QByteArray &chunk : chunks) {
        frameCutter.feed(chunk, payloads);
        frames += payloads.size();
        payloads.clear();
    }
    return timer.nsecsElapsed();
}

bool report(const char *name, const QByteArray &stream, qsizetype chunkSize)
{
    const QList<QByteArray> chunks = chunked(stream, chunkSize);
    qsizetype baseFrames = 0;
    qsizetype cutFrames = 0;
    BenchReport::Comparison comparison(
        QStringLiteral("%1, chunks of %2").arg(QLatin1String(name)).arg(chunkSize), 3.0);
    comparison.alternate(
        gRounds,
        [&]() -> BenchReport::Figure {
            const double ms = cutter(chunks, cutFrames) / 1e6;
            return cutFrames == baseFrames || baseFrames == 0 ? BenchReport::Figure(ms) : std::nullopt;
        },
        [&]() -> BenchReport::Figure {
            const double ms = baseline(chunks, baseFrames) / 1e6;
            return cutFrames == baseFrames || cutFrames == 0 ? BenchReport::Figure(ms) : std::nullopt;
        });
    comparison.print();
    if (cutFrames != baseFrames)
        std::printf("  frames differ: cutter %lld, floor %lld\n", static_cast<long long>(cutFrames),
                    static_cast<long long>(baseFrames));
    return comparison.met() && cutFrames == baseFrames;
}

// ---- over loopback ----

// The floor's note window: a frameless, translucent tool window of the note's size (its theme's
// width, as tall as its header and text need within the screen's room, as a note is) that paints a
// fill and the note's header and text, laid out once when the note comes and drawn from the kept
// lines at each paint.
class NoteFloorWindow final : public QWidget
{
public:
    NoteFloorWindow(const cTheme &theme, const cNote &note, int room)
        : m_beside(wNote::extentBesideBody(theme, note)),
          m_text(theme, note, m_beside.width, room, room - m_beside.total)
    {
        setWindowFlags(Qt::FramelessWindowHint | Qt::Tool);
        setAttribute(Qt::WA_TranslucentBackground);
        resize(m_beside.width, m_beside.total + int(std::ceil(m_text.bodyHeight())));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(rect(), QColor(255, 236, 140, 230));
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        m_text.draw(p);
    }

private:
    wNote::Extent m_beside;
    FaceFloor::KeptNote m_text;
};

// A peer on loopback: writes the greeting to each client, hands each received frame to the script.
class Peer
{
public:
    using OnFrame = std::function<void(QTcpSocket *, const QByteArray &)>;
    Peer(QByteArray greeting, OnFrame onFrame)
        : m_greeting(std::move(greeting)), m_onFrame(std::move(onFrame))
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    buffer->append(socket->readAll());
                    qsizetype end;
                    while ((end = buffer->indexOf('\x03')) >= 0) {
                        const QByteArray payload = buffer->mid(1, end - 1);
                        buffer->remove(0, end + 1);
                        if (m_onFrame)
                            m_onFrame(socket, payload);
                    }
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                // The greeting goes out in chunks of 64 KiB, one write each.
                for (qsizetype at = 0; at < m_greeting.size(); at += 64 * 1024)
                    socket->write(m_greeting.mid(at, 64 * 1024));
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }

private:
    QTcpServer m_server;
    QByteArray m_greeting;
    OnFrame m_onFrame;
};

QByteArray frameOf(const QByteArray &payload)
{
    return ServerFrames::frame(payload);
}

// 10,000 user lines in 64 KiB chunks: the user-list request against a bare read and split.
bool userList()
{
    QByteArray list;
    for (int i = 0; i < 10000; ++i)
        list += "Display Name " + QByteArray::number(i) + ",account" + QByteArray::number(i) + '\r';
    list += '\x01';
    Peer peer(list, {});

    const auto request = [&] {
        QElapsedTimer timer;
        timer.start();
        cUserListRequest fetch;
        QObject::connect(&fetch, &cUserListRequest::finished, [] { QCoreApplication::exit(0); });
        fetch.start(QStringLiteral("127.0.0.1"), peer.port());
        QCoreApplication::exec();
        const qint64 elapsed = timer.nsecsElapsed();
        return gQLSS::gQLSSUserlist().size() == 10000 && fetch.complete() ? elapsed : qint64(-1);
    };
    const auto bare = [&] {
        QElapsedTimer timer;
        timer.start();
        QTcpSocket socket;
        QByteArray received;
        qsizetype lines = 0;
        QObject::connect(&socket, &QTcpSocket::readyRead, [&] {
            received += socket.readAll();
            if (received.endsWith('\x01')) {
                lines = received.split('\r').size() - 1;
                QCoreApplication::exit(0);
            }
        });
        socket.connectToHost(QStringLiteral("127.0.0.1"), peer.port());
        QCoreApplication::exec();
        const qint64 elapsed = timer.nsecsElapsed();
        return lines == 10000 ? elapsed : qint64(-1);
    };
    BenchReport::Comparison comparison(QStringLiteral("user list of 10,000 lines"), 2.0);
    const auto figure = [](qint64 ns) {
        return ns < 0 ? std::nullopt : BenchReport::Figure(ns / 1e6);
    };
    // A few milliseconds each: more rounds.
    comparison.alternate(
        gRounds + 4, [&] { return figure(request()); }, [&] { return figure(bare()); });
    QElapsedTimer split;
    split.start();
    const qsizetype parts = list.split('\r').size();
    std::printf("(the split alone: %lld parts in %.3f ms)\n", static_cast<long long>(parts),
                split.nsecsElapsed() / 1e6);
    comparison.print();
    return comparison.met();
}

void freshStore()
{
    zOrovGlobals::zOrovCloseAll();
    zOrovGlobals::zOrovReset();
    // A new batch brings texts never measured: the last round's measures and layouts go.
    gNoteBuild::gNoteBuild_ForgetMeasured();
    gContacts::ContactsInit();
    const QString path = gPreferences::gPref().LocalPath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write("<root><notes></notes></root>");
    file.close();
    zOrovGlobals::zOrovInit();
}

// A server's note identifier: a "0" and digits.
QString noteId(int i)
{
    return QStringLiteral("07%1").arg(i, 11, 10, QLatin1Char('0'));
}

// 500 plain notes of 2 KiB through "notecount"/"note" against 500 loads of ready-made elements.
bool noteBatch()
{
    constexpr int kNotes = 500;
    QList<QByteArray> texts;
    for (int i = 0; i < kNotes; ++i) {
        QByteArray text;
        while (text.size() < 2048)
            text += "Note " + QByteArray::number(i) + " line of plain words.\n";
        texts << text.left(2048);
    }
    QByteArray batch = frameOf("notecount:3.1=" + QByteArray::number(kNotes));
    for (int i = 0; i < kNotes; ++i) {
        const QList<QByteArray> fields{noteId(i).toLatin1(),
                                       "bob",
                                       "",
                                       "2024-01-01 10:00:00",
                                       "",
                                       texts.at(i).toBase64(),
                                       "Default",
                                       "Default",
                                       "",
                                       ""};
        batch += frameOf("note:3.1=" + fields.join(char(4)));
    }
    Peer peer(frameOf("hello"), [&batch](QTcpSocket *socket, const QByteArray &payload) {
        if (payload.startsWith("login:3.1="))
            socket->write(frameOf("login:3.1=ok"));
        else if (payload.startsWith("getnotes:3.1="))
            socket->write(batch);
    });
    gQLSS::gQLSSInit();
    gQLSS::gQLSSServiceResolved(QStringLiteral("Bench;benchhost;Y"), QStringLiteral("_quilletsubs._tcp."),
                                QStringLiteral("local."), QStringLiteral("127.0.0.1"), peer.port(),
                                QString());

    // The floor: the exchange on a bare socket; each note's fields (split at byte 4) become a note
    // element of a pugixml document, and a window that paints its text is shown for it.
    cTheme theme;
    theme.Load(QStringLiteral("Default"));
    std::vector<std::unique_ptr<NoteFloorWindow>> bareWindows;
    // The room a note's height fits into: the screen's, below the strip kept for the menus.
    const int room = ScreenFit::current().room(0).height();
    // Each side starts with no window of either side left: the windows a side shows cost it more
    // while hundreds of others stand (Qt walks every widget at each activation), and the deletion of
    // the last round's windows is no part of this round.
    const auto noWindows = [&] {
        zOrovGlobals::zOrovCloseAll();
        bareWindows.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    const auto bare = [&] {
        noWindows();
        QElapsedTimer timer;
        timer.start();
        pugi::xml_document doc;
        pugi::xml_node list = doc.append_child("root").append_child("notes");
        QTcpSocket socket;
        QByteArray received;
        qsizetype start = 0;
        int shown = 0;
        QObject::connect(&socket, &QTcpSocket::readyRead, [&] {
            received += socket.readAll();
            qsizetype end;
            while ((end = received.indexOf('\x03', start)) >= 0) {
                const QByteArray payload = received.mid(start + 1, end - start - 1);
                start = end + 1;
                if (payload == "hello") {
                    socket.write("\x02login:3.1=me\x04pw\x03");
                } else if (payload.startsWith("login:3.1=ok")) {
                    socket.write("\x02getnotes:3.1=N\x03");
                } else if (payload.startsWith("note:3.1=")) {
                    const QList<QByteArray> fields = payload.mid(9).split('\x04');
                    pugi::xml_node note = list.append_child("note");
                    note.append_attribute("id") = fields.value(0).constData();
                    note.append_attribute("from") = fields.value(1).constData();
                    note.append_attribute("datecreated") = fields.value(3).constData();
                    note.append_attribute("message") = fields.value(5).constData();
                    note.append_attribute("category") = fields.value(6).constData();
                    note.append_attribute("theme") = fields.value(7).constData();
                    cNote record;
                    if (!NotesFloor::decodeMessage(fields.value(5).constData(), record.Message)) {
                        QCoreApplication::exit(1); // counted as a failed round
                        return;
                    }
                    // What the note's header shows: its sender, date, where it came from, new.
                    record.From = QString::fromUtf8(fields.value(1));
                    record.DateCreated = QString::fromUtf8(fields.value(3));
                    record.DateModified = gXml::kZeroDate;
                    record.Origin = QStringLiteral("L");
                    record.IsNew = true;
                    auto window = std::make_unique<NoteFloorWindow>(theme, record, room);
                    window->move(10 + (shown % 40) * 40, 30 + (shown / 40) * 30);
                    window->show();
                    bareWindows.push_back(std::move(window));
                    if (++shown == kNotes)
                        QCoreApplication::exit(0);
                }
            }
            if (start == received.size()) {
                received.clear();
                start = 0;
            }
        });
        socket.connectToHost(QStringLiteral("127.0.0.1"), peer.port());
        QCoreApplication::exec();
        const qint64 elapsed = timer.nsecsElapsed();
        return shown == kNotes ? elapsed : qint64(-1);
    };
    const auto fetch = [&] {
        noWindows();
        freshStore();
        gQLSSServer::gQLSServerInit();
        QElapsedTimer timer;
        timer.start();
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (zOrovGlobals::iNotes()->NoteArray.size() == kNotes)
                QCoreApplication::exit(0);
        });
        watch.start(1);
        QTimer giveUp;
        giveUp.setSingleShot(true);
        QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        giveUp.start(60000);
        gQLSSServer::gQLSServerCommandPut(QStringLiteral("getnotes"), QString());
        QCoreApplication::exec();
        const qint64 elapsed = timer.nsecsElapsed();
        gQLSSServer::gQLSServerQuit();
        return zOrovGlobals::iNotes()->NoteArray.size() == kNotes ? elapsed : qint64(-1);
    };
    BenchReport::Comparison comparison(QStringLiteral("batch of 500 notes of 2 KiB"), 1.5);
    const auto figure = [](qint64 ns) {
        return ns < 0 ? std::nullopt : BenchReport::Figure(ns / 1e6);
    };
    comparison.alternate(
        gRounds, [&] { return figure(fetch()); }, [&] { return figure(bare()); });
    zOrovGlobals::zOrovCloseAll();
    bareWindows.clear();
    comparison.print();
    return comparison.met();
}

} // namespace

int main(int argc, char **argv)
{
    if (BenchReport::helpAsked(argc, argv, kUsage))
        return 0;
    const BenchReport::LoadWatch loadWatch;
    gRounds = BenchReport::intOption(argc, argv, "--rounds", 5);
    QTemporaryDir home;
    useBenchHome(home.path());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QByteArray small;
    const QByteArray payload(1024, 'n');
    for (int i = 0; i < 20000; ++i)
        small.append(char(2)).append(payload).append(char(3));
    QByteArray big;
    big.append(char(2)).append(QByteArray(4 * 1024 * 1024 - 8, 'b')).append(char(3));

    bool ok = true;
    ok &= report("20,000 frames of 1 KiB", small, small.size());
    for (qsizetype size : {16, 1460, 65536})
        ok &= report("20,000 frames of 1 KiB", small, size);
    ok &= report("one 4 MiB frame", big, 1460);

    gApp::gAppInitResources();
    gAlert::setHandler([](const gAlert::Request &) { return 0; });
    gApp::gAppLocalize();
    gPreferences::gPrefCheckFolder();
    gPreferences::gPrefInit();
    cPreferences &prefs = gPreferences::gPref();
    prefs.SubServerName = QStringLiteral("Bench");
    prefs.SubServerUserName = QStringLiteral("me");
    prefs.SubServerPassword = QStringLiteral("pw");
    CategoriesGlobals::CategoriesInit();
    CategoriesGlobals::CategoriesReplaceAll({QStringLiteral("Default")}, {}, {});
    gLayers::LayerTable layers;
    layers.append({QStringLiteral("Default"), QStringLiteral("0"), QStringLiteral("3")});
    gLayers::gLayersReplaceAll(layers);
    gTheme::ThemeInit();
    wNote::wNoteInit();
    zOrovGlobals::zOrovSetSaveFileChooser([](const QString &) { return QString(); });

    ok &= userList();
    ok &= noteBatch();
    return ok ? 0 : 1;
}
