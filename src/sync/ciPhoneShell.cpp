/*
 * Drives sftp like a typist: it reads the output and writes the next line when a known text shows.
 * Run starts the program; onOutput passes each piece to feed, which updates the status values and
 * returns the lines to write. The password prompt comes first, then the first sftp prompt, which
 * triggers the get; cmd_PutNoteFile and Logoff are called from outside. A transfer status is 0
 * before the command, 1 while it runs and 2 when it succeeded. The first failure passed to end is
 * kept, and from then on feed only gathers output.
 */
#include "sync/ciPhoneShell.h"
#include "common/LogCategories.h"

#include "common/gAppBase.h"
#include "platform/PtyProcess.h"
#include "sync/giPhone.h"

#include <QFile>

namespace {

const QByteArray kRefused = "Permission denied";
const QByteArray kHostKeyChanged = "REMOTE HOST IDENTIFICATION HAS CHANGED";
const QByteArray kHostKeyFailed = "Host key verification failed";
// sftp's answer to a get of a file that is not there: File "<path>" not found.
const QByteArray kNotFound = "\" not found.";
// Left open at the end, since ssh asks "(yes/no)" or "(yes/no/[fingerprint])".
const QByteArray kQuestion = "(yes/no";
const QByteArray kPrompt = "sftp> ";
// Ten characters in lower case, matching the right(10).toLower() in feed; change them together.
const QByteArray kPasswordPrompt = "password: ";

} // namespace

ciPhoneShell::ciPhoneShell(QObject *parent) : QObject(parent)
{
    m_limit.setSingleShot(true);
    connect(&m_limit, &QTimer::timeout, this, [this] {
        if (status_logoff == 0)
            end(Ended::TimedOut);
    });
    m_step.setSingleShot(true);
    connect(&m_step, &QTimer::timeout, this, &ciPhoneShell::runLogoffStep);
}

ciPhoneShell::~ciPhoneShell()
{
    password.fill(QLatin1Char(' '));
    password.clear();
}

bool ciPhoneShell::Run()
{
    const QStringList arguments = giPhone::iPhoneSftpArguments(user, ip);
    // An empty list means that the user or address was refused. A line break in the password would
    // end the typed line early, so control characters are refused too.
    if (arguments.isEmpty() || !giPhone::iPhonePasswordValid(password)) {
        end(Ended::NotStarted);
        return false;
    }
    m_process = new PtyProcess(this);
    connect(m_process, &PtyProcess::readyRead, this, &ciPhoneShell::onOutput);
    connect(m_process, &PtyProcess::finished, this, &ciPhoneShell::onFinished);
    if (!m_process->start(QStringLiteral("sftp"), arguments, giPhone::iPhoneDataFolder())) {
        gApp::gAppLogInfo(lcSync(),
                          QStringLiteral("Phone sync: sftp could not start: ") + m_process->errorString());
        end(Ended::Unreachable);
        return false;
    }
    // Covers the whole log-on; cmd_GetNoteFile restarts the timer with the transfer limit.
    m_limit.start(firstPromptMs);
    return true;
}

bool ciPhoneShell::processRunning() const
{
    return m_process && m_process->isRunning();
}

// Unlike end, this records no reason and emits nothing; the disconnect keeps onFinished from
// running.
void ciPhoneShell::Kill()
{
    m_limit.stop();
    m_step.stop();
    if (m_process) {
        m_process->disconnect(this);
        delete m_process; // kills the group and reaps it
        m_process = nullptr;
    }
}

void ciPhoneShell::writeLine(const QByteArray &line)
{
    if (m_process)
        m_process->write(line + '\n');
}

void ciPhoneShell::onOutput(const QByteArray &piece)
{
    // Only what the phone's programs print is logged; the password is never among it, since it is
    // written only while the terminal does not echo.
    if (gApp::gAppDebug())
        gApp::gAppDebugLog(QString::fromUtf8(piece));
    const bool echoOff = m_process && m_process->echoOff();
    const QList<QByteArray> answers = feed(piece, echoOff);
    for (const QByteArray &line : answers)
        writeLine(line);
    emit changed();
}

