#pragma once

#include "common/SingleWindow.h"

#include <QWidget>

class QLabel;

// The small notice shown at start-up while the data of an older version is converted: the program
// icon and a fixed English message. It has nothing to operate and cannot be closed by the user; the
// upgrade run closes it.
class wConverting final : public QWidget, public SingleWindow<wConverting>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(wConverting)

public:
    // The open window, or a new one (shown at once).
    static wConverting *instance();
    wConverting();

    QWidget *cvIcon = nullptr;
    QLabel *StaticText1 = nullptr; // the white copy, one pixel lower
    QLabel *StaticText2 = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void Event_Open();
    bool m_closing = false;
    friend void closeConvertingWindow(wConverting *window);
};

// Closes the window for good (the window manager's close requests are ignored).
void closeConvertingWindow(wConverting *window);
