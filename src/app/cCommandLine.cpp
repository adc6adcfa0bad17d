#include "app/cCommandLine.h"

#include "app/cScriptingEntry.h"
#include "common/gText.h"
#include "platform/ScriptingClient.h"
#include "platform/ScriptingService.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>
#include <QTimer>

#include <algorithm>

namespace {

// Never more than a call may carry: a larger input is not read to its end.
QString readStandardInput(bool *tooLong)
{
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return {};
    QByteArray bytes;
    while (bytes.size() <= ScriptingService::kMaxTextBytes) {
        const QByteArray part = in.read(ScriptingService::kMaxTextBytes + 1 - bytes.size());
        if (part.isEmpty())
            break;
        bytes += part;
    }
    if (bytes.size() > ScriptingService::kMaxTextBytes) {
        *tooLong = true;
        bytes.truncate(ScriptingService::kMaxTextBytes);
    } else if (bytes.endsWith("\r\n")) {
        // "echo text |" ends its line: that line end is not a last, empty line of the note.
        bytes.chop(2);
    } else if (bytes.endsWith('\n') || bytes.endsWith('\r')) {
        bytes.chop(1);
    }
    return QString::fromUtf8(bytes);
}

QString textOrStdin(const QString &value, bool *tooLong)
{
    return value == QLatin1String("-") ? readStandardInput(tooLong) : value;
}

// Our options that take a value: the word after one is text, whatever it looks like.
const QStringList &ourOptionsWithValue()
{
    static const QStringList names{
        QStringLiteral("--netw"),   QStringLiteral("--user"),        QStringLiteral("--them"),
        QStringLiteral("--cate"),   QStringLiteral("--arch"),        QStringLiteral("--note"),
        QStringLiteral("--action"), QStringLiteral("--make-sticky"), QStringLiteral("--send-sticky")};
    return names;
}

// Qt's own options, with and without a value. The application object takes most of them out of
// the list already; the window-system ones (-display for X11) stay in it when another platform
// plugin runs.
const QStringList &qtOptionsWithValue()
{
    static const QStringList names{QStringLiteral("platform"),      QStringLiteral("platformpluginpath"),
                                   QStringLiteral("platformtheme"), QStringLiteral("plugin"),
                                   QStringLiteral("qmljsdebugger"), QStringLiteral("qwindowgeometry"),
                                   QStringLiteral("qwindowicon"),   QStringLiteral("qwindowtitle"),
                                   QStringLiteral("session"),       QStringLiteral("style"),
                                   QStringLiteral("stylesheet"),    QStringLiteral("display"),
                                   QStringLiteral("geometry"),      QStringLiteral("title"),
                                   QStringLiteral("icon"),          QStringLiteral("name"),
                                   QStringLiteral("visual"),        QStringLiteral("ncols"),
                                   QStringLiteral("cmap"),          QStringLiteral("im"),
                                   QStringLiteral("inputstyle")};
    return names;
}

const QStringList &qtSwitches()
{
    static const QStringList names{QStringLiteral("reverse"), QStringLiteral("widgetcount"),
                                   QStringLiteral("nograb"), QStringLiteral("dograb"),
                                   QStringLiteral("sync")};
    return names;
}

// The arguments without Qt's options (up to "--", after which everything is text).
QStringList withoutQtOptions(const QStringList &arguments)
{
    QStringList kept;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("--")) {
            kept += arguments.mid(i);
            break;
        }
        QString name = argument;
        const bool text = !kept.isEmpty() && ourOptionsWithValue().contains(kept.constLast());
        if (i > 0 && !text && name.startsWith(QLatin1Char('-'))) {
            name.remove(0, name.startsWith(QLatin1String("--")) ? 2 : 1);
            if (qtOptionsWithValue().contains(name)) {
                ++i;
                continue;
            }
            if (qtSwitches().contains(name))
                continue;
        }
        kept << argument;
    }
    return kept;
}

} // namespace

cCommandLine::cCommandLine(const QStringList &given)
{
    const QStringList arguments = withoutQtOptions(given);
    QCommandLineParser parser;
    const QCommandLineOption send(QStringLiteral("send"));
    const QCommandLineOption netw(QStringLiteral("netw"), QString(), QStringLiteral("netw"));
    const QCommandLineOption user(QStringLiteral("user"), QString(), QStringLiteral("user"));
    const QCommandLineOption them(QStringLiteral("them"), QString(), QStringLiteral("them"));
    const QCommandLineOption cate(QStringLiteral("cate"), QString(), QStringLiteral("cate"));
    const QCommandLineOption arch(QStringLiteral("arch"), QString(), QStringLiteral("arch"));
    const QCommandLineOption note(QStringLiteral("note"), QString(), QStringLiteral("note"));
    const QCommandLineOption makeSticky(QStringLiteral("make-sticky"), QString(), QStringLiteral("text"));
    const QCommandLineOption sendSticky(QStringLiteral("send-sticky"), QString(), QStringLiteral("text"));
    const QCommandLineOption action(QStringLiteral("action"), QString(), QStringLiteral("id"));
    parser.addOptions({send, netw, user, them, cate, arch, note, makeSticky, sendSticky, action});
    // Whatever is unknown besides Qt's own options is a usage error (a mistyped option would
    // otherwise start the program and do nothing of what was asked).
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    if (!parser.parse(arguments)) {
        m_error = parser.errorText() + QLatin1Char('\n') + usageLine();
        return;
    }
    // A word that belongs to no option (a note text given without --note) would be lost.
    if (!parser.positionalArguments().isEmpty()) {
        m_error =
            QStringLiteral("Unexpected argument \"%1\".\n").arg(parser.positionalArguments().constFirst()) +
            usageLine();
        return;
    }
    if (parser.isSet(send)) {
        // A missing option gives an empty text.
        m_method = QStringLiteral("Send");
        m_args = {parser.value(netw), parser.value(user), parser.value(them),
                  parser.value(cate), parser.value(arch), textOrStdin(parser.value(note), &m_inputTooLong)};
        if (m_args.constLast().trimmed().isEmpty()) {
            m_method.clear();
            m_args.clear();
            m_error =
                QStringLiteral("A note to send needs a text: give it with --note TEXT.\n") + usageLine();
            return;
        }
    } else if (parser.isSet(makeSticky)) {
        m_method = QStringLiteral("MakeStickyFromText");
        m_args = {textOrStdin(parser.value(makeSticky), &m_inputTooLong)};
    } else if (parser.isSet(sendSticky)) {
        m_method = QStringLiteral("SendStickyFromText");
        m_args = {textOrStdin(parser.value(sendSticky), &m_inputTooLong)};
    } else if (parser.isSet(action)) {
        const QString code = cScriptingEntry::codeForAction(parser.value(action));
        if (code.isEmpty()) {
            m_error = QStringLiteral("Unknown action \"%1\".").arg(parser.value(action));
            return;
        }
        m_method = QStringLiteral("DockCommand");
        m_args = {code};
    }
}

