#pragma once

#include <QObject>
#include <QString>

// What the local-network module tells its callers: deliveries that ended, a changed peer list,
// registration outcomes and notes stored from peers.
class cBonjourEvents final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(cBonjourEvents)

public:
    explicit cBonjourEvents(QObject *parent = nullptr) : QObject(parent) {}

signals:
    // One per delivery handed over by gBonjourSend: accepted 0, refused 3, not found 2001, no answer 2003.
    void deliveryEnded(quint32 number, qint32 result);
    void usersChanged();
    // The daemon's answer to a registration: 0 and the name published, or an error code.
    void registrationAnswered(int error, const QString &name);
    // A registration was made (or failed to start); it may have turned BonjourActive off.
    void registrationStarted();
    // A note from a peer is in the store with its window open.
    void noteStored(const QString &id, const QString &sender);
};
