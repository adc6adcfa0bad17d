/*
 * Writes and removes the desktop entry that starts the program at login. install() first clears
 * earlier entries through removeAll(), then writes one holding the kMarker line. removeAll()
 * deletes only files that have both a name beginning with quillet and that line, so changing the
 * marker would leave earlier entries in place.
 */
#include "platform/AutostartEntry.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace AutostartEntry {

namespace {

const QByteArray kMarker = "X-Quillet-Autostart=true";

bool carriesMarker(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Autostart entries are small; a huge file is not one of ours.
    const QByteArray text = file.read(64 * 1024);
    for (const QByteArray &line : text.split('\n')) {
        // trimmed() also drops a carriage return, so Windows line endings still match.
        if (line.trimmed() == kMarker)
            return true;
    }
    return false;
}

} // namespace

QString folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart");
}

QString ownEntryPath()
{
    return folder() + QStringLiteral("/quillet.desktop");
}

QString execValue(const QString &program)
{
    // Desktop Entry quoting: a path with reserved characters goes in double quotes, with
    // ", `, $ and \ escaped by a backslash; inside the Exec value a backslash is itself escaped.
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool quote = false;
    for (const QChar c : program)
        quote = quote || reserved.contains(c);
    if (!quote)
        return program;
    QString escaped;
    for (const QChar c : program) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    // For /opt/my $app the escaped text is /opt/my \$app; with quotes and the doubling below the
    // result is "/opt/my \\$app".
    QString value = QLatin1Char('"') + escaped + QLatin1Char('"');
    // The string-value rules then double every backslash.
    value.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    return value;
}

QStringList removeAll()
{
    QStringList removed;
    const QDir dir(folder());
    const QStringList names = dir.entryList({QStringLiteral("*.desktop")}, QDir::Files | QDir::Hidden);
    for (const QString &name : names) {
        if (!name.startsWith(QLatin1String("quillet"), Qt::CaseInsensitive))
            continue;
        const QString path = dir.filePath(name);
        // The marker is checked before the removal, and a file that could not be removed is not
        // listed.
        if (carriesMarker(path) && QFile::remove(path))
            removed << path;
    }
    return removed;
}

bool install(const QString &program)
{
    // An earlier entry under another name, such as quillet-old.desktop, would otherwise start the
    // program as well.
    removeAll();
    if (!QDir().mkpath(folder()))
        return false;
    QSaveFile file(ownEntryPath());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Quillet\n"
                                        "Comment=Sticky notes on your desktop\n"
                                        "Exec=") +
                         execValue(program) +
                         QStringLiteral("\n"
                                        "Icon=quillet\n"
                                        "Terminal=false\n") +
                         QString::fromLatin1(kMarker) + QLatin1Char('\n');
    file.write(text.toUtf8());
    // QSaveFile puts the file in place only here. A failed write makes commit() return false, so
    // the result of write() needs no test.
    return file.commit();
}

} // namespace AutostartEntry
