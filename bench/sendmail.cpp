// E-mail at scale: 50 Mail recipients through the real send run, with the preferences and the
// settings the program ships (the archive copy of each sent mail among them), to a loopback SMTPS
// peer, against the least the job needs: one message to the 50 through one libcurl transfer. Two
// figures: the transport (from the start of the send to the end of its last delivery, the archive
// copies made) against the floor, and the user's wait (to the end of the send, which the run
// reaches as its last delivery ends) against the same floor, with the same goal.
// It needs /usr/bin/python3 with aiosmtpd and openssl.

#include "send/SendMail.h"
#include "BenchHome.h"
#include "BenchReport.h"
#include "archive/stores/gArchive.h"
#include "common/cPreferences.h"
#include "common/gAlert.h"
#include "common/gPreferences.h"
#include "contacts/stores/gContacts.h"
#include "send/SendConfig.h"
#include "send/cDelivery.h"
#include "send/cSendRun.h"
#include "shell/gApp.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <curl/curl.h>

#include <cstdio>
#include <memory>
#include <signal.h>

namespace {

constexpr int kRecipients = 50;

const char kUsage[] =
    "usage: sendmail [--rounds N]\n"
    "Sends a note to 50 e-mail recipients through the send run to a loopback SMTPS peer, against one\n"
    "message to the 50 through one libcurl transfer (the floor), in alternating\n"
    "rounds (5). The send run has the preferences a first start loads (resources/data/\n"
    "defaultprefs.txt: a copy of each sent mail goes into the archive) and the shipped settings\n"
    "(src/send/SendConfig.h); only the mail server (the loopback peer), the own address and a\n"
    "throw-away certificate it trusts are set. Prints two figures against the floor: the transport,\n"
    "from the start of the send to the end of its last delivery with the archive copies made (goal\n"
    "<= 1.5x), and the user's wait, to the end of the send, which the run reaches as its last\n"
    "delivery ends (goal <= 1.5x: the transport's). A round whose copies are not all in the archive\n"
    "fails. Works in a temporary home. Exit status 0 when both goals were met, 1 otherwise.\n"
    "Needs /usr/bin/python3 with aiosmtpd, and openssl.\n";

struct Upload
{
    QByteArray data;
    qsizetype sent = 0;
};

size_t readUpload(char *buffer, size_t size, size_t count, void *user)
{
    auto *u = static_cast<Upload *>(user);
    const qsizetype n = std::min<qsizetype>(qsizetype(size * count), u->data.size() - u->sent);
    std::copy_n(u->data.constData() + u->sent, n, buffer);
    u->sent += n;
    return size_t(n);
}

// One transfer of one message to its recipients: the least any client must do.
bool bareTransfer(CURL *curl, int port, const QString &caFile, const QList<QByteArray> &to,
                  const QByteArray &message)
{
    const QByteArray url = "smtps://localhost:" + QByteArray::number(port);
    const QByteArray ca = caFile.toLocal8Bit();
    curl_slist *rcpt = nullptr;
    for (const QByteArray &address : to) {
        const QByteArray recipient = "<" + address + ">";
        rcpt = curl_slist_append(rcpt, recipient.constData());
    }
    Upload upload{message};
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, "<me@example.org>");
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readUpload);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_CAINFO, ca.constData());
    const CURLcode code = curl_easy_perform(curl);
    curl_slist_free_all(rcpt);
    return code == CURLE_OK;
}

} // namespace

