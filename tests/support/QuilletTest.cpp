/*
 * Gives test programs surroundings of their own: a temporary home, sinks for log messages, alerts,
 * modal dialogs and opened addresses, and runs of a single test function in a child process. The
 * home is made by a static initializer before main, and Qt and child processes then find it
 * through environment variables. The sinks take the place of handlers that hold for the whole
 * process, so tests read back what was recorded instead of meeting a window. A child run starts
 * this same executable again with a variable set and judges it by its exit code and its PASS line.
 */
#include "QuilletTest.h"

#include "common/gWindow.h"
#include "info/gInfo.h"
#include "platform/SecretStore.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include <QAccessible>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

namespace QuilletTest {

namespace {

// HOME and the XDG folders, by where each stands below a home.
const struct
{
    const char *variable;
    const char *folder;
} kHomeFolders[] = {{"HOME", ""},
                    {"XDG_CONFIG_HOME", "/.config"},
                    {"XDG_DATA_HOME", "/.local/share"},
                    {"XDG_CACHE_HOME", "/.cache"},
                    {"XDG_STATE_HOME", "/.local/state"},
                    {"XDG_DESKTOP_DIR", "/Desktop"},
                    {"XDG_DOCUMENTS_DIR", "/Documents"}};

} // namespace

QString programPath()
{
    return qEnvironmentVariable("QUILLET_TEST_BINARY_DIR") + QStringLiteral("/src/quillet");
}

// Starts from the current environment, so variables outside the table, such as PATH or DISPLAY,
// pass on unchanged. The folders are only named here, not created.
QProcessEnvironment programEnvironment(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto &entry : kHomeFolders)
        env.insert(QString::fromLatin1(entry.variable), home + QString::fromLatin1(entry.folder));
    return env;
}

TempHome::TempHome()
{
    const QString root = m_dir.path();
    for (const auto &entry : kHomeFolders) {
        // HOME has an empty folder part, so its path is the root itself; the others lie below it,
        // such as root/.local/share.
        const QString path = root + QString::fromLatin1(entry.folder);
        QDir().mkpath(path);
        qputenv(entry.variable, path.toUtf8());
    }
    // Qt's runtime folder must be private to the user.
    const QString runtime = root + QStringLiteral("/.runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A value that is already set stays, since a session's sockets, such as Wayland's, are looked
    // for there.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
}

TempHome::~TempHome() = default;

QString TempHome::configFolder() const
{
    return path() + QStringLiteral("/.config");
}

QString TempHome::dataFolder() const
{
    return configFolder() + QStringLiteral("/Quillet3");
}

QString TempHome::desktopFolder() const
{
    return path() + QStringLiteral("/Desktop");
}

QString TempHome::documentsFolder() const
{
    return path() + QStringLiteral("/Documents");
}

namespace {

// Shared by the MessageLog objects and the message handler. The mutex guards the fields because Qt
// calls the handler on whichever thread logs.
struct CollectedMessages
{
    QMutex mutex;
    QString text;
    QtMessageHandler previous = nullptr;
    int users = 0;
};

CollectedMessages &collected()
{
    static CollectedMessages messages;
    return messages;
}

void collectMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    CollectedMessages &c = collected();
    QtMessageHandler previous = nullptr;
    {
        // The earlier handler is copied under the lock but called after it is released, so its own
        // work, such as writing to standard error, does not hold up other threads or text().
        QMutexLocker lock(&c.mutex);
        c.text += QString::fromUtf8(context.category ? context.category : "") + QStringLiteral(": ") +
                  message + QLatin1Char('\n');
        previous = c.previous;
    }
    if (previous)
        previous(type, context, message);
}

} // namespace

MessageLog::MessageLog()
{
    CollectedMessages &c = collected();
    QMutexLocker lock(&c.mutex);
    // A new log empties the shared text, also for a log that is still alive. Only the first user
    // installs the handler: a second install would return collectMessage as the earlier one, and
    // it would then call itself without end.
    c.text.clear();
    if (c.users++ == 0)
        c.previous = qInstallMessageHandler(collectMessage);
    QLoggingCategory::setFilterRules(QStringLiteral("quillet.*=true"));
}

MessageLog::~MessageLog()
{
    CollectedMessages &c = collected();
    QMutexLocker lock(&c.mutex);
    if (--c.users == 0)
        qInstallMessageHandler(c.previous);
    gApp::gAppApplyLoggingRules();
}

QString MessageLog::text() const
{
    CollectedMessages &c = collected();
    QMutexLocker lock(&c.mutex);
    return c.text;
}

