// The scripting calls other programs make on the session bus, as the program's entry takes them
// once the bus has delivered them: the method (the first byte chooses one of the interface's, or
// any other name) and its text arguments, separated by NUL bytes.
#include "FuzzSupport.h"

#include "app/App.h"
#include "app/cScriptingEntry.h"
#include "shell/gApp.h"

#include <iterator>

void fuzzSetup()
{
    Fuzz::startNotes();
    App::instance()->ProgramStarted = true;
    // The send window is not made here: what would open it is recorded nowhere.
    gApp::gAppSetSendWindowOpener(
        [](const QString &, const QString &, const QString &, const QString &, int) {});
}

void fuzzOne(const QByteArray &input)
{
    Fuzz::restartNotesNowAndThen();
    if (input.isEmpty())
        return;
    static const QString methods[] = {QStringLiteral("Send"), QStringLiteral("MakeStickyFromText"),
                                      QStringLiteral("SendStickyFromText"), QStringLiteral("DockCommand"),
                                      QStringLiteral("Activate")};
    const int choice = static_cast<unsigned char>(input.at(0)) % (std::size(methods) + 1);
    QStringList args;
    for (const QByteArray &arg : input.mid(1).split('\0'))
        args << QString::fromUtf8(arg);
    QString method;
    if (choice < int(std::size(methods)))
        method = methods[choice];
    else
        method = args.isEmpty() ? QString() : args.takeFirst();
    App::instance()->scriptingEntry()->handle(method, args, [](const cScriptingEntry::Answer &) {});
}
