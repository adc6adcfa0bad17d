#include "net/cUserListRequest.h"
#include "common/LogCategories.h"

#include "common/gAppBase.h"
#include "net/gQLSS.h"

namespace {

// Whether the log has said that the lists are cut: said once, again after a list came whole.
bool &cutTold()
{
    static bool told = false;
    return told;
}

} // namespace

cUserListRequest::cUserListRequest(QObject *parent) : QTcpSocket(parent)
{
    m_silence.setSingleShot(true);
    m_silence.setInterval(kSilenceMs);
    connect(&m_silence, &QTimer::timeout, this, [this] {
        gApp::gAppLogInfo(lcNet(), QStringLiteral("Sub-server user list: no data for a while, closed"));
        end();
    });
    connect(this, &QTcpSocket::connected, this, [this] {
        gApp::gAppGuard(QStringLiteral("cUserListRequest/E/Connected"), [this] { Event_Connected(); });
    });
    connect(this, &QTcpSocket::readyRead, this, [this] {
        gApp::gAppGuard(QStringLiteral("cUserListRequest/E/DataAvailable"),
                        [this] { Event_DataAvailable(); });
    });
    connect(this, &QTcpSocket::errorOccurred, this, [this] {
        gApp::gAppGuard(QStringLiteral("cUserListRequest/E/Error"), [this] { Event_Error(); });
    });
}

cUserListRequest::~cUserListRequest() = default;

void cUserListRequest::start(const QString &address, quint16 port)
{
    m_silence.start();
    connectToHost(address, port);
}

void cUserListRequest::Event_Connected()
{
    gQLSS::gQLSSBuildUserlistClean();
    m_silence.start();
}

void cUserListRequest::Event_DataAvailable()
{
    DataReceived(readAll());
}

void cUserListRequest::DataReceived(const QByteArray &data)
{
    if (m_ended)
        return;
    m_total += data.size();
    if (m_total > kMaxBytes) {
        gApp::gAppLogInfo(lcNet(), QStringLiteral("Sub-server user list: over 4 MiB, closed"));
        end();
        return;
    }
    m_silence.start();
    BufferReceived += data;
    // Lines are taken from a moving start and the handled bytes dropped once per read: removing each
    // line from the front would move the rest of a 64 KiB read once per line.
    qsizetype start = 0;
    qsizetype cr;
    while ((cr = BufferReceived.indexOf('\r', start)) >= 0) {
        if (m_kept < kMaxUsers) {
            gQLSS::gQLSSBuildUserlistAdd(QString::fromUtf8(BufferReceived.constData() + start, cr - start));
            ++m_kept;
        } else {
            ++m_dropped;
        }
        start = cr + 1;
    }
    if (m_dropped > 0)
        gQLSS::gQLSSBuildUserlistLeftOut(m_dropped);
    BufferReceived.remove(0, start);
    if (BufferReceived.size() == 1 && BufferReceived.at(0) == '\x01') {
        m_complete = true;
        if (Refresher)
            Refresher->setInterval(200);
        end();
    }
}

void cUserListRequest::Event_Error()
{
    // A refused or dropped connection keeps what the list holds.
    end();
}

void cUserListRequest::end()
{
    if (m_ended)
        return;
    m_ended = true;
    m_silence.stop();
    abort();
    if (m_dropped > 0 && !cutTold()) {
        cutTold() = true;
        gApp::gAppLogInfo(lcNet(), QStringLiteral("Sub-server user list: cut at %1 users, %2 more left out")
                                       .arg(kMaxUsers)
                                       .arg(m_dropped));
    } else if (m_complete && m_dropped == 0) {
        cutTold() = false;
    }
    emit finished(m_complete);
}
