/*
 * Checks how the preferences file is loaded, repaired and saved, and how the secrets that belong
 * to it are kept in a keyring. A typical case writes a small file, calls gPrefInit, looks at the
 * object behind gPref and, where saving matters, calls gPrefSave and reads the file again. That
 * object and the flags of a run are shared by the whole process, so init starts each case as a new
 * run with no data folder and no recorded alerts. The keyring is not part of that reset: what a
 * case stores there stays until it is removed.
 */
#include "QuilletTest.h"
#include "StubKeyring.h"

#include "common/BundleResources.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "common/gXml.h"
#include "platform/SecretStore.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <pugixml.hpp>

using namespace QuilletTest;

namespace {

QString prefsPath()
{
    // The name has no extension. Two neighbours in the same folder matter as well:
    // "QuilletPrefsSave" and "QuilletPrefs.unreadable".
    return gPreferences::gPrefDataFolder() + "/QuilletPrefs";
}

// A preferences file holding only the given elements.
QByteArray prefsWith(const QList<QPair<QString, QString>> &elements)
{
    // Names and values go in without escaping, so a value must not contain "<" or "&".
    QByteArray xml = "<?xml version=\"1.0\"?>\n<preferences>\n";
    for (const auto &[name, value] : elements)
        xml += "<" + name.toUtf8() + ">" + value.toUtf8() + "</" + name.toUtf8() + ">\n";
    return xml + "</preferences>\n";
}

// Element names and texts of a written preferences file, in document order.
QList<QPair<QString, QString>> elementsOf(const QString &path)
{
    pugi::xml_document doc;
    // Throws XmlFailure when the file is missing or broken, so a badly written file ends the
    // calling case.
    gXml::gXmlLoadFile(doc, path);
    QList<QPair<QString, QString>> result;
    // Kept as a list, not a map, so that order and repeated names stay visible. An element without
    // text gives an empty string.
    for (pugi::xml_node child : doc.document_element().children())
        result.append({QString::fromUtf8(child.name()), QString::fromUtf8(child.text().get())});
    return result;
}

// Finds a row by its exact element name, letter case included. The reference points into the table
// itself.
const cPreferences::Row &row(const char *element)
{
    for (const auto &r : cPreferences::Table()) {
        if (qstrcmp(r.element, element) == 0)
            return r;
    }
    // A wrong name is a mistake in the test, so the whole process ends here; that is also why no
    // return follows.
    qFatal("no preferences row %s", element);
}

// Goes through the row's text form, so numbers, colours and booleans can all be compared as
// strings.
QString valueOf(const char *element)
{
    return gPreferences::gPref().ValueText(row(element));
}

} // namespace

// Qt Test runs the slots in the order they are declared here.
class tst_preferences : public QObject
{
    Q_OBJECT

private slots:
    void keyringThatRefusesIsNamed();
    void keyringThatRefusesIsNamedChild();
    void init();

    void tableIsComplete();
    void defaultsCoverTable();
    void roundTrip();
    void check_data();
    void check();
    void parse_data();
    void parse();
    void unknownElementDropped();
    void controlCharacters();
    void firstStart();
    void firstStartUnwritable();
    void leftoverCopy();
    void unreadableFile();
    void unreadableFileStaysWithoutCopy();
    void saveFailureKeepsOldFile();
    void hasAccount_data();
    void hasAccount();
    void renameCategory_data();
    void renameCategory();
    void allNotesAgain();
    void secretsLiveInKeyring();
    void clearSecretMovedAtLoad();
    void unreadableFileKeepsKeyringSecrets();

private:
    // Lives as long as the test object and collects across cases, which is why init clears it.
    AlertSink m_alerts;
};

// Qt Test calls this before each test slot and before each row of a table-driven one.
void tst_preferences::init()
{
    // Each case is a run of its own.
    gPreferences::gPrefNewRun();
    // Takes copies and leftovers of the previous case along with the file. Cases that put a file
    // there by other means than writeBytes create the folder first.
    QDir(gPreferences::gPrefDataFolder()).removeRecursively();
    // Comes last, so that alerts raised during the reset are not counted in the case.
    m_alerts.clear();
}

