// The scripting calls other programs make on the session bus, through a private bus this target
// starts: each call goes from a caller's own connection through the bus to the program's entry,
// with its rate, its size refusal and its question who called, to the program's handling and back.
// The first byte chooses the method (one of the interface's, or the first text as any other name),
// the texts follow, separated by NUL bytes; a known method gets the texts its signature takes, any
// other name at most the 255 a D-Bus signature holds. The
// bytes 0xFF 0xF4-0xFF pad the first text with "x" to just below, at or just past the largest text
// a call may carry (a costly call: half a second under the sanitizers, so kept rare). The callers
// take turns, and now and then one comes, calls once and leaves. Every call must be answered; no
// call of this user may be refused as a stranger's or as Busy (they come one at a time), and a text
// is refused as too long exactly when it is.
#include "FuzzSupport.h"

#include "app/App.h"
#include "app/cScriptingEntry.h"
#include "platform/ScriptingService.h"
#include "shell/gApp.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QProcess>
#include <QSignalSpy>

#include <cstdlib>
#include <iterator>

namespace {

constexpr int kCallers = 64;
const QString kErrorPrefix = QStringLiteral("org.quillet.Quillet.Error.");
QString g_address;
QList<QDBusConnection> g_callers;

// A session bus of this run only. The shell between ends it when this process ends, however it
// ends: its read of our pipe returns then.
void startBus()
{
    const QString folder = QDir::homePath() + QStringLiteral("/bus");
    QDir().mkpath(folder);
    const QString config = folder + QStringLiteral("/session.conf");
    Fuzz::writeFile(
        config, QStringLiteral("<busconfig><type>session</type><listen>unix:path=%1/socket</listen>"
                               "<auth>EXTERNAL</auth><policy context=\"default\">"
                               "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                               "<allow own=\"*\"/></policy>"
                               "<limit name=\"max_message_size\">134217728</limit></busconfig>")
                    .arg(folder)
                    .toUtf8());
    auto *bus = new QProcess;
    bus->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    bus->start(QStringLiteral("sh"),
               {QStringLiteral("-c"),
                QStringLiteral(
                    "dbus-daemon --config-file=\"$1\" --nofork --print-address=1 2>/dev/null & daemon=$!; "
                    "read -r _; kill $daemon"),
                QStringLiteral("sh"), config});
    // Set-up, before any input: nothing else is under way yet.
    if (!bus->waitForStarted(10000) || !bus->waitForReadyRead(10000))
        std::abort();
    g_address = QString::fromUtf8(bus->readLine()).trimmed();
    if (g_address.isEmpty())
        std::abort();
    qputenv("DBUS_SESSION_BUS_ADDRESS", g_address.toUtf8());
}

QDBusConnection connectCaller(const QString &name)
{
    QDBusConnection caller = QDBusConnection::connectToBus(g_address, name);
    if (!caller.isConnected())
        std::abort();
    return caller;
}

// A D-Bus signature holds at most 255 types: a message of more arguments is no message, and the bus
// library ends the process that makes one.
constexpr int kMaxArguments = 255;

// The call's texts as the method's signature takes them: what a caller on the bus can send. Any
// other name gets its texts up to the most a signature holds.
QStringList shaped(const QString &method, QStringList texts)
{
    int count = -1;
    if (method == QLatin1String("Send"))
        count = 6;
    else if (method == QLatin1String("Activate"))
        count = 0;
    else if (method == QLatin1String("MakeStickyFromText") || method == QLatin1String("SendStickyFromText") ||
             method == QLatin1String("DockCommand"))
        count = 1;
    if (count < 0)
        return texts.mid(0, kMaxArguments);
    while (texts.size() < count)
        texts << QString();
    return texts.mid(0, count);
}

} // namespace

