// The background scheduler's passes over the network side's jobs.
#include "shell/cBackgroundJob.h"

#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "platform/QuitSignals.h"
#include "shell/CocoaStatusGlobals.h"
#include "shell/ConnectionPoints.h"
#include "shell/Shell.h"
#include "shell/gApp.h"
#include "shell/gBackgroundJob.h"

#include <QApplication>
#include <QVersionNumber>

namespace {

bool modalWindowOpen()
{
    return qobject_cast<QApplication *>(QCoreApplication::instance()) && QApplication::activeModalWidget();
}

bool ipOK()
{
    const ConnectionPoints::InfoLoader *loader = gBackgroundJob::QLSInfoLoader();
    return loader && loader->IPOK();
}

} // namespace

cBackgroundJob::cBackgroundJob(QObject *parent) : QTimer(parent)
{
    setObjectName(QStringLiteral("cBackgroundJob"));
    connect(this, &QTimer::timeout, this, [this] {
        // Once a quit is asked for, the timer starts no pass: its saves and server calls would run
        // in the middle of the shut-down (a dialog of the shut-down runs the event loop while the
        // timer still lives).
        if (!Shell::instance()->GoingToQuit)
            Event_Action();
    });
}

void cBackgroundJob::job(const QString &name, const std::function<void()> &f)
{
    // A job whose service is not connected is skipped.
    if (!f)
        return;
    m_jobs << name;
    f();
}

void cBackgroundJob::Init()
{
    gApp::gAppGuard(QStringLiteral("cBackgroundJob/M/Init"), [this] {
        const ConnectionPoints::Points &p = ConnectionPoints::points();
        Now = gBackgroundJob::now();
        m_jobs.clear();
        job(QStringLiteral("gQLSSBrowse"), p.gQLSSBrowse);
        if (ConnectionPoints::InfoLoader *loader = gBackgroundJob::QLSInfoLoader())
            loader->arm(10);
        TimeAutoNoteCheck = 0;
        PastAutoNoteCheck = Now;
        m_pastSubServerCheck = Now;
        TimeBonjourBrowse = 22;
        PastBonjourBrowse = Now;
        TimeVersionDownload = 21600;
        PastVersionDownload = 0;
        TimeQLSInfoLoader = 86400;
        PastQLSInfoLoader = Now;
    });
}

void cBackgroundJob::Event_Action()
{
    m_jobs.clear();
    const gApp::gAppStepScope step(QStringLiteral("cBackgroundJob"));
    // A failing pass ends where it failed: the period stays, and the jobs not done stay due.
    gApp::gAppGuard(QStringLiteral("cBackgroundJob/E/Action"), [this] {
        const ConnectionPoints::Points &p = ConnectionPoints::points();
        cPreferences &pref = gPreferences::gPref();
        Now = gBackgroundJob::now();

        // Registration: retried quietly every pass; the local-network module tells the user once.
        if (p.gBonjourRegistered && !p.gBonjourRegistered())
            job(QStringLiteral("gBonjourRegister"), p.gBonjourRegisterRetry);

        if (PastBonjourBrowse + TimeBonjourBrowse < Now) {
            job(QStringLiteral("gBonjourBrowse"), p.gBonjourBrowse);
            job(QStringLiteral("gQLSSBrowse"), p.gQLSSBrowse);
            PastBonjourBrowse = Now;
        }

        if (gApp::gAppDidSignup()) {
            gApp::gAppSetDidSignup(false);
            if (gPreferences::gPrefHasAccount()) {
                pref.CheckServerAuto = true;
                pref.CheckServerAutoMinute = 5;
                gPreferences::gPrefSave();
                if (ipOK() && pref.CheckServerAuto)
                    job(QStringLiteral("iServerCheck"), p.iServerCheck);
                if (CocoaStatusGlobals::CocoaMenuPlaced()) {
                    m_jobs << QStringLiteral("status item rebuilt");
                    CocoaStatusGlobals::CocoaStatusMenuDie();
                    CocoaStatusGlobals::CocoaStatusMenuArise();
                    CocoaStatusGlobals::CocoaStatusMenuFill();
                }
                gPreferences::gPrefSave();
                if (p.serverConfigSignupFollowUp)
                    p.serverConfigSignupFollowUp();
            }
        }

        if (PastQLSInfoLoader + TimeQLSInfoLoader < Now) {
            if (!gBackgroundJob::QLSInfoLoader())
                gBackgroundJob::QLSInfoLoaderInit();
            if (ConnectionPoints::InfoLoader *loader = gBackgroundJob::QLSInfoLoader()) {
                m_jobs << QStringLiteral("QLSInfoLoader");
                loader->arm(100);
            }
            PastQLSInfoLoader = Now;
        }

        // Each server's check is due by its own last run: a fetch after a send to the sub-server
        // says nothing about new notes at the online server, nor the other way round.
        const bool subServerDue = m_pastSubServerCheck + TimeAutoNoteCheck < Now;
        const bool onlineDue = PastAutoNoteCheck + TimeAutoNoteCheck < Now;
        if (subServerDue) {
            // "0.0.0.0" means no sub-server was found; on Linux it would reach this machine.
            const QString address = p.gQLSSGetAddress ? p.gQLSSGetAddress() : QString();
            if (!address.isEmpty() && address != QLatin1String("0.0.0.0"))
                job(QStringLiteral("gQLSServerCheck"), p.gQLSServerCheck);
            m_pastSubServerCheck = Now;
        }
        if (onlineDue) {
            // Without a known address the check looks it up again itself (the program may have started
            // offline) and tells the user once when it still cannot connect.
            if (pref.CheckServerAuto && gPreferences::gPrefHasAccount() && !pref.UserName.isEmpty())
                job(QStringLiteral("iServerCheck"), p.iServerCheck);
            PastAutoNoteCheck = Now;
        }
        if (subServerDue || onlineDue)
            TimeAutoNoteCheck = pref.CheckServerAutoMinute * 60;

        if (PastVersionDownload + TimeVersionDownload < Now) {
            const ConnectionPoints::InfoLoader *loader = gBackgroundJob::QLSInfoLoader();
            bool waits = false;
            if (pref.CheckUpdates && loader) {
                const QVersionNumber own = QVersionNumber::fromString(QStringLiteral(QUILLET_VERSION));
                // The third number of a version is not compared.
                const bool newer = own.majorVersion() < loader->MajorVersion() ||
                                   (own.majorVersion() == loader->MajorVersion() &&
                                    own.minorVersion() < loader->MinorVersion());
                // Shown while a modal window waits (the welcome at the first start), the notice would
                // stand blocked by it, its close button too: it comes at a pass without one.
                waits = newer && !gApp::gAppNewVersionShowing() && modalWindowOpen();
                if (newer && !gApp::gAppNewVersionShowing() && !waits)
                    job(QStringLiteral("wNewVersion"), p.showNewVersion);
            }
            // Until the loader has a version text (or the notice could be shown) the check stays due.
            if (loader && !loader->Version().isEmpty() && !waits)
                PastVersionDownload = Now;
        }

        setInterval(gBackgroundJob::periodMs(kPeriodMs));
    });
    // A quit signal that came while the pass waited without dispatching (a keyring call inside a
    // save) is taken while the pass is still the step under way, so the trace log names it.
    QuitSignals::deliverPending();
}
