/*
 * Checks how mail and SMS leave the program, from the bytes that are built to the outcome a
 * delivery reports. The builders and the reply reader are compared with exact text and need no
 * network. The deliveries run against Python peers on loopback, and the tests compare the outcome
 * with the events the peer reports, so both ends must agree. Limits, certificate file and gateway
 * URL come from one shared SendConfig, which a test may replace because it is put back before each
 * test and data row.
 */
#include "QuilletTest.h"
#include "SendPeers.h"

#include "send/SendConfig.h"
#include "send/SendGateway.h"
#include "send/SendMail.h"
#include "send/cGatewayHttpDelivery.h"
#include "send/cSendRun.h"
#include "send/cSmtpDelivery.h"
#include "shell/gApp.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTimeZone>

#include <algorithm>

using namespace QuilletTest;
using SendPeers::Peer;

namespace {

// The message's header block and its decoded body.
QByteArray header(const QByteArray &message, const QByteArray &name)
{
    // The split at LF leaves a CR on each line, which trimmed() takes off the value. The first
    // line with the name wins and the match is case-sensitive; folded continuation lines are not
    // joined, so the header looked for has to fit on one line.
    const QList<QByteArray> lines = message.left(message.indexOf("\r\n\r\n")).split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith(QByteArray(name + ": ")))
            return line.mid(name.size() + 2).trimmed();
    }
    // A missing header gives an empty array, which compares equal to an empty value, so an
    // expected empty value would not show that the header is there.
    return {};
}

// The 4 skips the CR LF CR LF that ends the headers. The message must contain that blank line:
// without it indexOf() gives -1 and the result would start at byte 3 of the headers.
QByteArray body(const QByteArray &message)
{
    return message.mid(message.indexOf("\r\n\r\n") + 4);
}

// Date and message id are fixed, so the built message is the same on each run and can be compared
// as text. The id is given bare; build() is expected to put the angle brackets round it. Encoding
// stays at the default of Message, which noteBody() shows to be base64.
SendMail::Message note(const QString &subject, const QString &text)
{
    SendMail::Message m;
    m.from = QStringLiteral("me@example.org");
    m.to = QStringLiteral("you@example.org");
    m.subject = subject;
    m.text = text;
    m.date = QDateTime(QDate(2025, 3, 7), QTime(21, 5), QTimeZone(3600));
    m.messageId = QStringLiteral("abc@host");
    return m;
}

// The password and text hold characters that XML or a form would change: plus, ampersand, angle
// bracket and a CR as line break. The expected documents below depend on these exact values, so a
// change here has to be carried into them.
SendGateway::Sms sms()
{
    SendGateway::Sms s;
    s.apiId = QStringLiteral("3");
    s.user = QStringLiteral("gw");
    s.password = QStringLiteral("p+w&<x>");
    s.from = QStringLiteral("447700900000");
    s.to = QStringLiteral("447700900123");
    s.speed = 1;
    s.text = QStringLiteral("Tom & Jerry <3\rsecond line");
    s.reply = QStringLiteral("me@example.org");
    return s;
}

// A transfer of one small message to a loopback port.
SendMail::Transfer loopbackTransfer(int port)
{
    // No user is set, so no login is asked for. The one-byte message is enough for tests that
    // never get as far as sending it; the others replace it with a built one, and those that use
    // TLS also replace the host with localhost.
    SendMail::Transfer t;
    t.host = QStringLiteral("127.0.0.1");
    t.port = port;
    t.from = QStringLiteral("me@example.org");
    t.to = QStringList{QStringLiteral("you@example.org")};
    t.message = "x";
    return t;
}

// Runs a delivery to its end; its outcome.
SendOutcome runToEnd(cDelivery *delivery, int timeoutMs = 30000)
{
    // The spy has to exist before start(), or a signal emitted inside start() would be missed.
    QSignalSpy spy(delivery, &cDelivery::finished);
    delivery->start();
    // wait() only counts signals emitted after it is called, so a delivery that ended inside
    // start() would cost the full timeout. The result of wait() is dropped: after a timeout this
    // returns the outcome of an unfinished delivery, and the caller has to ask isFinished() to
    // tell the two apart.
    if (!delivery->isFinished())
        spy.wait(timeoutMs);
    return delivery->outcome();
}

} // namespace

// Qt Test runs initTestCase() once, then init() before each test function and again before each
// data row. A slot ending in _data only fills the table for the function of the same name. That
// order lets a row clear the CA file or stretch a limit without touching the row after it.
class tst_SendTransports : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void messageHeaders();
    void subjectEncoding_data();
    void subjectEncoding();
    void noteBody();
    void texts_data();
    void texts();
    void moments();

    void gatewayDocument();
    void gatewayDocumentOptions_data();
    void gatewayDocumentOptions();
    void gatewayMailBody();
    void gatewayReply_data();
    void gatewayReply();

    void smtp_data();
    void smtp();
    void smtpSlowAnswerToTheMessage_data();
    void smtpSlowAnswerToTheMessage();
    void smtpStartTlsWhenOffered_data();
    void smtpStartTlsWhenOffered();
    void smtpsEndsOnAcceptance();
    void smtpCancel();
    void smtpClosedMidSession();

    void gateway_data();
    void gateway();
    void gatewayNobodyListening();