int main(int argc, char **argv)
{
    if (BenchReport::helpAsked(argc, argv, kUsage))
        return 0;
    const BenchReport::LoadWatch loadWatch;
    const int rounds = BenchReport::intOption(argc, argv, "--rounds", 5);
    SendMail::globalInit();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    useBenchHome(home.path());
    qunsetenv("XDG_CACHE_HOME");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    gApp::gAppInitResources();
    gApp::gAppLocalize();
    gAlert::setHandler([](const gAlert::Request &) { return 0; });
    // What a first start loads and opens: the bundled preferences and the archive.
    gPreferences::gPrefCheckFolder();
    gPreferences::gPrefInit();
    if (const StoreResult opened = gArchive::gArchiveOpen(); !opened.ok()) {
        out << "the archive could not be opened: " << opened.error << "\n";
        return 1;
    }

    // A throw-away certificate and the peer.
    const QString cert = home.filePath(QStringLiteral("cert.pem"));
    const QString key = home.filePath(QStringLiteral("key.pem"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  QStringList{QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                              QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                              key, QStringLiteral("-out"), cert, QStringLiteral("-days"), QStringLiteral("1"),
                              QStringLiteral("-subj"), QStringLiteral("/CN=localhost"),
                              QStringLiteral("-addext"),
                              QStringLiteral("subjectAltName=DNS:localhost,IP:127.0.0.1")});
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) {
        out << "openssl failed\n";
        return 1;
    }
    QProcess peer;
    peer.start(QStringLiteral("/usr/bin/python3"),
               QStringList{QStringLiteral(QUILLET_SOURCE_DIR "/tools/send-peers/smtp_peer.py"),
                           QStringLiteral("--mode"), QStringLiteral("smtps"), QStringLiteral("--cert"), cert,
                           QStringLiteral("--key"), key});
    if (!peer.waitForReadyRead(30000)) {
        out << "the SMTP peer did not start\n";
        return 1;
    }
    const int port = QJsonDocument::fromJson(peer.readLine()).object().value(QStringLiteral("port")).toInt();

    cPreferences &p = gPreferences::gPref();
    p.SMTPServer = QStringLiteral("localhost");
    p.SMTPServerPort = port;
    p.SMTPUseSSL = true;
    p.Emailaddress = QStringLiteral("me@example.org");
    gContacts::ContactsInit();
    // The shipped configuration; only the throw-away certificate is added to the trusted ones.
    SendConfig config = SendConfigs::current();
    config.caFile = cert;
    SendConfigs::replace(config);

    SendPayload payload;
    payload.channel = 5;
    payload.text = QStringLiteral("A note of a few words, sent to fifty.");
    // As the send window's Mail page ticks it, from the preferences.
    payload.options.archiveMail = p.ArchiveSentMail;
    out << "archive copy of each sent mail: " << (p.ArchiveSentMail ? "on" : "off") << "\n";
    out.flush();
    const auto sentCopies = [] {
        QSqlQuery query(gArchive::ArchiveDB());
        return query.exec(QStringLiteral("SELECT count(*) FROM notesent")) && query.next()
                   ? query.value(0).toInt()
                   : -1;
    };
    payload.AlarmDateString = payload.DeliveryDateString = payload.DeliveryDateStringSMS =
        QStringLiteral("0000-00-00 00:00:00");
    QList<cAddressee> recipients;
    for (int i = 0; i < kRecipients; ++i)
        recipients << cAddressee(QString(), QStringLiteral("r%1@example.org").arg(i), QStringLiteral("IE"),
                                 {}, {}, false, false);

    SendMail::Message m;
    m.from = p.Emailaddress;
    m.subject = QStringLiteral("Quillet note from: ") + p.UserName;
    m.text = payload.text;
    m.date = QDateTime::currentDateTime();
    // Only a run that reached every recipient counts, and only when the peer took the message for
    // every one of them.
    const auto delivered = [&peer] {
        int reached = 0;
        while (true) {
            while (peer.canReadLine()) {
                const QJsonObject event = QJsonDocument::fromJson(peer.readLine()).object();
                if (event.value(QStringLiteral("event")).toString() == QLatin1String("message"))
                    reached += int(event.value(QStringLiteral("rcpt")).toArray().size());
            }
            if (reached >= kRecipients || !peer.waitForReadyRead(2000))
                return reached;
        }
    };
    peer.setReadChannel(QProcess::StandardOutput);
    BenchReport::Comparison transport(
        QStringLiteral("mail to %1 recipients over SMTPS, transport (start to the last delivery's end, "
                       "its archive copies made)")
            .arg(kRecipients),
        1.5);
    BenchReport::Comparison wait(
        QStringLiteral("mail to %1 recipients over SMTPS, the user's wait (to the end of the send)")
            .arg(kRecipients),
        1.5);
    struct Times
    {
        double transport = 0, wait = 0;
    };
    const auto program = [&]() -> std::optional<Times> {
        int reached = -1;
        const int copiesBefore = sentCopies();
        auto clock = std::make_shared<QElapsedTimer>();
        clock->start();
        auto *run = new cSendRun(nullptr, payload, recipients);
        auto times = std::make_shared<Times>();
        QObject::connect(run, &cSendRun::ended, &app, [&, clock, times](bool, int r, int) {
            times->wait = clock->nsecsElapsed() / 1e6;
            reached = r;
            app.quit();
        });
        QTimer::singleShot(0, run, [&app, clock, times, run] {
            clock->restart();
            run->start();
            // The deliveries exist once the run has started; the last one to finish ends the
            // transport. Queued: taken when the turn that ended it is through, with the archive
            // copies it leaves.
            for (cDelivery *d : run->deliveries())
                QObject::connect(
                    d, &cDelivery::finished, &app,
                    [clock, times] {
                        times->transport = std::max(times->transport, clock->nsecsElapsed() / 1e6);
                    },
                    Qt::QueuedConnection);
        });
        app.exec();
        const int taken = delivered();
        const int copies = sentCopies() - copiesBefore;
        const int copiesWanted = payload.options.archiveMail ? kRecipients : 0;
        if (reached != kRecipients || taken != kRecipients || copies != copiesWanted) {
            std::printf("  send run: %d reached, the peer took %d, %d archive copies of %d\n", reached, taken,
                        copies, copiesWanted);
            return std::nullopt;
        }
        return *times;
    };
    const auto floor = [&]() -> BenchReport::Figure {
        int ok = 0;
        QElapsedTimer clock;
        clock.start();
        CURL *curl = curl_easy_init();
        QList<QByteArray> to;
        for (int i = 0; i < kRecipients; ++i)
            to << QStringLiteral("r%1@example.org").arg(i).toUtf8();
        m.to = QStringLiteral("undisclosed-recipients:;");
        m.messageId = SendMail::newMessageId();
        ok += bareTransfer(curl, port, cert, to, SendMail::build(m)) ? kRecipients : 0;
        curl_easy_cleanup(curl);
        const double ms = clock.nsecsElapsed() / 1e6;
        const int taken = delivered();
        if (ok != kRecipients || taken != kRecipients) {
            std::printf("  floor: %d sent, the peer took %d\n", ok, taken);
            return std::nullopt;
        }
        return ms;
    };
    // Alternating rounds: the program first in even rounds, the floor first in odd ones.
    for (int round = 0; round < rounds; ++round) {
        std::optional<Times> timed;
        BenchReport::Figure f;
        if (round % 2 == 0) {
            timed = program();
            f = floor();
        } else {
            f = floor();
            timed = program();
        }
        transport.add(timed ? BenchReport::Figure(timed->transport) : std::nullopt, f);
        wait.add(timed ? BenchReport::Figure(timed->wait) : std::nullopt, f);
    }

    ::kill(pid_t(peer.processId()), SIGTERM);
    peer.waitForFinished(5000);
    transport.print();
    wait.print();
    return transport.met() && wait.met() ? 0 : 1;
}
