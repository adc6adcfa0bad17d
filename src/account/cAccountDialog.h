#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QPointer>

#include <type_traits>

// The base of the account dialogs and sheets: they close only through finish(); Escape (and a
// close request from the window system) goes to escapePressed, which does nothing unless a dialog
// says otherwise.
class cAccountDialog : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(cAccountDialog)

public:
    cAccountDialog(QWidget *parent, const QString &name, int width, int height);
    // Closes and releases the dialog.
    void finish();
    bool finishing() const { return m_finishing; }

public slots:
    void reject() override;

protected:
    virtual void escapePressed() {}

private:
    bool m_finishing = false;
};

// One dialog of a kind at a time (a SingleWindow): an open one comes forward, else `make` builds
// one, which opens with the focus in `first`.
template <class Make, class Field> void showSingle(Make make, Field first)
{
    using Dialog = std::remove_pointer_t<decltype(make())>;
    if (Dialog::raiseOpen())
        return;
    Dialog *dialog = Dialog::openOrMake(make);
    dialog->open();
    (dialog->*first)->setFocus();
}