private:
    // One certificate serves both sides: init() names it as the CA file for the deliveries, and
    // the TLS peers get the same certificate with its key. It is made in initTestCase(), so
    // nothing may use it earlier.
    SendPeers::Certificate *m_cert = nullptr;
    // The configuration as it was before the first test changed it; init() starts from a copy of
    // it each time.
    SendConfig m_saved;
};

void tst_SendTransports::initTestCase()
{
    gApp::gAppLocalize();
    m_cert = new SendPeers::Certificate;
    QVERIFY(m_cert->ok());
    // Taken before the first init(), since a later copy would already hold a test's limits and
    // pass them on.
    m_saved = SendConfigs::current();
}

void tst_SendTransports::init()
{
    // The limits are short so that peers that stay silent end a delivery quickly: 8 s for an SMTP
    // session stays under the 20 s that smtp() allows, and 4 s for HTTP under the 15 s of
    // gateway(). smtpEndOfDataMs keeps its saved value, so a test that needs another sets it
    // itself.
    SendConfig c = m_saved;
    c.caFile = m_cert->cert();
    c.smtpConnectMs = 3000;
    c.smtpSessionMs = 8000;
    c.httpMs = 4000;
    SendConfigs::replace(c);
}

void tst_SendTransports::messageHeaders()
{
    const QByteArray m = SendMail::build(note(QStringLiteral("Quillet note from: me"), QStringLiteral("hi")));
    QCOMPARE(header(m, "From"), QByteArray("me@example.org"));
    QCOMPARE(header(m, "To"), QByteArray("you@example.org"));
    // The value holds a colon of its own; only the leading name and its colon are stripped by
    // header().
    QCOMPARE(header(m, "Subject"), QByteArray("Quillet note from: me"));
    // The offset of 3600 seconds becomes +0100 and the local time stays 21:05; it is not converted
    // to 20:05 UTC.
    QCOMPARE(header(m, "Date"), QByteArray("Fri, 07 Mar 2025 21:05:00 +0100"));
    QCOMPARE(header(m, "Message-ID"), QByteArray("<abc@host>"));
    QCOMPARE(header(m, "MIME-Version"), QByteArray("1.0"));
    QCOMPARE(header(m, "Content-Type"), QByteArray("text/plain; charset=UTF-8"));
    QCOMPARE(header(m, "X-Mailer"), QByteArray("Quillet"));
    // Every line ends with CRLF: no lone LF anywhere.
    QCOMPARE(m.count('\n'), m.count("\r\n"));
}

void tst_SendTransports::subjectEncoding_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QByteArray>("header");
    QTest::newRow("ascii") << "Quillet note from: Zoe" << QByteArray("Quillet note from: Zoe");
    // The name is the UTF-8 bytes 5A 6F C3 AB. The first three give "Wm/D" in base64, and the last
    // gives "qw" with two padding signs.
    QTest::newRow("non-ascii") << QString::fromUtf8("Zo\u00eb") << QByteArray("=?UTF-8?B?Wm/Dqw==?=");
    // CR and LF are dropped and not replaced by a blank, so "x" and "Bcc" run together and the
    // rest stays part of the subject instead of starting a header line that adds a recipient.
    QTest::newRow("line-break-injection")
        << "x\r\nBcc: evil@example.org" << QByteArray("xBcc: evil@example.org");
}

void tst_SendTransports::subjectEncoding()
{
    QFETCH(QString, subject);
    QFETCH(QByteArray, header);
    const QByteArray m = SendMail::build(note(subject, QStringLiteral("x")));
    // The fetched column is also called header and hides the helper function, hence the leading
    // colons.
    QCOMPARE(::header(m, "Subject"), header);
    QVERIFY(!m.contains("\r\nBcc:"));
}

void tst_SendTransports::noteBody()
{
    // Base64 lines of 76; the decoded text has CRLF line ends, a lone LF included.
    const QString text = QString(100, QLatin1Char('a')) + QStringLiteral("\nzwei\r\ndrei");
    const QByteArray b = body(SendMail::build(note(QStringLiteral("s"), text)));
    const QList<QByteArray> lines = b.trimmed().split('\n');
    // The text becomes 100 + 2 + 4 + 2 + 4 = 112 bytes once both line ends are CRLF. In base64
    // that is 38 groups of 4, or 152 characters, which fills exactly two lines of 76.
    QVERIFY(lines.size() > 1);
    QCOMPARE(lines.first().trimmed().size(), 76);
    QByteArray joined;
    for (const QByteArray &l : lines)
        joined += l.trimmed();
    QCOMPARE(QByteArray::fromBase64(joined), QByteArray(100, 'a') + "\r\nzwei\r\ndrei");
    // The gateway's mail goes as 8bit lines.
    SendMail::Message m = note(QStringLiteral(""), QStringLiteral("api_id:3\nuser:u"));
    m.base64 = false;
    const QByteArray g = SendMail::build(m);
    QCOMPARE(header(g, "Content-Transfer-Encoding"), QByteArray("8bit"));
    // In 8bit form the last line gets a CRLF although the text has none, whereas the base64 body
    // above decodes to text that ends right at "drei".
    QCOMPARE(body(g), QByteArray("api_id:3\r\nuser:u\r\n"));
}

