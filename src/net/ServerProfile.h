#pragma once

#include "contacts/stores/gContacts.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

// What tells one server client from the other: names, versions, limits and where its settings come
// from. The engine (cServerEngine) runs either client from one of these.
struct ServerProfile
{
    QString module;    // tag prefix of the module functions ("gServer")
    QString runner;    // tag prefix of the runner ("cServerCommunicator")
    QString connector; // tag prefix of the connection ("cServerConnector")
    QString origin;    // origin letter of the notes this server delivers
    gContacts::Transport transport = gContacts::Transport::Server;

    // Whether puts are taken at all (an account is set up).
    std::function<bool()> gate;
    // The account name this client speaks for (key choice, receive rules).
    std::function<QString()> ownName;
    // Where to connect; an empty address or a port outside 1-65535 means no connection.
    std::function<bool()> addressKnown;
    std::function<QString()> address;
    std::function<int()> port;
    // Asks for the address to be looked up again and calls done when that has ended; false (done
    // never called) when it cannot be asked. A run whose address is unknown asks once before it
    // gives up.
    std::function<bool(std::function<void()> done)> reloadAddress;
    // The message shown when the address is not known.
    std::function<void()> noConnectionMessage;
    // The login's password is not known (the keyring did not keep it); the message says so and shows
    // where it is typed.
    std::function<bool()> passwordMissing;
    std::function<void()> noPasswordMessage;
    // The login request's payload (whole, command word included).
    std::function<QByteArray(int secondsFromGMT)> loginPayload;
    // The dialog title's prefix.
    std::function<QString()> titlePrefix;
    // A sentence added to the message of a refused login with this code ("" for none).
    std::function<QString(int code)> loginFailureNote;

    // Request versions by command word ("getnotes" -> "3.0").
    QHash<QString, QString> requestVersions;
    // Reply keys the dispatcher knows ("login:3.0", ...), with the command they answer.
    QHash<QString, QString> replyKeys;
    QString loginKey;   // "login:3.0"
    QString creditsKey; // "smscredits:1.6", empty when the server sends none
    int changeNoteFields = 6;
    // The sub-server's synchronisation compares the checksum: equal takes the server's theme and
    // category, different asks for the whole note again.
    bool syncComparesChecksum = false;
    // Refresh times converted from UTC with the offset valid at that moment (not the one taken at
    // login, an hour wrong across a daylight-saving change).
    bool refreshOffsetAtMoment = false;
    // Quit keeps the runner, and the queue when no run was active: puts after it start runs again.
    bool quitKeepsRunner = false;

    // Limits in ticks of 1/60 s.
    int connectTicks = 600;
    int loginTicks = 300;
    int replyTicks = 300;
    int markTicks = 240;
    int idleTicks = 360;
    int disconnectTicks = 300;
    // The longest a whole run may last (10 minutes): a peer that keeps talking cannot hold it open.
    int runTicks = 36000;
    int stepMilliseconds = 50;
};
