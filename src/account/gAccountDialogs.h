#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// What the change dialogs share: their controls as laid out, and the alerts they show.
namespace gAccountDialogs {

QLineEdit *field(QWidget *parent, const char *name, int x, int y, int width, bool password);
QLabel *label(QWidget *parent, int index, const char *key, int y);
QPushButton *button(QWidget *parent, const char *name, const char *key, int x, int y);
// True when an account is set up; otherwise tells the user once and answers false.
bool accountOrAlert(QWidget *parent);
// The client's error dialog with the text of a failed answer.
void failureAlert(int code);

// The four web pages of the SMS settings window (fixed https addresses; nothing typed reaches them).
QString shopAddress();
QString gatewayHomeAddress();
QString gatewayAccountAddress();
QString gatewayBuyAddress();

// The explanation when nothing could be queued: without an online account (forVoucher), the
// account text; else the no-connection text.
QString notQueuedText(bool forVoucher);

// The value of a command: each field without the frame characters (codes 2, 3, 4), joined by code 4.
QString joinFields(const QStringList &fields);

// Refuses a typed key when refuse(its text) answers true (keys held with Control pass).
void filterKeys(QWidget *field, std::function<bool(const QString &)> refuse);
// Runs lost() when the field loses the focus to another control of the program (not when its
// window is deactivated or a pop-up opens).
void onFocusLost(QWidget *field, std::function<void()> lost);

// Shows the caution box with one "OK" button; posted to the event loop when posted is true (a box
// raised from a focus handler must not run inside the focus change).
void caution(const QString &message, const QString &explanation, bool posted = false);

} // namespace gAccountDialogs
