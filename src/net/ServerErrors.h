#pragma once

#include <QString>

// The messages of the server clients' error codes and the one dialog that shows a server error.
namespace ServerErrors {

// The codes the clients act on or set themselves. Every other code is the socket's or the server's
// and is shown as it came (message()).
inline constexpr int kFirstSocketCode = 100;
inline constexpr int kConnectionDropped = 102; // the socket's: the peer closed the connection
// Socket codes lie below this one: a socket code is kept only while no server or client code is.
inline constexpr int kSocketCodesEnd = 200;
inline constexpr int kLoginWrongPassword = 1113;       // the server's: login refused, wrong password
inline constexpr int kNewPasswordWrongPassword = 1121; // the server's: password change, wrong password
inline constexpr int kNoConnection = 2001;             // no connection could be made
inline constexpr int kCommunicationFailed = 2002;      // the communication broke off
inline constexpr int kTimeout = 2003;                  // no answer in time
inline constexpr int kLoginNotConfirmed = 2004;        // the login was not answered "ok"

// The English message of the code (also its key in the "localizable" table); "" for 0.
QString message(int code);
// The localised message, " [", the code, "]".
QString text(int code);

// Shows one caution alert. With title and text both empty: "Signup error" with the application's
// pending error text when there is one, else "Server connection error" with text(currentError).
// titlePrefix goes before the connection error's title. The pending error text is emptied in every case.
void dialog(const QString &title, const QString &text, int currentError, const QString &titlePrefix = {});

// The message the user reads for a ticket answered false with code 0.
QString notAcceptedText();

} // namespace ServerErrors