// The number of rows and the number of distinct names must both be 115, which rules out an element
// listed twice. A change to the table has to be followed here and in the other cases that expect
// 115 elements.
void tst_preferences::tableIsComplete()
{
    const auto &table = cPreferences::Table();
    QCOMPARE(int(table.size()), 115);
    QSet<QString> names;
    for (const auto &r : table)
        names.insert(QString::fromLatin1(r.element));
    QCOMPARE(names.size(), 115);
    // The historic spellings stay as they are.
    for (const char *name : {"magetic", "sychronizestartup", "sychronizedeletedstartup", "rendezvousactive"})
        QVERIFY2(names.contains(QString::fromLatin1(name)), name);
    // Counted apart from the total, so that a row changing its kind is noticed even when the
    // number of rows stays the same.
    int unread = 0;
    int secrets = 0;
    for (const auto &r : table) {
        unread += r.read ? 0 : 1;
        secrets +=
            (r.form == cPreferences::Form::Secret || r.form == cPreferences::Form::CleanSecret) ? 1 : 0;
    }
    QCOMPARE(unread, 3);
    // The same number of secrets as secretsLiveInKeyring fills in.
    QCOMPARE(secrets, 5);
}

void tst_preferences::defaultsCoverTable()
{
    // The built-in defaults name every element, in the table's order, secrets empty.
    const QString defaults = BundleResources::defaultprefs();
    pugi::xml_document doc;
    gXml::gXmlLoadText(doc, defaults);
    QStringList names;
    for (pugi::xml_node child : doc.document_element().children()) {
        names << QString::fromUtf8(child.name());
        // Secrets are recognised here by name alone: "password" anywhere in it, or exactly
        // "encryptkey".
        if (QString::fromUtf8(child.name()).contains("password") ||
            QString::fromUtf8(child.name()) == "encryptkey")
            QVERIFY(QString::fromUtf8(child.text().get()).isEmpty());
    }
    QStringList expected;
    for (const auto &r : cPreferences::Table())
        expected << QString::fromLatin1(r.element);
    // Compared as lists, so a default in the wrong place fails as well as a missing one.
    QCOMPARE(names, expected);
}

// Loads a file with every element, saves it and compares the two element by element. Secrets are
// written blank, as secretsLiveInKeyring shows, so the fixture has to leave them empty.
void tst_preferences::roundTrip()
{
    const QString fixture = QFINDTESTDATA("data/prefs-all.xml");
    QVERIFY(!fixture.isEmpty());
    // init has removed the folder, and QFile::copy neither creates folders nor replaces an
    // existing file.
    QVERIFY(QDir().mkpath(gPreferences::gPrefDataFolder()));
    QVERIFY(QFile::copy(fixture, prefsPath()));
    gPreferences::gPrefInit();
    QCOMPARE(m_alerts.count(), 0);
    QVERIFY(!gPreferences::gPrefFirstStart());

    cPreferences &p = gPreferences::gPref();
    // Differs from the default of 12300, so it proves that the value came from the file.
    QCOMPARE(p.QLSServerPort, 1230);
    QCOMPARE(p.SMSCredits, 12.5);
    QCOMPARE(p.PaletteTabColor, QColor(255, 0, 0));
    QCOMPARE(p.LocalPath, QString("/home/ann/Documents/My Notes"));
    QVERIFY(p.AlarmSendAppToFront);
    QVERIFY(!p.SMTPUseSSL);
    QVERIFY(!p.Magnetic);
    QVERIFY(!p.BackgroundOnly);
    p.SMTPUseSSL = true; // written as it is, never read back

    QVERIFY(gPreferences::gPrefSave());
    // The second file is gone again once a save has succeeded.
    QVERIFY(!QFile::exists(gPreferences::gPrefDataFolder() + "/QuilletPrefsSave"));

    auto expected = elementsOf(fixture);
    // These two come out as "False" whatever the fixture holds. All the other elements must return
    // with the text they had.
    for (auto &[name, value] : expected) {
        if (name == "magetic" || name == "backgroundonly")
            value = "False";
    }
    const auto written = elementsOf(prefsPath());
    QCOMPARE(written.size(), 115);
    for (int i = 0; i < written.size(); ++i) {
        QCOMPARE(written.at(i).first, expected.at(i).first);
        QCOMPARE(written.at(i).second, expected.at(i).second);
    }

    // Loads the file just written. SMTPUseSSL was saved as true and is false again, while a
    // neighbouring boolean keeps its value.
    gPreferences::gPrefInit();
    QVERIFY(!gPreferences::gPref().SMTPUseSSL);
    QVERIFY(gPreferences::gPref().AlarmSendAppToFront);
}

