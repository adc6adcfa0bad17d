#pragma once

#include <exception>

#include <QByteArray>
#include <QString>
#include <QStringList>

// The program's exceptions. Every class carries a message, an error number and the call stack
// at the point where it was made, so a report in the debug log can say where it came from.
class RuntimeException : public std::exception
{
public:
    explicit RuntimeException(const QString &message = {}, int errorNumber = 0);
    ~RuntimeException() override;

    const char *what() const noexcept override;
    virtual QString className() const { return QStringLiteral("RuntimeException"); }

    QString Message() const { return m_message; }
    int ErrorNumber() const { return m_errorNumber; }
    // Readable frames of the native call stack, innermost first.
    QStringList Stack() const { return m_stack; }

private:
    QString m_message;
    int m_errorNumber = 0;
    QStringList m_stack;
    QByteArray m_what;
};

#define QUILLET_DECLARE_EXCEPTION(Name, Base)                                                                \
    class Name : public Base                                                                                 \
    {                                                                                                        \
    public:                                                                                                  \
        using Base::Base;                                                                                    \
        QString className() const override { return QStringLiteral(#Name); }                                 \
    };

QUILLET_DECLARE_EXCEPTION(IllegalCastException, RuntimeException)
QUILLET_DECLARE_EXCEPTION(IllegalLockingException, RuntimeException)
QUILLET_DECLARE_EXCEPTION(InvalidParentException, RuntimeException)
QUILLET_DECLARE_EXCEPTION(KeyNotFoundException, RuntimeException)
QUILLET_DECLARE_EXCEPTION(NilObjectException, RuntimeException)
QUILLET_DECLARE_EXCEPTION(NoOpenTransportException, RuntimeException)
QUILLET_DECLARE_EXCEPTION(OutOfBoundsException, RuntimeException)
QUILLET_DECLARE_EXCEPTION(OutOfMemoryException, RuntimeException)
QUILLET_DECLARE_EXCEPTION(RegExException, RuntimeException)
QUILLET_DECLARE_EXCEPTION(RegExSearchPatternException, RegExException)
QUILLET_DECLARE_EXCEPTION(ServiceNotAvailableException, RuntimeException)
QUILLET_DECLARE_EXCEPTION(ShellNotAvailableException, RuntimeException)
QUILLET_DECLARE_EXCEPTION(ShellNotRunningException, RuntimeException)
QUILLET_DECLARE_EXCEPTION(StackOverflowException, RuntimeException)
QUILLET_DECLARE_EXCEPTION(ThreadAlreadyRunningException, RuntimeException)
QUILLET_DECLARE_EXCEPTION(TypeMismatchException, RuntimeException)
QUILLET_DECLARE_EXCEPTION(UnsupportedFormatException, RuntimeException)

#undef QUILLET_DECLARE_EXCEPTION

// The name a report gives an exception: the most specific of our classes, a sensible equivalent
// for the standard library's own exceptions, "RuntimeException" for anything else.
QString exceptionClassName(const std::exception &e);
QString exceptionMessage(const std::exception &e);
int exceptionErrorNumber(const std::exception &e);
QStringList exceptionStack(const std::exception &e);
