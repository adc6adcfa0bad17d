#pragma once

#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// What the change dialogs share: their controls as laid out, and the alerts they show.
namespace gAccountDialogs {

QString loc(const char *key);
QLineEdit *field(QWidget *parent, const char *name, int x, int y, int width, bool password);
QLabel *label(QWidget *parent, int index, const char *key, int y);
QPushButton *button(QWidget *parent, const char *name, const char *key, int x);
// True when an account is set up; otherwise tells the user once and answers false.
bool accountOrAlert(QWidget *parent);
// The client's error dialog with the text of a failed answer.
void failureAlert(int code);

} // namespace gAccountDialogs
