#include "net/cQLSInfoLoader.h"
#include "common/LogCategories.h"

#include "net/gServer.h"
#include "platform/Connectivity.h"

#include "common/FileIO.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "common/gXml.h"
#include "shell/gApp.h"

#include <QCoreApplication>
#include <QDir>
#include <QHostAddress>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace {

// The texts, in the order they are fetched.
const char *const kTexts[] = {"ip.txt", "status.txt", "version.txt", "downloadlink.txt"};
const char *const kPaths[] = {"/info/350/", "/info/quillet3/"};
constexpr int kFetchTicks = 900;

bool isHostName(const QString &host)
{
    if (host.isEmpty() || host.size() > 253)
        return false;
    for (const QChar c : host) {
        const bool allowed = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                             (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                             (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') ||
                             c == QLatin1Char('.');
        if (!allowed)
            return false;
    }
    return true;
}

} // namespace

cQLSInfoLoader::cQLSInfoLoader(QObject *parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        gApp::gAppGuard(QStringLiteral("cQLSInfoLoader/E/Action"), [this] { Event_Action(); });
    });
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        if (m_reply)
            m_reply->abort(); // ends as a failed fetch: the next site is asked
    });
    // The loader lives until the program's last moment: a quit must not wait for a fetch.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &cQLSInfoLoader::stop);
}

cQLSInfoLoader::~cQLSInfoLoader()
{
    stop();
}

void cQLSInfoLoader::stop()
{
    m_timer.stop();
    m_deadline.stop();
    m_armedAgain = false;
    if (m_reply) {
        m_reply->disconnect(this); // an aborted fetch must not go on to the next one
        m_reply->abort();
        m_reply->deleteLater();
    }
    m_body.clear();
    // Nobody is answered after a stop: each caller gives up on its own time limit.
    m_reloadNext.clear();
    m_reloadThisRun.clear();
    if (m_running) {
        m_running = false;
        m_step.clear();
    }
}

QStringList cQLSInfoLoader::baseAddresses()
{
    const QStringList custom =
        qEnvironmentVariable("QUILLET_INFO_BASES").split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (custom.size() >= 2)
        return {custom.at(0).trimmed(), custom.at(1).trimmed()};
    // No real server exists: placeholders that never resolve.
    return {QStringLiteral("http://www.quillet.invalid"), QStringLiteral("http://quillet-maker.invalid")};
}

void cQLSInfoLoader::arm(int milliseconds)
{
    gApp::gAppGuard(QStringLiteral("cQLSInfoLoader/M/Rerun"), [&] {
        if (m_running) {
            m_armedAgain = true; // runs once more after the current run
            return;
        }
        m_timer.start(milliseconds);
    });
}

bool cQLSInfoLoader::reload(std::function<void()> done)
{
    // A run under way may have fetched before the site was back: the caller waits for a new one.
    m_reloadNext.append(std::move(done));
    arm(10);
    return true;
}

void cQLSInfoLoader::Event_Action()
{
    if (m_running)
        return;
    m_running = true;
    m_reloadThisRun += std::exchange(m_reloadNext, {});
    m_bases = baseAddresses();
    m_siteAnswered = false;
    // No packet goes out while the desktop knows there is no internet; every value stays.
    if (Connectivity::internet() == Connectivity::Internet::Unreachable) {
        gApp::gAppLogInfo(lcNet(), QStringLiteral("Server information: the desktop reports no internet, so "
                                                  "the information site was not asked"));
        finishRun();
        return;
    }
    fetch(0);
}

void cQLSInfoLoader::fetch(int index)
{
    if (index >= int(std::size(kTexts))) {
        finishRun();
        return;
    }
    fetchFrom(index, 0);
}

void cQLSInfoLoader::fetchFrom(int index, int site)
{
    if (site >= m_bases.size()) {
        // The first text is the test of the internet: when no site gave any answer to it, the run
        // ends as one without the internet, and every value of the last run that reached it stays.
        if (index == 0 && !m_siteAnswered) {
            gApp::gAppLogInfo(lcNet(), QStringLiteral("Server information: no information site answered"));
            finishRun();
            return;
        }
        apply(index, QString());
        fetch(index + 1);
        return;
    }
    QUrl url(m_bases.at(site) + QLatin1String(kPaths[site]) + QLatin1String(kTexts[index]));
    setStep(QStringLiteral("fetch of %1").arg(url.toString()));
    QNetworkRequest request(url);
    QNetworkReply *reply = m_network.get(request);
    m_reply = reply;
    m_body.clear();
    m_overLimit = false;
    // Qt holds no more than this for the reply; whatever comes beyond the limit ends it.
    reply->setReadBufferSize(kMaxText + 1);
    m_deadline.start(int(kFetchTicks * m_tickMs));
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        if (m_overLimit)
            return;
        m_body += reply->read(kMaxText + 1 - m_body.size());
        if (m_body.size() > kMaxText) {
            m_overLimit = true;
            m_body.clear();
            gApp::gAppLogInfo(lcNet(),
                              QStringLiteral("Server information: %1 is longer than %2 bytes, not used")
                                  .arg(reply->url().toString())
                                  .arg(kMaxText));
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, index, site] {
        reply->deleteLater();
        m_deadline.stop();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status > 0)
            m_siteAnswered = true;
        if (!m_overLimit && reply->error() == QNetworkReply::NoError)
            m_body += reply->read(kMaxText + 1 - m_body.size());
        const QByteArray body = std::exchange(m_body, {});
        // Only a whole, good answer counts; an error page is no text.
        if (status == 200 && reply->error() == QNetworkReply::NoError && !m_overLimit && !body.isEmpty() &&
            body.size() <= kMaxText) {
            m_textFrom = reply->url().toString();
            gApp::gAppGuard(QStringLiteral("cQLSInfoLoader/M/Check"),
                            [&] { apply(index, QString::fromUtf8(body)); });
            m_textFrom.clear();
            fetch(index + 1);
        } else {
            fetchFrom(index, site + 1);
        }
    });
}

