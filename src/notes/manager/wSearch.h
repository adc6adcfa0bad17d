// The find window: a search through the notes.
#pragma once

#include "common/SingleWindow.h"

#include <QPointer>
#include <QWidget>

class QKeyEvent;
class QLineEdit;

// The find window: one field whose every change searches the open notes for its text.
class wSearch final : public QWidget, public SingleWindow<wSearch>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(wSearch)

public:
    // The open find window, or a new one.
    static wSearch *instance();
    // Shows the one find window, making it when none is open.
    static wSearch *open();

    QLineEdit *efSearch = nullptr;

    void efSearch_TextChange();
    // Command-A, -C, -V and -X; true when the key was handled.
    bool efSearch_KeyDown(QKeyEvent *event);
    // The Search commands go on to the application's own handlers.
    bool _miSearchSearch_Action() { return false; }
    bool _miSearchNext_Action();
    bool _miCloseWindow_Action();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    wSearch();
    void CreateControls();
    void AddMenuHandlers();
    void Event_Open();
    void Event_Close();
    void keepAbove();
};
