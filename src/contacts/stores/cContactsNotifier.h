#pragma once

#include <QObject>

// Tells the windows that show contacts (the status item's Contacts submenu) that the store
// changed: after every successful load and save.
class cContactsNotifier final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(cContactsNotifier)

public:
    explicit cContactsNotifier(QObject *parent = nullptr);

signals:
    void changed();
};
