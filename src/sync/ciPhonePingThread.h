#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QProcess;
class QWidget;

// Whether the phone answers: one ping of its address per Run, by the system's ping program run
// asynchronously (no thread of ours). A Run that meets a probe still running is skipped, so two
// probes never overlap; an address typed meanwhile is used by the next one.
class ciPhonePingThread final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ciPhonePingThread)

public:
    explicit ciPhonePingThread(QObject *parent = nullptr);
    // A probe still running is killed and reaped.
    ~ciPhonePingThread() override;

    QString IP;
    bool OK = false;
    QPointer<QWidget> StatusIcon;

    void Run();
    bool isRunning() const;
    // The answer of ping's output: both markers present, in any letter case.
    static bool answered(const QByteArray &output);

signals:
    void probed(bool ok);

private:
    void done();

    QProcess *m_process = nullptr;
};
