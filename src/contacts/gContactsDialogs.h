#pragma once

#include <QString>

class QDialog;
class QWidget;

// What the contact, new-sender defaults and abbreviation dialogs share in building and showing.
namespace gContactsDialogs {

// Puts a control, given in window coordinates, into its container (the dialog or a group box on
// it), names it, and sets its text size in pixels when one is given.
void placeWidget(QWidget *control, QWidget *container, const QString &name, int left, int top, int width,
                 int height, int pixels = 0);
template <typename T>
T *place(T *control, QWidget *container, const QString &name, int left, int top, int width, int height,
         int pixels = 0)
{
    placeWidget(control, container, name, left, top, width, height, pixels);
    return control;
}

// Shows the dialog as a sheet on the opener's window, modal to that window only.
void showSheet(QDialog *dialog, QWidget *opener);
// Puts the shared menu bar on the dialog (its controls keep their places below it) and has the
// bar's Close Window command (Ctrl+W) close the dialog without saving; every other command of the
// bar is the application's.
void installMenuBar(QDialog *dialog);

} // namespace gContactsDialogs