AlertSink::AlertSink(int answer) : m_answer(answer)
{
    // The handler holds this object's address, and the destructor puts back whatever handler was
    // found here. Sinks that overlap must therefore end in the reverse order of their making, or a
    // dead one would be called.
    m_previous = gAlert::setHandler([this](const gAlert::Request &request) {
        if (request.update) {
            // An update overwrites the newest alert with the same standing key; without a match it
            // is added like a new one. After an alert with key k and another without a key, an
            // update of k leaves two entries, the first of them changed.
            for (qsizetype i = m_alerts.size() - 1; i >= 0; --i) {
                if (m_alerts.at(i).standingKey == request.standingKey) {
                    m_alerts[i] = request;
                    return m_answer;
                }
            }
        }
        m_alerts << request;
        return m_answer;
    });
}

void AlertSink::clickAway()
{
    for (const gAlert::Request &alert : std::as_const(m_alerts)) {
        if (!alert.standingKey.isEmpty())
            gAlert::dismiss(alert.standingKey);
    }
}

AlertSink::~AlertSink()
{
    gAlert::setHandler(std::move(m_previous));
}

QString AlertSink::shown() const
{
    QStringList lines;
    for (const gAlert::Request &alert : m_alerts)
        lines << QStringLiteral("\"%1\" / \"%2\"").arg(alert.message, alert.explanation);
    return lines.join(QStringLiteral("; "));
}

// Returns at the first check that fails, and empty text when the alert is right. The explanation
// needs two or more paragraphs parted by a blank line. For tag "note", a last paragraph that
// begins "XmlParseException Error 5 note: " passes: \w* takes "Parse" and the capture takes
// "note".
QString storeAlertFault(const gAlert::Request &alert, const QString &file, const QString &tag)
{
    if (!alert.message.contains(file))
        return QStringLiteral("the message does not name ") + file + QStringLiteral(": ") + alert.message;
    const QStringList paragraphs = alert.explanation.split(QStringLiteral("\n\n"));
    if (paragraphs.size() < 2 || paragraphs.first().trimmed().isEmpty())
        return QStringLiteral("no words on what was done before the detail: ") + alert.explanation;
    static const QRegularExpression technical(QStringLiteral("^Xml\\w*Exception Error \\d+ (\\S+): "));
    const QRegularExpressionMatch match = technical.match(paragraphs.last());
    if (!match.hasMatch() || match.captured(1) != tag)
        return QStringLiteral("the last paragraph is not the technical line of ") + tag +
               QStringLiteral(": ") + paragraphs.last();
    return {};
}

QString rememberFrameAt(const QString &key, QPoint at, const QSize &size)
{
    // A negative coordinate counts back from the right or bottom edge. QRect::right() is left +
    // width - 1, so in an area 1920 wide that starts at 0, x = -100 becomes 1919 - 100 = 1819.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    if (at.x() < 0)
        at.setX(area.right() + at.x());
    if (at.y() < 0)
        at.setY(area.bottom() + at.y());
    // Never shown; it only carries the geometry to gWinCoordSet().
    QWidget earlier;
    earlier.setGeometry(QRect(at, size));
    gWindow::gWinCoordSet(key, &earlier);
    return rememberedFrame(key);
}

QString rememberedFrame(const QString &key)
{
    // The two lists belong together by index. An unknown key gives index -1, for which value()
    // returns an empty string instead of failing.
    return gWindow::gWinCoord().value(gWindow::gWinCoordName().indexOf(key));
}

QString accessibleNameFault(QObject *object, const QString &name, const QWidget *captionedIn)
{
    if (!object)
        return QStringLiteral("no such control");
    QAccessibleInterface *described = QAccessible::queryAccessibleInterface(object);
    if (!described)
        return QStringLiteral("no accessible interface");
    const QString read = described->text(QAccessible::Name);
    if (read != name)
        return QStringLiteral("read as \"%1\", not \"%2\"").arg(read, name);
    if (captionedIn) {
        const QList<QLabel *> labels = captionedIn->findChildren<QLabel *>();
        // isVisibleTo() asks whether the label would show if captionedIn did, so the check also
        // works while the window is not on screen.
        if (std::none_of(labels.cbegin(), labels.cend(), [&](const QLabel *label) {
                return label->isVisibleTo(captionedIn) && label->text() == read;
            }))
            return QStringLiteral("no label shows \"%1\"").arg(read);
    }
    // A combo box must also report its current item as its value, or a screen reader would not
    // speak the choice.
    if (auto *list = qobject_cast<QComboBox *>(object);
        list && described->text(QAccessible::Value) != list->currentText())
        return QStringLiteral("the list's value is \"%1\", not its item \"%2\"")
            .arg(described->text(QAccessible::Value), list->currentText());
    return {};
}