void fuzzSetup()
{
    // Before anything reaches for the session bus: its address is read once.
    startBus();
    Fuzz::startNotes();
    App::instance()->ProgramStarted = true;
    // The send window is not made here: what would open it is recorded nowhere.
    gApp::gAppSetSendWindowOpener(
        [](const QString &, const QString &, const QString &, const QString &, int) {});
    if (!App::instance()->scriptingEntry()->claim())
        std::abort();
    for (int i = 0; i < kCallers; ++i)
        g_callers << connectCaller(QStringLiteral("fuzz-caller-%1").arg(i));
}

void fuzzOne(const QByteArray &input)
{
    Fuzz::restartNotesNowAndThen();
    if (input.isEmpty())
        return;
    static const QString methods[] = {QStringLiteral("Send"), QStringLiteral("MakeStickyFromText"),
                                      QStringLiteral("SendStickyFromText"), QStringLiteral("DockCommand"),
                                      QStringLiteral("Activate")};
    // 0xFF and a second byte from 0xF4 on: that one chooses a method that takes a text and the size
    // of its first text.
    const int first = static_cast<unsigned char>(input.at(0));
    const int second = input.size() >= 2 ? static_cast<unsigned char>(input.at(1)) - 0xF4 : -1;
    const bool large = first == 0xFF && second >= 0;
    const int choice = large ? second % 4 : first % int(std::size(methods) + 1);
    QStringList texts;
    for (const QByteArray &text : input.mid(large ? 2 : 1).split('\0'))
        texts << QString::fromUtf8(text);
    QString method;
    if (choice < int(std::size(methods)))
        method = methods[choice];
    else
        method = texts.isEmpty() ? QString() : texts.takeFirst();
    texts = shaped(method, texts);
    if (large) {
        const qsizetype size = ScriptingService::kMaxTextBytes - 1 + second / 4;
        const qsizetype have = texts.first().toUtf8().size();
        if (have < size)
            texts.first() += QString(size - have, QLatin1Char('x'));
    }
    bool tooLong = false;
    for (const QString &text : std::as_const(texts))
        tooLong = tooLong || text.toUtf8().size() > ScriptingService::kMaxTextBytes;

    static int calls = 0;
    ++calls;
    // Now and then a caller that calls once and leaves; else the callers take turns.
    const bool passing = calls % 50 == 0;
    const QString passingName = QStringLiteral("fuzz-passing-%1").arg(calls);
    QDBusConnection caller = passing ? connectCaller(passingName) : g_callers.at(calls % kCallers);
    QDBusMessage call =
        QDBusMessage::createMethodCall(ScriptingService::serviceName(), ScriptingService::objectPath(),
                                       ScriptingService::interfaceName(), method);
    QVariantList arguments;
    for (const QString &text : std::as_const(texts))
        arguments << text;
    call.setArguments(arguments);
    QDBusPendingCallWatcher watcher(caller.asyncCall(call, 60000));
    QSignalSpy answered(&watcher, &QDBusPendingCallWatcher::finished);
    if (!watcher.isFinished() && !answered.wait(90000))
        std::abort(); // the bus did not even time the call out
    const QDBusError error = watcher.error();
    if (passing)
        QDBusConnection::disconnectFromBus(passingName);
    if (!error.isValid()) {
        if (tooLong)
            std::abort(); // a text past the limit was taken
        return;
    }
    const QString name = error.name();
    if (error.type() == QDBusError::NoReply || error.type() == QDBusError::Timeout ||
        error.type() == QDBusError::TimedOut)
        std::abort(); // a call left without an answer
    if (error.type() == QDBusError::AccessDenied || name == kErrorPrefix + QStringLiteral("Busy"))
        std::abort(); // this user's call, one at a time, refused
    if (name == kErrorPrefix + QStringLiteral("TooManyCalls"))
        return;
    if (tooLong != (name == kErrorPrefix + QStringLiteral("TextTooLong")))
        std::abort(); // a text past the limit taken, or one within it refused as too long
}
