// Every data file that cannot be read or written: the store shows nothing and says what failed in
// its result; told through gStoreAlert, the alert names the file, says why in words where the
// system named a reason a user can mend, says what was done and keeps the technical line last; the
// unreadable file is replaced only once a whole copy of it exists.
#include "QuilletTest.h"

#include "FileLimits.h"
#include "common/StoreResult.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "common/gWindow.h"
#include "contacts/stores/gAbbreviations.h"
#include "contacts/stores/gContacts.h"
#include "notes/stores/CategoriesGlobals.h"
#include "notes/stores/cNote.h"
#include "notes/stores/cNotes.h"
#include "notes/stores/gLayers.h"
#include "notes/stores/gTheme.h"
#include "platform/ReplaceFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cerrno>
#include <cstring>
#include <functional>

#include <sys/stat.h>

using namespace QuilletTest;

namespace {

struct Store
{
    QString fileName; // in the data folder
    QString tag;      // of the load
    std::function<StoreResult()> load;
    std::function<StoreResult()> save; // empty: the load itself replaces the file
};

QString dataFile(const QString &name)
{
    return gPreferences::gPrefDataFolder() + QLatin1Char('/') + name;
}

Store storeNamed(const QString &name)
{
    static const QHash<QString, Store> stores = {
        {"preferences",
         {"QuilletPrefs", "cPreferences/Load", [] { return gPreferences::gPref().Load(); },
          [] {
              return gPreferences::gPref().Save();
          }}},
        {"window-frames",
         {"QuilletWindowCoord", "gWinCoordLoad", [] { return gWindow::gWinCoordLoad(); },
          [] {
              return gWindow::gWinCoordSave();
          }}},
        {"layers",
         {"QuilletLayers", "gLayersLoad", [] { return gLayers::gLayersLoad(); },
          [] {
              return gLayers::gLayersSave();
          }}},
        {"categories",
         {"QuilletCategories", "gCategories/Note/L", [] { return CategoriesGlobals::CategoriesLoad(); },
          [] {
              return CategoriesGlobals::CategoriesSave();
          }}},
        {"contacts",
         {"QuilletContacts", "ContactsLoad", [] { return gContacts::ContactsLoad(); },
          [] {
              return gContacts::ContactsSave();
          }}},
        {"contact-groups",
         {"QuilletContactGroups", "gContacts/UserGroups/L", [] { return gContacts::UserGroupsLoad(); },
          [] {
              return gContacts::UserGroupsSave();
          }}},
        {"abbreviations",
         {"QuilletAbbreviations", "gAbbrLoad", [] { return gAbbreviations::gAbbrLoad(); },
          [] {
              return gAbbreviations::gAbbrSave();
          }}},
        {"themes", {"QuilletThemes", "cTheme/L", [] { return gTheme::ThemeInit(); }, {}}},
    };
    return stores.value(name);
}

// The copy an unreadable file is kept as: "<name>.unreadable", the themes with the date after it.
QString copyOf(const QString &fileName)
{
    const QStringList found = QDir(gPreferences::gPrefDataFolder())
                                  .entryList({fileName + QStringLiteral(".unreadable*")}, QDir::Files);
    return found.size() == 1 ? dataFile(found.first()) : QString();
}

const QByteArray kBroken = "<root><entry name=\"half";

} // namespace

class tst_StoreAlerts : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void unreadableFileToldInWords_data();
    void unreadableFileToldInWords();
    void noWholeCopyNoSave_data();
    void noWholeCopyNoSave();
    void missingFileNotStarted_data();
    void missingFileNotStarted();
    void staleSaveFilesRemovedAtLoad_data();
    void staleSaveFilesRemovedAtLoad();
    void linkedStoreWrittenOnlyThroughToAFile_data();
    void linkedStoreWrittenOnlyThroughToAFile();
    void systemErrorsInWords_data();
    void systemErrorsInWords();
    void fullDiskInWords_data();
    void fullDiskInWords();
};

