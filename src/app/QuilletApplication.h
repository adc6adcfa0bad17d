#pragma once

#include <QApplication>

// The Qt application with the program's last-resort exception handler: an exception that escapes
// an event handler is reported and the event loop goes on with the next event.
class QuilletApplication final : public QApplication
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuilletApplication)

public:
    QuilletApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};