// The WCAG contrast ratio, the same for either order of the colours; alpha plays no part. Equal
// colours give 1, and black on white gives (1 + 0.05) / (0 + 0.05) = 21.
double contrast(const QColor &a, const QColor &b)
{
    auto lum = [](const QColor &c) {
        auto ch = [](double v) {
            v /= 255.0;
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * ch(c.red()) + 0.7152 * ch(c.green()) + 0.0722 * ch(c.blue());
    };
    const double la = lum(a), lb = lum(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// qgetenv() gives the same empty bytes for an unset and an empty TZ, which the C library treats
// differently, so whether it was set is kept apart. Without tzset() the C library could go on
// using the zone it read before.
PinnedZone::PinnedZone(const QByteArray &zone)
    : m_before(qgetenv("TZ")), m_wasSet(qEnvironmentVariableIsSet("TZ"))
{
    qputenv("TZ", zone);
    tzset();
}

PinnedZone::~PinnedZone()
{
    if (m_wasSet)
        qputenv("TZ", m_before);
    else
        qunsetenv("TZ");
    tzset();
}

// Counts the processor time of the calling thread alone, so sleeping and the work of other threads
// do not enter. 2 s and 500 ns give 2000000500.
qint64 threadCpuNs()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The predicate is tried before the clock is read, so one that already holds passes even with a
// timeout of 0. qWait() runs the event loop between tries, which lets timers and sockets that the
// predicate depends on go on.
bool waitFor(const std::function<bool()> &predicate, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!predicate()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QTest::qWait(10);
    }
    return true;
}

// A file that cannot be opened reads like an empty one; a test that must tell them apart has to
// check for the file itself.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray withoutVersionNames(const QByteArray &notesFile)
{
    // The self-closing form has to stand first: otherwise "<written/>" would count as an opening
    // tag and the match would run on to a later "</written>". The dot does not match a newline, so
    // an element with content is removed only when that content stays on one line.
    static const QRegularExpression written(QStringLiteral("<written[^>]*/>|<written[^>]*>.*?</written>"));
    return QString::fromUtf8(notesFile).remove(written).toUtf8();
}

// A failed check here returns from this function, not from the test that called it; the failure is
// recorded, but the caller runs on.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate),
             qPrintable(path + QStringLiteral(": ") + file.errorString()));
    QCOMPARE(file.write(bytes), bytes.size());
}

namespace {

// The child ran and exited 0 with the function passed. Otherwise its whole output goes to standard
// error (a failure's message is cut short).
void expectPassed(QProcess &child, const QString &testFunction, int timeoutMs)
{
    // After a timeout the child is still running; the caller's QProcess kills it when it is
    // destroyed.
    const bool ended = child.waitForFinished(timeoutMs);
    const QByteArray output = child.readAllStandardOutput() + child.readAllStandardError();
    // Passed, not skipped: a child that did not see its variable skips and exits 0 too.
    const QRegularExpression passed(QStringLiteral("^PASS   : \\w+::") +
                                        QRegularExpression::escape(testFunction) + QStringLiteral("\\(\\)$"),
                                    QRegularExpression::MultilineOption);
    // The verdict is worked out before the checks below because the first one that fails returns,
    // and the whole output must be printed by then. The checks then repeat its parts to tell which
    // one failed.
    const bool ok = ended && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 &&
                    passed.match(QString::fromUtf8(output)).hasMatch();
    if (!ok)
        QTextStream(stderr) << "---- the child's output ----\n" << output << "---- its end ----\n";
    QVERIFY2(ended, "the child did not end in time");
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
    QVERIFY2(passed.match(QString::fromUtf8(output)).hasMatch(), output.constData());
}

// Starts this executable again for testFunction alone, with childVariable set to 1. The test must
// look at that variable before it calls this, or each child would start another one.
void runOnPrivateBus(const QString &testFunction, const QString &childVariable, bool asSystemBus)
{
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-run-session")).isEmpty())
        QSKIP("dbus-run-session is not installed");
    // Declared before the child, so the folder with the bus configuration is removed only after
    // the child is gone.
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("session.conf"));
    writeBytes(config, "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\" "
                       "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                       "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>"
                       "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                       "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(childVariable, QStringLiteral("1"));
    child.setProcessEnvironment(env);
    // For the system bus a shell goes in front, because the bus address exists only inside
    // dbus-run-session and has to be copied there. The extra "sh" fills $0, which leaves the
    // executable and the function as "$@".
    QStringList command{QCoreApplication::applicationFilePath(), testFunction};
    // The private bus stands in for the system bus too.
    if (asSystemBus)
        command =
            QStringList{QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                        QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS=\"$DBUS_SESSION_BUS_ADDRESS\" exec \"$@\""),
                        QStringLiteral("sh")} +
            command;
    child.start(QStringLiteral("dbus-run-session"),
                QStringList{QStringLiteral("--config-file=") + config, QStringLiteral("--")} + command);
    expectPassed(child, testFunction, 120000);
}

} // namespace