// Each row gives one element a text and names the value expected after loading. Rows ending in
// "kept" guard the other side: a repair must not touch values that are in order.
void tst_preferences::check_data()
{
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("text"); // "<absent>" leaves the element out
    QTest::addColumn<QString>("expected");

    // A marker is needed because an empty text is a case of its own, an element that is present
    // without content.
    const QString absent = "<absent>";
    QTest::newRow("port-absent") << "qlsserverport" << absent << "12300";
    QTest::newRow("port-8080") << "qlsserverport"
                               << "8080"
                               << "12300";
    // The port check is no plain range: 123 and 12300 are kept, yet 8080, which lies between them,
    // is replaced.
    QTest::newRow("port-12301") << "qlsserverport"
                                << "12301"
                                << "12300";
    QTest::newRow("port-123-kept") << "qlsserverport"
                                   << "123"
                                   << "123";
    QTest::newRow("port-12300-kept") << "qlsserverport"
                                     << "12300"
                                     << "12300";
    // 2 is the lowest value allowed. Anything below it is raised to 2, and the row with 2 itself
    // shows that the limit is included.
    QTest::newRow("minutes-1") << "checkserverautominute"
                               << "1"
                               << "2";
    QTest::newRow("minutes-0") << "checkserverautominute"
                               << "0"
                               << "2";
    QTest::newRow("minutes-negative") << "checkserverautominute"
                                      << "-5"
                                      << "2";
    QTest::newRow("minutes-2-kept") << "checkserverautominute"
                                    << "2"
                                    << "2";
    QTest::newRow("minutes-60-kept") << "checkserverautominute"
                                     << "60"
                                     << "60";
    // Only zero is replaced, which covers an absent element too. A negative port passes, as the
    // row with -1 shows.
    QTest::newRow("smtp-port-0") << "smtpserverport"
                                 << "0"
                                 << "25";
    QTest::newRow("smtp-port-absent") << "smtpserverport" << absent << "25";
    QTest::newRow("smtp-port-negative-kept") << "smtpserverport"
                                             << "-1"
                                             << "-1";
    // Zero and negative values take the default of 20, whereas a value that is too large stops at
    // the upper limit of 86400 instead of falling back to the default.
    QTest::newRow("alarm-time-0") << "notecheckalarmtime"
                                  << "0"
                                  << "20";
    // Numbers that would overflow where they are used are brought into range as they are read.
    QTest::newRow("alarm-time-negative") << "notecheckalarmtime"
                                         << "-5"
                                         << "20";
    QTest::newRow("alarm-time-overflow") << "notecheckalarmtime"
                                         << "2147483647"
                                         << "86400";
    QTest::newRow("minutes-overflow") << "checkserverautominute"
                                      << "2147483647"
                                      << "525600";
    QTest::newRow("backup-counter-overflow") << "backupnotefilecounter"
                                             << "2147483647"
                                             << "999999999";
    // Below the range the counter goes to 0, above it to 999999999. A value inside, such as 41, is
    // left alone.
    QTest::newRow("backup-counter-negative") << "backupnotefilecounter"
                                             << "-2147483648"
                                             << "0";
    QTest::newRow("backup-counter-kept") << "backupnotefilecounter"
                                         << "41"
                                         << "41";
    // 4294967296 is 2 to the power of 32, one step beyond 32 bits. Cut to its low 32 bits it would
    // become 0; it has to count as too large and end at 255.
    QTest::newRow("print-font-size-overflow") << "printfontsize"
                                              << "4294967296"
                                              << "255";
    QTest::newRow("archive-font-size-overflow") << "archivefontsize"
                                                << "2147483647"
                                                << "512";
    QTest::newRow("magnetic-power-overflow") << "magneticpower"
                                             << "2147483647"
                                             << "1000";
    QTest::newRow("smtp-server-empty") << "smtpserver"
                                       << ""
                                       << "0.0.0.0";
    // An empty filter falls back to "##1##", and so does a bare category name: a category is
    // accepted only between "@@" marks.
    QTest::newRow("noteshow-empty") << "noteshow"
                                    << ""
                                    << "##1##";
    QTest::newRow("noteshow-bare-category") << "noteshow"
                                            << "Work"
                                            << "##1##";
    QTest::newRow("noteshow-new-kept") << "noteshow"
                                       << "##3##"
                                       << "##3##";
    QTest::newRow("noteshow-category-kept") << "noteshow"
                                            << "@@Work@@"
                                            << "@@Work@@";
    QTest::newRow("category-absent") << "defaultcategory" << absent << "Default";
    // "@" is no category name but still a valid value, so it must not be replaced by "Default".
    QTest::newRow("category-keep-sender") << "defaultcategory"
                                          << "@"
                                          << "@";
    QTest::newRow("theme-absent") << "defaulttheme" << absent << "Default";
    // Worked out at run time, since the documents folder depends on the user and the system.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QTest::newRow("localpath-absent") << "localpath" << absent << documents + "/Quillets";
    QTest::newRow("backup-absent") << "backupfolder" << absent << documents + "/Quillets Backup";
    // A path with colons is not usable here; gXmlToFolderItem gives an empty path for such a text,
    // so the default folder takes its place.
    QTest::newRow("archive-relative") << "archivefolder"
                                      << "Archive:Notes:" << documents + "/Quillets Archive";
}

