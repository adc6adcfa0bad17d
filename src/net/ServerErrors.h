#pragma once

#include <QString>

// The messages of the server clients' error codes and the one dialog that shows a server error.
namespace ServerErrors {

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
