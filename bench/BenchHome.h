#pragma once

#include <QByteArray>
#include <QString>

// Points the program's home, configuration, data, documents and desktop folders into a folder of the
// benchmark's own, so a run never reads or writes the user's files.
inline void useBenchHome(const QString &folder)
{
    qputenv("HOME", folder.toUtf8());
    qputenv("XDG_CONFIG_HOME", (folder + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", (folder + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_DOCUMENTS_DIR", (folder + QStringLiteral("/Documents")).toUtf8());
    qputenv("XDG_DESKTOP_DIR", (folder + QStringLiteral("/Desktop")).toUtf8());
}