void tst_preferences::check()
{
    QFETCH(QString, element);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // The user name is always there, so the file has content even when the element under test is
    // left out.
    QList<QPair<QString, QString>> elements = {{"username", "ann"}};
    if (text != "<absent>")
        elements.append({element, text});
    writeBytes(prefsPath(), prefsWith(elements));
    gPreferences::gPrefInit();
    QCOMPARE(valueOf(element.toLatin1().constData()), expected);
    // Repairs are silent: a value out of range is corrected without an alert.
    QCOMPARE(m_alerts.count(), 0);
}

void tst_preferences::parse_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("expected");

    // Element names are matched without regard to letter case.
    QTest::newRow("capitalised-names")
        << QByteArray("<NoteShow>##4##</NoteShow><SMTPServerPort>465</SMTPServerPort>") << "smtpserverport"
        << "465";
    // When an element comes more than once, the first one with a text counts. An empty one before
    // it does not block it, and a later one does not replace it.
    QTest::newRow("empty-then-filled")
        << QByteArray("<noteshow></noteshow><noteshow>##3##</noteshow>") << "noteshow"
        << "##3##";
    QTest::newRow("first-filled-wins")
        << QByteArray("<noteshow>##2##</noteshow><noteshow>##3##</noteshow>") << "noteshow"
        << "##2##";
    // Blanks around a text belong to the value and are not trimmed.
    QTest::newRow("blanks-kept") << QByteArray("<username> Ann </username>") << "username"
                                 << " Ann ";
    QTest::newRow("colour") << QByteArray("<palettetabcolor>255,0,0</palettetabcolor>") << "palettetabcolor"
                            << "255,0,0";
    // The file says "True", but this element is not read, so the field stays false.
    QTest::newRow("always-false") << QByteArray("<smtpusessl>True</smtpusessl>") << "smtpusessl"
                                  << "False";
}

void tst_preferences::parse()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, element);
    QFETCH(QString, expected);
    writeBytes(prefsPath(), "<preferences>" + body + "</preferences>");
    gPreferences::gPrefInit();
    QCOMPARE(valueOf(element.toLatin1().constData()), expected);
}

// Saving writes what the table lists, not what was loaded. That is why two elements grow to 115
// and the unknown one disappears.
void tst_preferences::unknownElementDropped()
{
    writeBytes(prefsPath(), prefsWith({{"username", "ann"}, {"colourofmoon", "blue"}}));
    gPreferences::gPrefInit();
    QVERIFY(gPreferences::gPrefSave());
    const auto written = elementsOf(prefsPath());
    QCOMPARE(written.size(), 115);
    for (const auto &[name, value] : written)
        QVERIFY(name != "colourofmoon");
}

void tst_preferences::controlCharacters()
{
    writeBytes(prefsPath(), prefsWith({{"username", "ann"}}));
    gPreferences::gPrefInit();
    cPreferences &p = gPreferences::gPref();
    // Character 7 is dropped and the tab stays, which makes "An", "n", tab, "B" into "Ann", tab,
    // "B".
    p.UserName = QString("An") + QChar(7) + "n\tB";
    p.Emailaddress = QString("a") + QChar(11) + QChar(12) + "b"; // plain text: XML cannot hold VT and FF
    QVERIFY(gPreferences::gPrefSave());
    // The values are looked at only after a fresh load, so they are what the file holds and not
    // what was set above.
    gPreferences::gPrefInit();
    QCOMPARE(m_alerts.count(), 0);
    QCOMPARE(gPreferences::gPref().UserName, QString("Ann\tB"));
    QCOMPARE(gPreferences::gPref().Emailaddress, QString("ab"));
}

