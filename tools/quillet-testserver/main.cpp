// quillet-testserver: speaks the framed note-server protocol on 127.0.0.1 and serves the server
// information texts over HTTP. Everything it receives and sends is logged as JSON lines.
#include <openssl/evp.h>
#include <zlib.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSaveFile>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <arpa/inet.h>
#include <dns_sd.h>

#include <cstdio>
#include <limits>
#include <memory>
#include <unistd.h>

namespace {

// Separates the fields inside a request or reply value. A char rather than a string, so adding it
// to a QByteArray appends exactly one byte.
const char kSep = 4;
// Ends the wire form of an encrypted text. encryptText writes it in this case, while decryptText
// and putnote compare it without regard to case.
const QByteArray kMarker = "<ENCRYPTED>";
// Appended to a text before encryption, so that decryptText can tell a right key from a wrong one.
// It must stay in upper case, because the decrypted text is upper-cased before the comparison.
const QByteArray kCheck = "QUILLET-NOTE-CHECK-TEXT-01";

// Writes one compact JSON object per line to standard output, stamped with the time in
// milliseconds since the epoch. The object is taken by value, so adding the stamp leaves the
// caller's copy alone.
void log(QJsonObject object)
{
    object.insert(QStringLiteral("t"), QDateTime::currentMSecsSinceEpoch());
    std::fputs(QJsonDocument(object).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputc('\n', stdout);
    // Standard output is buffered in blocks when it is a pipe. Without the flush, a program
    // waiting for an event would not see it until the buffer filled.
    std::fflush(stdout);
}

// The event name is inserted last, so it replaces an "event" entry the caller may have put in the
// details.
void logEvent(const char *event, QJsonObject more = {})
{
    more.insert(QStringLiteral("event"), QString::fromLatin1(event));
    log(more);
}

// Records that something was not as expected, and nothing more: the caller still decides whether
// to answer, go on or stop.
void fault(const QString &text)
{
    logEvent("fault", {{QStringLiteral("text"), text}});
}

// AES-256-ECB, key = SHA-256 of the key text, PKCS#7.
bool aes(const QByteArray &key, const QByteArray &in, bool encrypt, QByteArray &out)
{
    // The hash turns a key text of any length into the 32 bytes that AES-256 takes.
    const QByteArray k = QCryptographicHash::hash(key, QCryptographicHash::Sha256);
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    bool ok = EVP_CipherInit_ex(ctx, EVP_aes_256_ecb(), nullptr,
                                reinterpret_cast<const unsigned char *>(k.data()), nullptr, encrypt) == 1;
    // Padding adds 1 to 16 bytes, so 32 spare bytes are enough. 28 bytes in give a buffer of 60,
    // of which encryption fills 32.
    out.resize(in.size() + 32);
    int n = 0, m = 0;
    ok = ok && EVP_CipherUpdate(ctx, reinterpret_cast<unsigned char *>(out.data()), &n,
                                reinterpret_cast<const unsigned char *>(in.data()), int(in.size())) == 1;
    // The final block goes behind the n bytes already written. When decrypting, this step also
    // checks the padding, which is where a wrong key usually shows.
    ok = ok && EVP_CipherFinal_ex(ctx, reinterpret_cast<unsigned char *>(out.data()) + n, &m) == 1;
    EVP_CIPHER_CTX_free(ctx);
    // Cuts the buffer to the bytes really produced, or empties it after a failure so that no
    // partial result gets out.
    out.resize(ok ? n + m : 0);
    return ok;
}

// Encrypts the text with the check text behind it, then appends the marker to the Base64. "Hi"
// becomes 2 + 26 = 28 bytes, 32 after padding, 44 characters of Base64 and 55 with the marker.
QByteArray encryptText(const QByteArray &key, const QByteArray &utf8)
{
    QByteArray cipher;
    aes(key, utf8 + kCheck, true, cipher);
    return cipher.toBase64() + kMarker;
}

// The text of a wire form, or nothing when the key does not read it.
bool decryptText(const QByteArray &key, const QByteArray &wire, QByteArray &text)
{
    // A text without the marker is plain Base64: it is decoded without using the key, and the call
    // succeeds.
    if (!wire.toLower().endsWith(kMarker.toLower())) {
        text = QByteArray::fromBase64(wire);
        return true;
    }
    QByteArray plain;
    // The marker is no part of the Base64, so it is cut off before decoding.
    if (!aes(key, QByteArray::fromBase64(wire.left(wire.size() - kMarker.size())), false, plain))
        return false;
    // Blanks and line ends behind the check text are dropped first; otherwise the comparison of
    // the ending below would fail on them.
    while (!plain.isEmpty() && QByteArray(" \t\r\n").contains(plain.back()))
        plain.chop(1);
    // Padding can come out valid by chance under a wrong key, so the check text is the real test.
    // Upper-casing a copy keeps the length, which lets the line below cut by size from the
    // untouched text.
    if (!plain.toUpper().endsWith(kCheck))
        return false;
    text = plain.left(plain.size() - kCheck.size());
    return true;
}

// CRC-32 of the Base64 characters, not of the decoded bytes, read as a signed 32-bit number and
// written with 15 digits. A CRC of 0xFFFFFFFF is -1 and gives "-000000000000001"; an empty text
// gives fifteen zeros.
QByteArray checksum(const QByteArray &base64)
{
    const qint32 value =
        qint32(quint32(crc32(0, reinterpret_cast<const Bytef *>(base64.data()), uInt(base64.size()))));
    // Widened before the sign is turned, because -2147483648 has no positive counterpart in 32
    // bits.
    const qint64 magnitude = value < 0 ? -qint64(value) : qint64(value);
    QByteArray digits = QByteArray::number(magnitude).rightJustified(15, '0');
    return value < 0 ? "-" + digits : digits;
}

// UTC with whole seconds, so two notes made within the same second carry the same time.
QByteArray gmtNow()
{
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1();
}

// A stored note. The texts stay as the bytes that came over the wire; message in particular is
// Base64, with the marker behind it when encrypted, and is decoded only to check or log it.
struct Note
{
    QByteArray id, from, created, message, theme, category, packed, alarm, archive, modified;
    // Set once getnotes has sent the note. Later getnotes requests skip it unless they ask for all
    // notes, and deleteallloadednotes removes it.
    bool loaded = false;
    // Set by putnote when the sender gave an archive value, and cleared when getnotes turns it
    // into a delivery report.
    bool wantsReport = false;
};

// A user with the notes addressed to them. Notes lie with the recipient, so putnote appends to
// another account's list and the requests that read or change notes work on the own one.
struct Account
{
    QByteArray id, user, password;
    double credits = 0;
    // Whether this user lets senders know that a note was fetched. Each successful login sets it
    // anew from its last field, and save() does not write it.
    bool confirms = false;
    QList<Note> notes;
};

// Redeemable once, and only together with the email stored here. The code itself is the key in
// Server::vouchers.
struct Voucher
{
    QByteArray email;
    double credits = 0;
    bool used = false;
};

// Lets a verb, which is a single line of text, carry line feeds and the control bytes of the
// protocol. The four typed characters \x04 become the one separator byte; other backslash
// sequences stay as they are.
QByteArray unescape(QByteArray text)
{
    text.replace("\\n", "\n");
    text.replace("\\x02", "\x02");
    text.replace("\\x03", "\x03");
    text.replace("\\x04", "\x04");
    return text;
}

// The faults the next connections show (verbs on standard input or --fault).
struct Faults
{
    // The connection is accepted and requests are logged, but neither a greeting nor a reply is
    // sent.
    bool silent = false;
    bool noGreeting = false;
    // Wait between queueing bytes and writing them. With drip set, intervalMs is used in its
    // place.
    int delayMs = 0;
    bool junk = false;
    bool drip = false;
    // Sends each byte in a write of its own, without a pause unless drip is set too.
    bool oneByte = false;
    QHash<QByteArray, QByteArray> replyOther; // command -> value, once
    QHash<QByteArray, int> errorOn;           // command -> code, once
    // Takes effect once per command, like the two tables above.
    QSet<QByteArray> closeOn;                 // close when receiving command
    QSet<QByteArray> halfOn;                  // half a frame then close
    bool bigOnLogin = false;
    QList<QByteArray> unasked;           // frames sent after login
    // Kept at 1 or more by applyFault, since a timer of 0 ms would fire on every turn of the event
    // loop.
    int intervalMs = 500;                // of drip, and of the dripped frame and chatter below
    QSet<QByteArray> dripAfter;          // after answering command: an endless frame, a byte each interval
    QHash<QByteArray, int> chatterAfter; // after answering command: N greetings, one each interval
    int flood = 0;                       // greetings written in one write after the login reply
    QSet<QByteArray> holdOn;             // replies to command kept until the verb "release"
    QSet<QByteArray> streamOn;           // getnotes/synchronize: a count, then 1 MiB records without end
    bool babble = false;                 // greetings without end after the login reply
};

// Sets one connection fault; false for a verb that is not one.
bool applyFault(Faults &faults, const QByteArray &line)
{
    // Splitting an empty line still gives one empty element, so at(0) exists; value(1) gives an
    // empty argument where there is none.
    const QList<QByteArray> w = line.trimmed().split(' ');
    const QByteArray v = w.at(0).toLower();
    const QByteArray arg1 = w.value(1);
    // All that follows the second space, so that a value may itself contain spaces: "reply
    // newcontact a b" gives "a b".
    const QByteArray rest = QString::fromUtf8(line.trimmed()).section(' ', 2).toUtf8();
    if (v == "silent")
        faults.silent = true;
    else if (v == "nogreeting")
        faults.noGreeting = true;
    else if (v == "delay")
        faults.delayMs = arg1.toInt();
    else if (v == "junk")
        faults.junk = true;
    else if (v == "drip" && arg1.isEmpty())
        faults.drip = true;
    else if (v == "drip")
        faults.dripAfter.insert(arg1.toLower());
    else if (v == "chatter")
        faults.chatterAfter.insert(arg1.toLower(), rest.toInt());
    else if (v == "interval")
        faults.intervalMs = qMax(1, arg1.toInt());
    else if (v == "flood")
        faults.flood = arg1.toInt();
    else if (v == "hold")
        faults.holdOn.insert(arg1.toLower());
    else if (v == "stream")
        faults.streamOn.insert(arg1.toLower());
    else if (v == "babble")
        faults.babble = true;
    else if (v == "onebyte")
        faults.oneByte = true;
    else if (v == "reply")
        faults.replyOther.insert(arg1.toLower(), unescape(rest));
    else if (v == "error")
        faults.errorOn.insert(arg1.toLower(), rest.toInt());
    else if (v == "close")
        faults.closeOn.insert(arg1.toLower());
    else if (v == "half")
        faults.halfOn.insert(arg1.toLower());
    else if (v == "big")
        faults.bigOnLogin = true;
    else if (v == "unasked")
        faults.unasked.append(unescape(QString::fromUtf8(line.trimmed()).section(' ', 1).toUtf8()));
    else
        return false;
    // Also reached when a known verb lacks its argument or has one that is not a number; the
    // number is then 0. Only an unknown word makes the function return false.
    return true;
}

class Server;

// One client of the framed protocol. Bytes pass through onData, handle and handleRequest; replies
// go through send, sendRaw and flushOut, where hold, delay and drip act. The dripped frame and
// endless write to the socket directly. The object is a child of its socket and is deleted with
// it.
class Connection : public QObject
{
public:
    Connection(Server *server, QTcpSocket *socket, int number);
    void send(const QByteArray &payload);
    void sendRaw(const QByteArray &bytes);
    // Sends the replies held back so far.
    void release();

private:
    void onData();
    void handle(const QByteArray &payload);
    void handleRequest(const QByteArray &payload);
    void afterLoginReply();
    // A fault that talks on a timer after a reply: bytes of a frame that never ends, or greetings.
    void talk(bool drip, int count);
    void flushOut();
    // Writes the same bytes again and again, as fast as the client takes them, until it closes.
    void endless(const QByteArray &head, const QByteArray &repeated);

    Server *m_server;
    QTcpSocket *m_socket;
    int m_number;
    // Bytes received since the last complete frame.
    QByteArray m_buffer;
    // Bytes waiting for flushOut. Replies are added at the end, so they leave in the order they
    // were made.
    QByteArray m_out;
    // Points into Server::accounts. Null until a login succeeds; a later login that fails leaves
    // the earlier account in place.
    Account *m_account = nullptr;
    // Makes flushOut close the connection once m_out is empty, so that the half frame gets out
    // first.
    bool m_closing = false;
    // While set, sendRaw collects in m_held what it would otherwise queue, until release().
    bool m_holding = false;
    QByteArray m_held;
    // Copied from the server when the connection is made and then used up on its own. A verb given
    // later does not change a running connection, and a fault that works once does so once per
    // connection.
    Faults m_faults;
};

// The state shared by the connections, the HTTP side and the verbs. A change of faults reaches
// later connections only, while the HTTP settings and "release" act at once.
class Server : public QObject
{
public:
    QHash<QByteArray, Account> accounts; // by network identifier
    QHash<QByteArray, Voucher> vouchers;
    // Used to log the readable text of a user's notes and to encrypt the demo note. What goes over
    // the wire to a client is never decrypted with them.
    QHash<QByteArray, QByteArray> keys; // user -> key text
    Faults faults;
    bool outdated = false;
    // Playing a sub-server: version "3.1" everywhere, a six-field login by user name, a user list on
    // port + 1, no SMS and no vouchers.
    bool sub = false;
    // The version in a reply's key: v("3.0") gives "3.0" for the online server and "3.1" for a
    // sub-server.
    QByteArray v(const char *online) const { return sub ? QByteArray("3.1") : QByteArray(online); }
    QString statePath;
    // One counter for the notes of all accounts. It is saved with the state, so that numbers go on
    // after a restart.
    qint64 nextId = 1;
    quint16 framePort = 0;
    // Keyed by the second part of the request path; a prefix not listed here is answered with 404.
    QHash<QString, QString> httpMode{{QStringLiteral("350"), QStringLiteral("answer")},
                                     {QStringLiteral("quillet3"), QStringLiteral("answer")}};
    QHash<QString, QByteArray> httpFiles;

    // Searches account by account, because the table is keyed by network identifier. Case does not
    // matter in user names, and the result is null for an unknown one.
    Account *byUser(const QByteArray &user)
    {
        for (auto it = accounts.begin(); it != accounts.end(); ++it)
            if (it->user.toLower() == user.toLower())
                return &it.value();
        return nullptr;
    }
    // Twelve digits: the counter padded to eleven with a zero in front, so 1 gives "000000000001".
    QByteArray newId() { return "0" + QByteArray::number(nextId++).rightJustified(11, '0'); }
    void save();
    void load();
    void seedDemo();
    void verb(const QByteArray &line);
    bool loadScenario(const QString &path);
    // The faults of the scenario's connections, by order of arrival; later ones have only `faults`.
    QList<QList<QByteArray>> perConnection;
    // Counts the connections of both frame listeners, and so picks the entry of perConnection.
    int accepted = 0;
    // Connections go away with their sockets; a QPointer then turns null by itself, which is what
    // verb() checks before a release.
    QList<QPointer<Connection>> live;
};

// ---- state ----

void Server::save()
{
    // Without --state everything lives in memory only.
    if (statePath.isEmpty())
        return;
    QJsonArray list;
    for (const Account &a : std::as_const(accounts)) {
        QJsonArray notes;
        for (const Note &n : a.notes)
            notes.append(QJsonObject{{"id", QString::fromUtf8(n.id)},
                                     {"from", QString::fromUtf8(n.from)},
                                     {"created", QString::fromUtf8(n.created)},
                                     {"message", QString::fromUtf8(n.message)},
                                     {"theme", QString::fromUtf8(n.theme)},
                                     {"category", QString::fromUtf8(n.category)},
                                     {"packed", QString::fromUtf8(n.packed)},
                                     {"alarm", QString::fromUtf8(n.alarm)},
                                     {"archive", QString::fromUtf8(n.archive)},
                                     {"modified", QString::fromUtf8(n.modified)},
                                     {"loaded", n.loaded},
                                     {"report", n.wantsReport}});
        list.append(QJsonObject{{"id", QString::fromUtf8(a.id)},
                                {"user", QString::fromUtf8(a.user)},
                                {"password", QString::fromUtf8(a.password)},
                                {"credits", a.credits},
                                {"notes", notes}});
    }
    QJsonObject v;
    for (auto it = vouchers.cbegin(); it != vouchers.cend(); ++it)
        v.insert(QString::fromUtf8(it.key()), QJsonObject{{"email", QString::fromUtf8(it->email)},
                                                          {"credits", it->credits},
                                                          {"used", it->used}});
    // QSaveFile writes to a temporary file and puts it in place of the old one at commit(), so an
    // interrupted write leaves the earlier state readable.
    QSaveFile file(statePath);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(
            QJsonDocument(QJsonObject{{"accounts", list}, {"vouchers", v}, {"next", nextId}}).toJson());
        file.commit();
    }
}

void Server::load()
{
    QFile file(statePath);
    // A file that cannot be opened, as on the first run, means starting with no accounts rather
    // than an error.
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    // The counter never goes back: a file without "next" counts as 1, and one with 7 makes the
    // next note 000000000007.
    nextId = qMax<qint64>(nextId, root.value("next").toInteger(1));
    for (const QJsonValue &value : root.value("accounts").toArray()) {
        const QJsonObject o = value.toObject();
        Account a;
        a.id = o.value("id").toString().toUtf8();
        a.user = o.value("user").toString().toUtf8();
        a.password = o.value("password").toString().toUtf8();
        a.credits = o.value("credits").toDouble();
        for (const QJsonValue &nv : o.value("notes").toArray()) {
            const QJsonObject n = nv.toObject();
            Note note;
            note.id = n.value("id").toString().toUtf8();
            note.from = n.value("from").toString().toUtf8();
            note.created = n.value("created").toString().toUtf8();
            note.message = n.value("message").toString().toUtf8();
            note.theme = n.value("theme").toString().toUtf8();
            note.category = n.value("category").toString().toUtf8();
            note.packed = n.value("packed").toString().toUtf8();
            note.alarm = n.value("alarm").toString().toUtf8();
            note.archive = n.value("archive").toString().toUtf8();
            note.modified = n.value("modified").toString().toUtf8();
            note.loaded = n.value("loaded").toBool();
            note.wantsReport = n.value("report").toBool();
            // A state file written by hand may leave out the times; such notes count as made now.
            if (note.created.isEmpty())
                note.created = gmtNow();
            if (note.modified.isEmpty())
                note.modified = gmtNow();
            a.notes.append(note);
        }
        accounts.insert(a.id, a);
    }
    const QJsonObject v = root.value("vouchers").toObject();
    for (auto it = v.begin(); it != v.end(); ++it) {
        const QJsonObject o = it.value().toObject();
        vouchers.insert(it.key().toUtf8(), {o.value("email").toString().toUtf8(),
                                            o.value("credits").toDouble(), o.value("used").toBool()});
    }
}

void Server::seedDemo()
{
    // Runs after load(), so alice and bob from a state file are replaced by these fresh accounts,
    // while other loaded accounts stay.
    Account alice{"1001", "alice", "alicepw", 5, false, {}};
    Account bob{"1002", "bob", "bobpw", 0, false, {}};
    // Draws a new number on each call, so the demo notes continue the loaded counter.
    const auto note = [this](const QByteArray &from, const QByteArray &message) {
        Note n;
        n.id = newId();
        n.from = from;
        n.created = gmtNow();
        n.modified = n.created;
        n.message = message;
        n.theme = "Default";
        n.category = "Default";
        return n;
    };
    // Two plain notes and an encrypted one. The key is the one given for alice with --key, or
    // "demo", which is why main() fills the keys before it seeds.
    alice.notes << note("bob", QByteArray("Hello Alice").toBase64())
                << note("bob", QByteArray("Lunch at noon?").toBase64())
                << note("alice", encryptText(keys.value("alice", "demo"), "A secret of my own"));
    bob.notes << note("alice", QByteArray("Hi Bob").toBase64());
    accounts.insert(alice.id, alice);
    accounts.insert(bob.id, bob);
    vouchers.insert("VOUCHER1", {"alice@example.invalid", 10, false});
}

// The one entry for verbs from --fault, from the "faults" list of a scenario and from standard
// input. Verbs that concern the whole server are handled here and the rest are left to applyFault.
void Server::verb(const QByteArray &line)
{
    const QList<QByteArray> w = line.trimmed().split(' ');
    // An empty line is ignored without a fault.
    if (w.isEmpty() || w.at(0).isEmpty())
        return;
    const QByteArray v = w.at(0).toLower();
    const QByteArray arg1 = w.value(1);
    const QByteArray rest = QString::fromUtf8(line.trimmed()).section(' ', 2).toUtf8();
    // Resets the connection faults only; the HTTP modes and texts stay as set.
    if (v == "clear")
        faults = Faults();
    else if (v == "release") {
        for (const QPointer<Connection> &connection : std::as_const(live))
            if (connection)
                connection->release();
    } else if (v == "http")
        httpMode.insert(QString::fromUtf8(arg1), QString::fromUtf8(w.value(2)));
    else if (v == "httpfile")
        httpFiles.insert(QString::fromUtf8(arg1), unescape(rest));
    else if (!applyFault(faults, line)) {
        fault(QStringLiteral("unknown verb ") + QString::fromUtf8(v));
        return;
    }
    // Logged after the verb has taken effect, so a program that waits for this line can connect
    // right away and meet the new fault.
    logEvent("verb", {{"text", QString::fromUtf8(line.trimmed())}});
}

// A scenario: {"faults": [verbs for every connection and the server], "connections": [[verbs of the
// first connection], [of the second], ...]}. False (and a fault logged) when the file is unusable.
bool Server::loadScenario(const QString &path)
{
    QFile file(path);
    QJsonParseError error{};
    // A file that cannot be opened gives an empty document, so it ends in the same branch as
    // broken JSON or a top level that is not an object.
    const QJsonDocument document =
        file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll(), &error) : QJsonDocument();
    if (!document.isObject()) {
        fault(QStringLiteral("scenario unreadable: ") + path);
        return false;
    }
    const QJsonObject root = document.object();
    // These go through verb(), so http, httpfile and clear work here as well; an unknown one is
    // logged but does not stop the scenario.
    for (const QJsonValue &verbText : root.value(QStringLiteral("faults")).toArray())
        verb(verbText.toString().toUtf8());
    for (const QJsonValue &list : root.value(QStringLiteral("connections")).toArray()) {
        QList<QByteArray> verbs;
        for (const QJsonValue &verbText : list.toArray()) {
            // A trial run on a throwaway object finds a mistyped verb at the start, not when the
            // connection arrives. It also means that only the verbs of applyFault are accepted
            // here, not http or clear.
            Faults probe;
            if (!applyFault(probe, verbText.toString().toUtf8())) {
                fault(QStringLiteral("unknown connection verb ") + verbText.toString());
                return false;
            }
            verbs << verbText.toString().toUtf8();
        }
        // An empty list is kept too, because the position counts: [[], ["silent"]] leaves the
        // first connection normal and makes the second silent.
        perConnection << verbs;
    }
    logEvent("scenario", {{"path", path}, {"connections", int(perConnection.size())}});
    return true;
}