void tst_StoreAlerts::init()
{
    QDir(gPreferences::gPrefDataFolder()).removeRecursively();
    QVERIFY(gPreferences::gPrefCheckFolder());
    gWindow::gWinInit();
    gLayers::gLayersInit();
    CategoriesGlobals::CategoriesInit();
    gContacts::ContactsInit();
    gContacts::UserGroupsInit();
    gAbbreviations::gAbbrInit();
}

void tst_StoreAlerts::unreadableFileToldInWords_data()
{
    QTest::addColumn<QString>("store");
    for (const char *store : {"preferences", "window-frames", "layers", "categories", "contacts",
                              "contact-groups", "abbreviations", "themes"})
        QTest::newRow(store) << QString::fromLatin1(store);
}

void tst_StoreAlerts::unreadableFileToldInWords()
{
    QFETCH(QString, store);
    const Store s = storeNamed(store);
    const QString path = dataFile(s.fileName);
    writeBytes(path, kBroken);

    AlertSink alerts;
    const StoreResult loaded = s.load();
    QCOMPARE(alerts.count(), 0); // the store shows nothing
    QCOMPARE(loaded.status, StoreResult::Status::Unreadable);
    QCOMPARE(loaded.file, path);
    gStoreAlert(loaded);
    QCOMPARE(alerts.count(), 1);
    const gAlert::Request told = alerts.alerts().first();
    const QString fault = storeAlertFault(told, path, s.tag);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));

    if (s.save) {
        // Nothing is written over the file yet; the alert says where its copy will go.
        QCOMPARE(readBytes(path), kBroken);
        QVERIFY2(told.explanation.contains(path + QStringLiteral(".unreadable")),
                 qPrintable(told.explanation));
        const StoreResult saved = s.save();
        QVERIFY2(saved.ok(), qPrintable(saved.technicalLine()));
    }
    // The copy is whole, the alert (or the save's) names it, and the file is readable again.
    const QString copy = copyOf(s.fileName);
    QVERIFY(!copy.isEmpty());
    QCOMPARE(readBytes(copy), kBroken);
    QVERIFY(readBytes(path) != kBroken);
    QVERIFY(told.explanation.contains(copy) ||
            told.explanation.contains(path + QStringLiteral(".unreadable")));
    alerts.clear();
    QVERIFY(s.load().ok());
}

void tst_StoreAlerts::noWholeCopyNoSave_data()
{
    QTest::addColumn<QString>("store");
    QTest::addColumn<QString>("obstacle"); // what keeps the copy from being made
    for (const char *store : {"preferences", "window-frames", "layers", "categories", "contacts",
                              "contact-groups", "abbreviations"}) {
        for (const char *obstacle : {"folder-at-copy", "file-size-limit", "read-only-folder"})
            QTest::addRow("%s-%s", store, obstacle)
                << QString::fromLatin1(store) << QString::fromLatin1(obstacle);
    }
}

void tst_StoreAlerts::noWholeCopyNoSave()
{
    QFETCH(QString, store);
    QFETCH(QString, obstacle);
    const Store s = storeNamed(store);
    const QString path = dataFile(s.fileName);
    // Larger than the limit below, so no whole copy of it can be written.
    const QByteArray broken = kBroken + QByteArray(8192, 'x');
    writeBytes(path, broken);
    QVERIFY(!s.load().ok());

    AlertSink alerts;
    StoreResult saved;
    if (obstacle == "file-size-limit") {
        FileSizeLimit limit(4096);
        QVERIFY(limit.ok());
        saved = s.save();
    } else if (obstacle == "read-only-folder") {
        ReadOnlyFolder readOnly(gPreferences::gPrefDataFolder());
        if (!readOnly.ok())
            QSKIP("this process may not mount a read-only folder");
        saved = s.save();
    } else {
        QVERIFY(QDir().mkpath(path + QStringLiteral(".unreadable/taken")));
        saved = s.save();
    }
    QCOMPARE(saved.status, StoreResult::Status::NotWritten);
    QCOMPARE(readBytes(path), broken);
    QCOMPARE(alerts.count(), 0);
    gStoreAlert(saved);
    QCOMPARE(alerts.count(), 1);
    const gAlert::Request told = alerts.alerts().first();
    QVERIFY2(told.message.contains(path), qPrintable(told.message));
    QVERIFY2(told.explanation.contains(path + QStringLiteral(".unreadable")), qPrintable(told.explanation));
    QVERIFY(told.explanation.endsWith(saved.technicalLine()));
}