void tst_preferences::firstStart()
{
    // Makes sure of the starting point: with a file in place the load would not count as a first
    // start.
    QVERIFY(!QFile::exists(prefsPath()));
    gPreferences::gPrefInit();
    QVERIFY(gPreferences::gPrefFirstStart());
    // The load itself writes the file; no call to gPrefSave is needed.
    QVERIFY(QFile::exists(prefsPath()));
    QCOMPARE(gPreferences::gPref().QLSServerPort, 12300);
    QCOMPARE(gPreferences::gPref().NoteShow, QString("##1##"));
    QCOMPARE(gPreferences::gPref().AlarmDefaultSound, QString("Built-in"));
    // A second load in the same run keeps the answer; the next run's load finds the file.
    gPreferences::gPrefInit();
    QVERIFY(gPreferences::gPrefFirstStart());
    gPreferences::gPrefNewRun();
    gPreferences::gPrefInit();
    QVERIFY(!gPreferences::gPrefFirstStart());
    QCOMPARE(m_alerts.count(), 0);
}

void tst_preferences::firstStartUnwritable()
{
    const QString folder = gPreferences::gPrefDataFolder();
    QVERIFY(QDir().mkpath(folder));
    // The immutable flag stops new files in the folder even for root, which plain permissions
    // would not. Setting it needs privileges and a file system that supports it, so the case is
    // skipped elsewhere.
    if (QProcess::execute("chattr", {"+i", folder}) != 0)
        QSKIP("chattr +i is not permitted here");
    gPreferences::gPrefInit();
    // Lifted before the first check. A failing check leaves the slot, and init could not remove a
    // folder that is still immutable.
    QProcess::execute("chattr", {"-i", folder});
    QCOMPARE(m_alerts.count(), 1);
    // The helper returns an empty text when the alert is as expected, otherwise what is wrong with
    // it, which then becomes the failure message.
    const QString fault = storeAlertFault(m_alerts.alerts().at(0), prefsPath(), "cPreferences/Load");
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    // The built-in defaults still serve this run.
    QCOMPARE(gPreferences::gPref().AlarmDefaultSound, QString("Built-in"));
    QVERIFY(gPreferences::gPref().CheckServerManual);
    // Still a first start, although the new file could not be written.
    QVERIFY(gPreferences::gPrefFirstStart());
}

// Only the second file exists, without the main one. It has to be loaded as the preferences, not
// passed over as a first start.
void tst_preferences::leftoverCopy()
{
    const QString leftover = gPreferences::gPrefDataFolder() + "/QuilletPrefsSave";
    writeBytes(leftover, prefsWith({{"username", "ann"}, {"qlsserverport", "1230"}}));
    gPreferences::gPrefInit();
    QVERIFY(!gPreferences::gPrefFirstStart());
    QCOMPARE(gPreferences::gPref().UserName, QString("ann"));
    QCOMPARE(gPreferences::gPref().QLSServerPort, 1230);
    // The next save puts the main file back in place and clears the leftover away.
    QVERIFY(gPreferences::gPrefSave());
    QVERIFY(QFile::exists(prefsPath()));
    QVERIFY(!QFile::exists(leftover));
    // Lists every regular file in the folder, so a forgotten temporary file would show up too.
    QCOMPARE(QDir(gPreferences::gPrefDataFolder()).entryList(QDir::Files), QStringList{"QuilletPrefs"});
}

void tst_preferences::unreadableFile()
{
    // The user name is complete, but "noteshow" and the root are never closed, so the text as a
    // whole does not parse.
    const QByteArray broken = "<preferences><username>ann</username><noteshow>";
    writeBytes(prefsPath(), broken);
    gPreferences::gPrefInit();
    QCOMPARE(m_alerts.count(), 1);
    const QString fault = storeAlertFault(m_alerts.alerts().at(0), prefsPath(), "cPreferences/Load");
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    // It says where the file will be kept before it is replaced.
    QVERIFY(m_alerts.alerts().at(0).explanation.contains(prefsPath() + ".unreadable"));
    // Repairs ran although nothing could be read.
    QCOMPARE(gPreferences::gPref().QLSServerPort, 12300);
    QCOMPARE(gPreferences::gPref().NoteCheckAlarmTime, 20);
    QCOMPARE(gPreferences::gPref().SMTPServerPort, 25);
    // A file that exists but cannot be read is no first start, even though the defaults are in
    // use.
    QVERIFY(!gPreferences::gPrefFirstStart());

    // The save first keeps the old file under the name given in the alert and then writes a full
    // new one. The copy is compared byte for byte, so that nothing the user might still rescue is
    // lost.
    QVERIFY(gPreferences::gPrefSave());
    QFile copy(gPreferences::gPrefDataFolder() + "/QuilletPrefs.unreadable");
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), broken);
    QCOMPARE(elementsOf(prefsPath()).size(), 115);
}

