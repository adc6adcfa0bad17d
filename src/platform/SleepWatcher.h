#pragma once

#include <QDBusMessage>
#include <QObject>

#include <memory>

// The system's sleep and power-on announcements (logind's PrepareForSleep on the system bus), as
// the power message numbers the program acts on: 0xE0000280 going to sleep, 0xE0000300 powered
// on. While watching it holds a delay inhibitor, so the program can stop its network side before
// the system sleeps; releaseInhibitor() lets the sleep go on, takeInhibitor() takes a new one.
// Without a system bus nothing is watched and the trace log says so once.
class SleepWatcher final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SleepWatcher)

public:
    static constexpr qint64 kWillSleep = 0xE0000280;
    static constexpr qint64 kHasPoweredOn = 0xE0000300;

    explicit SleepWatcher(QObject *parent = nullptr);
    ~SleepWatcher() override;

    bool available() const;
    bool holdsInhibitor() const;
    void takeInhibitor();
    void releaseInhibitor();

signals:
    void powerMessage(qint64 message);

private slots:
    void onPrepareForSleep(bool start, const QDBusMessage &message);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
