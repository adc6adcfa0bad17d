/*
 * Stands in where there are no pseudo-terminals: start fails and leaves its reason for
 * errorString, no process is created and no signal is emitted, and the remaining methods do
 * nothing or answer false.
 */
#include "platform/PtyProcess.h"

PtyProcess::PtyProcess(QObject *parent) : QObject(parent) {}
PtyProcess::~PtyProcess() = default;

bool PtyProcess::available()
{
    return false;
}

bool PtyProcess::start(const QString &, const QStringList &, const QString &)
{
    m_error = QStringLiteral("no pseudo-terminals on this system");
    return false;
}

bool PtyProcess::isRunning() const
{
    return false;
}

bool PtyProcess::write(const QByteArray &)
{
    return false;
}

bool PtyProcess::echoOff() const
{
    return false;
}

void PtyProcess::stop() {}
void PtyProcess::readMaster() {}
void PtyProcess::reap() {}
void PtyProcess::closeMaster() {}