void tst_SendTransports::texts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("sms");
    QTest::newRow("blanks") << "  hi  "
                            << "hi"
                            << "hi";
    // A note keeps its line ends as they are. For an SMS, LF and CRLF each become a single CR, the
    // break that the gateway functions work with.
    QTest::newRow("line-breaks") << "a\nb\r\nc"
                                 << "a\nb\r\nc"
                                 << "a\rb\rc";
    // The SMS is cut to 160 characters first and trimmed afterwards: 170 characters are cut to 12
    // blanks and 148 x, and the trim leaves 148. Trimming first would keep all 158. The note is
    // under its own limit of 4096, so it only loses the blanks.
    QTest::newRow("sms-cut-before-trim") << QString(12, QLatin1Char(' ')) + QString(158, QLatin1Char('x'))
                                         << QString(158, QLatin1Char('x')) << QString(148, QLatin1Char('x'));
    QTest::newRow("note-4096") << QString(5000, QLatin1Char('y')) << QString(4096, QLatin1Char('y'))
                               << QString(160, QLatin1Char('y'));
}

void tst_SendTransports::texts()
{
    QFETCH(QString, text);
    QFETCH(QString, note);
    QFETCH(QString, sms);
    QCOMPARE(cSendRun::noteText(text), note);
    QCOMPARE(cSendRun::smsText(text), sms);
}

void tst_SendTransports::moments()
{
    // Seconds are set to zero, not rounded: 21:05:42 becomes 21:05:00.
    QCOMPARE(cSendRun::momentText(true, QDateTime(QDate(2025, 3, 7), QTime(21, 5, 42))),
             QString("2025-03-07 21:05:00"));
    // With false the date given is ignored and the all-zero text stands for no moment.
    QCOMPARE(cSendRun::momentText(false, QDateTime(QDate(2025, 3, 7), QTime(21, 5))),
             QString("0000-00-00 00:00:00"));
}

void tst_SendTransports::gatewayDocument()
{
    // Element order and spelling are compared byte for byte. A speed of 1 gives queue 2 and
    // escalate 1. The text keeps its CR unescaped, and the reply address set in sms() does not
    // appear, although the mail form of the same SMS carries it.
    const QByteArray xml = SendGateway::xml(sms());
    QCOMPARE(
        xml,
        QByteArray(
            "<clickAPI><sendMsg><api_id>3</api_id><user>gw</user><password>p+w&amp;&lt;x&gt;</password>"
            "<from>447700900000</from><to>447700900123</to><queue>2</queue><escalate>1</escalate>"
            "<deliv_ack>0</deliv_ack><text>Tom &amp; Jerry &lt;3\rsecond line</text></sendMsg></clickAPI>"));
    // The form escapes "+" so that it arrives as "+", not as a blank.
    const QByteArray form = SendGateway::form(sms());
    QVERIFY(form.startsWith("data=%3CclickAPI%3E"));
    // Two escapings lie on top of each other, XML first and the form second: "p+w&" becomes
    // "p+w&amp;" and then "p%2Bw%26amp%3B". In the other order the gateway would decode the form
    // into XML that does not parse.
    QVERIFY(form.contains("p%2Bw%26amp%3B"));
    // This also rules out "+" as the form's short way to write a blank, so the blanks in the text
    // have to be percent-encoded.
    QVERIFY(!form.contains('+'));
}

void tst_SendTransports::gatewayDocumentOptions_data()
{
    QTest::addColumn<int>("speed");
    QTest::addColumn<bool>("messageId");
    QTest::addColumn<QByteArray>("contains");
    QTest::addColumn<QByteArray>("lacks");
    // Queue is speed + 1 and escalate is 2 - speed: speed 0 gives 1 and 2, speed 2 gives 3 and 0.
    // A higher speed value therefore means a later queue.
    QTest::newRow("fast") << 0 << false << QByteArray("<queue>1</queue><escalate>2</escalate>")
                          << QByteArray("climsgid");
    QTest::newRow("slow") << 2 << false << QByteArray("<queue>3</queue><escalate>0</escalate>")
                          << QByteArray("callback");
    // A speed of -1 means none was chosen. The queue element is then left out, while the rest of
    // the document is still written.
    QTest::newRow("no-speed") << -1 << false << QByteArray("<deliv_ack>") << QByteArray("queue");
    QTest::newRow("message-id") << 1 << true
                                << QByteArray("<callback>0</callback><climsgid>12,alice,</climsgid>")
                                << QByteArray("escalate>0");
}

void tst_SendTransports::gatewayDocumentOptions()
{
    QFETCH(int, speed);
    QFETCH(bool, messageId);
    QFETCH(QByteArray, contains);
    QFETCH(QByteArray, lacks);
    SendGateway::Sms s = sms();
    s.speed = speed;
    s.messageId = messageId;
    // The id is filled in for each row, also where messageId is false. The rows that expect no
    // climsgid or callback thus show that the flag decides, not a filled field.
    s.climsgid = QStringLiteral("12,alice,");
    const QByteArray xml = SendGateway::xml(s);
    QVERIFY2(xml.contains(contains), xml.constData());
    QVERIFY2(!xml.contains(lacks), xml.constData());
}