void runOnPrivateSessionBus(const QString &testFunction, const QString &childVariable)
{
    runOnPrivateBus(testFunction, childVariable, false);
}

void runOnPrivateSystemBus(const QString &testFunction, const QString &childVariable)
{
    runOnPrivateBus(testFunction, childVariable, true);
}

// The same kind of child run, started through two scripts instead of a private bus. The value is
// passed on as well, so the child can tell one case from another.
void runWithOwnDnsSd(const QString &testFunction, const QString &childVariable, const QString &childValue)
{
    if (qEnvironmentVariableIsEmpty("QUILLET_TEST_ENV"))
        QSKIP("needs scripts/test-env.sh (root, for a network namespace of its own)");
    const QString support = QStringLiteral(QUILLET_TEST_SUPPORT_DIR);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(childVariable, childValue);
    // glibc's malloc fills what it hands out, so a library that reads memory it never set (as
    // Avahi's compatibility layer did when its daemon went) fails there every time, not now and then.
    env.insert(QStringLiteral("MALLOC_PERTURB_"), QStringLiteral("165"));
    child.setProcessEnvironment(env);
    child.start(
        support + QStringLiteral("/own-dnssd.sh"),
        {support + QStringLiteral("/run-test.sh"), QCoreApplication::applicationFilePath(), testFunction});
    expectPassed(child, testFunction, 280000);
}

QString readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

namespace {

class UrlSink : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

UrlSink *urlSink()
{
    // Never deleted, so the receiver registered with QDesktopServices stays valid while other
    // static objects are destroyed at exit.
    static UrlSink *sink = new UrlSink;
    return sink;
}

} // namespace

void installUrlSink()
{
    // Qt calls the slot by its name, so UrlSink has to be a QObject with a slot named open.
    // Addresses with other schemes are not caught here.
    for (const char *scheme : {"file", "http", "https", "mailto"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), urlSink(), "open");
}

namespace {
QStringList &modalShows()
{
    static QStringList shows;
    return shows;
}
} // namespace

void installModalSink()
{
    // Takes the dialog's object name and rejects it at once, so the code that opened it goes on as
    // if it had been cancelled.
    gInfo::setModalHandler([](QDialog *dialog) {
        modalShows() << dialog->objectName();
        dialog->reject();
        return int(QDialog::Rejected);
    });
}

void installAlertFallback()
{
    gAlert::setHandler([](const gAlert::Request &request) {
        qWarning("an alert the test did not expect, answered by itself: %s %s",
                 qUtf8Printable(request.message), qUtf8Printable(request.explanation));
        // With cancelButton 1 the answer is 1; with -1, no cancel button, it is button 0.
        return request.cancelButton >= 0 ? request.cancelButton : 0;
    });
}

QStringList modalDialogsShown()
{
    return modalShows();
}

void clearModalDialogsShown()
{
    modalShows().clear();
}

QList<QUrl> openedUrls()
{
    return urlSink()->urls;
}

void clearOpenedUrls()
{
    urlSink()->urls.clear();
}

TempHome &home()
{
    // Made at the first call, so a static initializer elsewhere that calls home() early also gets
    // a finished home.
    static TempHome instance;
    return instance;
}

namespace {

// Every test program gets its home before main runs, also one started with QTEST_MAIN: Qt reads
// HOME when a store first asks for a folder, and a home made later would leave the notes file in the
// real one, shared by all test programs running at the same time.
const bool s_homeBeforeMain = (home(), true);

// The keyring's answering limit (3 s) is made for a desktop at rest; a keyring on a machine that runs
// many sanitized test programs at once answers later, and giving up would fail tests that are about
// something else. Tests of the give-up set their own limits.
const bool s_patientKeyring = (SecretStore::setWaitLimits({30000, 20000}), true);

} // namespace

} // namespace QuilletTest

#include "QuilletTest.moc"
