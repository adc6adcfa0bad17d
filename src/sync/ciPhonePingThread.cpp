/*
 * Sends one ping to the address in IP and reports the result in OK, by the probed signal and by a
 * repaint of StatusIcon. Run starts the process and returns; its end or a failed start leads to
 * done, which judges the output with answered. m_process doubles as the running flag, set from the
 * start until done takes it. IP must be set before Run, which reports an invalid address itself,
 * before it returns.
 */
#include "sync/ciPhonePingThread.h"

#include "sync/giPhone.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QWidget>

ciPhonePingThread::ciPhonePingThread(QObject *parent) : QObject(parent) {}

ciPhonePingThread::~ciPhonePingThread()
{
    // Disconnected first, so the kill cannot call done on an object being destroyed.
    if (m_process) {
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished(1000);
        delete m_process;
    }
}

bool ciPhonePingThread::isRunning() const
{
    return m_process != nullptr;
}

bool ciPhonePingThread::answered(const QByteArray &output)
{
    // A reply line such as "ttl=64 time=3.2 ms" has both markers; an unreachable notice has
    // neither.
    const QByteArray lower = output.toLower();
    return lower.contains("ttl=") && lower.contains("time=");
}

void ciPhonePingThread::Run()
{
    if (m_process)
        return;
    // An address that could be taken for an option, or that names no host, gets no probe.
    if (!giPhone::iPhoneAddressValid(IP)) {
        OK = false;
        if (StatusIcon)
            StatusIcon->update();
        emit probed(OK);
        return;
    }
    m_process = new QProcess(this);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Keeps ping's output untranslated, so the markers in answered match.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    m_process->setProcessEnvironment(environment);
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    connect(m_process, &QProcess::finished, this, &ciPhonePingThread::done);
    // A process that fails to start emits no finished signal; after a crash finished still comes,
    // so other errors are left to it.
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            done();
    });
    m_process->start(QStringLiteral("ping"),
                     {QStringLiteral("-n"), QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-W"),
                      QStringLiteral("1"), QStringLiteral("--"), IP});
}

void ciPhonePingThread::done()
{
    if (!m_process)
        return;
    QProcess *process = m_process;
    // Cleared before probed is emitted, so a receiver may call Run again at once.
    m_process = nullptr;
    OK = process->error() != QProcess::FailedToStart && answered(process->readAll());
    // Deleted later because this runs inside one of the process's own signals.
    process->deleteLater();
    if (StatusIcon)
        StatusIcon->update();
    emit probed(OK);
}