void tst_SendTransports::gatewayMailBody()
{
    SendGateway::Sms s = sms();
    s.messageId = true;
    s.climsgid = QStringLiteral("12,alice,7");
    s.text = QStringLiteral("one\rtwo\rthree");
    // The mail form is one "key:value" pair per line, so nothing is XML-escaped and the password
    // stands as typed. A line break inside the text would end the pair; the text is therefore
    // split at each CR and every part gets its own "text:" line. SendMail::build() later turns the
    // LFs into CRLF.
    QCOMPARE(SendGateway::mailBody(s),
             QStringLiteral("api_id:3\nuser:gw\npassword:p+w&<x>\nto:447700900123\n"
                            "from:447700900000\nreply:me@example.org\nqueue:2\nescalate:1\n"
                            "deliv_ack:0\ncallback:3\nclimsgid:12,alice,7\n"
                            "text:one\ntext:two\ntext:three"));
    s.text.clear();
    // An empty text still gives one "text:" line, so the key is never missing.
    QVERIFY(SendGateway::mailBody(s).endsWith(QStringLiteral("\ntext:")));
}

void tst_SendTransports::gatewayReply_data()
{
    // An SMS counts as sent only with status 200 and a filled apiMsgId together. A fault is read
    // from either kind of answer, and where the gateway gave none the fault stays empty, so the
    // caller has to supply its own words.
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<QString>("fault");
    QTest::newRow("sent") << 200
                          << QByteArray(
                                 "<clickAPI><sendMsgResp><apiMsgId>ab12</apiMsgId></sendMsgResp></clickAPI>")
                          << true << "";
    QTest::newRow("fault")
        << 200
        << QByteArray("<clickAPI><xmlErrorResp><fault>No credit left</fault></xmlErrorResp></clickAPI>")
        << false << "No credit left";
    QTest::newRow("fault-in-send-answer")
        << 200
        << QByteArray("<clickAPI><sendMsgResp><fault>105, Invalid Destination Address</fault>"
                      "<sequence_no>1</sequence_no></sendMsgResp></clickAPI>")
        << false << "105, Invalid Destination Address";
    // The id alone is not enough: with a 500 the answer is not taken as a confirmation.
    QTest::newRow("sent-but-500")
        << 500 << QByteArray("<clickAPI><sendMsgResp><apiMsgId>ab12</apiMsgId></sendMsgResp></clickAPI>")
        << false << "";
    QTest::newRow("empty-id") << 200
                              << QByteArray("<clickAPI><sendMsgResp><apiMsgId/></sendMsgResp></clickAPI>")
                              << false << "";
    // An answer that cannot be read as the expected document is a failure without a reason, not a
    // success because of its status.
    QTest::newRow("not-xml") << 200 << QByteArray("OK") << false << "";
    // What the window shows of the gateway's reason: no control character it sent, no half of a
    // character at the cut.
    QTest::newRow("fault-with-control-characters")
        << 200
        << QByteArray(
               "<clickAPI><xmlErrorResp><fault>No\x1b[2J credit\rleft\x01</fault></xmlErrorResp></clickAPI>")
        << false << "No [2J credit left";
    // The text is 511 x and two characters that take two UTF-16 units each, 515 units in all. A
    // cut after 512 units would split the first pair. The expected result keeps that pair whole,
    // 513 units, and drops the second one.
    QTest::newRow("long-fault-cut-between-characters")
        << 200
        << QByteArray("<clickAPI><xmlErrorResp><fault>") + QString(511, QLatin1Char('x')).toUtf8() +
               QByteArray("\xf0\x9f\x98\x80\xf0\x9f\x98\x80</fault></xmlErrorResp></clickAPI>")
        << false << QString(511, QLatin1Char('x')) + QString::fromUtf8("\xf0\x9f\x98\x80");
}

void tst_SendTransports::gatewayReply()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, sent);
    QFETCH(QString, fault);
    const SendGateway::Reply r = SendGateway::read(status, body);
    QCOMPARE(r.sent, sent);
    QCOMPARE(r.fault, fault);
}

void tst_SendTransports::smtp_data()
{
    QTest::addColumn<QStringList>("peer");
    QTest::addColumn<bool>("smtps");
    QTest::addColumn<bool>("requireTls");
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("auths");      // AUTH attempts the peer saw
    QTest::addColumn<QString>("reason"); // in the failure's texts
    const QStringList user = {"--user", "bob", "--password", "secret"};
    QTest::newRow("plain") << QStringList{"--mode", "plain"} << false << false << "" << true
                           << "you@example.org" << true << 0 << "";
    QTest::newRow("starttls-login") << (QStringList{"--mode", "starttls"} + user) << false << true << "bob"
                                    << true << "you@example.org" << true << 1 << "";
    QTest::newRow("smtps-login") << (QStringList{"--mode", "smtps"} + user) << true << false << "bob" << true
                                 << "you@example.org" << true << 1 << "";
    // The login has to stop before AUTH when the server offers no encryption: zero attempts seen
    // by the peer shows that the password did not go out in the open.
    QTest::newRow("login-without-starttls")
        << (QStringList{"--mode", "plain"} + user) << false << true << "bob" << true << "you@example.org"
        << false << 0 << "encrypted";
    // The same peer as in the row above that logs in, but with the CA file cleared. The
    // certificate check fails during the handshake, so no AUTH is seen.
    QTest::newRow("smtps-untrusted") << (QStringList{"--mode", "smtps"} + user) << true << false << "bob"
                                     << false << "you@example.org" << false << 0 << "";
    QTest::newRow("rcpt-550") << QStringList{"--mode", "plain", "--reject-rcpt", "gone@example.org"} << false
                              << false << "" << true << "gone@example.org" << false << 0
                              << "gone@example.org: 550";
    // A hostile server's refusal with control characters in its text: shown as blanks, never as
    // what they would do to the window or a terminal.
    QTest::newRow("rcpt-550-control-characters")
        << QStringList{"--mode",           "plain",          "--reject-rcpt",
                       "gone@example.org", "--refusal-text", "No\x1b[2J\x07 such\rbox\x01"}
        << false << false << "" << true << "gone@example.org" << false << 0 << "550 5.1.1 No [2J  such box ";
    QTest::newRow("data-554-close") << QStringList{"--mode", "plain", "--reject-data", "close"} << false
                                    << false << "" << true << "you@example.org" << false << 0 << "";
    // A temporary refusal (a greylisting server's) asks for a later try: no word of a refusal.
    QTest::newRow("rcpt-451-greylisted")
        << QStringList{"--mode", "plain", "--greylist-rcpt", "grey@example.org"} << false << false << ""
        << true << "grey@example.org" << false << 0
        << "asks to try the address grey@example.org again later (451 4.7.1";
    QTest::newRow("data-451-deferred")
        << QStringList{"--mode", "plain", "--defer-data"} << false << false << "" << true << "you@example.org"
        << false << 0 << "asks to try the mail again later (451 4.3.0";
    // A server that says nothing, or closes after its greeting, may simply be the wrong host or
    // port, so the failure has to point the user to the SMTP settings.
    QTest::newRow("never-greets") << QStringList{"--mode", "silent"} << false << false << "" << true
                                  << "you@example.org" << false << 0 << "Preferences > SMTP";
    QTest::newRow("junk-greeting") << QStringList{"--mode", "junk"} << false << false << "" << true
                                   << "you@example.org" << false << 0 << "";
    QTest::newRow("greets-then-closes") << QStringList{"--mode", "greet-close"} << false << false << ""
                                        << true << "you@example.org" << false << 0 << "Preferences > SMTP";
    QTest::newRow("closes-mid-reply") << QStringList{"--mode", "half-reply"} << false << false << "" << true
                                      << "you@example.org" << false << 0 << "";
    QTest::newRow("endless-greeting") << QStringList{"--mode", "endless-greeting"} << false << false << ""
                                      << true << "you@example.org" << false << 0 << "";
}

void tst_SendTransports::smtp()
{
    QFETCH(QStringList, peer);
    QFETCH(bool, smtps);
    QFETCH(bool, requireTls);
    QFETCH(QString, user);
    QFETCH(bool, trusted);
    QFETCH(QString, to);
    QFETCH(bool, ok);
    QFETCH(int, auths);
    QFETCH(QString, reason);

    Peer smtpPeer(QStringLiteral("smtp_peer.py"),
                  peer + QStringList{"--cert", m_cert->cert(), "--key", m_cert->key()});
    const int port = smtpPeer.waitReady();
    QVERIFY(port > 0);
    // With no CA file the peer's certificate has nothing to vouch for it. init() puts the file
    // back before the next row.
    if (!trusted) {
        SendConfig c = SendConfigs::current();
        c.caFile.clear();
        SendConfigs::replace(c);
    }
    SendMail::Transfer t;
    t.host = QStringLiteral("localhost");
    t.port = port;
    t.implicitTls = smtps;
    t.requireTls = requireTls;
    t.user = user;
    // Set in each row, also where the user is empty and no AUTH attempt is expected.
    t.password = QStringLiteral("secret");
    t.from = QStringLiteral("me@example.org");
    t.to = QStringList{to};
    t.message = SendMail::build(note(QStringLiteral("Quillet note from: me"), QStringLiteral("hello")));
    cSmtpDelivery delivery(t, true);
    QElapsedTimer clock;
    clock.start();
    const SendOutcome o = runToEnd(&delivery);
    QVERIFY(delivery.isFinished());
    // Any kind other than Ok fits a failing row here; the checks on the texts below narrow it
    // down.
    QCOMPARE(o.kind == SendOutcome::Ok, ok);
    // Failures end within the session limit, with a message that says why.
    QVERIFY(clock.elapsed() < 20000);
    QCOMPARE(smtpPeer.events(QStringLiteral("auth")).size(), auths);
    if (ok) {
        // The peer runs as its own process, so its report may arrive a little after the delivery
        // has ended and has to be waited for.
        QTRY_COMPARE_WITH_TIMEOUT(smtpPeer.events(QStringLiteral("message")).size(), 1, 20000);
        const QJsonObject m = smtpPeer.events(QStringLiteral("message")).constFirst();
        QCOMPARE(m.value(QStringLiteral("rcpt")).toArray().size(), 1);
        QVERIFY(m.value(QStringLiteral("data")).toString().contains(QStringLiteral("X-Mailer: Quillet")));
    } else {
        QVERIFY(o.message.startsWith(QStringLiteral("SMTP, ")));
        // A number only where the server answered with one: never "Error 0".
        QVERIFY2(!o.message.endsWith(QStringLiteral(" 0")), qPrintable(o.message));
        QVERIFY(!o.explanation.isEmpty());
        QVERIFY2(QString(o.message + o.explanation).contains(reason), qPrintable(o.message + o.explanation));
        const QString told = o.message + o.explanation;
        // Line breaks are control characters too, so neither text may hold one. Each control
        // character becomes one blank: ESC, BEL, CR and \x01 in the refusal of the
        // control-character row give "No [2J  such box ", with two blanks where BEL stood before a
        // blank. On failure the text is printed percent-encoded, so the offending character can be
        // seen.
        QVERIFY2(std::none_of(told.cbegin(), told.cend(),
                              [](QChar c) { return c.category() == QChar::Other_Control; }),
                 qPrintable(told.toUtf8().toPercentEncoding(" :,.()<>@'\"")));
        // Picked by the row's name: a new row for a temporary refusal needs "451" in its tag, and
        // renaming a row without it drops this check silently.
        if (QString(QTest::currentDataTag()).contains(QLatin1String("451")))
            QVERIFY2(!o.explanation.contains(QLatin1String("refused")), qPrintable(o.explanation));
        QVERIFY(smtpPeer.events(QStringLiteral("message")).isEmpty());
    }
}

