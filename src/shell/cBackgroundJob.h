#pragma once

#include <QStringList>
#include <QTimer>

// The background scheduler: one repeating timer whose every pass keeps the network side alive.
// Each pass registers the local-network service when it is not registered and, by its own
// intervals, browses for peers and sub-servers, follows up a finished sign-up, reruns the server
// information loader, checks for new notes and tells the user of a newer program version. All
// times are seconds of gBackgroundJob::now(); a job is due when last run + interval < Now.
class cBackgroundJob final : public QTimer
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(cBackgroundJob)

public:
    // The first pass comes this long after the start, the others this far apart (not an even
    // figure such as 23000).
    static constexpr int kFirstPeriodMs = 3000;
    static constexpr int kPeriodMs = 23456;

    explicit cBackgroundJob(QObject *parent = nullptr);

    double Now = 0;
    qint32 TimeAutoNoteCheck = 0;
    double PastAutoNoteCheck = 0;
    qint32 TimeBonjourBrowse = 0;
    double PastBonjourBrowse = 0;
    qint32 TimeVersionDownload = 0;
    double PastVersionDownload = 0;
    double PastQLSInfoLoader = 0;
    qint32 TimeQLSInfoLoader = 0;

    // The sub-server's automatic check keeps a last-run time of its own (PastAutoNoteCheck is the
    // online server's): the fetch that follows a send to one server must not hold back the other's
    // check. The sub-server's fetch timer writes it.
    double pastSubServerCheck() const { return m_pastSubServerCheck; }
    void setPastSubServerCheck(double at) { m_pastSubServerCheck = at; }

    void Init();
    // One pass.
    void Event_Action();

    // The jobs the last pass started, in order (trace and tests).
    QStringList jobsRun() const { return m_jobs; }

private:
    void job(const QString &name, const std::function<void()> &f);
    QStringList m_jobs;
    double m_pastSubServerCheck = 0;
};
