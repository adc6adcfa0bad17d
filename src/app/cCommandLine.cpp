#include "app/cCommandLine.h"

#include "app/cScriptingEntry.h"
#include "platform/ScriptingClient.h"

#include <QCommandLineParser>
#include <QFile>
#include <QTextStream>

namespace {

QString readStandardInput()
{
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(in.readAll());
}

QString textOrStdin(const QString &value)
{
    return value == QLatin1String("-") ? readStandardInput() : value;
}

} // namespace

cCommandLine::cCommandLine(const QStringList &arguments)
{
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
    // Options the platform integration adds (-platform and the like) are not ours to refuse.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    if (!parser.parse(arguments)) {
        // Arguments that are not ours (Qt's own) are left alone unless one of ours is malformed.
        bool ours = false;
        for (const QString &name : {QStringLiteral("--send"), QStringLiteral("--make-sticky"),
                                    QStringLiteral("--send-sticky"), QStringLiteral("--action")})
            ours = ours || arguments.contains(name);
        if (ours)
            m_error = parser.errorText();
        return;
    }
    if (parser.isSet(send)) {
        // A missing option gives an empty text.
        m_method = QStringLiteral("Send");
        m_args = {parser.value(netw), parser.value(user), parser.value(them),
                  parser.value(cate), parser.value(arch), textOrStdin(parser.value(note))};
    } else if (parser.isSet(makeSticky)) {
        m_method = QStringLiteral("MakeStickyFromText");
        m_args = {textOrStdin(parser.value(makeSticky))};
    } else if (parser.isSet(sendSticky)) {
        m_method = QStringLiteral("SendStickyFromText");
        m_args = {textOrStdin(parser.value(sendSticky))};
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

int cCommandLine::callRunning(QTextStream &err) const
{
    const ScriptingClient::Result result = ScriptingClient::call(m_method, m_args);
    if (!result.ok) {
        err << result.errorName << QStringLiteral(": ") << result.errorMessage << Qt::endl;
        return 1;
    }
    return 0;
}