void cQLSInfoLoader::apply(int index, const QString &body)
{
    switch (index) {
    case 0: CheckIP(body); break;
    case 1: CheckStatus(body); break;
    case 2: CheckVersion(body); break;
    case 3: CheckDownloadLink(body); break;
    default: break;
    }
}

cQLSInfoLoader::Address cQLSInfoLoader::parseAddress(const QString &text)
{
    Address out;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return out;
    const QString host = trimmed.section(QLatin1Char(':'), 0, 0).trimmed();
    const int port = gXml::gXmlToInteger(trimmed.section(QLatin1Char(':'), 1, 1));
    QHostAddress literal;
    if ((literal.setAddress(host) || isHostName(host)) && port >= 1 && port <= 65535) {
        out.host = host;
        out.port = port;
        out.ok = true;
    }
    return out;
}

QString cQLSInfoLoader::checkedLink(const QString &text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return QString();
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") ? text.trimmed() : QString();
}

void cQLSInfoLoader::CheckStatus(const QString &body)
{
    m_Status = body;
}

void cQLSInfoLoader::CheckDownloadLink(const QString &body)
{
    m_DownloadLink = checkedLink(body);
}

void cQLSInfoLoader::CheckIP(const QString &body)
{
    Address address = parseAddress(body);
    // Where the address came from, for a failure to name it.
    const QString site =
        m_textFrom.isEmpty() ? gApp::gAppLocalizeGet(QStringLiteral("the information site")) : m_textFrom;
    QString source = site;
    if (address.ok && (gPreferences::gPref().LocalNetwork || gServer::iServerLocalNetworkThisRun())) {
        address.host = QStringLiteral("127.0.0.1");
        source = gApp::fillIn(
            gApp::gAppLocalizeGet(QStringLiteral("this computer (the local network switch), with the "
                                                 "port from ^0")),
            {site});
    }
    // The override file in the data folder wins, also when nothing was fetched.
    const QString path = QDir(gPreferences::gPrefDataFolder()).filePath(QStringLiteral("ip"));
    const FileIO::ReadResult file = FileIO::readFileBounded(path, 4096);
    if (file.ok() && !QString::fromUtf8(file.data).trimmed().isEmpty()) {
        address = parseAddress(QString::fromUtf8(file.data));
        source = path;
    }
    m_IPAddress = address.ok ? address.host : QString();
    m_IPPort = address.ok ? address.port : 0;
    m_IPOK = address.ok;
    m_IPSource = address.ok ? source : QString();
}

void cQLSInfoLoader::CheckVersion(const QString &body)
{
    const QString text = body.trimmed();
    m_Build = gXml::gXmlToInteger(text.section(QLatin1Char(';'), 0, 0));
    m_Version = text.section(QLatin1Char(';'), 1, 1).trimmed();
    m_MajorVersion = gXml::gXmlToInteger(m_Version.section(QLatin1Char('.'), 0, 0));
    m_MinorVersion = gXml::gXmlToInteger(m_Version.section(QLatin1Char('.'), 1, 1));
    m_BugVersion = gXml::gXmlToInteger(m_Version.section(QLatin1Char('.'), 2, 2));
}

void cQLSInfoLoader::setStep(const QString &step)
{
    m_step = step;
    m_stepClock.start();
}

QString cQLSInfoLoader::stateText() const
{
    if (!m_running)
        return m_timer.isActive() ? QStringLiteral("armed, %1 ms to go").arg(m_timer.remainingTime())
                                  : QStringLiteral("idle");
    return QStringLiteral("running: %1 for %2 ms").arg(m_step).arg(m_stepClock.elapsed());
}

void cQLSInfoLoader::finishRun()
{
    m_running = false;
    m_step.clear();
    emit finished();
    for (const auto &done : std::exchange(m_reloadThisRun, {}))
        done();
    if (std::exchange(m_armedAgain, false))
        m_timer.start(10);
}