void tst_StoreAlerts::missingFileNotStarted_data()
{
    QTest::addColumn<QString>("store");
    QTest::addColumn<bool>("told");          // else a missing file is Ok until the first save
    QTest::addColumn<bool>("builtInLayers"); // the layer table holds the two built-ins afterwards
    QTest::newRow("layers") << "layers" << true << true;
    QTest::newRow("categories") << "categories" << true << false;
    QTest::newRow("contacts") << "contacts" << true << false;
    QTest::newRow("contact-groups") << "contact-groups" << true << false;
    QTest::newRow("abbreviations") << "abbreviations" << false << false;
}

// A missing file whose built-in text cannot be written: the store says so, and only the layers go
// on with their built-ins.
void tst_StoreAlerts::missingFileNotStarted()
{
    QFETCH(QString, store);
    QFETCH(bool, told);
    QFETCH(bool, builtInLayers);
    const Store s = storeNamed(store);
    const QString path = dataFile(s.fileName);
    AlertSink alerts;
    StoreResult loaded;
    {
        ReadOnlyFolder readOnly(gPreferences::gPrefDataFolder());
        if (!readOnly.ok())
            QSKIP("this process may not mount a read-only folder");
        loaded = s.load();
    }
    QCOMPARE(loaded.status, told ? StoreResult::Status::NotWritten : StoreResult::Status::Ok);
    QVERIFY(!QFileInfo::exists(path));
    QCOMPARE(gLayers::Layers().size(), builtInLayers ? 2 : 0);
    gStoreAlert(loaded);
    QCOMPARE(alerts.count(), told ? 1 : 0);
    if (told) {
        const QString fault = storeAlertFault(alerts.alerts().first(), path, s.tag);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }
}

void tst_StoreAlerts::staleSaveFilesRemovedAtLoad_data()
{
    QTest::addColumn<QString>("store");
    for (const char *store : {"preferences", "window-frames", "layers", "categories", "contacts",
                              "contact-groups", "abbreviations", "themes"})
        QTest::newRow(store) << QString::fromLatin1(store);
}

