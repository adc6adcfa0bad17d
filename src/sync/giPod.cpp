#include "sync/giPod.h"

#include "app/ConnectionPoints.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace giPod {

namespace {

QStringList &testRoots()
{
    static QStringList roots;
    return roots;
}

// A folder passes when it may be read and written.
bool accessible(const QString &path)
{
    const QFileInfo info(path);
    return info.isDir() && info.isReadable() && info.isWritable();
}

} // namespace

QStringList iPodVolumeRoots()
{
    if (!testRoots().isEmpty())
        return testRoots();
    QStringList roots;
    const QString system = QStorageInfo::root().rootPath();
    roots << system;
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        if (volume.isValid() && volume.isReady() && volume.rootPath() != system)
            roots << volume.rootPath();
    }
    return roots;
}

QString iPodVolumeText(int index)
{
    const QStringList roots = iPodVolumeRoots();
    if (index < 0 || index >= roots.size())
        return {};
    QString name = QStorageInfo(roots.at(index)).displayName();
    if (name.isEmpty())
        name = QFileInfo(roots.at(index)).fileName();
    return name + QStringLiteral(", ") + QString::number(index);
}

int iPodVolumeIndex(const QString &text)
{
    const qsizetype comma = text.lastIndexOf(QStringLiteral(", "));
    if (comma < 0)
        return -1;
    bool ok = false;
    const int index = text.mid(comma + 2).toInt(&ok);
    return ok ? index : -1;
}

bool iPodIsIPod(int index)
{
    const QStringList roots = iPodVolumeRoots();
    return index >= 0 && index < roots.size() && QFileInfo::exists(roots.at(index) + QStringLiteral("/iPod_Control"));
}

QString iPodNotesFolder(int index)
{
    const QStringList roots = iPodVolumeRoots();
    if (index < 0 || index >= roots.size())
        return {};
    return QDir(roots.at(index)).filePath(QStringLiteral("Notes/Quillet"));
}

bool iPodHasAccess(int index)
{
    const QStringList roots = iPodVolumeRoots();
    if (index < 0 || index >= roots.size() || !accessible(roots.at(index)))
        return false;
    const QString notes = QDir(roots.at(index)).filePath(QStringLiteral("Notes"));
    if (!QFileInfo::exists(notes))
        QDir().mkdir(notes);
    if (!accessible(notes))
        return false;
    const QString folder = QDir(notes).filePath(QStringLiteral("Quillet"));
    if (!QFileInfo::exists(folder))
        QDir().mkdir(folder);
    return QFileInfo(folder).isDir();
}

bool iPodCheckVolume(int index)
{
    return iPodIsIPod(index) && iPodHasAccess(index);
}

int iPodVolumes()
{
    int count = 0;
    const int total = int(iPodVolumeRoots().size());
    for (int i = 0; i < total; ++i) {
        if (iPodIsIPod(i))
            ++count;
    }
    return count;
}

void iPodSetVolumeRootsForTest(const QStringList &roots)
{
    testRoots() = roots;
}

void iPodInit()
{
    ConnectionPoints::points().iPodVolumes = [] { return iPodVolumes(); };
}

} // namespace giPod