void tst_SendTransports::smtpSlowAnswerToTheMessage_data()
{
    QTest::addColumn<QString>("answerAfter"); // seconds the server takes to answer the end of the message
    QTest::addColumn<int>("endOfDataMs");     // how long the answer is waited for
    QTest::addColumn<int>("kind");            // SendOutcome::Kind
    // Longer than any other answer is waited for (2 s here), well within the 10 minutes.
    QTest::newRow("answered-later-than-other-answers-may-take")
        << "4" << SendConfig().smtpEndOfDataMs << int(SendOutcome::Ok);
    // The wait ran out: the server has the message and may deliver it.
    QTest::newRow("wait-ran-out") << "6" << 1500 << int(SendOutcome::Pending);
}

void tst_SendTransports::smtpSlowAnswerToTheMessage()
{
    // A mail server may take minutes to accept a message: it is waited for as long as RFC 5321
    // lets it take, and when even that runs out the message is told as possibly arriving, never
    // as failed (a second send would deliver it twice).
    QFETCH(QString, answerAfter);
    QFETCH(int, endOfDataMs);
    QFETCH(int, kind);
    SendConfig c = SendConfigs::current();
    // The peer in the first row answers after 4 s. With 2 s for the other answers, that row can
    // only succeed if the wait after the message uses smtpEndOfDataMs.
    c.smtpConnectMs = 2000;
    c.smtpEndOfDataMs = endOfDataMs;
    SendConfigs::replace(c);
    Peer slow(QStringLiteral("smtp_peer.py"), {"--mode", "plain", "--data-reply-after", answerAfter});
    const int port = slow.waitReady();
    QVERIFY(port > 0);
    SendMail::Transfer t = loopbackTransfer(port);
    t.message = SendMail::build(note(QStringLiteral("Quillet note from: me"), QStringLiteral("hello")));
    cSmtpDelivery delivery(t, false);
    QElapsedTimer clock;
    clock.start();
    const SendOutcome o = runToEnd(&delivery);
    QVERIFY(delivery.isFinished());
    QCOMPARE(int(o.kind), kind);
    QCOMPARE(slow.events(QStringLiteral("slow")).size(), 1);
    if (kind == SendOutcome::Pending) {
        // Ending before the server's 6 s are over shows that the 1.5 s limit ended the wait, not a
        // late answer.
        QVERIFY(clock.elapsed() < answerAfter.toInt() * 1000);
        QCOMPARE(o.message, gApp::loc("Possibly still arriving"));
        // The host is named so the user knows where the message may be. The settings are not
        // mentioned, since the server did take the message and nothing in them needs changing.
        QVERIFY2(o.explanation.contains(QStringLiteral("127.0.0.1")) &&
                     !o.explanation.contains(QStringLiteral("Preferences")),
                 qPrintable(o.explanation));
    }
    // The server took the message, once.
    QTRY_COMPARE_WITH_TIMEOUT(slow.events(QStringLiteral("message")).size(), 1, 20000);
}

void tst_SendTransports::smtpStartTlsWhenOffered_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("tls");
    QTest::newRow("offered") << "starttls-offered" << true;
    QTest::newRow("not-offered") << "plain" << false;
}

