// lanpeer: a second copy of the program's core on the local network, for tests and the benchmark.
//
//   lanpeer --name bob [--port 12345] [--receiving off] [--preferences bundled] [--keep-sent]
//           [--notes N] [--deadline-ms MS] [--host NAME] [--no-stored]
//
// Commands on standard input, one a line:
//   send <address> <port> <category> <theme> <alarm with "_" for its blank, or -> <text, "\n" for a
//   line break>
//   register automatic|user     unregister     blacklist <name>     contacts     peers     quit
//   listen (the listener without a registration)     loadone <count> (times the note manager)
//   windows (the note windows shown)
// Lines on standard output:
//   ready <port>   registered <error> <name>   alert <message>   delivery <number> <result>
//   stored <id> <sender> <category> <theme> <alarm or -> <Base64 of the text>   peer <entry>
//   peers <count>   handed <number>   contacts <count>   listening <1|0>   loadone <count> <us>
//   windows <count>
#include "LanPeerStores.h"

#include "app/QuilletApplication.h"
#include "common/cPreferences.h"
#include "common/gAlert.h"
#include "common/gPreferences.h"
#include "contacts/stores/gContacts.h"
#include "contacts/stores/gContacts_p.h"
#include "net/cBonjourEvents.h"
#include "net/cBonjourServer.h"
#include "net/gBonjour.h"
#include "notes/manager/zOrovGlobals.h"
#include "notes/stores/cNote.h"
#include "notes/stores/cNotes.h"
#include "notes/window/NoteWindowBase.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

// Created on first use and shared by all output, so lines keep the order in which they were said.
QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

// Ends the line and flushes it, so a test waiting on the pipe sees each line as soon as it is
// said.
void say(const QString &line)
{
    out() << line << Qt::endl;
}

