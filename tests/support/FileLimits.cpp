#include "FileLimits.h"

#include <csignal>
#include <sys/mount.h>

namespace QuilletTest {

namespace {
using SignalHandler = void (*)(int);
SignalHandler g_previousXfsz = SIG_DFL;
} // namespace

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    g_previousXfsz = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &m_saved);
    rlimit lowered = m_saved;
    lowered.rlim_cur = bytes;
    m_ok = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
}

FileSizeLimit::~FileSizeLimit()
{
    setrlimit(RLIMIT_FSIZE, &m_saved);
    std::signal(SIGXFSZ, g_previousXfsz);
}

ReadOnlyFolder::ReadOnlyFolder(const QString &path) : m_path(path.toLocal8Bit())
{
    m_mounted = ::mount(m_path.constData(), m_path.constData(), nullptr, MS_BIND, nullptr) == 0;
    if (m_mounted)
        m_readOnly =
            ::mount(nullptr, m_path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    if (m_mounted)
        ::umount2(m_path.constData(), MNT_DETACH);
}

} // namespace QuilletTest