void tst_SendTransports::smtpStartTlsWhenOffered()
{
    // Without a login the mail still goes encrypted wherever the server offers STARTTLS.
    QFETCH(QString, mode);
    QFETCH(bool, tls);
    Peer smtpPeer(QStringLiteral("smtp_peer.py"),
                  {"--mode", mode, "--cert", m_cert->cert(), "--key", m_cert->key()});
    const int port = smtpPeer.waitReady();
    QVERIFY(port > 0);
    SendMail::Transfer t = loopbackTransfer(port);
    t.host = QStringLiteral("localhost");
    t.message = SendMail::build(note(QStringLiteral("Quillet note from: me"), QStringLiteral("hello")));
    cSmtpDelivery delivery(t, false);
    const SendOutcome o = runToEnd(&delivery);
    QCOMPARE(o.kind, SendOutcome::Ok);
    QTRY_COMPARE_WITH_TIMEOUT(smtpPeer.events(QStringLiteral("message")).size(), 1, 20000);
    // The outcome is Ok with and without encryption, so only the peer's own record of the session
    // can tell the two rows apart.
    QCOMPARE(smtpPeer.events(QStringLiteral("message")).constFirst().value(QStringLiteral("tls")).toBool(),
             tls);
}

void tst_SendTransports::smtpsEndsOnAcceptance()
{
    // Over SMTPS the delivery ends when the server has taken the message, not when a limit runs
    // out: with limits of a minute it still ends within the test's wait.
    Peer smtps(QStringLiteral("smtp_peer.py"),
               {"--mode", "smtps", "--cert", m_cert->cert(), "--key", m_cert->key()});
    const int port = smtps.waitReady();
    QVERIFY(port > 0);
    SendConfig c = SendConfigs::current();
    c.smtpConnectMs = 60000;
    c.smtpSessionMs = 120000;
    SendConfigs::replace(c);
    SendMail::Transfer t = loopbackTransfer(port);
    t.host = QStringLiteral("localhost");
    t.implicitTls = true;
    t.message = SendMail::build(note(QStringLiteral("Quillet note from: me"), QStringLiteral("hello")));
    cSmtpDelivery delivery(t, false);
    // If only the 60 s limit ended the delivery, this wait of 20 s would run out first and
    // isFinished() would be false.
    const SendOutcome o = runToEnd(&delivery, 20000);
    QVERIFY(delivery.isFinished());
    QCOMPARE(o.kind, SendOutcome::Ok);
    QTRY_COMPARE_WITH_TIMEOUT(smtps.events(QStringLiteral("message")).size(), 1, 20000);
}

void tst_SendTransports::smtpCancel()
{
    Peer silent(QStringLiteral("smtp_peer.py"), {"--mode", "silent"});
    const int port = silent.waitReady();
    cSmtpDelivery delivery(loopbackTransfer(port), false);
    delivery.start();
    // Waits until the peer has the connection, so that cancel() meets a transfer under way and not
    // one that has yet to connect.
    QTRY_VERIFY_WITH_TIMEOUT(!silent.events(QStringLiteral("connection")).isEmpty(), 20000);
    delivery.cancel();
    // Asked with no turn of the event loop in between: cancel() has to finish the delivery before
    // it returns.
    QVERIFY(delivery.isFinished());
    QCOMPARE(delivery.outcome().kind, SendOutcome::Cancelled);
}

void tst_SendTransports::smtpClosedMidSession()
{
    // The owner goes while its transfer runs: the worker ends on its own (checked under ASan).
    Peer silent(QStringLiteral("smtp_peer.py"), {"--mode", "silent"});
    const int port = silent.waitReady();
    // On the heap so that it can be deleted in the middle of the transfer. Nothing is compared
    // afterwards; the test passes if the deletion and the worker's end do no harm to memory.
    auto *delivery = new cSmtpDelivery(loopbackTransfer(port), false);
    delivery->start();
    QTRY_VERIFY_WITH_TIMEOUT(!silent.events(QStringLiteral("connection")).isEmpty(), 20000);
    delete delivery;
}

void tst_SendTransports::gateway_data()
{
    QTest::addColumn<QStringList>("peer");
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<bool>("ok");
    // One request is expected even where the gateway answers with an error: a repeated request
    // could send, and charge for, the same SMS twice.
    QTest::addColumn<int>("requests");
    QTest::addColumn<QString>("reason");
    QTest::newRow("sent") << QStringList{"--mode", "ok"} << true << true << 1 << "";
    QTest::newRow("fault") << QStringList{"--mode", "fault"} << true << false << 1
                           << "001, Authentication failed";
    QTest::newRow("fault-in-send-answer")
        << QStringList{"--mode", "send-fault"} << true << false << 1 << "105, Invalid Destination Address";
    QTest::newRow("empty-answer") << QStringList{"--mode", "empty"} << true << false << 1
                                  << "did not confirm";
    QTest::newRow("status-500") << QStringList{"--mode", "500"} << true << false << 1 << "500";
    // A 307 asks for the same POST at another address. Following it would hand the gateway
    // password and the text to whatever host the answer names.
    QTest::newRow("redirect-not-followed") << QStringList{"--mode", "307"} << true << false << 1 << "307";
    QTest::newRow("authentication-request") << QStringList{"--mode", "401"} << true << false << 1 << "401";
    QTest::newRow("silent") << QStringList{"--mode", "silent"} << true << false << 1 << "";
    QTest::newRow("trickle") << QStringList{"--mode", "trickle"} << true << false << 1 << "";
    QTest::newRow("close-mid-headers") << QStringList{"--mode", "close"} << true << false << 1 << "";
    QTest::newRow("one-mebibyte") << QStringList{"--mode", "big"} << true << false << 1 << "";
    QTest::newRow("slow-within-limit")
        << QStringList{"--mode", "slow", "--delay", "0.5"} << true << true << 1 << "";
    // The handshake fails before any HTTP is sent, so the peer sees no request and the password in
    // the form stays here.
    QTest::newRow("untrusted-certificate") << QStringList{"--mode", "ok"} << false << false << 0 << "";
}