void tst_StoreAlerts::staleSaveFilesRemovedAtLoad()
{
    QFETCH(QString, store);
    const Store s = storeNamed(store);
    const QString path = dataFile(s.fileName);
    QVERIFY(s.load().ok()); // the store's own file, as a first start writes it
    // What a save killed half-way leaves (its name has the program's mark), from before this run,
    // and copies the user named, one as a save's temporary file was once named.
    const QFileInfo info(path);
    const QString stale =
        info.absolutePath() + QLatin1Char('/') + ReplaceFile::temporaryPrefix(info.fileName()) + "q7Rk2Z";
    const QStringList named{path + QStringLiteral(".backup"), path + QStringLiteral(".bak001")};
    for (const QString &file : QStringList{stale} + named) {
        writeBytes(file, "<root>half");
        QFile handle(file);
        QVERIFY(handle.open(QIODevice::ReadWrite));
        QVERIFY(
            handle.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
    }
    AlertSink alerts;
    QVERIFY(s.load().ok());
    QVERIFY2(!QFile::exists(stale), qPrintable(stale));
    for (const QString &file : named)
        QVERIFY2(QFile::exists(file), qPrintable(file));
    QCOMPARE(alerts.count(), 0);
}

void tst_StoreAlerts::linkedStoreWrittenOnlyThroughToAFile_data()
{
    QTest::addColumn<QString>("store");
    QTest::addColumn<QString>("target"); // what the store's file links to
    for (const char *store : {"preferences", "window-frames", "layers", "categories", "contacts",
                              "contact-groups", "abbreviations"}) {
        for (const char *target : {"fifo", "folder", "regular-file"})
            QTest::addRow("%s-link-to-%s", store, target)
                << QString::fromLatin1(store) << QString::fromLatin1(target);
    }
}

void tst_StoreAlerts::linkedStoreWrittenOnlyThroughToAFile()
{
    QFETCH(QString, store);
    QFETCH(QString, target);
    const Store s = storeNamed(store);
    const QString path = dataFile(s.fileName);
    const QString elsewhere = home().path() + QStringLiteral("/elsewhere-") + store;
    QFile::remove(elsewhere);
    QDir(elsewhere).removeRecursively();
    if (target == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(elsewhere).constData(), 0600), 0);
    else if (target == "folder")
        QVERIFY(QDir().mkpath(elsewhere));
    QVERIFY(s.save().ok()); // the store's own file first, so the load below has data
    if (target == "regular-file")
        QVERIFY(QFile::rename(path, elsewhere));
    else
        QFile::remove(path);
    QVERIFY(QFile::link(elsewhere, path));

    AlertSink alerts;
    const StoreResult saved = s.save();
    if (target == "regular-file") {
        // Written through the link, which stays a link.
        QVERIFY2(saved.ok(), qPrintable(saved.technicalLine()));
        QVERIFY(QFileInfo(path).isSymLink());
        QVERIFY(s.load().ok());
        return;
    }
    // Neither written nor replaced by a file; a read is refused at once (a pipe would wait for a writer).
    QCOMPARE(saved.status, StoreResult::Status::NotWritten);
    QVERIFY(QFileInfo(path).isSymLink());
    QCOMPARE(QFileInfo(elsewhere).isFile(), false);
    QVERIFY(QFileInfo(elsewhere).exists());
    gStoreAlert(saved);
    QCOMPARE(alerts.count(), 1);
    QVERIFY2(alerts.alerts().first().explanation.contains("not a regular file"), qPrintable(alerts.shown()));
    const StoreResult loaded = s.load();
    QVERIFY(!loaded.ok());
    QVERIFY2(loaded.error.contains("not a regular file"), qPrintable(loaded.technicalLine()));
    QCOMPARE(QFileInfo(elsewhere).isFile(), false);
}

void tst_StoreAlerts::systemErrorsInWords_data()
{
    QTest::addColumn<QString>("error"); // as a store's result holds it
    QTest::addColumn<QString>("words"); // what the explanation begins with; empty: what was done
    const QString journal = QStringLiteral("cannot write \"/home/ann/Documents/Quillets.journal\": ");
    const auto library = [](int code) {
        return QString::fromLocal8Bit(std::strerror(code));
    };
    const QString full = QStringLiteral("The disk is full.");
    const QString quota = QStringLiteral("You have used all the disk space you are allowed.");
    const QString readOnly = QStringLiteral("The disk the file is on can only be read, not written to.");
    const QString notAllowed = QStringLiteral("You are not allowed to change the file or its folder.");
    // Qt's own words for a failed write, and the C library's as the journal's append gives them.
    QTest::newRow("no-space") << qt_error_string(ENOSPC) << full;
    QTest::newRow("no-space-journal") << journal + library(ENOSPC) << full;
    QTest::newRow("quota") << qt_error_string(EDQUOT) << quota;
    QTest::newRow("quota-journal") << journal + library(EDQUOT) << quota;
    QTest::newRow("read-only-file-system") << qt_error_string(EROFS) << readOnly;
    QTest::newRow("permission-denied") << qt_error_string(EACCES) << notAllowed;
    QTest::newRow("permission-denied-journal") << journal + library(EACCES) << notAllowed;
    QTest::newRow("not-permitted") << qt_error_string(EPERM) << notAllowed;
    // Errors a user cannot mend alone keep what was done first.
    QTest::newRow("file-too-large") << qt_error_string(EFBIG) << QString();
    QTest::newRow("input-output-error") << qt_error_string(EIO) << QString();
}

