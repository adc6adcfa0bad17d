/*
 * Turns a sound name into something playable and fills a menu with the names on offer. Playing
 * resolves the name first, then hands the result to the replacement player if one is set,
 * otherwise to Qt's multimedia classes. Resolving and menu filling read the same folder and suffix
 * list, afresh on each call.
 */
#include "common/gSND.h"

#include "common/BundleResources.h"
#include "common/gAppBase.h"

#include <QAudioOutput>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QMediaPlayer>
#include <QPointer>
#include <QSoundEffect>
#include <QStandardPaths>
#include <QUrl>

namespace gSND {

namespace {

// The order is the preference when a name exists in several formats: bell.oga wins over bell.wav.
const QStringList &soundSuffixes()
{
    static const QStringList suffixes = {QStringLiteral(".oga"), QStringLiteral(".ogg"),
                                         QStringLiteral(".wav"), QStringLiteral(".aiff")};
    return suffixes;
}

QString builtInName()
{
    return QStringLiteral("Built-in");
}

// The players live as long as the application.
void playReal(const Sound &sound)
{
    // The application object owns both players. QPointer turns null when they are deleted with it,
    // so a later call creates new ones instead of using a dangling pointer.
    static QPointer<QSoundEffect> effect;
    static QPointer<QMediaPlayer> player;
    QObject *owner = QCoreApplication::instance();
    switch (sound.kind) {
    case Sound::Kind::None: return;
    case Sound::Kind::BuiltIn: {
        const QUrl source = BundleResources::xalarm();
        if (source.isEmpty())
            return;
        if (!effect) {
            effect = new QSoundEffect(owner);
            effect->setSource(source);
        }
        effect->play();
        return;
    }
    case Sound::Kind::File:
        if (!player) {
            player = new QMediaPlayer(owner);
            player->setAudioOutput(new QAudioOutput(player));
        }
        // One player serves all theme files, so a new sound cuts off the one before it.
        player->stop();
        player->setSource(QUrl::fromLocalFile(sound.path));
        player->play();
        return;
    }
}

// An empty function here means that playReal does the playing.
Player &currentPlayer()
{
    static Player player;
    return player;
}

} // namespace

QString gSNDSystemSoundFolder()
{
    return QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                  QStringLiteral("sounds/freedesktop/stereo"),
                                  QStandardPaths::LocateDirectory);
}

Sound gSNDResolve(const QString &name)
{
    if (name.isEmpty() ||
        name.compare(gApp::gAppLocalizeGet(QStringLiteral("Not in use")), Qt::CaseInsensitive) == 0)
        return {};
    const Sound builtIn{Sound::Kind::BuiltIn, {}};
    // Tested before the folder is searched, so a theme file called "built-in" cannot take its
    // place.
    if (name.compare(builtInName(), Qt::CaseInsensitive) == 0)
        return builtIn;
    // Names from other computers must not reach outside the sound folder.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QLatin1String("..")))
        return builtIn;
    const QString folder = gSNDSystemSoundFolder();
    if (folder.isEmpty())
        return builtIn;
    const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Readable);
    // Suffixes form the outer loop so that their order decides, not the folder's. The path uses
    // the file's own spelling, so "BELL" finds bell.oga on a case-sensitive file system too.
    for (const QString &suffix : soundSuffixes()) {
        const QString wanted = name + suffix;
        for (const QString &file : files) {
            if (file.compare(wanted, Qt::CaseInsensitive) == 0)
                return {Sound::Kind::File, folder + QLatin1Char('/') + file};
        }
    }
    // An unknown name still makes a sound, so an alarm is not lost when its file is absent here.
    return builtIn;
}

void PlaySystemSound(const QString &name)
{
    const Sound sound = gSNDResolve(name);
    if (currentPlayer())
        currentPlayer()(sound);
    else
        playReal(sound);
}

Player gSNDSetPlayer(Player player)
{
    Player previous = std::move(currentPlayer());
    currentPlayer() = std::move(player);
    return previous;
}

void GetSystemSounds(QComboBox *popup)
{
    if (!popup)
        return;
    popup->clear();
    popup->addItem(builtInName());
    popup->insertSeparator(1);
    const QString folder = gSNDSystemSoundFolder();
    if (folder.isEmpty())
        return;
    QStringList names;
    const QStringList files =
        QDir(folder).entryList(QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
    for (const QString &file : files) {
        // A leading dot would give an empty name below.
        if (file.startsWith(QLatin1Char('.')))
            continue;
        const bool isSound =
            std::any_of(soundSuffixes().cbegin(), soundSuffixes().cend(),
                        [&file](const QString &s) { return file.endsWith(s, Qt::CaseInsensitive); });
        if (!isSound)
            continue;
        // Takes the text before the first dot, so bell.oga and bell.wav both give "bell", which is
        // listed once.
        const QString name = file.section(QLatin1Char('.'), 0, 0);
        if (!names.contains(name, Qt::CaseInsensitive))
            names << name;
    }
    popup->addItems(names);
}

} // namespace gSND
