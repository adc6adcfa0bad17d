/*
 * Finds files in the program's Qt resources by name and gives them out as text, pictures or sound
 * URLs. Requests for these pass through cached(), which runs the loader only for a name its map
 * does not hold. resourcePath() first settles which bundled file stands for the name. The
 * functions at the end merely fix the file name.
 */
#include "common/BundleResources.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace BundleResources {

namespace {

struct Cache
{
    QHash<QString, QString> texts; // a name present here has been read, whatever the outcome
    QHash<QString, QImage> pictures;
    QHash<QString, QUrl> sounds;
};

Cache &cache()
{
    // Created at the first request and kept until the program ends. The maps have no lock, so
    // callers must not use them from several threads at once.
    static Cache c;
    return c;
}

// The value kept for the name, or the one make() gives, kept unless keep() refuses it.
template <class T, class Make>
T cached(QHash<QString, T> &values, const QString &fileName, Make make, bool (*keep)(const T &) = nullptr)
{
    // A stored empty value counts as found. constFind also adds nothing to the map, unlike
    // operator[] on a missing name.
    const auto it = values.constFind(fileName);
    if (it != values.constEnd())
        return it.value();
    const T value = make();
    // A refused value is still returned, but the next request for that name runs make() again.
    if (!keep || keep(value))
        values.insert(fileName, value);
    return value;
}

} // namespace

QString resourcePath(const QString &fileName)
{
    const QString base = QStringLiteral(":/Resources/");
    // A file under the exact name wins; the converted forms are tried only without one.
    if (QFileInfo::exists(base + fileName))
        return base + fileName;
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    // With no xbutton.pct, the stem "xbutton" leads to xbutton.png; xalarm.aif leads to xalarm.wav
    // in the same way. A name without a suffix loses its last character here, but then no branch
    // uses the stem.
    const QString stem = fileName.left(fileName.size() - suffix.size() - 1);
    QString generated;
    if (suffix == QLatin1String("pct") || suffix == QLatin1String("tif") || suffix == QLatin1String("tiff"))
        generated = base + stem + QStringLiteral(".png");
    else if (suffix == QLatin1String("aif") || suffix == QLatin1String("aiff"))
        generated = base + stem + QStringLiteral(".wav");
    if (!generated.isEmpty() && QFileInfo::exists(generated))
        return generated;
    // The empty path means not found, and bytes(), picture() and sound() test for it.
    return {};
}

QByteArray bytes(const QString &fileName)
{
    QFile file(resourcePath(fileName));
    // A missing file and an empty one both give empty bytes, so callers cannot tell them apart.
    if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QString text(const QString &fileName)
{
    // No keep test is passed, so a missing file is remembered as empty text and not looked up
    // again until release().
    return cached(cache().texts, fileName, [&fileName] { return QString::fromUtf8(bytes(fileName)); });
}

QImage picture(const QString &fileName)
{
    const auto load = [&fileName] {
        const QString path = resourcePath(fileName);
        QImage image;
        if (!path.isEmpty())
            image.load(path); // stays null when it cannot be read
        return image;
    };
    // Only a picture that was found is kept.
    return cached<QImage>(cache().pictures, fileName, load,
                          [](const QImage &image) { return !image.isNull(); });
}

QUrl sound(const QString &fileName)
{
    return cached(cache().sounds, fileName, [&fileName] {
        const QString path = resourcePath(fileName);
        // The path already starts with ":/", so the prefix makes "qrc:/Resources/xalarm.wav", the
        // URL form of a resource.
        return path.isEmpty() ? QUrl() : QUrl(QStringLiteral("qrc") + path);
    });
}

void release()
{
    // Pictures stay in their map. Texts and sounds are looked up afresh at the next request.
    cache().texts.clear();
    cache().sounds.clear();
}

QString defaultprefs()
{
    return text(QStringLiteral("defaultprefs.txt"));
}
QString defaultlayers()
{
    return text(QStringLiteral("defaultlayers.txt"));
}
QString defaultcategories()
{
    return text(QStringLiteral("defaultcategories.txt"));
}
QString defaultcontacts()
{
    return text(QStringLiteral("defaultcontacts.txt"));
}
QString defaultcontactgroups()
{
    return text(QStringLiteral("defaultcontactgroups.txt"));
}
QString clickatellcountrycodes()
{
    return text(QStringLiteral("clickatellcountrycodes.txt"));
}

QImage ximprint()
{
    // The .pct names here work without a .pct file as long as a .png with the same stem is
    // bundled; with neither, the image is null.
    return picture(QStringLiteral("ximprint.pct"));
}
QImage xbutton()
{
    return picture(QStringLiteral("xbutton.pct"));
}
QImage xtornbottom()
{
    // A name already ending in .png has no second form to fall back on.
    return picture(QStringLiteral("xtornbottom.png"));
}
QImage xtornleft()
{
    return picture(QStringLiteral("xtornleft.png"));
}
QImage xtornright()
{
    return picture(QStringLiteral("xtornright.png"));
}
QImage xtorntop()
{
    return picture(QStringLiteral("xtorntop.png"));
}
QImage xembossbottom()
{
    return picture(QStringLiteral("xembossbottom.pct"));
}
QImage xembossbottomleft()
{
    return picture(QStringLiteral("xembossbottomleft.pct"));
}
QImage xembossbottomright()
{
    return picture(QStringLiteral("xembossbottomright.pct"));
}
QImage xembossleft()
{
    return picture(QStringLiteral("xembossleft.pct"));
}
QImage xembossright()
{
    return picture(QStringLiteral("xembossright.pct"));
}
QImage xembosstop()
{
    return picture(QStringLiteral("xembosstop.pct"));
}
QImage xembosstopleft()
{
    return picture(QStringLiteral("xembosstopleft.pct"));
}
QImage xembosstopright()
{
    return picture(QStringLiteral("xembosstopright.pct"));
}

QUrl xalarm()
{
    return sound(QStringLiteral("xalarm.aif"));
}

} // namespace BundleResources