bool cCommandLine::helpRequested(const QStringList &arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("--"))
            break;
        if (argument == QLatin1String("-h") || argument == QLatin1String("--help") ||
            argument == QLatin1String("-?"))
            return true;
        // The value of an option that takes one is text, not a switch ("--make-sticky -h").
        if (ourOptionsWithValue().contains(argument))
            ++i;
    }
    return false;
}

QString cCommandLine::usageLine()
{
    return QStringLiteral("Usage: quillet [option]; quillet --help lists the options.");
}

QString cCommandLine::usage()
{
    return QStringLiteral(
        "Usage: quillet [option]\n"
        "Sticky notes on the desktop. Without an option the program starts, or the running one comes\n"
        "to the front. Each option below hands its command to the running program (starting it when\n"
        "none runs) and exits.\n"
        "\n"
        "  --make-sticky TEXT       make a desktop note holding TEXT\n"
        "  --send-sticky TEXT       open the send window holding TEXT\n"
        "  --send --netw NETWORK [--user USER] [--them THEME] [--cate CATEGORY] [--arch yes]\n"
        "         --note TEXT       send a note: NETWORK desktop (own desktop), qls (USER on the online\n"
        "                           server), qlss (USER on the sub-server) or self (own online account);\n"
        "                           --arch yes keeps a copy among the archive's sent notes\n"
        "  --action ACTION          new-note, new-local-note, new-desktop-note or send-sms\n"
        "  -h, --help               show this text and exit\n"
        "\n"
        "A TEXT of \"-\" is read from standard input, without its final line end.\n");
}

namespace {

// Asks again after `delayMs` while the program answers Busy and time is left, each time a little later.
void askRunning(const QString &method, const QStringList &args, const QElapsedTimer &since, int delayMs,
                const std::function<void(const ScriptingClient::Result &)> &answered)
{
    QObject *context = QCoreApplication::instance();
    ScriptingClient::callLater(method, args, context, [=](const ScriptingClient::Result &result) {
        if (!cCommandLine::asksAgain(result) || since.elapsed() + delayMs > cCommandLine::kBusyRetryMs) {
            answered(result);
            return;
        }
        QTimer::singleShot(delayMs, context, [=] {
            askRunning(method, args, since, std::min(2 * delayMs, cCommandLine::kMaxRetryDelayMs), answered);
        });
    });
}

} // namespace

bool cCommandLine::asksAgain(const ScriptingClient::Result &result)
{
    // A command held until start-up has ended runs then: asked again, it would run twice.
    return result.errorName == QLatin1String("org.quillet.Quillet.Error.Busy") &&
           result.errorMessage != cScriptingEntry::heldNotice(false) &&
           result.errorMessage != cScriptingEntry::heldNotice(true);
}

void cCommandLine::callRunning(QTextStream &err, const std::function<void(int status)> &done) const
{
    QElapsedTimer since;
    since.start();
    askRunning(m_method, m_args, since, kFirstRetryDelayMs,
               [&err, done, inputTooLong = m_inputTooLong](const ScriptingClient::Result &result) {
                   done(statusOf(result, inputTooLong, err));
               });
}

int cCommandLine::statusOf(const ScriptingClient::Result &result, bool inputTooLong, QTextStream &err)
{
    if (!result.ok) {
        // Busy says in words where the command stands (held until the program has started, or
        // refused): it is told as it is.
        if (result.errorName == QLatin1String("org.quillet.Quillet.Error.Busy"))
            err << result.errorMessage << Qt::endl;
        else
            err << result.errorName << QStringLiteral(": ") << result.errorMessage << Qt::endl;
        return 1;
    }
    if (result.cut)
        err << cutNotice() << Qt::endl;
    if (inputTooLong) {
        err << inputTooLongNotice() << Qt::endl;
        return 1;
    }
    return 0;
}

QString cCommandLine::inputTooLongNotice()
{
    return QStringLiteral("The standard input held more than %1 bytes: the rest was not read and is refused.")
        .arg(ScriptingService::kMaxTextBytes);
}

QString cCommandLine::cutNotice()
{
    return QStringLiteral("The text was longer than %1 characters: the note holds its beginning.")
        .arg(gText::kNoteTextLimit);
}
