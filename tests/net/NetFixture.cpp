/*
 * Gives network tests the state they act on and the processes and sockets they act with. The store
 * and clock functions pass through to LanPeerStores and zOrovGlobals, and the counts and file
 * bytes let a test see what has arrived. A raw exchange or a child peer is driven through
 * QuilletTest::waitFor, with results gathered by signal handlers while it waits. A LanPeer is
 * commanded by lines on its standard input and answers in lines on its output, which wait in one
 * list behind a read position.
 */
#include "NetFixture.h"

#include "QuilletTest.h"

#include "LanPeerStores.h"

#include "contacts/stores/gContacts.h"
#include "notes/manager/zOrovGlobals.h"
#include "notes/stores/NotesJournal.h"
#include "notes/stores/cNotes.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace NetFixture {

namespace {

QDateTime g_now;

} // namespace

QString notesFile()
{
    return LanPeerStores::notesFile();
}

void startStores(const QString &ownName)
{
    LanPeerStores::start(ownName);
}

void stopStores()
{
    LanPeerStores::stop();
}

void setClock(const QDateTime &moment)
{
    // The installed function captures nothing and reads g_now at each call, so the moment has to
    // be stored first.
    g_now = moment;
    if (moment.isValid())
        zOrovGlobals::zOrovSetClock([] { return g_now; });
    else
        zOrovGlobals::zOrovSetClock({});
}

QByteArray notesFileBytes()
{
    QFile file(notesFile());
    // A file that cannot be opened counts as empty, and the journal entries are still appended.
    QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    // Received notes may be on the disk in the journal beside the file, not yet in the file.
    for (const QByteArray &entry : NotesJournal::read(NotesJournal::pathFor(notesFile()), 64 << 20).entries)
        bytes += entry;
    return bytes;
}

int notesInStore()
{
    cNotes *notes = zOrovGlobals::iNotes();
    // -1 sets a missing note store apart from one that holds no notes, which gives 0.
    return notes ? int(notes->NoteArray.size()) : -1;
}

int contactsInStore()
{
    return int(gContacts::Contacts().size());
}

quint16 freePort()
{
    // Outside the range the system hands out for port 0, so a port probed here is not given to
    // another test program's listener a moment later.
    for (;;) {
        // bounded() excludes its upper limit, so the ports tried are 20000 to 29999.
        const auto port = quint16(20000 + QRandomGenerator::global()->bounded(10000));
        QTcpServer probe;
        if (probe.listen(QHostAddress::AnyIPv4, port))
            return port;
    }
}

Exchange exchange(quint16 port, const QList<QByteArray> &pieces, int gapMs, int waitMs)
{
    Exchange result;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    // Without a connection the caller gets the defaults: no bytes, closedByPeer false and
    // closedAfterMs -1.
    if (!socket.waitForConnected(5000))
        return result;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < pieces.size(); ++i) {
        const QByteArray piece = pieces.at(i);
        // The piece is captured by value because the timer fires after this iteration has ended.
        // With gapMs 50, three pieces are due at 0, 50 and 100 ms.
        QTimer::singleShot(i * gapMs, &socket, [&socket, piece] { socket.write(piece); });
    }
    QObject::connect(&socket, &QTcpSocket::readyRead, &socket,
                     [&] { result.received.append(socket.readAll()); });
    QObject::connect(&socket, &QTcpSocket::disconnected, &socket, [&] {
        result.closedByPeer = true;
        result.closedAfterMs = clock.elapsed();
    });
    QuilletTest::waitFor([&] { return result.closedByPeer; }, waitMs);
    // Picks up bytes still buffered in the socket that no readyRead handler took.
    result.received.append(socket.readAll());
    return result;
}

} // namespace NetFixture

namespace NetFixture {

LanPeer::LanPeer(const QStringList &arguments, const QProcessEnvironment &extra, const QStringList &through)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), m_home.path());
    for (const char *name :
         {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_DOCUMENTS_DIR", "XDG_DESKTOP_DIR"})
        environment.remove(QString::fromLatin1(name));
    // Applied last, so a caller can override HOME or put back one of the variables removed above.
    for (const QString &key : extra.keys())
        environment.insert(key, extra.value(key));
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process, [this] {
        // Output arrives in arbitrary chunks: "rea" stays in m_partial until "dy" and a newline
        // complete the line.
        m_partial += m_process.readAllStandardOutput();
        qsizetype end;
        while ((end = m_partial.indexOf('\n')) >= 0) {
            m_lines << QString::fromUtf8(m_partial.first(end));
            m_partial.remove(0, end + 1);
        }
    });
    const QString program =
        qEnvironmentVariable("QUILLET_TEST_BINARY_DIR") + QStringLiteral("/tools/lanpeer/lanpeer");
    // With a wrapper, its first word becomes the program started, and the peer's path and
    // arguments follow the wrapper's own.
    if (through.isEmpty())
        m_process.start(program, arguments);
    else
        m_process.start(through.first(), through.mid(1) + QStringList{program} + arguments);
    // Waiting for "ready" also moves m_seen past it, so later waits begin with the lines after it.
    m_started = m_process.waitForStarted(30000) && !waitForLine(QStringLiteral("ready"), 30000).isEmpty();
}

LanPeer::~LanPeer()
{
    quit();
}

void LanPeer::send(const QString &line)
{
    m_process.write(line.toUtf8() + '\n');
}

QString LanPeer::waitForLine(const QString &prefix, int timeoutMs)
{
    QString found;
    QuilletTest::waitFor(
        [&] {
            // Lines that don't match are passed over for good. Given "a 1", "b 1", "a 2", waiting
            // for "b" and then "a" returns "a 2".
            for (; m_seen < m_lines.size(); ++m_seen) {
                if (m_lines.at(m_seen).startsWith(prefix)) {
                    found = m_lines.at(m_seen++);
                    return true;
                }
            }
            // An ended process can send nothing more, so the wait stops early and the result is
            // empty.
            return m_process.state() == QProcess::NotRunning;
        },
        timeoutMs);
    return found;
}

QStringList LanPeer::lines(const QString &prefix) const
{
    // Searches the whole list regardless of m_seen, so lines consumed by waitForLine are included.
    QStringList matching;
    for (const QString &line : m_lines) {
        if (line.startsWith(prefix))
            matching << line;
    }
    return matching;
}

bool LanPeer::quit()
{
    // Makes a repeated call harmless, such as the destructor's after a test has already quit the
    // peer.
    if (m_process.state() == QProcess::NotRunning)
        return true;
    send(QStringLiteral("quit"));
    m_process.closeWriteChannel();
    QuilletTest::waitFor([this] { return m_process.state() == QProcess::NotRunning; }, 10000);
    if (m_process.state() != QProcess::NotRunning) {
        // False tells the caller that the peer ignored the request for 10 seconds and had to be
        // killed.
        m_process.kill();
        m_process.waitForFinished(5000);
        return false;
    }
    return true;
}

QByteArray run(const QString &program, const QStringList &arguments, int timeoutMs)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    QuilletTest::waitFor([&process] { return process.state() == QProcess::NotRunning; }, timeoutMs);
    // On a timeout the program is killed, and whatever it had printed by then is still returned.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
    }
    return process.readAllStandardOutput();
}

} // namespace NetFixture