void tst_preferences::unreadableFileStaysWithoutCopy()
{
    // Something stands where the copy must go: the unreadable file may not be replaced.
    const QByteArray broken = "<preferences><username>ann</username><noteshow>";
    writeBytes(prefsPath(), broken);
    const QString copyPath = gPreferences::gPrefDataFolder() + "/QuilletPrefs.unreadable";
    QFile::remove(copyPath);
    // A folder with something in it stands at the copy's path. A file cannot take its place by
    // renaming, nor can the folder be removed as if it were empty.
    QVERIFY(QDir().mkpath(copyPath + "/taken"));
    gPreferences::gPrefInit();
    // Drops the alert of the load, so that the count below is that of the save alone.
    m_alerts.clear();
    QVERIFY(!gPreferences::gPrefSave());
    QCOMPARE(m_alerts.count(), 1);
    const QString fault = storeAlertFault(m_alerts.alerts().at(0), prefsPath(), "cPreferences/Save");
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QFile original(prefsPath());
    QVERIFY(original.open(QIODevice::ReadOnly));
    // Without a copy the old bytes are all there is, so the save must give up before it touches
    // them.
    QCOMPARE(original.readAll(), broken);
    // Frees the path. The failed attempt must not have used up the pending copy, because the next
    // save still has to make it.
    QDir(copyPath).removeRecursively();
    // Once the copy can be made, the next save goes through.
    QVERIFY(gPreferences::gPrefSave());
    QFile copy(copyPath);
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), broken);
}

void tst_preferences::saveFailureKeepsOldFile()
{
    writeBytes(prefsPath(), prefsWith({{"username", "ann"}}));
    gPreferences::gPrefInit();
    // Read after the load and not before it, so that the comparison starts from the file as the
    // load left it.
    QFile original(prefsPath());
    QVERIFY(original.open(QIODevice::ReadOnly));
    const QByteArray before = original.readAll();
    // Closed so that it can be opened again after the save and read from the start.
    original.close();

    const QString folder = gPreferences::gPrefDataFolder();
    if (QProcess::execute("chattr", {"+i", folder}) != 0)
        QSKIP("chattr +i is not permitted here");
    gPreferences::gPref().UserName = "bob";
    // The result is held back and checked only after the flag is lifted, for the same reason as in
    // firstStartUnwritable.
    const bool saved = gPreferences::gPrefSave();
    QProcess::execute("chattr", {"-i", folder});

    QVERIFY(!saved);
    QCOMPARE(m_alerts.count(), 1);
    const QString fault = storeAlertFault(m_alerts.alerts().at(0), prefsPath(), "cPreferences/Save");
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QVERIFY(original.open(QIODevice::ReadOnly));
    // A save that fails must leave the old file as it was, byte for byte.
    QCOMPARE(original.readAll(), before);
}

// An account is a whole number above zero, with blanks around it allowed. "00" fails because its
// value counts, not its length, and "12abc" fails although gXmlToInteger would read 12 from it.
void tst_preferences::hasAccount_data()
{
    QTest::addColumn<QString>("networkID");
    QTest::addColumn<bool>("expected");
    QTest::newRow("empty") << "" << false;
    QTest::newRow("zero") << "0" << false;
    QTest::newRow("zeros") << "00" << false;
    QTest::newRow("number") << "4711" << true;
    QTest::newRow("blanks-trimmed") << " 12 " << true;
    QTest::newRow("trailing-letters") << "12abc" << false;
    QTest::newRow("negative") << "-3" << false;
}

void tst_preferences::hasAccount()
{
    QFETCH(QString, networkID);
    QFETCH(bool, expected);
    // Set straight on the shared object: the answer depends on the current value, so no load is
    // needed.
    gPreferences::gPref().NetworkID = networkID;
    QCOMPARE(gPreferences::gPrefHasAccount(), expected);
}