// ---- one connection ----

Connection::Connection(Server *server, QTcpSocket *socket, int number)
    : QObject(socket), m_server(server), m_socket(socket), m_number(number), m_faults(server->faults)
{
    // Fixes the place in the order of arrival. The verbs for that place are applied on top of the
    // general faults copied in the initializer list.
    const int index = server->accepted++;
    if (index < server->perConnection.size())
        for (const QByteArray &verbText : server->perConnection.at(index))
            applyFault(m_faults, verbText);
    // Clears the entries of connections that are gone, so the list does not grow with every
    // connection ever made.
    server->live.removeAll(nullptr);
    server->live.append(this);
    logEvent("connect", {{"conn", number}});
    connect(socket, &QTcpSocket::readyRead, this, [this] { onData(); });
    // Deleting the socket also deletes this object and its timers, its children. It is done later,
    // because the socket is still in the middle of emitting this signal.
    connect(socket, &QTcpSocket::disconnected, this, [this] {
        logEvent("close", {{"conn", m_number}});
        m_socket->deleteLater();
    });
    if (m_faults.silent)
        return;
    // Two pieces, "abc" and "zz", that have the end byte but no start byte. The greeting follows,
    // so the client has to find its way back to whole frames.
    if (m_faults.junk)
        sendRaw(QByteArray("abc\x03zz", 6) + QByteArray("\x03", 1));
    if (!m_faults.noGreeting)
        send("hello");
}

