#pragma once

#include <QPointer>
#include <QWidget>

class QLineEdit;

// The find window: one field whose every change searches the open notes for its text.
class wSearch final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(wSearch)

public:
    // Shows the one find window, making it when none is open.
    static wSearch *open();

    QLineEdit *efSearch = nullptr;

    void efSearch_TextChange();
    // The Search commands go on to the application's own handlers.
    bool _miSearchSearch_Action() { return false; }
    bool _miSearchNext_Action() { return false; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    wSearch();
    void CreateControls();
    void AddMenuHandlers();
    void Event_Open();
    void Event_Close();
};
