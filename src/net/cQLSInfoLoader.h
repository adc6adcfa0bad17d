#pragma once

#include "shell/ConnectionPoints.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>

class QNetworkReply;

// Loads the online server's address and port, a status text, the current program version and its
// download link from the product web site, or from the maker's site when the first gives nothing.
// Whether the internet answers is asked of the desktop (Connectivity), which sends no packet; where
// the desktop cannot tell, the first fetch is the test: a run in which neither site answered at all
// changes nothing, as a run without the internet.
class cQLSInfoLoader final : public QObject, public ConnectionPoints::InfoLoader
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(cQLSInfoLoader)

public:
    explicit cQLSInfoLoader(QObject *parent = nullptr);
    ~cQLSInfoLoader() override;

    // InfoLoader
    void arm(int milliseconds) override;
    bool IPOK() const override { return m_IPOK; }
    QString Version() const override { return m_Version; }
    int MajorVersion() const override { return m_MajorVersion; }
    int MinorVersion() const override { return m_MinorVersion; }
    QString IPAddress() const override { return m_IPAddress; }
    int IPPort() const override { return m_IPPort; }
    QString DownloadLink() const override { return m_DownloadLink; }
    QString IPSource() const override { return m_IPSource; }
    bool reload(std::function<void()> done) override;

    QString Status() const { return m_Status; }
    int Build() const { return m_Build; }
    int BugVersion() const { return m_BugVersion; }

    // Arms the loader to run 10 ms from now.
    void Rerun() { arm(10); }
    bool isRunning() const { return m_running; }
    // What the loader is doing now, for a log or a failure message: idle, armed, or the fetch under
    // way and for how long.
    QString stateText() const;

    // The two base addresses ($QUILLET_INFO_BASES, two URLs, overrides).
    static QStringList baseAddresses();

    // Ends a fetch under way at once (the program quits); the values stay as they are.
    void stop();

    // The most an information text may be; a longer answer is cut off as it arrives and counts as
    // no text.
    static constexpr qint64 kMaxText = 64 * 1024;

    // Tick length in milliseconds (tests shorten the 15-second fetch limit).
    void setTickMilliseconds(double ms) { m_tickMs = ms; }

    // Parsing of the texts (also used by tests).
    struct Address
    {
        QString host;
        int port = 0;
        bool ok = false;
    };
    static Address parseAddress(const QString &text);
    static QString checkedLink(const QString &text);
    // Takes a fetched text (index into ip, status, version, download link) as a fetch would.
    void apply(int index, const QString &body);

signals:
    void finished();

private:
    void Event_Action();
    void fetch(int index);
    void fetchFrom(int index, int site);
    void CheckIP(const QString &body);
    void CheckVersion(const QString &body);
    void CheckStatus(const QString &body);
    void CheckDownloadLink(const QString &body);
    void finishRun();
    void setStep(const QString &step);

    QTimer m_timer;
    bool m_running = false;
    QString m_step; // the fetch under way
    QElapsedTimer m_stepClock;
    bool m_armedAgain = false;
    // Callers of reload(): those for the next run, and those the run under way answers.
    QList<std::function<void()>> m_reloadNext;
    QList<std::function<void()>> m_reloadThisRun;
    double m_tickMs = 1000.0 / 60.0;
    QStringList m_bases;
    bool m_siteAnswered = false; // a site of this run sent an HTTP answer, whatever it said
    QNetworkAccessManager m_network;
    QPointer<QNetworkReply> m_reply;
    QByteArray m_body;  // of the fetch under way
    QString m_textFrom; // the address of the text being taken, when it was fetched
    bool m_overLimit = false;
    QTimer m_deadline; // the whole fetch of one text, however slowly its bytes come

    bool m_IPOK = false;
    QString m_IPAddress;
    int m_IPPort = 0;
    QString m_IPSource;
    QString m_Status;
    QString m_Version;
    QString m_DownloadLink;
    int m_Build = 0;
    int m_MajorVersion = 0;
    int m_MinorVersion = 0;
    int m_BugVersion = 0;
};