// searchedTo counts from the session's start, not from the front of buffer. With 70000 bytes
// searched and 5000 dropped, an 8-byte text is sought from 69992 - 5000 = 64992. The max keeps the
// start from falling before the buffer.
bool ciPhoneShell::found(const QByteArray &text, qint64 &searchedTo) const
{
    // A text split across two pieces is found: the search starts a text's length before where the
    // last one ended.
    const qint64 from = std::max(searchedTo - qint64(text.size()), m_dropped) - m_dropped;
    const qsizetype at = buffer.indexOf(text, qsizetype(from));
    searchedTo = m_dropped + buffer.size();
    return at >= 0;
}

QList<QByteArray> ciPhoneShell::feed(const QByteArray &piece, bool echoOff)
{
    QList<QByteArray> answers;
    buffer.append(piece);
    // With 70000 bytes the first 4464 go and m_dropped grows by as much, so positions counted from
    // the session's start stay valid.
    if (buffer.size() > kBufferLimit) {
        const qsizetype cut = buffer.size() - kBufferLimit;
        buffer.remove(0, cut);
        m_dropped += cut;
    }
    if (status_ended != Ended::None || m_loggingOff)
        return answers;

    // Judged before the password prompt, so a piece that holds both gets no password.
    if (found(kHostKeyChanged, m_hostKeySearched) || buffer.contains(kHostKeyFailed)) {
        end(Ended::HostKey);
        return answers;
    }
    // A question that still comes (the known-hosts file cannot be written) is never answered yes.
    if (found(kQuestion, m_questionSearched))
        answers << QByteArray("no");
    // Counts as a refused log-on only before the get; later the same words can concern a file, and
    // the transfer checks below decide.
    if (status_getnotefile == 0 && found(kRefused, m_refusalSearched)) {
        status_permissiondenied = 1;
        return answers;
    }

    const QByteArray tail = buffer.right(10).toLower();
    // The password goes out once, only when the output ends in the prompt and the echo is off.
    if (status_sendpassword == 0 && tail == kPasswordPrompt && echoOff) {
        answers << cmd_SendPassword();
        return answers;
    }

    // Only a prompt at the very end means that sftp is waiting for a command.
    if (!buffer.endsWith(kPrompt))
        return answers;
    // Counted from the session's start, like m_commandMark. The name hides the method, hence
    // this->end below.
    const qint64 end = m_dropped + buffer.size();
    auto sinceCommand = [this] {
        // If the mark itself has been cut from the buffer, all that is left counts as the reply.
        return buffer.mid(qsizetype(std::max<qint64>(m_commandMark - m_dropped, 0)));
    };
    // Once a command is sent, a prompt counts only with output past the mark; otherwise the prompt
    // that was there before the command would pass for its end.
    if (status_getnotefile == 0) {
        answers << cmd_GetNoteFile();
    } else if (status_getnotefile == 1 && end > m_commandMark) {
        m_limit.stop();
        const QByteArray reply = sinceCommand();
        if (reply.contains("100%"))
            status_getnotefile = 2;
        else if (reply.contains(kNotFound))
            this->end(Ended::Unusable);
        else
            this->end(Ended::CopyFailed);
    } else if (status_putnotefile == 1 && end > m_commandMark) {
        m_limit.stop();
        if (sinceCommand().contains("100%"))
            status_putnotefile = 2;
        else
            this->end(Ended::CopyFailed);
    }
    return answers;
}

QByteArray ciPhoneShell::kPhonesPath()
{
    return QByteArray(giPhone::kPhoneNotesPath);
}

QByteArray ciPhoneShell::cmd_SendPassword()
{
    status_sendpassword = 1;
    return password.toUtf8();
}

QByteArray ciPhoneShell::cmd_GetNoteFile()
{
    status_getnotefile = 1;
    // Only output after this point is judged, so a "100%" from an earlier transfer cannot count
    // for this one.
    m_commandMark = m_dropped + buffer.size();
    m_limit.start(transferMs);
    return QByteArray("get ") + kPhonesPath() + QByteArray(" notes.db");
}

// Call it once status_getnotefile is 2: feed looks at the put only when the get is neither due nor
// running. It writes the line itself, as no feed call is there to return it.
void ciPhoneShell::cmd_PutNoteFile()
{
    writeLine(QByteArray("put notes.db ") + kPhonesPath());
    status_putnotefile = 1;
    m_commandMark = m_dropped + buffer.size();
    m_limit.start(transferMs);
}

