/*
 * Reads and edits keys of the user's launcher entry as raw bytes, so that lines it does not touch
 * survive unchanged. withKey() and keyValue() work on text alone: findGroup() bounds the [Desktop
 * Entry] group and findKey() finds a line inside it. setSwitch() passes the user's copy, or else
 * the built-in text, through withKey(), replaces the file and starts the refresh. setBuiltInText()
 * has to come before a setSwitch() that finds no copy, or the new file holds only the group header
 * and that key.
 */
#include "platform/LauncherEntryFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace LauncherEntryFile {

namespace {

QByteArray &builtIn()
{
    static QByteArray text;
    return text;
}

// The [Desktop Entry] group: byte offsets of its first line after the header and of its end.
bool findGroup(const QByteArray &text, qsizetype &begin, qsizetype &end)
{
    qsizetype pos = 0;
    begin = -1;
    while (pos <= text.size()) {
        qsizetype eol = text.indexOf('\n', pos);
        if (eol < 0)
            eol = text.size();
        const QByteArray line = text.mid(pos, eol - pos).trimmed();
        if (line.startsWith('[')) {
            // The next header of any group ends the one sought; at the end of the text the group
            // ends there.
            if (begin >= 0) {
                end = pos;
                return true;
            }
            // The clamp serves a header that ends the text without a line break: for the 15 bytes
            // of "[Desktop Entry]" alone eol is 15, and begin becomes 15, not 16.
            if (line == "[Desktop Entry]")
                begin = qMin(eol + 1, text.size());
        }
        pos = eol + 1;
    }
    if (begin < 0)
        return false;
    end = text.size();
    return true;
}

// The line of key inside [begin, end): start and end offsets (end before the line break).
bool findKey(const QByteArray &text, qsizetype begin, qsizetype end, const QByteArray &key,
             qsizetype &lineStart, qsizetype &lineEnd)
{
    qsizetype pos = begin;
    while (pos < end) {
        qsizetype eol = text.indexOf('\n', pos);
        if (eol < 0 || eol > end)
            eol = end;
        const QByteArray line = text.mid(pos, eol - pos);
        const qsizetype eq = line.indexOf('=');
        // The whole name has to match, so Name[de] is not taken for Name. The first of several
        // equal keys wins.
        if (eq > 0 && line.left(eq).trimmed() == key) {
            lineStart = pos;
            lineEnd = eol;
            return true;
        }
        pos = eol + 1;
    }
    return false;
}

} // namespace

QString userCopyPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/applications/quillet.desktop");
}

void setBuiltInText(const QByteArray &text)
{
    builtIn() = text;
}

QByteArray withKey(const QByteArray &text, const QByteArray &key, const QByteArray &value)
{
    QByteArray result = text;
    qsizetype begin = 0, end = 0;
    if (!findGroup(result, begin, end)) {
        if (!result.isEmpty() && !result.endsWith('\n'))
            result += '\n';
        result += QByteArray("[Desktop Entry]\n" + key + '=' + value + '\n');
        return result;
    }
    qsizetype lineStart = 0, lineEnd = 0;
    if (findKey(result, begin, end, key, lineStart, lineEnd)) {
        // The range stops before the line break, which therefore stays.
        result.replace(lineStart, lineEnd - lineStart, QByteArray(key + '=' + value));
        return result;
    }
    // A missing key goes at the end of the group, right after its last non-empty line.
    qsizetype insertAt = begin;
    // Blank lines before the next group stay behind the new key. With a header line, "A=1", an
    // empty line and "[X]", begin is 16 and end 21, and insertAt becomes 20, right after "A=1".
    for (qsizetype pos = begin; pos < end;) {
        qsizetype eol = result.indexOf('\n', pos);
        if (eol < 0 || eol >= end)
            eol = end;
        if (!result.mid(pos, eol - pos).trimmed().isEmpty())
            insertAt = eol < result.size() ? eol + 1 : eol;
        pos = eol + 1;
    }
    QByteArray line = QByteArray(key + '=' + value + '\n');
    // The text may end without a line break; the new key must not run on from its last line.
    if (insertAt > 0 && result.at(insertAt - 1) != '\n')
        line.prepend('\n');
    result.insert(insertAt, line);
    return result;
}

QByteArray keyValue(const QByteArray &text, const QByteArray &key)
{
    qsizetype begin = 0, end = 0, lineStart = 0, lineEnd = 0;
    if (!findGroup(text, begin, end) || !findKey(text, begin, end, key, lineStart, lineEnd))
        return {};
    const QByteArray line = text.mid(lineStart, lineEnd - lineStart);
    // Split at the first equals sign, so a value that contains another one stays whole.
    return line.mid(line.indexOf('=') + 1).trimmed();
}

QString refreshProgram()
{
    return QStringLiteral("update-desktop-database");
}

bool setSwitch(const QByteArray &key, bool on)
{
    const QString path = userCopyPath();
    QByteArray text;
    QFile current(path);
    if (current.open(QIODevice::ReadOnly)) {
        text = current.read(1024 * 1024);
        current.close();
    } else {
        text = builtIn();
    }
    const QByteArray changed = withKey(text, key, on ? "1" : "0");
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // The text goes to a temporary file that takes the old one's place at commit(), so a failed
    // write leaves the old copy as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(changed) != changed.size() || !file.commit())
        return false;
    // Refresh the desktop's database of that folder only, without a shell and without waiting.
    auto *process = new QProcess(QCoreApplication::instance());
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    // finished() does not come when the program could not be started, so that case deletes the
    // process here; after a crash finished() still does it.
    QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            process->deleteLater();
    });
    process->start(refreshProgram(), {QFileInfo(path).absolutePath()});
    // The result speaks for the file only: a refresh command that cannot start still gives true.
    return true;
}

// Looks at the user's copy alone, not at the built-in text; any value other than exactly "1"
// counts as off.
bool switchOn(const QByteArray &key)
{
    QFile file(userCopyPath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return keyValue(file.read(1024 * 1024), key) == "1";
}

} // namespace LauncherEntryFile
