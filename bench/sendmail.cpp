// E-mail at scale: 50 Mail recipients through the real send run, with the settings the program
// ships, to a loopback SMTPS peer, against the least the job needs: one message to the 50 through
// one libcurl transfer. Two figures: the transport (from the start of the send
// to the end of its last delivery) against the floor, and the user's wait (to the end of the send,
// which the run notices on its fixed ready poll) against the same floor.
// It needs /usr/bin/python3 with aiosmtpd and openssl.

#include "BenchReport.h"
#include "shell/gApp.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "contacts/stores/gContacts.h"
#include "send/SendConfig.h"
#include "send/SendMail.h"
#include "send/cSendRun.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <curl/curl.h>

#include <cstdio>
#include <signal.h>

namespace {

constexpr int kRecipients = 50;

const char kUsage[] =
    "usage: sendmail [--rounds N]\n"
    "Sends a note to 50 e-mail recipients through the send run to a loopback SMTPS peer, against one\n"
    "message to the 50 through one libcurl transfer (the floor), in alternating\n"
    "rounds (5). The send run has the shipped settings (src/send/SendConfig.h: the ready poll of\n"
    "246 ms among them); only the mail server (the loopback peer) and a throw-away certificate it\n"
    "trusts are set. Prints two figures against the floor: the transport, from the start of the send\n"
    "to the end of its last delivery (goal <= 1.5x), and the user's wait, to the end of the send,\n"
    "which contains the fixed ready poll (reported, no goal).\n"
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
    qputenv("HOME", home.path().toUtf8());
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_DOCUMENTS_DIR"})
        qunsetenv(name);
    QApplication app(argc, argv);
    QTextStream out(stdout);
    gApp::gAppLocalize();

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
    p.UserName = QStringLiteral("me");
    gContacts::ContactsInit();
    // The shipped configuration; only the throw-away certificate is added to the trusted ones.
    SendConfig config = SendConfigs::current();
    config.caFile = cert;
    SendConfigs::replace(config);
    const int pollMs = SendConfigs::current().readyPeriodMs;

    SendPayload payload;
    payload.channel = 5;
    payload.text = QStringLiteral("A note of a few words, sent to fifty.");
    payload.AlarmDateString = payload.DeliveryDateString = payload.DeliveryDateStringSMS =
        QStringLiteral("0000-00-00 00:00:00");
    QList<cAddressee> recipients;
    for (int i = 0; i < kRecipients; ++i)
        recipients << cAddressee(QString(), QStringLiteral("r%1@example.org").arg(i), QStringLiteral("IE"),
                                 {}, {}, false, false);

    SendMail::Message m;
    m.from = p.Emailaddress;
    m.subject = QStringLiteral("Quillet note from: me");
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
        QStringLiteral("mail to %1 recipients over SMTPS, transport (start to the last delivery's end)")
            .arg(kRecipients),
        1.5);
    BenchReport::Comparison wait(
        QStringLiteral("mail to %1 recipients over SMTPS, the user's wait (to the end of "
                       "the send, with its fixed ready poll of %2 ms)")
            .arg(kRecipients)
            .arg(pollMs),
        0);
    struct Times
    {
        double transport = 0, wait = 0;
    };
    const auto program = [&]() -> std::optional<Times> {
        int reached = -1;
        QElapsedTimer clock;
        clock.start();
        auto *run = new cSendRun(nullptr, payload, recipients);
        Times times;
        QObject::connect(run, &cSendRun::ended, &app, [&](bool, int r, int) {
            times.wait = clock.nsecsElapsed() / 1e6;
            reached = r;
            app.quit();
        });
        QTimer::singleShot(0, run, [&, run] {
            clock.restart();
            run->start();
            // The deliveries exist once the run has started; the last one to finish ends the transport.
            for (cDelivery *d : run->deliveries())
                QObject::connect(d, &cDelivery::finished, &app, [&] {
                    times.transport = std::max(times.transport, clock.nsecsElapsed() / 1e6);
                });
        });
        app.exec();
        const int taken = delivered();
        if (reached != kRecipients || taken != kRecipients) {
            std::printf("  send run: %d reached, the peer took %d\n", reached, taken);
            return std::nullopt;
        }
        return times;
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