void Connection::release()
{
    // Cleared first, or sendRaw would put the bytes straight back into m_held. Later replies go
    // out normally again.
    m_holding = false;
    if (m_held.isEmpty())
        return;
    logEvent("released", {{"conn", m_number}, {"bytes", int(m_held.size())}});
    sendRaw(std::exchange(m_held, {}));
}

void Connection::sendRaw(const QByteArray &bytes)
{
    // Held bytes are already logged as "out" by send(); "released" marks when they really start on
    // their way.
    if (m_holding) {
        m_held += bytes;
        return;
    }
    // The write is left to a timer, so the replies made in one turn collect here and usually leave
    // in one write. With a delay of 200 ms, a reply queued 150 ms after another goes out along
    // with it, after 50 ms.
    m_out += bytes;
    if (m_faults.delayMs > 0 || m_faults.drip)
        QTimer::singleShot(m_faults.drip ? m_faults.intervalMs : m_faults.delayMs, this,
                           [this] { flushOut(); });
    else
        QTimer::singleShot(0, this, [this] { flushOut(); });
}

void Connection::flushOut()
{
    // An earlier timer may have written everything already, or the client may have gone in the
    // meantime.
    if (m_out.isEmpty() || m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    // Writes one byte and starts the next timer only while something is left, so the chain ends by
    // itself.
    if (m_faults.drip || m_faults.oneByte) {
        m_socket->write(m_out.left(1));
        m_out.remove(0, 1);
        if (!m_out.isEmpty())
            QTimer::singleShot(m_faults.drip ? m_faults.intervalMs : 0, this, [this] { flushOut(); });
    } else {
        m_socket->write(m_out);
        m_out.clear();
    }
    // disconnectFromHost() still sends what the socket has buffered, so the client gets the last
    // bytes before the close.
    if (m_out.isEmpty() && m_closing)
        m_socket->disconnectFromHost();
}

void Connection::send(const QByteArray &payload)
{
    // The size counts the start and end bytes as well: "hello" is logged with 7 bytes.
    logEvent("out",
             {{"conn", m_number}, {"frame", QString::fromUtf8(payload)}, {"bytes", payload.size() + 2}});
    sendRaw("\x02" + payload + "\x03");
}

void Connection::onData()
{
    // TCP keeps no message borders: a frame may come in pieces, or several at once. Complete ones
    // are handled in turn, and the rest waits here for more bytes.
    m_buffer += m_socket->readAll();
    for (;;) {
        const qsizetype end = m_buffer.indexOf('\x03');
        if (end < 0)
            break;
        const QByteArray frame = m_buffer.left(end);
        m_buffer.remove(0, end + 1);
        // The whole piece up to the end byte is dropped, even if a start byte stands further
        // inside. The connection goes on with the next frame.
        if (!frame.startsWith('\x02')) {
            fault(QStringLiteral("bytes outside a frame"));
            continue;
        }
        handle(frame.mid(1));
    }
    // Checked after the complete frames are taken out, so the 8 MiB apply to a single unfinished
    // frame. abort() closes at once without sending what is pending.
    if (m_buffer.size() > 8 * 1024 * 1024) {
        fault(QStringLiteral("frame too large"));
        m_socket->abort();
    }
}

void Connection::handle(const QByteArray &payload)
{
    const qsizetype eq = payload.indexOf('=');
    // The bare name, without version and value: "login:3.0=..." gives "login". It must come out as
    // in handleRequest, since both look up the fault tables with it.
    const QByteArray command = (eq < 0 ? payload : payload.left(eq)).split(':').value(0).toLower();
    // Set before the request is handled, so that its own reply is held back too.
    if (m_faults.holdOn.remove(command))
        m_holding = true;
    handleRequest(payload);
    // After a reply that closes the connection, or with no replies at all, nothing may talk on.
    if (m_faults.silent || m_closing || m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    if (m_faults.dripAfter.remove(command))
        talk(true, -1);
    if (m_faults.chatterAfter.contains(command))
        talk(false, m_faults.chatterAfter.take(command));
}

// Starts a timer that belongs to the connection and ends with it. For a drip the count has no
// meaning and is passed as -1.
void Connection::talk(bool drip, int count)
{
    logEvent(drip ? "drip" : "chatter", {{"conn", m_number}, {"count", count}});
    auto *timer = new QTimer(this);
    timer->setInterval(m_faults.intervalMs);
    // The lambda is mutable so that it can keep its own count in "sent" from one tick to the next.
    QObject::connect(timer, &QTimer::timeout, this, [this, timer, drip, count, sent = 0]() mutable {
        if (m_socket->state() != QAbstractSocket::ConnectedState) {
            timer->stop();
            return;
        }
        // The start byte comes first, then an x on each tick and no end byte, so the client never
        // sees a complete frame. The bytes bypass m_out.
        if (drip) {
            m_socket->write(sent++ == 0 ? QByteArray("\x02") : QByteArray("x"));
            return;
        }
        send("hello");
        // A count of 3 sends greetings after one, two and three intervals and then stops the
        // timer.
        if (++sent >= count) {
            timer->stop();
            logEvent("chatter-done", {{"conn", m_number}});
        }
    });
    timer->start();
}

// What follows an accepted login besides its reply.
void Connection::afterLoginReply()
{
    // Runs over the plain payloads; send() puts the start and end bytes around each.
    for (const QByteArray &frame : std::as_const(m_faults.unasked))
        send(frame);
    if (m_faults.flood > 0) {
        // Logged as one event: a line per frame would dwarf the rest of the log.
        QByteArray frames;
        // A greeting frame has 7 bytes: the start byte, five letters and the end byte.
        frames.reserve(m_faults.flood * 7);
        for (int i = 0; i < m_faults.flood; ++i)
            frames += "\x02hello\x03";
        logEvent("flood", {{"conn", m_number}, {"frames", m_faults.flood}});
        // Passed on as one block, so that it is written together and not split into one "out"
        // event per greeting.
        sendRaw(frames);
    }
    if (m_faults.babble) {
        // A block of 1000 greetings, 7000 bytes, so that endless() does not need a write for each
        // single one.
        QByteArray frames;
        for (int i = 0; i < 1000; ++i)
            frames += "\x02hello\x03";
        endless({}, frames);
    }
}

void Connection::endless(const QByteArray &head, const QByteArray &repeated)
{
    logEvent("endless", {{"conn", m_number}, {"bytes", int(repeated.size())}});
    m_socket->write(head);
    // Shared, because the lambda exists twice: the copy stored in the connection and the one
    // called below must count in the same place.
    auto written = std::make_shared<qint64>(0);
    const auto more = [this, repeated, written] {
        // A few writes in flight at most: this side's memory stays small however fast it goes.
        while (m_socket->state() == QAbstractSocket::ConnectedState &&
               m_socket->bytesToWrite() < 4 * repeated.size() + 65536) {
            // Stops once four blocks and 64 KiB are waiting in the socket. For the 7000-byte
            // greeting block that is 93536 bytes.
            m_socket->write(repeated);
            const qint64 before = *written;
            *written += repeated.size();
            // Logs only when the total passes a multiple of 16 MiB, not on each write: going from
            // just under to just over 16 MiB changes the quotient from 0 to 1.
            if (before / (16 << 20) != *written / (16 << 20))
                logEvent("streamed", {{"conn", m_number}, {"bytes", double(*written)}});
        }
    };
    // Each time the client has taken some bytes the buffer is topped up. The direct call below
    // starts the cycle.
    connect(m_socket, &QTcpSocket::bytesWritten, this, more);
    more();
}

// Order matters here: the faults that replace an answer come first, then login and register, which
// need no account, then the check for a login, and after it the requests that use the account.
void Connection::handleRequest(const QByteArray &payload)
{
    logEvent("in",
             {{"conn", m_number}, {"frame", QString::fromUtf8(payload)}, {"bytes", payload.size() + 2}});
    // Only the first "=" divides key and value, because Base64 in the value may end in the same
    // character.
    const qsizetype eq = payload.indexOf('=');
    const QByteArray key = (eq < 0 ? payload : payload.left(eq)).toLower();
    const QByteArray value = eq < 0 ? QByteArray() : payload.mid(eq + 1);
    const QByteArray command = key.split(':').value(0);
    if (m_faults.silent)
        return;
    if (m_faults.closeOn.contains(command)) {
        m_faults.closeOn.remove(command);
        m_socket->disconnectFromHost();
        return;
    }
    // Announces two notes but breaks off the first after four digits of its number, then closes.
    // m_closing is what makes flushOut hang up behind these bytes.
    if (m_faults.halfOn.contains(command)) {
        m_faults.halfOn.remove(command);
        m_closing = true;
        sendRaw("\x02notecount:" + m_server->v("1") + "=2\x03\x02note:" + m_server->v("3.0") + "=0000");
        return;
    }
    // The request is answered with the code and not carried out: a putnote refused this way stores
    // nothing.
    if (m_faults.errorOn.contains(command)) {
        send("error=" + QByteArray::number(m_faults.errorOn.take(command)));
        return;
    }
    // Answers with the key of the request, version included, in lower case. A "reply" fault
    // changes only the text sent; what the request did stays done.
    const auto result = [&](const QByteArray &ok) {
        const QByteArray other = m_faults.replyOther.take(command);
        send(key + "=" + (other.isNull() ? ok : other));
    };
    // Not constant, because login and newpassword wrap their whole value in Base64 and split it
    // again after decoding.
    QList<QByteArray> f = value.split(kSep);
    // A wrong number of fields is logged but the request goes on; f.value() gives an empty field
    // where one is lacking.
    const auto fieldsAre = [&](int n) {
        if (f.size() != n)
            fault(QStringLiteral("%1 has %2 fields, not %3")
                      .arg(QString::fromUtf8(command))
                      .arg(f.size())
                      .arg(n));
    };
    // A sub-server knows its users by name only: user and password are fields 1 and 2, and the
    // last one says whether to confirm.
    if (command == "login" && m_server->sub) {
        if (key != "login:3.1")
            fault(QStringLiteral("login version ") + QString::fromUtf8(key));
        f = QByteArray::fromBase64(value).split(kSep);
        fieldsAre(6);
        if (f.value(4) != "3500")
            fault(QStringLiteral("login field 5 is not 3500"));
        logEvent("login", {{"conn", m_number},
                           {"fields", f.size()},
                           {"offset", QString::fromUtf8(f.value(3))},
                           {"user", QString::fromUtf8(f.value(0))},
                           {"password", QString::fromUtf8(f.value(1))}});
        // An unknown user gets 1112 and a wrong password 1113. In both cases the connection stays
        // open for another try.
        Account *a = m_server->byUser(f.value(0));
        if (!a) {
            send("error=1112");
        } else if (a->password != f.value(1)) {
            send("error=1113");
        } else {
            m_account = a;
            m_account->confirms = f.value(5).toUpper() == "Y";
            result("ok");
            afterLoginReply();
        }
        return;
    }
    // The online form has the network identifier in front, so user and password move to fields 2
    // and 3. The user name must belong to that identifier.
    if (command == "login") {
        if (key != "login:3.0")
            fault(QStringLiteral("login version ") + QString::fromUtf8(key));
        f = QByteArray::fromBase64(value).split(kSep);
        fieldsAre(8);
        if (!f.value(5).endsWith("3500"))
            fault(QStringLiteral("login field 6 does not end in 3500"));
        logEvent("login", {{"conn", m_number},
                           {"fields", f.size()},
                           {"offset", QString::fromUtf8(f.value(4))},
                           {"version", QString::fromUtf8(f.value(5))},
                           {"user", QString::fromUtf8(f.value(1))},
                           {"password", QString::fromUtf8(f.value(2))}});
        auto it = m_server->accounts.find(f.value(0).trimmed());
        // Comes before the other answers, so with --outdated even a faultless login gets 1110.
        if (m_server->outdated) {
            send("error=1110");
        } else if (it == m_server->accounts.end()) {
            send("error=1111");
        } else if (it->user.toLower() != f.value(1).toLower()) {
            send("error=1112");
        } else if (it->password != f.value(2)) {
            send("error=1113");
        } else {
            m_account = &it.value();
            m_account->confirms = f.value(7).toUpper() == "Y";
            result("ok");
            // The credit balance follows every accepted online login without being asked for.
            send("smscredits:1.6=" + QByteArray::number(m_account->credits));
            // A single frame of a little over 5 MiB, to try the client's limits on size.
            if (m_faults.bigOnLogin)
                send("note:" + m_server->v("3.0") + "=" + QByteArray(5 * 1024 * 1024, 'x'));
            afterLoginReply();
        }
        return;
    }
    // A new account does not log the connection in: m_account stays as it was and a login must
    // follow.
    if (command == "register" && m_server->sub) {
        fieldsAre(4);
        if (m_server->byUser(f.value(0))) {
            send("error=1100");
            return;
        }
        Account a;
        // Accounts are never removed here, so the size of the table rises with each registration
        // and so does the number: 5000, then 5001.
        a.id = QByteArray::number(5000 + m_server->accounts.size());
        a.user = f.value(0);
        a.password = f.value(1);
        m_server->accounts.insert(a.id, a);
        m_server->save();
        result("ok");
        return;
    }
    // The online form has eight fields, with user and password in the third and fourth.
    // Identifiers start from 2000 plus the number of accounts, so the first one beside the two
    // demo accounts is 2002.
    if (command == "register") {
        fieldsAre(8);
        if (m_server->byUser(f.value(2))) {
            send("error=1100");
            return;
        }
        Account a;
        a.id = QByteArray::number(2000 + m_server->accounts.size());
        a.user = f.value(2);
        a.password = f.value(3);
        m_server->accounts.insert(a.id, a);
        m_server->save();
        // The network identifier the server would mail: a test types it as the user would.
        logEvent("registered", {{QStringLiteral("id"), QString::fromLatin1(a.id)},
                                {QStringLiteral("user"), QString::fromUtf8(a.user)}});
        result("ok");
        return;
    }
    // What follows uses m_account without checking it again, so a request that needs an account
    // belongs below this point.
    if (!m_account) {
        fault(QStringLiteral("request before login: ") + QString::fromUtf8(command));
        send("error=1300");
        return;
    }
    Account &me = *m_account;
    // Replaces the whole answer: the stored notes are neither read nor marked as loaded.
    if (m_faults.streamOn.remove(command)) {
        const bool sync = command == "synchronize";
        const QByteArray count = m_faults.replyOther.take(command);
        const QByteArray head =
            (sync ? "syncnotecount:" + m_server->v("3.0") : "notecount:" + m_server->v("1")) + "=" +
            (count.isNull() ? QByteArray("2147483647") : count);
        // Records of the right form, each of 1 MiB.
        const QByteArray filler(1024 * 1024, 'A');
        // The same record is repeated with the same number. For getnotes it has sender, time and
        // message in the places of a real note and ends after the message.
        const QByteArray record = sync ? "syncnote:" + m_server->v("3.0") + "=000000000001" + kSep + filler
                                       : "note:" + m_server->v("3.0") + "=000000000001" + kSep + "bob" +
                                             kSep + kSep + gmtNow() + kSep + kSep + filler;
        endless("\x02" + head + "\x03", "\x02" + record + "\x03");
        return;
    }
    // Sends the count first and then the notes, so the ones to send are collected before anything
    // goes out. "Y" in the second field asks for all notes, anything else for those not sent
    // before.
    if (command == "getnotes") {
        fieldsAre(3);
        const bool all = f.value(1).toUpper() == "Y";
        QList<Note *> out;
        for (Note &n : me.notes)
            if (all || !n.loaded)
                out << &n;
        // Only the announced number is replaced; the notes that follow are the real ones, so the
        // two can be made to differ.
        const QByteArray count = m_faults.replyOther.take(command);
        send("notecount:" + m_server->v("1") + "=" +
             (count.isNull() ? QByteArray::number(out.size()) : count));
        for (Note *n : out) {
            // Counts as loaded as soon as the note is queued for sending; the client does not
            // confirm it.
            n->loaded = true;
            QByteArray text;
            // Only for the log; the client gets the message as stored. Plain notes are logged here
            // too when the user has a key, since decryptText merely decodes them.
            if (m_server->keys.contains(me.user) &&
                decryptText(m_server->keys.value(me.user), n->message, text))
                logEvent("decrypted", {{"id", QString::fromUtf8(n->id)}, {"text", QString::fromUtf8(text)}});
            // Ten fields: number, sender, an empty one, time, another empty one, message, theme,
            // category, packed and alarm.
            send("note:" + m_server->v("3.0") + "=" + n->id + kSep + n->from + kSep + kSep + n->created +
                 kSep + kSep + n->message + kSep + n->theme + kSep + n->category + kSep + n->packed + kSep +
                 n->alarm);
            // At most one report per note. The flag is cleared even if the sender's account no
            // longer exists.
            if (n->wantsReport && me.confirms) {
                n->wantsReport = false;
                if (Account *sender = m_server->byUser(n->from)) {
                    Note report;
                    report.id = m_server->newId();
                    report.from = me.user;
                    report.created = gmtNow();
                    report.modified = report.created;
                    // Carries the sender's own archive value back, so that the sender can match
                    // the report to the note it sent.
                    report.message = QByteArray("x@DELIVERYREPORTOFLOCALNOTEID@" + n->archive).toBase64();
                    sender->notes.append(report);
                }
            }
        }
        m_server->save();
        return;
    }
    // Fields used, counted from 0: recipient 1, message 2, theme 3, category 4, checksum 5, packed
    // 6, alarm 7, archive 9. The note goes straight into the recipient's list.
    if (command == "putnote") {
        fieldsAre(10);
        Account *to = m_server->byUser(f.value(1));
        if (!to) {
            send("error=1312");
            return;
        }
        const QByteArray wire = f.value(2);
        const bool encrypted = wire.toLower().endsWith(kMarker.toLower());
        if (!encrypted) {
            // Refuses a plain text beginning with "@". An encrypted one cannot be looked into
            // here, so neither this test nor the checksum applies to it.
            if (QByteArray::fromBase64(wire).startsWith('@')) {
                send("error=1314");
                return;
            }
            // A difference is only logged; the note is still stored and answered with ok.
            if (checksum(wire) != f.value(5))
                fault(QStringLiteral("putnote checksum differs"));
        }
        Note n;
        n.id = m_server->newId();
        // Taken from the login rather than from a field, so a client cannot choose the sender's
        // name.
        n.from = me.user;
        n.created = gmtNow();
        n.modified = n.created;
        n.message = wire;
        n.theme = f.value(3);
        n.category = f.value(4);
        n.packed = f.value(6);
        n.alarm = f.value(7);
        n.archive = f.value(9);
        n.wantsReport = !n.archive.isEmpty();
        to->notes.append(n);
        m_server->save();
        result("ok");
        return;
    }
    if (m_server->sub &&
        (command == "putsms" || command == "activatesmsvoucher" || command == "smscredits")) {
        // Refused with the same code as a request before login, and logged as a fault.
        fault(QStringLiteral("a sub-server has no ") + QString::fromUtf8(command));
        send("error=1300");
        return;
    }
    if (command == "putsms") {
        fieldsAre(8);
        // A message costs one credit, so a balance below 1 is refused with 1372 and stays
        // unchanged.
        if (me.credits < 1) {
            send("error=1372");
            return;
        }
        me.credits -= 1;
        result("ok");
        send("smscredits:1.6=" + QByteArray::number(me.credits));
        return;
    }
    // Fields are email, voucher code and the network identifier to credit, which need not be the
    // account logged in. Each kind of refusal has its own code.
    if (command == "activatesmsvoucher") {
        fieldsAre(3);
        auto v = m_server->vouchers.find(f.value(1).trimmed());
        if (v == m_server->vouchers.end()) {
            send("error=1401");
        } else if (v->used) {
            send("error=1402");
        } else if (v->email.toLower() != f.value(0).toLower()) {
            send("error=1403");
        } else if (!m_server->accounts.contains(f.value(2))) {
            send("error=1404");
        } else {
            // Reached only when all checks have passed, so a refused attempt leaves the voucher
            // usable. VOUCHER1 raises alice's 5 credits to 15.
            v->used = true;
            m_server->accounts[f.value(2)].credits += v->credits;
            result("ok");
            send("smscredits:1.6=" + QByteArray::number(m_server->accounts[f.value(2)].credits));
        }
        return;
    }
    // Looks through the own notes only, so a client cannot reach those of another account by
    // number. The pointer holds until the list changes.
    const auto find = [&me](const QByteArray &id) -> Note * {
        for (Note &n : me.notes)
            if (n.id == id)
                return &n;
        return nullptr;
    };
    if (command == "changenote") {
        // A sub-server expects the category a second time in front of the alarm, which moves the
        // alarm from field 6 to field 7.
        fieldsAre(m_server->sub ? 7 : 6);
        if (m_server->sub && f.value(5) != f.value(3))
            fault(QStringLiteral("changenote field 6 is not the category again"));
        // A number that is not found changes nothing and is still answered with ok.
        if (Note *n = find(f.value(0))) {
            n->message = f.value(1);
            n->theme = f.value(2);
            n->category = f.value(3);
            n->alarm = f.value(m_server->sub ? 6 : 5);
            n->modified = gmtNow();
        }
        result("ok");
    } else if (command == "changethemegroup") {
        fieldsAre(3);
        if (Note *n = find(f.value(0))) {
            n->theme = f.value(1);
            n->category = f.value(2);
        }
        result("ok");
    } else if (command == "deletenote") {
        fieldsAre(2);
        // The number of the note is the second field here, not the first as in changenote.
        me.notes.removeIf([&](const Note &n) { return n.id == f.value(1); });
        result("ok");
    } else if (command == "deleteallnotes") {
        fieldsAre(1);
        me.notes.clear();
        result("ok");
    } else if (command == "deleteallloadednotes") {
        fieldsAre(1);
        me.notes.removeIf([](const Note &n) { return n.loaded; });
        result("ok");
    } else if (command == "synchronize") {
        // Lists number and checksum of each note without its text. A client can compare the
        // checksums with its own copies and fetch only what differs through refreshnote.
        fieldsAre(1);
        send("syncnotecount:" + m_server->v("3.0") + "=" + QByteArray::number(me.notes.size()));
        for (const Note &n : std::as_const(me.notes))
            send("syncnote:" + m_server->v("3.0") + "=" + n.id + kSep + checksum(n.message));
    } else if (command == "refreshnote") {
        fieldsAre(1);
        // When the note does not exist, the reply holds just the number asked for, and the lack of
        // further fields shows it.
        if (Note *n = find(f.value(0)))
            send("refreshnote:" + m_server->v("3.0") + "=" + n->id + kSep + "0" + kSep + n->modified + kSep +
                 n->message + kSep + n->theme + kSep + n->category + kSep + n->alarm);
        else
            send("refreshnote:" + m_server->v("3.0") + "=" + f.value(0));
    } else if (command == "newpassword") {
        // Wrapped in Base64 as a whole, like a login. The second field must be the current
        // password before the third replaces it.
        f = QByteArray::fromBase64(value).split(kSep);
        fieldsAre(3);
        if (f.value(1) != me.password) {
            send("error=1121");
            return;
        }
        me.password = f.value(2);
        result("ok");
    } else if (command == "newcontact") {
        // Accepted for the client's sake; nothing is stored.
        fieldsAre(3);
        result("ok");
    } else {
        // Logged without any reply, so the client is left waiting.
        fault(QStringLiteral("unknown request ") + QString::fromUtf8(command));
        return;
    }
    // Shared by the requests of this chain that did not return early, so a new branch that changes
    // notes needs no save of its own.
    m_server->save();
}

// ---- HTTP for the information texts ----

void serveHttp(Server *server, QTcpSocket *socket)
{
    QObject::connect(socket, &QTcpSocket::disconnected, socket, [socket] {
        logEvent("http-closed", {});
        socket->deleteLater();
    });
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [server, socket] {
        const QByteArray request = socket->readAll();
        // Takes the path from the request line "GET /a/350/ip.txt HTTP/1.1". Split at the slashes
        // its part 0 is empty, so the prefix "350" is part 2 and the name "ip.txt" part 3.
        const QByteArray path = request.split(' ').value(1);
        const QString prefix = QString::fromLatin1(path.split('/').value(2));
        const QString name = QString::fromLatin1(path.split('/').value(3));
        const QString mode = server->httpMode.value(prefix, QStringLiteral("404"));
        logEvent("http", {{"path", QString::fromLatin1(path)}, {"mode", mode}});
        // The connection stays open without an answer until the client gives up.
        if (mode == QLatin1String("silent"))
            return;
        if (mode == QLatin1String("endless") || mode == QLatin1String("huge")) {
            // A body without end (or of 200 MB), written as fast as the client takes it.
            const bool endless = mode == QLatin1String("endless");
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: " +
                          (endless ? QByteArray("1000000000000") : QByteArray::number(200 * 1024 * 1024)) +
                          "\r\nConnection: close\r\n\r\n");
            const QByteArray chunk(256 * 1024, '1');
            // The bytes still to send, shared between the two copies of the lambda below. For a
            // body without end, the largest 64-bit number stands in for infinity.
            auto left =
                std::make_shared<qint64>(endless ? std::numeric_limits<qint64>::max() : 200 * 1024 * 1024);
            // Adds pieces of 256 KiB while less than 1 MiB waits in the socket, so memory stays
            // small even for 200 MB. The last piece is cut to what is left.
            const auto more = [socket, chunk, left] {
                while (*left > 0 && socket->state() == QAbstractSocket::ConnectedState &&
                       socket->bytesToWrite() < 4 * chunk.size()) {
                    const QByteArray piece = chunk.left(qMin<qint64>(*left, chunk.size()));
                    socket->write(piece);
                    *left -= piece.size();
                }
            };
            QObject::connect(socket, &QTcpSocket::bytesWritten, socket, more);
            more();
            return;
        }
        if (mode == QLatin1String("trickle")) {
            // A short body, a byte every 100 ms: never idle long, never done.
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\nConnection: close\r\n\r\n");
            // A child of the socket, so it stops when the connection is deleted.
            auto *timer = new QTimer(socket);
            QObject::connect(timer, &QTimer::timeout, socket, [socket] { socket->write("1"); });
            timer->start(100);
            return;
        }
        QByteArray body;
        QByteArray status = "200 OK";
        // Any mode not handled above ends here, so "answer" needs no test of its own. A name
        // without a text also gets the 404 page.
        if (mode == QLatin1String("404") || !server->httpFiles.contains(name)) {
            status = "404 Not Found";
            body = "<html>not here: 10.0.0.1:80</html>";
        } else {
            body = server->httpFiles.value(name);
        }
        socket->write("HTTP/1.1 " + status + "\r\nContent-Length: " + QByteArray::number(body.size()) +
                      "\r\nConnection: close\r\n\r\n" + body);
        // Closes only after the buffered answer has been sent, as "Connection: close" promises.
        socket->disconnectFromHost();
    });
}

} // namespace

