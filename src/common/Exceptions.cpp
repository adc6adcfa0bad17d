/*
 * Captures a readable call stack whenever one of the program's exceptions is constructed, and
 * answers report queries about any std::exception. The constructor stores message, number and
 * stack once, so later queries only read them. The free functions use dynamic_cast to tell the
 * program's own classes from foreign ones, which get substitute values.
 */
#include "common/Exceptions.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <stdexcept>
#include <typeinfo>

namespace {

// Turns one line of backtrace_symbols() ("binary(_ZN3fooEv+0x12) [0x...]") into the demangled name.
QString demangledFrame(const char *raw)
{
    const QByteArray line(raw);
    const int open = line.indexOf('(');
    const int plus = line.indexOf('+', open);
    // In "binary(_ZN3fooEv+0x12)" open is 6 and plus is 16, giving the 9 characters between;
    // "binary(+0x12)" has no symbol, so the whole line is kept.
    if (open < 0 || plus <= open + 1)
        return QString::fromLocal8Bit(line);
    const QByteArray mangled = line.mid(open + 1, plus - open - 1);
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence std::free as deleter.
    std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(mangled.constData(), nullptr, nullptr, &status), &std::free);
    if (status == 0 && name)
        return QString::fromUtf8(name.get());
    return QString::fromLatin1(mangled);
}

QStringList captureStack()
{
    void *frames[48];
    const int count = backtrace(frames, 48);
    QStringList result;
    // The strings live inside the one block that backtrace_symbols allocates, so only the array is
    // freed; demangledFrame copies what it needs.
    std::unique_ptr<char *, decltype(&std::free)> symbols(backtrace_symbols(frames, count), &std::free);
    if (!symbols)
        return result;
    // Skip the frames of the capture itself and of the exception's constructors.
    for (int i = 0; i < count; ++i) {
        const QString frame = demangledFrame(symbols.get()[i]);
        if (frame.contains(QLatin1String("captureStack")) || frame.contains(QLatin1String("Exception::")))
            continue;
        result << frame;
    }
    return result;
}

} // namespace

RuntimeException::RuntimeException(const QString &message, int errorNumber)
    : m_message(message), m_errorNumber(errorNumber), m_stack(captureStack()), m_what(message.toUtf8())
{}

RuntimeException::~RuntimeException() = default;

const char *RuntimeException::what() const noexcept
{
    // Points into m_what, so it stays valid only while this exception lives and is not assigned
    // to.
    return m_what.constData();
}

QString exceptionClassName(const std::exception &e)
{
    if (const auto *own = dynamic_cast<const RuntimeException *>(&e))
        return own->className();
    if (dynamic_cast<const std::bad_alloc *>(&e))
        return QStringLiteral("OutOfMemoryException");
    if (dynamic_cast<const std::out_of_range *>(&e))
        return QStringLiteral("OutOfBoundsException");
    if (dynamic_cast<const std::bad_cast *>(&e))
        return QStringLiteral("IllegalCastException");
    return QStringLiteral("RuntimeException");
}

QString exceptionMessage(const std::exception &e)
{
    if (const auto *own = dynamic_cast<const RuntimeException *>(&e))
        return own->Message();
    return QString::fromUtf8(e.what());
}

int exceptionErrorNumber(const std::exception &e)
{
    if (const auto *own = dynamic_cast<const RuntimeException *>(&e))
        return own->ErrorNumber();
    // Foreign exceptions carry no number, so 0 also stands for "none given".
    return 0;
}

QStringList exceptionStack(const std::exception &e)
{
    if (const auto *own = dynamic_cast<const RuntimeException *>(&e))
        return own->Stack();
    return {};
}
