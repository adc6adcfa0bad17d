#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

class QSocketNotifier;

// A program run on a pseudo-terminal, for the programs that only talk to a terminal (sftp asks for
// its password there). The program is started from an argument list, never through a shell. Its
// output arrives in pieces through readyRead; the terminal's echo flag tells whether the program
// has switched echo off (as password prompts do).
class PtyProcess final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PtyProcess)

public:
    explicit PtyProcess(QObject *parent = nullptr);
    // A program still running is killed with its process group.
    ~PtyProcess() override;

    // False where this system offers no pseudo-terminals.
    static bool available();

    // Starts the program (looked up on PATH) with its arguments in the working folder, the
    // terminal 200 columns wide so long lines do not wrap into the output.
    bool start(const QString &program, const QStringList &arguments, const QString &workingFolder);
    bool isRunning() const;
    qint64 processId() const { return m_pid; }
    // Writes to the program's terminal.
    bool write(const QByteArray &bytes);
    // True while the terminal does not echo what is written (a password prompt).
    bool echoOff() const;
    // Asks the program and its group to end, and kills them 2 s later if they have not.
    void stop();
    QString errorString() const { return m_error; }

signals:
    void readyRead(const QByteArray &piece);
    void finished(int exitStatus);

private:
    void readMaster();
    void reap();
    void closeMaster();

    int m_master = -1;
    qint64 m_pid = 0;
    bool m_running = false;
    QSocketNotifier *m_notifier = nullptr;
    QTimer m_killTimer;
    QTimer m_reapTimer;
    QString m_error;
};