// Sets up in a fixed order: keys, saved state, demo accounts, faults, then the listeners. Each
// step uses the one before, and connections are only served once the event loop runs at the end.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quillet-testserver"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "A stand-in for the online note server (there is no real one).\n\n"
        "Try the program against it:\n"
        "  quillet-testserver --port 0 --http 0 --seed demo\n"
        "  (read the two ports from the first output line, then)\n"
        "  QUILLET_INFO_BASES=http://127.0.0.1:P,http://127.0.0.1:P quillet\n"
        "with an account in ~/.config/Quillet3/QuilletPrefs: networkid 1001, username alice and\n"
        "password alicepw (the password moves to the keyring at the first load). Then File > Check "
        "server.\n\n"
        "Verbs on standard input (one per line) set faults for later connections: clear, silent,\n"
        "nogreeting, delay MS, junk, drip (every byte an interval apart), drip CMD (after answering CMD,\n"
        "a frame that never ends, a byte each interval), chatter CMD N (after answering CMD, N greetings\n"
        "an interval apart), interval MS (500), flood N (N greetings in one write after the login),\n"
        "hold CMD (the replies from CMD on are kept until the verb release),\n"
        "stream CMD (getnotes or synchronize: the count, 2147483647 unless reply CMD COUNT gives one, then\n"
        "1 MiB records without end), babble (greetings without end after the login),\n"
        "onebyte, reply CMD VALUE (for getnotes: the count), error CMD CODE, close CMD, half CMD, big, "
        "unasked FRAME,\n"
        "http PREFIX answer|silent|404|endless|huge|trickle (a body without end, of 200 MB, a byte every\n"
        "100 ms), httpfile NAME TEXT.\n\n"
        "--scenario FILE takes them from JSON: {\"faults\": [verbs for every connection],\n"
        "\"connections\": [[verbs of the first connection], [of the second], ...]}; examples are in\n"
        "the scenarios folder beside this program's source."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("port"), QStringLiteral("Frame port (0: a free one)."),
                      QStringLiteral("port"), QStringLiteral("0")});
    parser.addOption({QStringLiteral("http"), QStringLiteral("HTTP port for the information texts."),
                      QStringLiteral("port")});
    parser.addOption(
        {QStringLiteral("state"), QStringLiteral("JSON file that keeps the state."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("seed"), QStringLiteral("\"demo\": alice and bob with notes."),
                      QStringLiteral("name")});
    parser.addOption({QStringLiteral("key"), QStringLiteral("user=KEY: decrypt (and log) that user's notes."),
                      QStringLiteral("pair")});
    parser.addOption(
        {QStringLiteral("fault"), QStringLiteral("A verb, as on standard input."), QStringLiteral("verb")});
    parser.addOption({QStringLiteral("scenario"), QStringLiteral("JSON file of faults per connection."),
                      QStringLiteral("file")});
    parser.addOption({QStringLiteral("outdated"), QStringLiteral("Every login is answered 1110.")});
    parser.addOption(
        {QStringLiteral("stdin-bound"),
         QStringLiteral("Quit when standard input closes (a test that died leaves no server).")});
    parser.addOption({QStringLiteral("subserver"),
                      QStringLiteral("Play a sub-server of this name: version 3.1, user list on port + 1, "
                                     "announced over DNS-SD as NAME;host;Y."),
                      QStringLiteral("name")});
    parser.addOption({QStringLiteral("txt"), QStringLiteral("TXT text of the announcement (sub-server)."),
                      QStringLiteral("text"), QStringLiteral("f1|f2")});
    parser.addOption({QStringLiteral("userlist"),
                      QStringLiteral("User list mode: complete, endless, crlf, silent, huge."),
                      QStringLiteral("mode"), QStringLiteral("complete")});
    parser.process(app);

    // Declared before the listeners and so destroyed after them. Their sockets own the Connection
    // objects, which keep a pointer to it.
    Server server;
    server.sub = parser.isSet(QStringLiteral("subserver"));
    server.outdated = parser.isSet(QStringLiteral("outdated"));
    // Split at the first "=" only, so the key text may contain that character itself.
    for (const QString &pair : parser.values(QStringLiteral("key")))
        server.keys.insert(pair.section(QLatin1Char('='), 0, 0).toUtf8(),
                           pair.section(QLatin1Char('='), 1).toUtf8());
    server.statePath = parser.value(QStringLiteral("state"));
    if (!server.statePath.isEmpty())
        server.load();
    if (parser.value(QStringLiteral("seed")) == QLatin1String("demo"))
        server.seedDemo();
    // Applied before the scenario, whose general faults therefore add to these or, with "clear",
    // replace them.
    for (const QString &verb : parser.values(QStringLiteral("fault")))
        server.verb(verb.toUtf8());
    if (parser.isSet(QStringLiteral("scenario")) &&
        !server.loadScenario(parser.value(QStringLiteral("scenario"))))
        return 1;

    QTcpServer frames;
    if (!frames.listen(QHostAddress::LocalHost, quint16(parser.value(QStringLiteral("port")).toUInt()))) {
        fault(QStringLiteral("cannot listen: ") + frames.errorString());
        return 1;
    }
    // Read back from the listener, because with port 0 the system chooses one. The user list, the
    // announcement and ip.txt below all depend on it.
    server.framePort = frames.serverPort();
    // A sub-server is reached at the address its announcement resolves to: the test namespace's.
    QTcpServer framesOnNetwork;
    QTcpServer users;
    QTcpServer usersOnNetwork;
    DNSServiceRef announcement = nullptr;
    std::unique_ptr<QSocketNotifier> announcementNotifier;
    // Connections over the network address are numbered from 1001, to tell them in the log from
    // the local ones, which start at 1.
    int connectionsOnNetwork = 0;
    if (server.sub) {
        const QHostAddress network(QStringLiteral("10.250.0.1"));
        framesOnNetwork.listen(network, server.framePort);
        const QString mode = parser.value(QStringLiteral("userlist"));
        for (QTcpServer *list : {&users, &usersOnNetwork}) {
            // A list that cannot listen is skipped without ending the program; the other address
            // may still work.
            if (!list->listen(list == &users ? QHostAddress(QHostAddress::LocalHost) : network,
                              quint16(server.framePort + 1)))
                continue;
            QObject::connect(list, &QTcpServer::newConnection, list, [&server, list, mode] {
                while (QTcpSocket *socket = list->nextPendingConnection()) {
                    logEvent("userlist", {{"mode", mode}});
                    QByteArray lines;
                    // One "name,name" line per account, ended by a carriage return alone, or by CR
                    // and LF in the crlf mode. The order is that of the hash table and so not
                    // fixed.
                    for (const Account &a : std::as_const(server.accounts))
                        lines += a.user + "," + a.user + (mode == QLatin1String("crlf") ? "\r\n" : "\r");
                    // Accepts the client, sends nothing and leaves the connection open.
                    if (mode == QLatin1String("silent"))
                        continue;
                    if (mode == QLatin1String("huge"))
                        lines = QByteArray(5 * 1024 * 1024, 'u');
                    socket->write(lines);
                    // Only a complete list gets the closing byte 1. In the crlf mode the
                    // connection ends without it, and in the endless and huge modes it stays open
                    // as well.
                    if (mode == QLatin1String("complete"))
                        socket->write("\x01");
                    if (mode != QLatin1String("endless") && mode != QLatin1String("huge"))
                        socket->disconnectFromHost();
                }
            });
        }
        QObject::connect(&framesOnNetwork, &QTcpServer::newConnection, &framesOnNetwork, [&] {
            while (QTcpSocket *socket = framesOnNetwork.nextPendingConnection())
                new Connection(&server, socket, 1000 + ++connectionsOnNetwork);
        });
        // The computer part names this process: every test program announces on the one daemon of
        // the test network, and two servers under one instance name would be renamed, or one's
        // withdrawal taken for the other's (and for a test's own stand-in entry "<name>;testhost;Y").
        const QByteArray instance = parser.value(QStringLiteral("subserver")).toUtf8() + ";testhost-" +
                                    QByteArray::number(QCoreApplication::applicationPid()) + ";Y";
        const QByteArray txt = parser.value(QStringLiteral("txt")).toUtf8();
        // One TXT string; the program joins several with "|" anyway.
        const QByteArray record = char(qMin<qsizetype>(txt.size(), 255)) + txt.left(255);
        // The port must be in network byte order. The callback does not run from here but from
        // DNSServiceProcessResult below, once the daemon has answered.
        const DNSServiceErrorType error = DNSServiceRegister(
            &announcement, 0, 0, instance.constData(), "_quilletsubs._tcp", nullptr, nullptr,
            htons(server.framePort), uint16_t(record.size()), record.constData(),
            [](DNSServiceRef, DNSServiceFlags, DNSServiceErrorType code, const char *name, const char *,
               const char *, void *) {
                logEvent("announced", {{"error", int(code)}, {"name", QString::fromUtf8(name)}});
            },
            nullptr);
        if (error == kDNSServiceErr_NoError) {
            // Watches the socket to the DNS-SD daemon, so its answers are handled by the event
            // loop and nothing has to block waiting for them.
            announcementNotifier =
                std::make_unique<QSocketNotifier>(DNSServiceRefSockFD(announcement), QSocketNotifier::Read);
            QObject::connect(announcementNotifier.get(), &QSocketNotifier::activated,
                             announcementNotifier.get(),
                             [announcement] { DNSServiceProcessResult(announcement); });
        } else {
            logEvent("announced", {{"error", int(error)}});
        }
    }
    // Filled only now because ip.txt names the frame port, which leads the client from the
    // information texts to this server.
    server.httpFiles = {{QStringLiteral("ip.txt"), "127.0.0.1:" + QByteArray::number(server.framePort)},
                        {QStringLiteral("status.txt"), "All systems go"},
                        {QStringLiteral("version.txt"), "120;3.6.1"},
                        {QStringLiteral("downloadlink.txt"), "http://127.0.0.1/quillet.tar.gz"}};
    int connections = 0;
    // Each new Connection belongs to its socket, so no pointer needs to be kept here.
    QObject::connect(&frames, &QTcpServer::newConnection, &frames, [&] {
        while (QTcpSocket *socket = frames.nextPendingConnection())
            new Connection(&server, socket, ++connections);
    });
    QTcpServer http;
    if (parser.isSet(QStringLiteral("http"))) {
        http.listen(QHostAddress::LocalHost, quint16(parser.value(QStringLiteral("http")).toUInt()));
        QObject::connect(&http, &QTcpServer::newConnection, &http, [&] {
            while (QTcpSocket *socket = http.nextPendingConnection())
                serveHttp(&server, socket);
        });
    }
    // Reads the descriptor directly when data is there. A blocking read of whole lines would stop
    // the connections meanwhile.
    QSocketNotifier input(0, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &input, [&] {
        char chunk[4096];
        const ssize_t n = ::read(0, chunk, sizeof chunk);
        // Zero means the input was closed, a negative number an error. A closed input stays
        // readable, so without switching the notifier off this would be called again and again.
        if (n <= 0) {
            input.setEnabled(false);
            if (parser.isSet(QStringLiteral("stdin-bound")))
                QCoreApplication::quit();
            return;
        }
        pending.append(chunk, n);
        qsizetype nl;
        // Runs every complete line and keeps the rest for the next read, so a verb may arrive in
        // pieces. A last line without a line feed is not run.
        while ((nl = pending.indexOf('\n')) >= 0) {
            server.verb(pending.left(nl));
            pending.remove(0, nl + 1);
        }
    });
    // Tells the caller the ports in use, which it cannot know when it asked for 0. Without --http
    // the second one is 0.
    logEvent("listening", {{"port", int(server.framePort)}, {"http", int(http.serverPort())}});
    return app.exec();
}
