#pragma once

#include <functional>

#include <QString>
#include <QStringList>

class QWidget;

// Every message dialog of the program goes through here, so tests can answer alerts without a
// modal dialog ever blocking them.
namespace gAlert {

enum class Icon
{
    Information,
    Warning,
    Critical,
    Question
};

struct Request
{
    Icon icon = Icon::Information;
    QString title;
    QString message;     // the bold first line
    QString explanation; // the smaller text below it
    QStringList buttons; // captions, default button first; empty means one "OK"
    int cancelButton = -1;
    QWidget *parent = nullptr;
};

using Handler = std::function<int(const Request &)>;

// Shows the alert and returns the index of the button chosen (the cancel index when dismissed).
int show(const Request &request);
// Convenience for the common one-button message.
void message(Icon icon, const QString &message, const QString &explanation = {}, QWidget *parent = nullptr);

// Replaces the dialog for tests; an empty handler restores it. Returns the previous handler.
Handler setHandler(Handler handler);

} // namespace gAlert
