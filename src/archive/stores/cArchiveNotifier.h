#pragma once

#include <QObject>

// Signals of the archive module, for the users of its connection.
class cArchiveNotifier final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(cArchiveNotifier)

public:
    explicit cArchiveNotifier(QObject *parent = nullptr);

signals:
    // Emitted before the connection ends: drop every statement on it now.
    void aboutToClose();
};