QStringList ciPhoneShell::fontLines() const
{
    const QString folders[] = {QStringLiteral("/System/Library/Fonts/"),
                               QStringLiteral("/System/Library/Fonts/Cache/")};
    const QString faces[] = {QStringLiteral("MarkerFeltThin.ttf"), QStringLiteral("MarkerFeltWide.ttf")};
    // Arial renames MarkerFeltThin.ttf to DisabledMarkerFeltThin.ttf, any other font renames it
    // back. A rename whose source is missing does no harm to the log-off, since feed no longer
    // judges replies.
    const bool off = font2use.compare(QLatin1String("Arial"), Qt::CaseInsensitive) == 0;
    QStringList lines;
    for (const QString &folder : folders) {
        for (const QString &face : faces) {
            const QString on = folder + face;
            const QString disabled = folder + QStringLiteral("Disabled") + face;
            lines << (off ? QStringLiteral("rename ") + on + QLatin1Char(' ') + disabled
                          : QStringLiteral("rename ") + disabled + QLatin1Char(' ') + on);
        }
    }
    return lines;
}

void ciPhoneShell::Logoff()
{
    m_limit.stop();
    // Set before the first line is written, so neither its output nor the end of sftp is taken for
    // a failure.
    m_loggingOff = true;
    m_logoffLines = fontLines();
    m_logoffLines << QStringLiteral("exit");
    m_logoffStep = 0;
    runLogoffStep();
}

// Writes one line per pause without waiting for replies. With four renames, "exit" and pauses of
// 1000 ms, the lines go out at 0 to 4 seconds and status_logoff becomes 1 at 6.
void ciPhoneShell::runLogoffStep()
{
    if (m_logoffStep < m_logoffLines.size()) {
        writeLine(m_logoffLines.at(m_logoffStep++).toUtf8());
        m_step.start(pauseMs);
        return;
    }
    // One more pause after "exit"; the extra increment makes the next call the last.
    if (m_logoffStep == m_logoffLines.size()) {
        ++m_logoffStep;
        m_step.start(pauseMs);
        return;
    }
    // sftp has had its time to leave; what is still running goes.
    if (processRunning())
        QTimer::singleShot(exitWaitMs, this, [this] {
            // Kill may have removed the process during the wait.
            if (m_process)
                m_process->stop();
        });
    status_logoff = 1;
    emit changed();
}

void ciPhoneShell::onFinished()
{
    if (m_loggingOff || status_ended != Ended::None)
        return;
    // Searches the whole buffer, because the positions kept by found may already lie past the
    // text.
    if (buffer.contains(kHostKeyChanged) || buffer.contains(kHostKeyFailed))
        end(Ended::HostKey);
    else if (status_getnotefile == 0 && buffer.contains(kRefused))
        status_permissiondenied = 1;
    else if (status_getnotefile == 1 || status_putnotefile == 1)
        end(Ended::CopyFailed);
    else
        end(Ended::Unreachable);
    emit changed();
}

void ciPhoneShell::end(Ended reason)
{
    if (status_ended != Ended::None)
        return;
    // Set before the process is stopped, so onFinished sees a run already ended and adds no second
    // reason.
    status_ended = reason;
    m_limit.stop();
    if (m_process)
        m_process->stop();
    emit changed();
}

QString ciPhoneShell::endedText(Ended reason)
{
    switch (reason) {
    case Ended::Refused: return QStringLiteral("Permission denied!");
    case Ended::HostKey: return gApp::gAppLocalizeGet(QStringLiteral("Host key changed!"));
    case Ended::Unreachable:
    case Ended::NotStarted: return gApp::gAppLocalizeGet(QStringLiteral("Phone not reachable!"));
    case Ended::TimedOut: return gApp::gAppLocalizeGet(QStringLiteral("Timed out!"));
    case Ended::CopyFailed: return gApp::gAppLocalizeGet(QStringLiteral("Copy failed!"));
    case Ended::Unusable: return gApp::gAppLocalizeGet(QStringLiteral("Notes database not usable!"));
    // None gives an empty text. Without a default branch the compiler can warn about a new value
    // that has no text.
    case Ended::None: break;
    }
    return {};
}
