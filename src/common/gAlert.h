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
    // A standing message (see standing): its key, and whether this changes one that stands.
    QString standingKey;
    bool update = false;
};

using Handler = std::function<int(const Request &)>;

// Shows the alert and returns the index of the button chosen (the cancel index when dismissed).
int show(const Request &request);
// Convenience for the common one-button message.
void message(Icon icon, const QString &message, const QString &explanation = {}, QWidget *parent = nullptr);

// A message that waits for no answer: it stands beside the windows, with no loop of its own, until
// the user clicks it away. While the one of this key stands, the next call changes its texts
// instead of opening another (a count that grows while it is read).
void standing(const QString &key, Icon icon, const QString &message, const QString &explanation = {});
// Whether the standing message of this key is still there.
bool stands(const QString &key);
// The windows of the standing messages on show (none under a handler).
QList<QWidget *> standingWindows();
// Closes it, as the user's click does.
void dismiss(const QString &key);

// While one lives (a session manager waits for the program's answer), no dialog opens: a message is
// shown once the event loop turns again, and a question is answered with its cancel button.
class Deferral
{
public:
    Deferral();
    ~Deferral();
    Deferral(const Deferral &) = delete;
    Deferral &operator=(const Deferral &) = delete;
};

// Replaces the dialog for tests; an empty handler restores it. Returns the previous handler. The
// handler gets standing messages too (standingKey set, update when it changes one that stands);
// under a handler one stands until dismissed.
Handler setHandler(Handler handler);

} // namespace gAlert