// The new name is "Household" in every row. Where before and after are equal, the rename must
// leave the element alone.
void tst_preferences::renameCategory_data()
{
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("oldName");
    QTest::addColumn<QString>("after");
    QTest::newRow("new-sender-default") << "defaultcategory"
                                        << "Home"
                                        << "Home"
                                        << "Household";
    // The stored "home" matches "Home", since letter case is ignored, and the new name is taken as
    // it is given.
    QTest::newRow("alarm-category-letter-case-ignored") << "alarmdefaultcategory"
                                                        << "home"
                                                        << "Home"
                                                        << "Household";
    QTest::newRow("stored-new-default") << "defaultcategorynew"
                                        << "Home"
                                        << "Home"
                                        << "Household";
    // The filter holds several names between "@@" marks; only the matching one is replaced, and
    // the others keep their place.
    QTest::newRow("show-filter-entry") << "noteshow"
                                       << "@@Work@@Home@@"
                                       << "Home"
                                       << "@@Work@@Household@@";
    // "Homework" contains "Home" but is a different entry, so replacing plain text would damage
    // it.
    QTest::newRow("show-filter-whole-entries-only") << "noteshow"
                                                    << "@@Homework@@"
                                                    << "Home"
                                                    << "@@Homework@@";
    // "@" keeps the sender's category, whatever a category may be called.
    QTest::newRow("sender-kept-category-stays") << "defaultcategory"
                                                << "@"
                                                << "@"
                                                << "@";
    QTest::newRow("other-category-untouched") << "defaultcategory"
                                              << "Work"
                                              << "Home"
                                              << "Work";
    // The text is the same as the category's name, but the element names a group, so it must not
    // follow.
    QTest::newRow("group-is-no-category") << "copy2selfgroup"
                                          << "Home"
                                          << "Home"
                                          << "Home";
}

// A renamed category renames the preferences that name it, and only those.
void tst_preferences::renameCategory()
{
    QFETCH(QString, element);
    QFETCH(QString, before);
    QFETCH(QString, oldName);
    QFETCH(QString, after);
    // An object of its own, so the rename works on this one value and the defaults, not on what
    // other cases left in gPref.
    cPreferences pref;
    const QByteArray name = element.toLatin1();
    pref.SetValueText(row(name.constData()), before);
    // The return value tells whether anything changed, so it must be false for the rows that stay
    // as they were.
    QCOMPARE(pref.RenameCategory(oldName, QStringLiteral("Household")), before != after);
    QCOMPARE(pref.ValueText(row(name.constData())), after);
}

// A load puts the flag back to "N", so a "Y" set earlier does not survive it.
void tst_preferences::allNotesAgain()
{
    gPreferences::gPrefSetAllNotesAgain("Y");
    gPreferences::gPrefInit();
    QCOMPARE(gPreferences::gPrefAllNotesAgain(), QString("N"));
}

// Saves all the secrets, checks that the file holds none of them, and reads them back from the
// keyring by service and element name.
void tst_preferences::secretsLiveInKeyring()
{
    QVERIFY2(SecretStore::available(), "the test environment provides a keyring");
    gPreferences::gPrefInit();
    cPreferences &p = gPreferences::gPref();
    // The control characters 7 and 2 must come back unchanged here, while the password below loses
    // its character 7 and is stored as "password".
    const QString key = QString("k") + QChar(7) + "ey" + QChar(2);
    p.Password = QString("pass") + QChar(7) + "word";
    p.SubServerPassword = "sub\tsecret";
    p.SMTPPassword = "smtp";
    p.SMSClickatellPassword = "sms";
    p.EncryptKey = key;
    QVERIFY(gPreferences::gPrefSave());

    for (const auto &[name, value] : elementsOf(prefsPath())) {
        if (name.contains("password") || name == "encryptkey")
            QVERIFY2(value.isEmpty(), qPrintable(name));
    }
    const QString file = readText(prefsPath());
    // Looks at the raw text as well. A plain search for "smtp" or "sms" would hit the element
    // names, so the mark next to the value is part of the pattern.
    QVERIFY(!file.contains("smtp<") && !file.contains(">sms<"));
    QCOMPARE(SecretStore::readSecretBlocking("Quillet3", "encryptkey").secret, key);
    QCOMPARE(SecretStore::readSecretBlocking("Quillet3", "password").secret, QString("password"));

    // Loads again, so the values below come from the keyring and not from the fields set above.
    gPreferences::gPrefInit();
    QCOMPARE(gPreferences::gPref().EncryptKey, key);
    QCOMPARE(gPreferences::gPref().SMTPPassword, QString("smtp"));

    // An emptied secret removes its item.
    gPreferences::gPref().SMTPPassword.clear();
    QVERIFY(gPreferences::gPrefSave());
    QCOMPARE(SecretStore::readSecretBlocking("Quillet3", "smtppassword").status,
             SecretStore::Status::NotFound);
    QCOMPARE(m_alerts.count(), 0);
}