// Runs one line of input. Words are split at single blanks, and a missing word reads as empty
// rather than failing. An unknown verb, or a "send" with too few words, does nothing and prints
// nothing.
void command(const QString &line)
{
    const QStringList words = line.split(QLatin1Char(' '));
    const QString verb = words.value(0);
    if (verb == QLatin1String("send") && words.size() >= 7) {
        // The text is everything from the seventh word on. Splitting keeps empty words, so joining
        // restores repeated blanks: "a  b" is split into "a", "" and "b" and comes back unchanged.
        QString text = words.mid(6).join(QLatin1Char(' '));
        text.replace(QLatin1String("\\n"), QLatin1String("\n"));
        // The alarm's blank travels as "_" on the command line.
        QString alarm = words.at(5) == QLatin1String("-") ? QString() : words.at(5);
        alarm.replace(QLatin1Char('_'), QLatin1Char(' '));
        const quint32 number =
            gBonjour::gBonjourSend(words.at(1), words.at(2).toInt(), gPreferences::gPref().BonjourName,
                                   words.at(3), QString(), text, words.at(4), QString(), alarm);
        say(QStringLiteral("handed %1").arg(number));
    } else if (verb == QLatin1String("register")) {
        // Any word other than "user", or none, counts as automatic.
        gBonjour::gBonjourRegister(words.value(1) == QLatin1String("user") ? gBonjour::Cause::User
                                                                           : gBonjour::Cause::Automatic);
        // Tells the state right after the call; the answer itself is printed as "registered" by
        // the handler set up in main.
        say(QStringLiteral("registering %1").arg(gBonjour::BonjourRegistered() ? 1 : 0));
    } else if (verb == QLatin1String("unregister")) {
        gBonjour::gBonjourUnregister();
        say(QStringLiteral("unregistered"));
    } else if (verb == QLatin1String("blacklist")) {
        // Marks every contact whose user name matches, whatever its case. Only when there is none
        // is a new contact added, already blacklisted, with the word as both its names. Either way
        // the contacts are saved.
        bool known = false;
        for (gContacts::Contact &contact : gContacts::detail::store()) {
            if (contact.User.compare(words.value(1), Qt::CaseInsensitive) == 0) {
                contact.Black = true;
                known = true;
            }
        }
        if (!known)
            gContacts::ContactsAdd(words.value(1), true, words.value(1), QString(), QString(), QString(),
                                   QString(), QString(), false, 1, false, false, QString());
        gContacts::ContactsSave();
        say(QStringLiteral("blacklisted %1").arg(words.value(1)));
    } else if (verb == QLatin1String("listen")) {
        // Without a registration (the benchmark may run where no daemon is): the listener alone.
        static cBonjourServer *server = nullptr;
        // A second "listen" replaces the first listener. The old one is deleted first, because it
        // would still hold the port the new one needs.
        delete server;
        server = new cBonjourServer(qApp);
        say(QStringLiteral("listening %1")
                .arg(server->listen(QHostAddress::AnyIPv4, gBonjour::limits().port) ? 1 : 0));
    } else if (verb == QLatin1String("loadone")) {
        // The note manager's own cost of taking received notes, for the benchmark's ratio.
        const int count = words.value(1).toInt();
        cNotes *notes = zOrovGlobals::iNotes();
        QElapsedTimer clock;
        clock.start();
        // Without a note manager the loop does not run, but the line is still printed, so the
        // reader is not left waiting.
        for (int i = 0; i < count && notes; ++i) {
            // These identifiers start with "3" and those written by LanPeerStores::start with "1",
            // so the two cannot collide: the first here is 3000000000001.
            const QString id = QStringLiteral("3%1").arg(i + 1, 12, 10, QLatin1Char('0'));
            pugi::xml_document fragment;
            // load_buffer parses a copy of its own, so the temporary element may vanish at the end
            // of the statement.
            fragment.load_buffer(LanPeerStores::noteElement(id).constData(),
                                 size_t(LanPeerStores::noteElement(id).size()));
            pugi::xml_node element = notes->CreateNote();
            // The attributes are copied into a node of the manager's own document, because the
            // fragment is destroyed at the end of each pass.
            for (pugi::xml_attribute a = fragment.first_child().first_attribute(); a; a = a.next_attribute())
                element.append_attribute(a.name()).set_value(a.value());
            zOrovGlobals::zOrovLoadOne(element, id, 0);
        }
        // Nanoseconds to whole microseconds: 2,500,999 ns is printed as 2500. Building and parsing
        // the elements is part of the time measured.
        say(QStringLiteral("loadone %1 %2").arg(count).arg(clock.nsecsElapsed() / 1000));
    } else if (verb == QLatin1String("windows")) {
        int shown = 0;
        // The guarded pointer turns null when its window is destroyed, so it is tested before the
        // window is asked.
        for (const QPointer<NoteWindowBase> &window : zOrovGlobals::zOrovWindows())
            shown += window && window->isVisible() ? 1 : 0;
        say(QStringLiteral("windows %1").arg(shown));
    } else if (verb == QLatin1String("contacts")) {
        say(QStringLiteral("contacts %1").arg(gContacts::Contacts().size()));
    } else if (verb == QLatin1String("peers")) {
        for (const QString &entry : gBonjour::BonjourUsers())
            say(QStringLiteral("peer ") + entry);
        say(QStringLiteral("peers %1").arg(gBonjour::BonjourUsers().size()));
    } else if (verb == QLatin1String("quit")) {
        // The service is withdrawn while the stores still exist, then the stores are closed, and
        // only then is the event loop told to end.
        gBonjour::gBonjourUnregister();
        LanPeerStores::stop();
        QCoreApplication::exit(0);
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before the application is constructed, which is when Qt picks its platform plugin.
    // No display is needed this way.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QuilletApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("name"), QStringLiteral("own name"), QStringLiteral("name")});
    parser.addOption({QStringLiteral("port"), QStringLiteral("port"), QStringLiteral("port")});
    parser.addOption({QStringLiteral("receiving"), QStringLiteral("on or off"), QStringLiteral("switch")});
    parser.addOption(
        {QStringLiteral("preferences"),
         QStringLiteral("bundled: the preferences a first start loads (default: the tests' own)"),
         QStringLiteral("which")});
    parser.addOption(
        {QStringLiteral("keep-sent"), QStringLiteral("new senders keep their category and theme")});
    parser.addOption(
        {QStringLiteral("notes"), QStringLiteral("notes stored at the start"), QStringLiteral("count")});
    parser.addOption({QStringLiteral("deadline-ms"),
                      QStringLiteral("how long a delivery may wait for its answer"),
                      QStringLiteral("milliseconds")});
    parser.addOption({QStringLiteral("host"), QStringLiteral("the host the service is published on"),
                      QStringLiteral("name")});
    parser.addOption(
        {QStringLiteral("no-stored"),
         QStringLiteral("no \"stored\" line per note received (for the benchmark, which reads none)")});
    // Ends the program itself, with a message, on an option it does not know.
    parser.process(app);

    // Installed before the stores start, so that an alert raised while they load is printed too.
    // It answers 0 at once and never waits for a user.
    gAlert::setHandler([](const gAlert::Request &request) {
        say(QStringLiteral("alert ") + request.message);
        return 0;
    });
    // Replaces the preferences as a whole, so the options that change single ones have to be
    // applied after it. A missing "notes" reads as 0.
    LanPeerStores::start(parser.value(QStringLiteral("name")), parser.value(QStringLiteral("notes")).toInt(),
                         parser.value(QStringLiteral("preferences")) == QLatin1String("bundled")
                             ? LanPeerStores::Preferences::Bundled
                             : LanPeerStores::Preferences::Plain);
    if (parser.isSet(QStringLiteral("keep-sent"))) {
        gPreferences::gPref().DefaultCategory = QStringLiteral("@");
        gPreferences::gPref().DefaultTheme = QStringLiteral("@");
    }
    // Only the exact word "off" counts; otherwise receiving stays as the start set it, on when a
    // name was given.
    if (parser.value(QStringLiteral("receiving")) == QLatin1String("off"))
        gPreferences::gPref().BonjourActive = false;
    // Each limit is changed only if its option was given, and before gBonjourInit and the "ready"
    // line, which prints the port.
    if (parser.isSet(QStringLiteral("port")))
        gBonjour::limits().port = quint16(parser.value(QStringLiteral("port")).toUInt());
    if (parser.isSet(QStringLiteral("host")))
        gBonjour::limits().host = parser.value(QStringLiteral("host"));
    if (parser.isSet(QStringLiteral("deadline-ms")))
        gBonjour::limits().deliveryDeadlineMs = parser.value(QStringLiteral("deadline-ms")).toInt();

    // The handlers are connected before gBonjourInit is called, so that no event it causes is
    // missed.
    cBonjourEvents *events = gBonjour::events();
    QObject::connect(
        events, &cBonjourEvents::registrationAnswered, events,
        [](int error, const QString &name) { say(QStringLiteral("registered %1 %2").arg(error).arg(name)); });
    QObject::connect(events, &cBonjourEvents::deliveryEnded, events, [](quint32 number, qint32 result) {
        say(QStringLiteral("delivery %1 %2").arg(number).arg(result));
    });
    QObject::connect(
        events, &cBonjourEvents::noteStored, events,
        [quiet = parser.isSet(QStringLiteral("no-stored"))](const QString &id, const QString &sender) {
            if (quiet)
                return;
            // The event brings only the identifier and the sender; the rest is looked up in the
            // note manager. If the manager or the note is absent, a shorter line with just those
            // two is printed.
            const std::shared_ptr<cNote> note =
                zOrovGlobals::iNotes() ? zOrovGlobals::iNotes()->GetNote(id) : nullptr;
            if (!note) {
                say(QStringLiteral("stored %1 %2").arg(id, sender));
                return;
            }
            // All six values are filled in by one call, so a "%1" inside a category or theme is
            // not taken for a place to fill. Base64 keeps blanks and line breaks of the text from
            // breaking up the line, and the alarm has the "_" form that "send" accepts.
            say(QStringLiteral("stored %1 %2 %3 %4 %5 %6")
                    .arg(id, sender, note->Category, note->Theme,
                         note->AlarmActive ? note->AlarmDate.toString(QStringLiteral("yyyy-MM-dd_HH:mm:ss"))
                                           : QStringLiteral("-"),
                         QString::fromLatin1(note->Message.toUtf8().toBase64())));
        });

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    // Reads the descriptor directly instead of through stdio, whose buffer could hold lines the
    // notifier knows nothing of. One read may bring several lines or part of one, so the bytes
    // gather in pending.
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&pending, &input] {
        char buffer[4096];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            // At its end, input stays readable and would wake the notifier again and again; it is
            // switched off, and the end is treated like a typed "quit".
            input.setEnabled(false);
            command(QStringLiteral("quit"));
            return;
        }
        pending.append(buffer, got);
        qsizetype end;
        // Runs every complete line and keeps the rest: "peers\ncont" runs "peers" and leaves
        // "cont" until its line break arrives. Decoding whole lines only means that a character
        // split between two reads is not damaged.
        while ((end = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.first(end)).trimmed();
            pending.remove(0, end + 1);
            if (!line.isEmpty())
                command(line);
        }
    });
    gBonjour::gBonjourInit();
    // The program's scheduler browses again every 22 s; the peer does it more often.
    QTimer browse;
    // The timer always runs, but a tick without a registration does nothing.
    QObject::connect(&browse, &QTimer::timeout, &app, [] {
        if (gBonjour::BonjourRegistered())
            gBonjour::gBonjourBrowse();
    });
    browse.start(5000);
    // Said last, with the handlers connected and the input watched. A command sent earlier waits
    // in the pipe until the event loop runs.
    say(QStringLiteral("ready %1").arg(gBonjour::limits().port));
    return app.exec();
}
