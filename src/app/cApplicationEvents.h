#pragma once

#include <QObject>

class VolumeWatcher;

// The program's reactions to application-level system events: activation brings the program's
// windows forward, deactivation and clicks end the highlight around the active note, and a volume
// mounted or unmounted has the music player module look for players again.
class cApplicationEvents final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(cApplicationEvents)

public:
    explicit cApplicationEvents(QObject *parent = nullptr);

    void Event_ApplicationActivated();
    void Event_ApplicationDeactivated();
    void Event_MouseDown();
    void Event_VolumeChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    VolumeWatcher *m_volumes = nullptr;
};