// A password still standing in the file is taken over, stored in the keyring and wiped from the
// file, all during the load.
void tst_preferences::clearSecretMovedAtLoad()
{
    writeBytes(prefsPath(), prefsWith({{"username", "ann"}, {"password", "old-clear"}}));
    gPreferences::gPrefInit();
    QCOMPARE(gPreferences::gPref().Password, QString("old-clear"));
    QCOMPARE(SecretStore::readSecretBlocking("Quillet3", "password").secret, QString("old-clear"));
    // Rewritten blank right after the load, not at the next save.
    QVERIFY(!readText(prefsPath()).contains("old-clear"));
    // The rewrite at load is a full save: the two elements given have become 115.
    QCOMPARE(elementsOf(prefsPath()).size(), 115);
    QCOMPARE(m_alerts.count(), 0);
}

// The secrets do not live in the file: an unreadable file does not take them away for the run,
// and the save that replaces the file leaves them in the keyring.
void tst_preferences::unreadableFileKeepsKeyringSecrets()
{
    // Stored before the load, so the secret can only come from the keyring; the file written next
    // holds no value for it.
    QVERIFY(SecretStore::writeSecretBlocking("Quillet3", "smtppassword", "from-keyring").ok());
    writeBytes(prefsPath(), "<preferences><smtppassword>");
    gPreferences::gPrefInit();
    // The one alert is for the broken file.
    QCOMPARE(m_alerts.count(), 1);
    QCOMPARE(gPreferences::gPref().SMTPPassword, QString("from-keyring"));
    QVERIFY(gPreferences::gPrefSave());
    QCOMPARE(SecretStore::readSecretBlocking("Quillet3", "smtppassword").secret, QString("from-keyring"));
    // Removed by hand, since init clears the data folder but not the keyring, and a later case
    // would find the item.
    QVERIFY(SecretStore::deleteSecretBlocking("Quillet3", "smtppassword").ok());
}

// A keyring service that runs but does not store (no default keyring, a locked one) is told as
// such, not as a missing service.
void tst_preferences::keyringThatRefusesIsNamed()
{
    // Hands over to the slot below by name, with the variable that lets it run.
    runOnPrivateSessionBus("keyringThatRefusesIsNamedChild", "QUILLET_KEYRING_REFUSES_CHILD");
}

void tst_preferences::keyringThatRefusesIsNamedChild()
{
    // In an ordinary run the variable is not set and the slot skips itself, because it would put a
    // stub in place of the real keyring.
    if (qEnvironmentVariableIsEmpty("QUILLET_KEYRING_REFUSES_CHILD"))
        QSKIP("runs inside keyringThatRefusesIsNamed");
    StubKeyring keyring;
    QVERIFY(keyring.install());
    // Set before the first load, so that both the load and the save meet a keyring that runs but
    // refuses.
    keyring.refuseFromNowOn();
    // A sink of its own, created before the load, so that the count covers both the load and the
    // save.
    AlertSink alerts;
    gPreferences::gPrefInit();
    gPreferences::gPref().SMTPPassword = QStringLiteral("typed-now");
    // The save still succeeds, because the file itself could be written. The secret that was not
    // stored is reported by the alert alone.
    QVERIFY(gPreferences::gPrefSave());
    QCOMPARE(alerts.count(), 1);
    const QString explanation = alerts.alerts().at(0).explanation;
    // Both halves are needed: the text must say that a service runs, and it must not advise
    // starting one.
    QVERIFY2(explanation.contains("A keyring service runs") &&
                 !explanation.contains("Start a keyring service"),
             qPrintable(explanation));
}

QUILLET_TEST_MAIN(tst_preferences)
#include "tst_preferences.moc"
