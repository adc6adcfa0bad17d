#pragma once

#include "app/QuilletApplication.h"
#include "common/gAlert.h"
#include "shell/gApp.h"

#include <QColor>
#include <QList>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <functional>
#include <memory>

namespace QuilletTest {

// Points HOME and the XDG folders at a fresh temporary folder for as long as it lives, so no test
// touches the real home. Made before the application object, since Qt reads the paths once.
class TempHome
{
public:
    TempHome();
    ~TempHome();
    QString path() const { return m_dir.path(); }
    QString configFolder() const; // ~/.config
    QString dataFolder() const;   // ~/.config/Quillet3
    QString desktopFolder() const;
    QString documentsFolder() const;

private:
    QTemporaryDir m_dir;
};

// The real program of this build, and the environment it runs with on a home of its own: HOME and
// the XDG folders below home, as TempHome sets them for the test itself.
QString programPath();
QProcessEnvironment programEnvironment(const QString &home);

// Records every alert instead of showing it, and answers each with a chosen button. A standing
// message is one alert for as long as it stands: a change of it replaces its record.
class AlertSink
{
public:
    explicit AlertSink(int answer = 0);
    ~AlertSink();
    void setAnswer(int answer) { m_answer = answer; }
    const QList<gAlert::Request> &alerts() const { return m_alerts; }
    int count() const { return int(m_alerts.size()); }
    void clear() { m_alerts.clear(); }
    // Clicks away every standing message recorded, as the user would.
    void clickAway();
    // Every alert so far, message and explanation, for a failing check to print.
    QString shown() const;

private:
    QList<gAlert::Request> m_alerts;
    int m_answer;
    gAlert::Handler m_previous;
};

// Collects the program's diagnostics (its logging categories, debug level included) for as long as
// it lives; they still reach the test's output.
class MessageLog
{
public:
    MessageLog();
    ~MessageLog();
    MessageLog(const MessageLog &) = delete;
    MessageLog &operator=(const MessageLog &) = delete;
    // Every message so far, one a line.
    QString text() const;
};

// Runs the local clock in a zone (TZ, "Europe/Berlin") for as long as it lives, then puts back the
// zone that was set before (or none).
class PinnedZone
{
public:
    explicit PinnedZone(const QByteArray &zone);
    ~PinnedZone();
    PinnedZone(const PinnedZone &) = delete;
    PinnedZone &operator=(const PinnedZone &) = delete;

private:
    QByteArray m_before;
    bool m_wasSet;
};

// Waits until predicate() holds, running the event loop, at most timeoutMs. No fixed sleeps.
bool waitFor(const std::function<bool()> &predicate, int timeoutMs = 10000);

// The calling thread's own processor time in nanoseconds: what other programs on a busy machine
// run meanwhile does not count, so a cost measured with it holds under load.
qint64 threadCpuNs();

// Reads a whole text file; empty when missing.
QString readText(const QString &path);
// The whole file's bytes; empty when missing.
QByteArray readBytes(const QString &path);
// A notes file's bytes without the name of its version and the versions it names as merged (the
// "written" element after the notes, which changes at every write).
QByteArray withoutVersionNames(const QByteArray &notesFile);
// Writes bytes as the whole file, making its folder first; a failure fails the running test.
void writeBytes(const QString &path, const QByteArray &bytes);

// Runs testFunction, a test function of this program, again in a child process on a session bus of
// its own (which starts no service, so no keyring runs unless the child claims the name), with the
// environment variable childVariable set so that the function runs there instead of skipping. The
// child must exit 0 with the function passed.
void runOnPrivateSessionBus(const QString &testFunction, const QString &childVariable);
// The same with the private bus as the child's system bus as well (for stand-ins of system
// services such as NetworkManager).
void runOnPrivateSystemBus(const QString &testFunction, const QString &childVariable);
// The same inside tests/support/own-dnssd.sh (a network namespace, a system bus and an
// avahi-daemon configuration of its own; AvahiDaemon starts and stops that daemon), on a session
// bus and keyring of its own as run-test.sh gives: the child may stop its daemon while the tests
// beside it keep the test environment's. The child's malloc fills new memory (MALLOC_PERTURB_).
// The child's variable holds childValue (a row's name, say). Skips outside scripts/test-env.sh.
void runWithOwnDnsSd(const QString &testFunction, const QString &childVariable,
                     const QString &childValue = QStringLiteral("1"));

// The contrast ratio of two colours by their relative luminance (1 to 21; text wants 3 or more).
double contrast(const QColor &a, const QColor &b);

// Remembers the frame of the window kept under key as a user's move leaves it: at the point (x or y
// counted from the right or bottom edge of the primary screen's available area when negative), of
// that size. Returns the frame's text as the remembered frames keep it (rememberedFrame).
QString rememberFrameAt(const QString &key, QPoint at, const QSize &size);
// The text of the frame remembered under key (empty when none is).
QString rememberedFrame(const QString &key);

// Empty when a screen reader reads name for the object, a label shown in captionedIn (when one is
// given) has that text, and a drop-down list still tells the item it shows as its value. Otherwise
// what is wrong, for QVERIFY2.
QString accessibleNameFault(QObject *object, const QString &name, const QWidget *captionedIn);

// Empty when the alert tells of a data file's failure in words: its message names the file, its
// explanation says what was done and ends with the technical line of the tag ("XmlException Error
// <n> <tag>: ..."). Otherwise what is missing, for QVERIFY2.
QString storeAlertFault(const gAlert::Request &alert, const QString &file, const QString &tag);

// No test may start the desktop's viewer, browser or mail program: every URL the program asks the
// desktop to open is recorded here instead (installed by QUILLET_TEST_MAIN).
void installUrlSink();
QList<QUrl> openedUrls();
void clearOpenedUrls();

// No test may wait in a modal dialog of start-up: every modal show is recorded (by the dialog's
// object name) and answered by closing the dialog (installed by QUILLET_TEST_MAIN). A test that
// drives the dialog replaces the handler with gInfo::setModalHandler.
void installModalSink();
QStringList modalDialogsShown();
void clearModalDialogsShown();

// No test may hang in an alert it did not expect (a slow keyring at start-up, say): outside an
// AlertSink every alert is printed as a warning and answered with its cancel button, else its
// default one (installed by QUILLET_TEST_MAIN).
void installAlertFallback();

// The test home of the running test program.
TempHome &home();

} // namespace QuilletTest

// Like QTEST_MAIN, with the temporary home made before the application, and the program's own
// application class so its last-resort exception handling is what the tests see.
#define QUILLET_TEST_MAIN(TestObject)                                                                        \
    int main(int argc, char **argv)                                                                          \
    {                                                                                                        \
        QuilletTest::home();                                                                                 \
        QuilletApplication app(argc, argv);                                                                  \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                             \
        QuilletTest::installUrlSink();                                                                       \
        QuilletTest::installModalSink();                                                                     \
        QuilletTest::installAlertFallback();                                                                 \
        TestObject tc;                                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }
