#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

class PtyProcess;

// One sftp session with the phone: logs on (answering the password prompt once, while the terminal
// does not echo), fetches the phone's Notes database into the data folder, puts it back when asked,
// switches the phone's Marker Felt fonts and logs off. Progress shows in the status values, which
// the phone sync window polls. A session serves one run.
class ciPhoneShell final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ciPhoneShell)

public:
    // Why a run ended before its log-off.
    enum class Ended
    {
        None,
        Refused,
        HostKey,
        Unreachable,
        TimedOut,
        CopyFailed,
        Unusable, // the phone has no Notes database where it keeps one
        NotStarted
    };

    explicit ciPhoneShell(QObject *parent = nullptr);
    ~ciPhoneShell() override;

    QString user;
    QString password;
    QString ip;
    QString font2use;
    QByteArray buffer; // the output read so far, its last 64 KiB
    int status_putnotefile = 0;
    int status_sendpassword = 0;
    int status_getnotefile = 0;
    int status_permissiondenied = 0;
    int status_logoff = 0;
    Ended status_ended = Ended::None;

    // Limits; tests shorten them.
    int firstPromptMs = 60000;
    int transferMs = 120000;
    int pauseMs = 1000;
    int exitWaitMs = 5000;

    // Starts sftp to user@ip. False when the inputs are refused or sftp cannot start.
    bool Run();
    void cmd_PutNoteFile();
    // Font lines, "exit", the pauses; then status_logoff is 1.
    void Logoff();
    // Ends the session at once (the process and its group).
    void Kill();
    bool processRunning() const;

    // Takes one piece of output: the lines to write in answer, and the status values updated.
    // The terminal's echo flag tells a real password prompt from a banner that only looks like one.
    QList<QByteArray> feed(const QByteArray &piece, bool echoOff);
    // The four rename lines for font2use.
    QStringList fontLines() const;
    static QString endedText(Ended reason);

    static constexpr qsizetype kBufferLimit = 64 * 1024;

signals:
    void changed();

private:
    void onOutput(const QByteArray &piece);
    void onFinished();
    void writeLine(const QByteArray &line);
    // The answers to the password prompt and to the first prompt: the line to write.
    QByteArray cmd_SendPassword();
    QByteArray cmd_GetNoteFile();
    void end(Ended reason);
    void runLogoffStep();
    bool found(const QByteArray &text, qint64 &searchedTo) const;
    static QByteArray kPhonesPath();

    PtyProcess *m_process = nullptr;
    qint64 m_dropped = 0;      // bytes cut from the front of buffer
    qint64 m_commandMark = -1; // where the output after the last command begins
    qint64 m_refusalSearched = 0;
    qint64 m_hostKeySearched = 0;
    qint64 m_questionSearched = 0;
    QTimer m_limit;
    QTimer m_step;
    QStringList m_logoffLines;
    int m_logoffStep = 0;
    bool m_loggingOff = false;
};