void tst_SendTransports::gateway()
{
    QFETCH(QStringList, peer);
    QFETCH(bool, trusted);
    QFETCH(bool, ok);
    QFETCH(int, requests);
    QFETCH(QString, reason);
    Peer gatewayPeer(QStringLiteral("sms_gateway_peer.py"),
                     peer + QStringList{"--cert", m_cert->cert(), "--key", m_cert->key()});
    const int port = gatewayPeer.waitReady();
    QVERIFY(port > 0);
    SendConfig c = SendConfigs::current();
    // Only scheme, host and port are given; the delivery adds the path "/xml/xml" that is checked
    // below.
    c.gatewayBaseUrl = QStringLiteral("https://localhost:%1").arg(port);
    if (!trusted)
        c.caFile.clear();
    SendConfigs::replace(c);

    cGatewayHttpDelivery delivery(SendGateway::form(sms()));
    QElapsedTimer clock;
    clock.start();
    const SendOutcome o = runToEnd(&delivery);
    QVERIFY(delivery.isFinished());
    QCOMPARE(o.kind == SendOutcome::Ok, ok);
    // With httpMs at 4 s this leaves room for a slow machine, yet still fails if a peer can keep
    // the exchange open.
    QVERIFY(clock.elapsed() < 15000);
    QTRY_COMPARE_WITH_TIMEOUT(gatewayPeer.events(QStringLiteral("request")).size(), requests, 10000);
    if (requests > 0) {
        const QJsonObject r = gatewayPeer.events(QStringLiteral("request")).constFirst();
        QCOMPARE(r.value(QStringLiteral("path")).toString(), QStringLiteral("/xml/xml"));
        QCOMPARE(r.value(QStringLiteral("type")).toString(),
                 QStringLiteral("application/x-www-form-urlencoded"));
        // The peer reports the form field after decoding it, so this closes the circle: what
        // arrives is the XML document exactly, with its plus signs and escapes.
        QCOMPARE(r.value(QStringLiteral("data")).toString().toUtf8(), SendGateway::xml(sms()));
        // isNull() is true for a JSON null but not for a missing key, so the peer has to report
        // the field even when the request had no such header.
        QVERIFY(r.value(QStringLiteral("authorization")).isNull());
    }
    if (!ok) {
        QVERIFY(o.message.startsWith(QStringLiteral("HTTP, ")));
        QVERIFY2(QString(o.message + o.explanation).contains(reason), qPrintable(o.message + o.explanation));
        // A refusal the gateway carried in a 200 answer is the gateway's, not an HTTP error.
        QVERIFY2(!o.message.endsWith(QStringLiteral(" 200")), qPrintable(o.message));
    }
}

void tst_SendTransports::gatewayNobodyListening()
{
    // A refused connection ends at once with the socket's own text, not at the exchange's limit,
    // and the message names no error number the user cannot use.
    QTcpServer closed;
    // Port 0 lets the system pick a free port. Closing the listener again leaves a port number on
    // which a connection is refused.
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    SendConfig c = SendConfigs::current();
    c.gatewayBaseUrl = QStringLiteral("https://localhost:%1").arg(port);
    // Far longer than the 20 s waited below, so a delivery that ended only at its limit would
    // still be unfinished when it is checked.
    c.httpMs = 60000;
    SendConfigs::replace(c);
    cGatewayHttpDelivery delivery(SendGateway::form(sms()));
    const SendOutcome o = runToEnd(&delivery, 20000);
    QVERIFY(delivery.isFinished());
    QCOMPARE(o.kind, SendOutcome::Failed);
    // Compared as a whole, so an error number added at the end would fail the test.
    QCOMPARE(o.message, QStringLiteral("HTTP, ") + gApp::gAppLocalizeGet(QStringLiteral("Connection error")));
    QVERIFY2(o.explanation.contains(QStringLiteral("refused"), Qt::CaseInsensitive),
             qPrintable(o.explanation));
    // Who was asked, and where the way SMS go is chosen.
    QVERIFY2(o.explanation.contains(QStringLiteral("localhost, port %1").arg(port)) &&
                 o.explanation.contains(QStringLiteral("Options > SMS Gateway")),
             qPrintable(o.explanation));
}

QUILLET_TEST_MAIN(tst_SendTransports)
#include "tst_sendtransports.moc"