// A failed write the user can mend is told in the user's words first; the technical line stays
// the alert's last paragraph and goes to the log.
void tst_StoreAlerts::systemErrorsInWords()
{
    QFETCH(QString, error);
    QFETCH(QString, words);
    const QString path = home().documentsFolder() + QStringLiteral("/Quillets");
    const StoreResult failed = StoreResult::notWritten(error, QStringLiteral("cNotes/Save"), path)
                                   .withDone("The notes file was left as it was before.");
    AlertSink alerts;
    MessageLog log;
    gStoreAlert(failed);
    QCOMPARE(alerts.count(), 1);
    const gAlert::Request told = alerts.alerts().first();
    const QString fault = storeAlertFault(told, path, QStringLiteral("cNotes/Save"));
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    const QString start =
        words.isEmpty() ? QStringLiteral("The notes file was left as it was before.") : words;
    QVERIFY2(told.explanation.startsWith(start), qPrintable(told.explanation));
    QVERIFY2(told.explanation.contains(QStringLiteral("The notes file was left as it was before.")),
             qPrintable(told.explanation));
    QVERIFY2(log.text().contains(failed.technicalLine()), qPrintable(log.text()));
}

void tst_StoreAlerts::fullDiskInWords_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<QString>("write");
    QTest::addColumn<QString>("words");
    QTest::newRow("full-disk-whole-file") << "full"
                                          << "whole"
                                          << "The disk is full.";
    QTest::newRow("full-disk-journal") << "full"
                                       << "journal"
                                       << "The disk is full.";
    QTest::newRow("read-only-whole-file") << "read-only"
                                          << "whole"
                                          << "The disk the file is on can only be read, not written to.";
    QTest::newRow("immutable-whole-file") << "immutable"
                                          << "whole"
                                          << "You are not allowed to change the file or its folder.";
}

// The notes file on a disk that is really full (or read-only, or the file made immutable): its save
// fails, and the alert says why in words.
void tst_StoreAlerts::fullDiskInWords()
{
    QFETCH(QString, obstacle);
    QFETCH(QString, write);
    QFETCH(QString, words);
    const QString folder = home().path() + QStringLiteral("/small-disk");
    QVERIFY(QDir().mkpath(folder));
    SmallDisk disk(folder, 256 * 1024);
    if (!disk.ok())
        QSKIP("this process may not mount a file system");
    const QString path = folder + QStringLiteral("/Quillets");
    writeBytes(path, "<root><notes><note id=\"1000000000001\" message=\"" + QByteArray("first").toBase64() +
                         "\"/></notes></root>");
    cNotes::LastFileInUse() = path;
    cNotes store;
    QVERIFY(store.Load().ok());
    QVERIFY(store.Save().ok());
    const QByteArray before = readBytes(path);

    StoreResult saved;
    const auto save = [&] {
        if (write == "journal") {
            cNote::ReceivedForm form;
            form.ID = QStringLiteral("2000000000001");
            form.From = QStringLiteral("Bob");
            form.Message = QStringLiteral("received on a full disk");
            pugi::xml_node element = store.CreateNote();
            cNote::WriteReceivedForm(element, form);
            store.PutNote(element);
            saved = store.Save(cNotes::Write::MayJournal);
        } else {
            store.GetNote(QStringLiteral("1000000000001"))->Message = QStringLiteral("changed");
            store.GetNote(QStringLiteral("1000000000001"))->Save();
            saved = store.Save();
        }
    };
    if (obstacle == "full") {
        QVERIFY(disk.fill());
        save();
    } else if (obstacle == "read-only") {
        ReadOnlyFolder readOnly(folder);
        QVERIFY(readOnly.ok());
        save();
    } else {
        if (QProcess::execute("chattr", {"+i", path}) != 0)
            QSKIP("chattr +i is not permitted here");
        save();
        QProcess::execute("chattr", {"-i", path});
    }
    QCOMPARE(saved.status, StoreResult::Status::NotWritten);
    QCOMPARE(readBytes(path), before);
    AlertSink alerts;
    gStoreAlert(saved);
    QCOMPARE(alerts.count(), 1);
    const gAlert::Request told = alerts.alerts().first();
    QVERIFY2(told.explanation.startsWith(words), qPrintable(told.explanation));
    const QString fault = storeAlertFault(told, path, QStringLiteral("cNotes/Save"));
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    cNotes::LastFileInUse().clear();
}

QUILLET_TEST_MAIN(tst_StoreAlerts)
#include "tst_storealerts.moc"
