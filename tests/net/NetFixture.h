#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// What the local-network tests share: fresh stores on the test home, a free port, and a raw
// client that writes bytes to a port and collects what comes back.
namespace NetFixture {

// Empty notes, contacts, categories and themes; preferences at their defaults with this own name.
// The note manager opens real note windows (offscreen).
void startStores(const QString &ownName);
void stopStores();
// A fixed clock for note identifiers and dates (an invalid moment restores the system clock).
void setClock(const QDateTime &moment);
QString notesFile();
// The notes file as a load would find it: its bytes, then the notes its journal holds.
QByteArray notesFileBytes();
int notesInStore();
int contactsInStore();

// A TCP port nobody listens on right now.
quint16 freePort();

struct Exchange
{
    QByteArray received;
    bool closedByPeer = false;
    qint64 closedAfterMs = -1;
};
// Connects to 127.0.0.1:port, writes the pieces (gapMs apart, from timers), then waits until the
// peer closes or waitMs pass.
Exchange exchange(quint16 port, const QList<QByteArray> &pieces, int gapMs, int waitMs);

} // namespace NetFixture

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace NetFixture {

// tools/lanpeer in its own process and home.
class LanPeer
{
public:
    // through: the command that runs it on another computer ("ip netns exec <name>"); none: here.
    explicit LanPeer(const QStringList &arguments, const QProcessEnvironment &extra = {},
                     const QStringList &through = {});
    ~LanPeer();
    bool started() const { return m_started; }
    void send(const QString &line);
    // Waits for the next line beginning with prefix (lines already seen count once each).
    QString waitForLine(const QString &prefix, int timeoutMs = 30000);
    // The lines beginning with prefix so far.
    QStringList lines(const QString &prefix) const;
    qint64 pid() const { return m_process.processId(); }
    bool quit();

private:
    QTemporaryDir m_home;
    QProcess m_process;
    QStringList m_lines;
    QByteArray m_partial;
    qsizetype m_seen = 0;
    bool m_started = false;
};

// A program run to its end (avahi-browse and the like); its standard output.
QByteArray run(const QString &program, const QStringList &arguments, int timeoutMs = 20000);

} // namespace NetFixture
