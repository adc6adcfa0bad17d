/*
 * Checks how a sound name becomes silence, the built-in sound or a file, how play requests reach a
 * replaceable player, what the sound popup lists, and that paths come through unchanged. The first
 * slot fills a sound folder under the test home, and the resolve and listing tests depend on
 * exactly those files.
 */
#include "QuilletTest.h"

#include "common/gSND.h"
#include "common/gUTF.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QStandardItemModel>

using namespace QuilletTest;

class tst_sounds : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void resolve_data();
    void resolve();
    void playGoesThroughPlayer();
    void listing();
    void paths();

private:
    // Set once in initTestCase(); resolve() puts it before each expected file name.
    QString m_folder;
};

void tst_sounds::initTestCase()
{
    m_folder = home().path() + "/.local/share/sounds/freedesktop/stereo";
    QVERIFY(QDir().mkpath(m_folder));
    // Two names that should be offered and two that should be left out. One is capitalised so that
    // lookup and sorting can be shown to ignore case.
    for (const char *name : {"bell.oga", "Glass.wav", ".hidden", "readme.txt"}) {
        QFile file(m_folder + "/" + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("RIFF");
    }
    QCOMPARE(gSND::gSNDSystemSoundFolder(), m_folder);
}

void tst_sounds::resolve_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("file");
    const int none = int(gSND::Sound::Kind::None);
    const int builtIn = int(gSND::Sound::Kind::BuiltIn);
    const int file = int(gSND::Sound::Kind::File);
    QTest::newRow("empty") << "" << none << "";
    QTest::newRow("not-in-use") << "Not in use" << none << "";
    QTest::newRow("not-in-use-capitals") << "NOT IN USE" << none << "";
    QTest::newRow("built-in") << "Built-in" << builtIn << "";
    QTest::newRow("built-in-small") << "built-in" << builtIn << "";
    QTest::newRow("theme-file") << "bell" << file << "bell.oga";
    QTest::newRow("case-ignored") << "glass" << file << "Glass.wav";
    // A name without a matching file falls back to the built-in sound, not to silence.
    QTest::newRow("missing-file") << "Basso" << builtIn << "";
    // Names with path parts are not looked up as files, so a name cannot lead out of the sound
    // folder.
    QTest::newRow("parent-folder") << "../x" << builtIn << "";
    QTest::newRow("path-separator") << "a/b" << builtIn << "";
    QTest::newRow("backslash") << "a\\b" << builtIn << "";
    QTest::newRow("not-a-sound") << "readme" << builtIn << "";
}

void tst_sounds::resolve()
{
    QFETCH(QString, name);
    QFETCH(int, kind);
    QFETCH(QString, file);
    const gSND::Sound sound = gSND::gSNDResolve(name);
    QCOMPARE(int(sound.kind), kind);
    QCOMPARE(sound.path, file.isEmpty() ? QString() : m_folder + "/" + file);
}

void tst_sounds::playGoesThroughPlayer()
{
    QList<gSND::Sound> played;
    // The player captures a local list by reference, so the previous one is put back before the
    // checks, which return early on failure.
    const auto previous = gSND::gSNDSetPlayer([&played](const gSND::Sound &sound) { played << sound; });
    gSND::PlaySystemSound("bell");
    gSND::PlaySystemSound("");
    gSND::gSNDSetPlayer(previous);
    QCOMPARE(played.size(), 2);
    QCOMPARE(played.at(0).kind, gSND::Sound::Kind::File);
    // An empty name still reaches the player, as a sound of kind None.
    QCOMPARE(played.at(1).kind, gSND::Sound::Kind::None);
}

void tst_sounds::listing()
{
    QComboBox popup;
    // This entry must be gone after the call, which shows that the popup is refilled and not
    // extended.
    popup.addItem("left over");
    gSND::GetSystemSounds(&popup);
    // Built-in, the separator, bell and Glass make four rows; .hidden and readme.txt are left out.
    QCOMPARE(popup.count(), 4);
    QCOMPARE(popup.itemText(0), QString("Built-in"));
    // Row 1 is a separator: not selectable, and the indexes of the rows after it stay.
    const auto *model = qobject_cast<QStandardItemModel *>(popup.model());
    QVERIFY(model);
    QVERIFY(!(model->item(1)->flags() & Qt::ItemIsEnabled));
    QCOMPARE(popup.itemText(2), QString("bell"));
    QCOMPARE(popup.itemText(3), QString("Glass"));
}

void tst_sounds::paths()
{
    QCOMPARE(gUTF::Path2Unicode("/home/ann/Docs/report.txt"), QString("/home/ann/Docs/report.txt"));
    QCOMPARE(gUTF::Path2Unicode(QString()), QString());
}

QUILLET_TEST_MAIN(tst_sounds)
#include "tst_sounds.moc"
