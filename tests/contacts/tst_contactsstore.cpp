/*
 * Exercises the contacts, user groups and abbreviations stores through real files in the data
 * folder and, for contact keys, through the system keyring. A typical test writes a file or fills
 * a store in memory, loads or saves it, then checks the memory, the bytes on disk, the keyring and
 * the alerts against each other. The stores, the key cache and the preferences are process-wide,
 * so they are reset before every test and data row, while the keyring keeps its entries between
 * runs. Tests for a missing, silent or refusing keyring come in pairs: the outer one starts its
 * child on a private session bus, and the child skips itself anywhere else.
 */
#include "QuilletTest.h"
#include "StubKeyring.h"

#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "contacts/stores/cContactsNotifier.h"
#include "contacts/stores/gAbbreviations.h"
#include "contacts/stores/gContacts.h"
#include "contacts/stores/gContacts_p.h"
#include "platform/SecretStore.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

using namespace QuilletTest;
using gContacts::Contact;

namespace {

// Shows a result as the windows do, and says whether the save worked.
bool tellAndKeep(const StoreResult &result)
{
    // The alert is raised before the status is returned, so a test that checks the return value
    // can also count what the user was told, even for a save that succeeded.
    gStoreAlert(result);
    return result.ok();
}

// The folder is asked for at each call rather than kept, so the path follows the current
// preferences, as a load or save does.
QString dataFile(const QString &name)
{
    return gPreferences::gPrefDataFolder() + QLatin1Char('/') + name;
}

// A data file by its name in the data folder.
void writeData(const QString &name, const QByteArray &bytes)
{
    writeBytes(dataFile(name), bytes);
}

// Returns the raw bytes, so a test can look for exact attribute text such as key="" or compare a
// damaged file byte for byte.
QByteArray readData(const QString &name)
{
    return readBytes(dataFile(name));
}

// Changes the preferences shared by the whole process; the values hold until the next startAfresh
// puts "Default" back in both.
void setDefaults(const QString &category, const QString &theme)
{
    gPreferences::gPref().DefaultCategory = category;
    gPreferences::gPref().DefaultTheme = theme;
}

// A user id no earlier run has put into the shared test keyring.
QString freshUser(const QString &stem)
{
    // Base 36 turns the 64 random bits into at most 13 characters from 0-9 and a-z, so the id
    // needs no escaping when it is put into an XML attribute.
    return stem + QString::number(QRandomGenerator::global()->generate64(), 36);
}

// Brings the process back to a first start: no data folder, empty stores, no cached keys, plain
// defaults. The keyring is not emptied here, which is why tests that store keys take their user
// ids from freshUser.
void startAfresh()
{
    QDir(gPreferences::gPrefDataFolder()).removeRecursively();
    gContacts::ContactsInit();
    gContacts::UserGroupsInit();
    gAbbreviations::gAbbrInit();
    // Cached keys live apart from the contact rows. Without this call, a key from an earlier test
    // could answer for the same user id and hide a failed keyring read.
    gContacts::detail::keysReset();
    setDefaults(QStringLiteral("Default"), QStringLiteral("Default"));
}

} // namespace

// Qt Test finds the private slots by name: a slot ending in _data fills the table for the slot of
// the same name, which then runs once per row.
class tst_ContactsStore : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each data row, so no row sees
    // what the row before it left behind.
    void init();

    void contactsFile_data();
    void contactsFile();
    void missingFileWrittenFromDefaults();
    void sortKeepsContactsWholeThroughRoundTrip();
    void writtenTextsAreCleaned();

    void clearKeyMovesToKeyring();
    void clearedAndDeletedKeysStayGone();
    void saveDuringLoadKeepsKeys();
    void failedFileWriteLeavesKeyring();
    void keysWithoutKeyring();
    void keysWithoutKeyringChild();
    void hangingKeyring();
    void hangingKeyringChild();
    void refusingKeyring();
    void refusingKeyringChild();

    void groupsLoadSorted_data();
    void groupsLoadSorted();
    void missingGroupsFileWrittenLocalised();
    void groupsSaveSortsAndCleans();

    void abbreviationsMissingFileStaysMissing();
    void abbreviationsLineEnds_data();
    void abbreviationsLineEnds();
    void abbreviationsChildlessRootEmpties();

    void unreadableFileKeptAside_data();
    void unreadableFileKeptAside();
};

void tst_ContactsStore::init()
{
    startAfresh();
}

// The first column is raw XML text put inside the contact element, the next two are the default
// preferences in force during the load, and the rest are the values expected in the loaded
// contact.
void tst_ContactsStore::contactsFile_data()
{
    QTest::addColumn<QByteArray>("attributes");
    QTest::addColumn<QString>("defaultsCategory");
    QTest::addColumn<QString>("defaultsTheme");
    QTest::addColumn<bool>("black");
    QTest::addColumn<bool>("inMenuBar");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QString>("category");

    const QString d = QStringLiteral("Default");
    QTest::newRow("flags-Y") << QByteArray(R"(black="Y" inmenubar="Y")") << d << d << true << true << 0 << ""
                             << d << d;
    QTest::newRow("flags-true-any-case")
        << QByteArray(R"(black="true" inmenubar="TRUE")") << d << d << true << true << 0 << "" << d << d;
    // The flag must match as a whole word: "yes" starts like "Y" but still reads as false.
    QTest::newRow("flags-yes-is-false")
        << QByteArray(R"(black="yes" inmenubar="yes")") << d << d << false << false << 0 << "" << d << d;
    QTest::newRow("flags-empty") << QByteArray(R"(black="" inmenubar="")") << d << d << false << false << 0
                                 << "" << d << d;
    // With no attributes, theme and category come from the preferences, here "Blue" and "Work".
    // The fixed-theme-kept row shows the other side: values in the file win over the preferences.
    QTest::newRow("no-attributes-at-all") << QByteArray() << "Work"
                                          << "Blue" << false << false << 0 << ""
                                          << "Blue"
                                          << "Work";
    QTest::newRow("type-3") << QByteArray(R"(type="3")") << d << d << false << false << 3 << "" << d << d;
    // The number is read from the leading digits and the rest is dropped, so "2abc" gives 2
    // instead of failing to 0.
    QTest::newRow("type-leading-number")
        << QByteArray(R"(type="2abc")") << d << d << false << false << 2 << "" << d << d;
    // The address word overrules the stored type: 3 in the file becomes 1, and the address itself
    // is emptied. The next row shows that the case of the word does not matter.
    QTest::newRow("email-rendezvous-forces-local") << QByteArray(R"(type="3" emailaddress="Rendezvous")") << d
                                                   << d << false << false << 1 << "" << d << d;
    QTest::newRow("email-bonjour-any-case")
        << QByteArray(R"(type="2" emailaddress="BONJOUR")") << d << d << false << false << 1 << "" << d << d;
    QTest::newRow("email-kept") << QByteArray(R"(emailaddress="a@b.example")") << d << d << false << false
                                << 0 << "a@b.example" << d << d;
    // Accepting the sender's theme means none is held: the stored "Blue" is dropped, and the
    // default "Red" does not take its place. The category row below follows the same rule.
    QTest::newRow("accept-theme-empties-theme")
        << QByteArray(R"(accepttheme="True" theme="Blue")") << d << "Red" << false << false << 0 << ""
        << "" << d;
    QTest::newRow("accept-category-empties-category")
        << QByteArray(R"(acceptcategory="True" category="Work")") << "Home" << d << false << false << 0 << ""
        << d << "";
    QTest::newRow("fixed-theme-kept") << QByteArray(R"(theme="Blue" category="Work")") << "Home"
                                      << "Red" << false << false << 0 << ""
                                      << "Blue"
                                      << "Work";
}

void tst_ContactsStore::contactsFile()
{
    QFETCH(QByteArray, attributes);
    QFETCH(QString, defaultsCategory);
    QFETCH(QString, defaultsTheme);
    // The defaults must be set before the load, because that is when they are filled in for
    // missing attributes.
    setDefaults(defaultsCategory, defaultsTheme);
    const QString user = freshUser(QStringLiteral("u"));
    // The second child has another element name: it is still a contact.
    writeData(gContacts::ContactsFileName(),
              "<contacts>\n  <contact user=\"" + user.toUtf8() + "\" " + attributes +
                  "/>\n  some text\n  <person user=\"other\"/>\n</contacts>\n");
    gContacts::ContactsLoad();
    // Of the three things inside the root, the two elements count and the loose text between them
    // does not.
    QCOMPARE(gContacts::ContactsCount(), 2);
    const Contact &c = gContacts::Contacts().front();
    QCOMPARE(c.User, user);
    QTEST(c.Black, "black");
    QTEST(c.InMenuBar, "inMenuBar");
    QTEST(int(c.Type), "type");
    QTEST(c.Emailaddress, "email");
    QTEST(c.Theme, "theme");
    QTEST(c.Category, "category");
    QCOMPARE(gContacts::Contacts().back().User, QStringLiteral("other"));
}

void tst_ContactsStore::missingFileWrittenFromDefaults()
{
    // The spy is connected before the load, since it can count only signals sent after it exists.
    QSignalSpy changed(gContacts::ContactsNotifier(), &cContactsNotifier::changed);
    gContacts::ContactsLoad();
    QCOMPARE(gContacts::ContactsCount(), 0);
    QVERIFY(QFile::exists(dataFile(gContacts::ContactsFileName())));
    QVERIFY(readText(dataFile(gContacts::ContactsFileName())).contains(QStringLiteral("<contacts")));
    // The load also writes the new file, yet listeners hear one change for the whole step, not one
    // for the load and another for the save.
    QCOMPARE(changed.count(), 1);
}

void tst_ContactsStore::sortKeepsContactsWholeThroughRoundTrip()
{
    const QStringList names = {QStringLiteral("carol"), QStringLiteral("Alice"), QStringLiteral("bob"),
                               QStringLiteral("alice")};
    for (int i = 0; i < names.size(); ++i) {
        // The index gives each contact a different mix of values. For i = 1, "Alice" gets black
        // on, number "1", the menu bar flag off and type 1; for i = 2, "bob" gets black off,
        // number "2", the flag on and type 2. A sort that moved some fields without the others
        // would show up in the comparisons below.
        const QString n = names[i];
        gContacts::ContactsAdd(n + QStringLiteral("-id"), i % 2, n, n + QStringLiteral("@x.example"),
                               QString::number(i), QString(), QStringLiteral("T") + n,
                               QStringLiteral("G") + n, i % 2 == 0, i % 4, false, false,
                               QStringLiteral("C") + n);
    }
    gContacts::ContactsSortOnName();
    QStringList sorted;
    for (const Contact &c : gContacts::Contacts())
        sorted << c.Name;
    // Case is ignored and equal names keep their order.
    QCOMPARE(sorted, (QStringList{"Alice", "alice", "bob", "carol"}));
    // This has to be a copy: the load replaces the store's contacts, and a reference would compare
    // the new list with itself.
    const std::vector<Contact> before = gContacts::Contacts();
    QVERIFY(gContacts::ContactsSave());
    gContacts::ContactsLoad();
    QCOMPARE(gContacts::ContactsCount(), int(before.size()));
    for (size_t i = 0; i < before.size(); ++i) {
        const Contact &a = before[i];
        const Contact &b = gContacts::Contacts()[i];
        QCOMPARE(b.User, a.User);
        QCOMPARE(b.Name, a.Name);
        QCOMPARE(b.Black, a.Black);
        QCOMPARE(b.Emailaddress, a.Emailaddress);
        QCOMPARE(b.GSM, a.GSM);
        QCOMPARE(b.Theme, a.Theme);
        QCOMPARE(b.Group, a.Group);
        QCOMPARE(b.InMenuBar, a.InMenuBar);
        QCOMPARE(b.Type, a.Type);
        QCOMPARE(b.Category, a.Category);
        QCOMPARE(b.Name + QStringLiteral("-id"), b.User); // each field still belongs to its contact
    }
}

void tst_ContactsStore::writtenTextsAreCleaned()
{
    // XML 1.0 has no place for characters 7, 11 and 12, so a save that let them through would
    // write a file that is not well-formed. The save drops them and keeps the text on both sides,
    // which gives "ab".
    const QString dirty = QStringLiteral("a") + QChar(7) + QChar(11) + QChar(12) + QStringLiteral("b");
    gContacts::ContactsAdd(QStringLiteral("u"), false, dirty, dirty, QString(), QString(), QString(),
                           QString(), false, 0, false, false, QString());
    QVERIFY(gContacts::ContactsSave());
    gContacts::ContactsLoad();
    QCOMPARE(gContacts::Contacts().front().Name, QStringLiteral("ab"));
    QCOMPARE(gContacts::Contacts().front().Emailaddress, QStringLiteral("ab"));
}

void tst_ContactsStore::clearKeyMovesToKeyring()
{
    const QString user = freshUser(QStringLiteral("Key"));
    writeData(gContacts::ContactsFileName(), "<contacts><contact user=\"" + user.toUtf8() +
                                                 "\" name=\"k\" key=\"s3cret-clear-key\"/></contacts>");
    // The load alone does the move: it takes the clear key from the file, puts it in the keyring
    // and rewrites the file. No save is called here.
    gContacts::ContactsLoad();
    QCOMPARE(gContacts::ContactsGetKey(user), QStringLiteral("s3cret-clear-key"));
    const QByteArray file = readData(gContacts::ContactsFileName());
    QVERIFY(!file.contains("s3cret-clear-key"));
    // The attribute stays in the file but is empty, so only its value has moved.
    QVERIFY(file.contains("key=\"\""));

    // A fresh run (nothing cached) finds it in the keyring, whatever the case of the user id.
    gContacts::detail::keysReset();
    // Emptying the rows as well as the key cache leaves the keyring as the one place the key can
    // still come from.
    gContacts::ContactsInit();
    gContacts::ContactsLoad();
    QCOMPARE(gContacts::ContactsGetKey(user.toUpper()), QStringLiteral("s3cret-clear-key"));
}

void tst_ContactsStore::clearedAndDeletedKeysStayGone()
{
    const QString cleared = freshUser(QStringLiteral("cleared"));
    const QString deleted = freshUser(QStringLiteral("deleted"));
    gContacts::ContactsAdd(cleared, false, cleared, QString(), QString(), QStringLiteral("key-one-abc"),
                           QString(), QString(), false, 0, false, false, QString());
    gContacts::ContactsAdd(deleted, false, deleted, QString(), QString(), QStringLiteral("key-two-def"),
                           QString(), QString(), false, 0, false, false, QString());
    // This one save puts both keys in the keyring, which gives the steps below something to
    // remove.
    QVERIFY(gContacts::ContactsSave());
    QVERIFY(!readData(gContacts::ContactsFileName()).contains("key-one-abc"));

    // The user clears one key and deletes the other contact.
    std::vector<Contact> rows = {gContacts::Contacts().front()};
    // The rows hold just the first contact with an empty key. Replacing the list with them
    // therefore does two things at once: the empty key clears the stored one, and the absence of
    // the second contact deletes it along with its key.
    rows.front().Key.clear();
    QVERIFY(gContacts::ContactsReplaceAll(rows));

    // Without the reset, the cache could answer and the check would say nothing about the keyring.
    gContacts::detail::keysReset();
    gContacts::ContactsLoad();
    QCOMPARE(gContacts::ContactsGetKey(cleared), QString());
    // A sender with the deleted contact's id arrives later: no key comes back with it.
    const auto decision =
        gContacts::ContactsReceiveRules(gContacts::Transport::LocalNetwork, {deleted, {}, {}, {}});
    // The id was unknown after the deletion, so the receive rules had to add a contact for it;
    // this makes the count of 2 below meaningful.
    QVERIFY(decision.senderAdded);
    gContacts::detail::keysReset();
    gContacts::ContactsLoad();
    // The count is taken after a fresh load, so it also shows that the added sender was written to
    // the file.
    QCOMPARE(gContacts::ContactsCount(), 2);
    QCOMPARE(gContacts::ContactsGetKey(deleted), QString());
    const QByteArray file = readData(gContacts::ContactsFileName());
    QVERIFY(!file.contains("key-one-abc"));
    QVERIFY(!file.contains("key-two-def"));
}

void tst_ContactsStore::saveDuringLoadKeepsKeys()
{
    const QString keyed = freshUser(QStringLiteral("keyed"));
    gContacts::ContactsAdd(keyed, false, keyed, QString(), QString(), QStringLiteral("key-kept-ghi"),
                           QString(), QString(), false, 0, false, false, QString());
    // Senders the keyring has not been asked about yet: the next load asks it for them.
    for (const QString &stem : {QStringLiteral("new-a"), QStringLiteral("new-b"), QStringLiteral("new-c")}) {
        const QString user = freshUser(stem);
        gContacts::ContactsAdd(user, false, user, QString(), QString(), QString(), QString(), QString(),
                               false, 0, false, false, QString());
    }
    QVERIFY(gContacts::ContactsSave());

    // Other work that saves the store (a note from a new sender, a note sent) never runs while the
    // load waits for the keyring: the load is one step. Once it has run, the save keeps every key.
    int savesDuringLoad = 0;
    // A timer of zero fires as soon as the event loop runs. If the load waited for the keyring by
    // spinning that loop, the save inside the timer would run halfway through the load, when some
    // keys may not have been read yet.
    QTimer::singleShot(0, [&] {
        ++savesDuringLoad;
        gContacts::ContactsSetLastSendMethod(QStringLiteral("nobody"), gContacts::kTypeMail);
    });
    gContacts::ContactsLoad();
    QCOMPARE(savesDuringLoad, 0);
    // This macro runs the event loop until the count reaches 1, so the delayed save has finished
    // before the keys are checked.
    QTRY_COMPARE_WITH_TIMEOUT(savesDuringLoad, 1, 20000);
    QCOMPARE(gContacts::ContactsGetKey(keyed), QStringLiteral("key-kept-ghi"));
    // The check above could be met from the cache; after this reset the key has to come from the
    // keyring, which shows that the late save did not remove it there.
    gContacts::detail::keysReset();
    gContacts::ContactsLoad();
    QCOMPARE(gContacts::ContactsGetKey(keyed), QStringLiteral("key-kept-ghi"));
}

void tst_ContactsStore::failedFileWriteLeavesKeyring()
{
    AlertSink alerts;
    const QString user = freshUser(QStringLiteral("written-first"));
    gContacts::ContactsAdd(user, false, user, QString(), QString(), QStringLiteral("key-before"), QString(),
                           QString(), false, 0, false, false, QString());
    QVERIFY(gContacts::ContactsSave());
    // The keyring entry is named by a fixed prefix and the user id in lower case, so one entry
    // serves every spelling of the id. This must match the name the store uses, or the reads below
    // would look at the wrong entry.
    const QString account = QStringLiteral("contact-key:") + user.toLower();
    QCOMPARE(SecretStore::readSecretBlocking(QStringLiteral("Quillet"), account).secret,
             QStringLiteral("key-before"));

    // The file cannot be replaced (a folder stands in its place): the keyring keeps what the file
    // on disk goes with.
    const QString path = gContacts::ContactsFilePath();
    // The file has to go first, as a folder cannot be made where a file stands. The inner folder
    // keeps the new one from being empty, so a simple removal of it would fail too.
    QVERIFY(QFile::remove(path));
    QVERIFY(QDir().mkpath(path + "/taken"));
    std::vector<gContacts::Contact> others;
    for (const gContacts::Contact &contact : gContacts::Contacts()) {
        if (contact.User != user)
            others.push_back(contact);
    }
    QVERIFY(!gContacts::ContactsReplaceAll(others)); // the contact goes, but the file stays as it was
    // The file comes first and the keyring second. Had the key been deleted before the failed
    // write, the file on disk would still list a contact whose key was gone.
    QCOMPARE(SecretStore::readSecretBlocking(QStringLiteral("Quillet"), account).secret,
             QStringLiteral("key-before"));
    QDir(path).removeRecursively();
    // With the path free again, the next save writes the shorter list and then catches up on the
    // removal that was held back, so the key is now gone from the keyring.
    QVERIFY(gContacts::ContactsSave());
    QCOMPARE(SecretStore::readSecretBlocking(QStringLiteral("Quillet"), account).status,
             SecretStore::Status::NotFound);
}

void tst_ContactsStore::keysWithoutKeyring()
{
    // The named slot is run as a child on a bus of its own, and the variable is what lets its body
    // run instead of skipping. This keeps the test away from the keyring of the desktop session.
    runOnPrivateSessionBus(QStringLiteral("keysWithoutKeyringChild"),
                           QStringLiteral("QUILLET_NO_KEYRING_CHILD"));
}

void tst_ContactsStore::keysWithoutKeyringChild()
{
    if (qEnvironmentVariableIsEmpty("QUILLET_NO_KEYRING_CHILD"))
        QSKIP("runs inside keysWithoutKeyring");
    AlertSink alerts;
    // A key already in clear text in the file, with no keyring to move it to: dropping it from the
    // file would lose it for good.
    writeData(gContacts::ContactsFileName(),
              "<contacts><contact user=\"old\" name=\"o\" key=\"old-clear-key\"/></contacts>");
    gStoreAlert(gContacts::ContactsLoad());
    QCOMPARE(gContacts::ContactsGetKey(QStringLiteral("old")), QStringLiteral("old-clear-key"));
    gContacts::ContactsAdd(QStringLiteral("new"), false, QStringLiteral("n"), QString(), QString(),
                           QStringLiteral("typed-new-key"), QString(), QString(), false, 0, false, false,
                           QString());
    QVERIFY(tellAndKeep(gContacts::ContactsSave()));
    // The second save must work like the first but stay quiet, since the user has already been
    // told about the keyring.
    QVERIFY(tellAndKeep(gContacts::ContactsSave()));
    const QByteArray file = readData(gContacts::ContactsFileName());
    QVERIFY(file.contains("old-clear-key"));  // the old file keeps what it held
    QVERIFY(!file.contains("typed-new-key")); // a new key is never written
    // Keys still work for this run, also through a reload.
    gStoreAlert(gContacts::ContactsLoad());
    // This key is not in the file and there is no keyring, so after the reload it can come only
    // from memory.
    QCOMPARE(gContacts::ContactsGetKey(QStringLiteral("new")), QStringLiteral("typed-new-key"));
    QCOMPARE(gContacts::ContactsGetKey(QStringLiteral("old")), QStringLiteral("old-clear-key"));
    // Two loads and two saves have passed their results on to be shown, and together they raise
    // one alert.
    QCOMPARE(alerts.count(), 1);
}

void tst_ContactsStore::hangingKeyring()
{
    // The same variable serves the three keyring pairs; the slot name decides which child runs.
    runOnPrivateSessionBus(QStringLiteral("hangingKeyringChild"), QStringLiteral("QUILLET_NO_KEYRING_CHILD"));
}

void tst_ContactsStore::hangingKeyringChild()
{
    if (qEnvironmentVariableIsEmpty("QUILLET_NO_KEYRING_CHILD"))
        QSKIP("runs inside hangingKeyring");
    AlertSink alerts;
    StubKeyring keyring;
    // The stub takes the keyring's place on the private bus and leaves requests unanswered until
    // it is told to refuse them.
    QVERIFY(keyring.install());
    // Short limits keep the test quick and set the scale for the time check after the load.
    SecretStore::setWaitLimits({3000, 3000});
    // Start-up with several contacts whose keys are asked for: the keyring's silence costs one wait,
    // not one per contact.
    QByteArray contacts = "<contacts>";
    for (int i = 0; i < 5; ++i)
        contacts += "<contact user=\"user" + QByteArray::number(i) + "\" name=\"n\"/>";
    writeData(gContacts::ContactsFileName(), contacts + "</contacts>");
    QElapsedTimer clock;
    clock.start();
    gStoreAlert(gContacts::ContactsLoad());
    QCOMPARE(gContacts::ContactsCount(), 5);
    // One wait of 3000 ms fits well under 6000, while a wait for each of the five contacts would
    // take about 15000.
    QVERIFY2(clock.elapsed() < 6000, QByteArray::number(clock.elapsed()).constData());
    QCOMPARE(alerts.count(), 1); // told once that those contacts have no key for now

    // Once the keyring answers again, the next load asks again for the keys it could not read, so
    // a keyring that was slow at start-up does not leave those contacts without keys for the run.
    keyring.refuseFromNowOn();
    bool heard = false;
    // A probe read shows that answers are coming back before the load is repeated. It finishes
    // before the calls are counted, so it cannot be mistaken for a request made by the load.
    SecretStore::readSecret(QStringLiteral("Quillet"), QStringLiteral("probe"), nullptr,
                            [&heard](const SecretStore::Result &) { heard = true; });
    QVERIFY(waitFor([&heard] { return heard; }));
    const int callsBefore = keyring.calls();
    gStoreAlert(gContacts::ContactsLoad());
    // More calls than before means that an unanswered read is not remembered as "no key";
    // otherwise the second load would have had no reason to ask.
    QVERIFY(keyring.calls() > callsBefore);
}

void tst_ContactsStore::refusingKeyring()
{
    runOnPrivateSessionBus(QStringLiteral("refusingKeyringChild"),
                           QStringLiteral("QUILLET_NO_KEYRING_CHILD"));
}

void tst_ContactsStore::refusingKeyringChild()
{
    if (qEnvironmentVariableIsEmpty("QUILLET_NO_KEYRING_CHILD"))
        QSKIP("runs inside refusingKeyring");
    StubKeyring keyring;
    // Set before the stub is installed, so even its first request is refused at once. Unlike the
    // silent case, this tests an error reply, not a timeout.
    keyring.refuseFromNowOn();
    QVERIFY(keyring.install());
    AlertSink alerts;
    gContacts::ContactsAdd(QStringLiteral("typed"), false, QStringLiteral("t"), QString(), QString(),
                           QStringLiteral("typed-key-refused"), QString(), QString(), false, 0, false, false,
                           QString());
    // The save itself succeeds, but the key did not reach the keyring: the user is told, once.
    QVERIFY(tellAndKeep(gContacts::ContactsSave()));
    QVERIFY(tellAndKeep(gContacts::ContactsSave()));
    QCOMPARE(alerts.count(), 1);
    QVERIFY(alerts.alerts().front().message.contains(QStringLiteral("keyring failed")));
    // The keyring's own error text is passed through at the end of the explanation, so the user
    // sees the actual reason.
    QVERIFY(alerts.alerts().front().explanation.endsWith(QStringLiteral("refused")));
    QVERIFY(!readData(gContacts::ContactsFileName()).contains("typed-key-refused"));
    // The refused key still works from memory for this run, although neither the file nor the
    // keyring holds it.
    QCOMPARE(gContacts::ContactsGetKey(QStringLiteral("typed")), QStringLiteral("typed-key-refused"));
}

void tst_ContactsStore::groupsLoadSorted_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("sorted-ignoring-case")
        << QByteArray(R"(<root><groups><group name="Work"/><group name="Family"/>)"
                      R"(<group name="club"/></groups></root>)")
        << QStringList{"club", "Family", "Work"};
    // Several rules meet here: the later groups element replaces the earlier one, its name matches
    // in any case, the names of its children do not matter, and a child without a name gives an
    // empty group, which sorts first.
    QTest::newRow("last-groups-element-counts")
        << QByteArray(R"(<root><groups><group name="A"/></groups><GROUPS><g name="B"/><g/></GROUPS></root>)")
        << QStringList{"", "B"};
}

void tst_ContactsStore::groupsLoadSorted()
{
    QFETCH(QByteArray, file);
    writeData(gContacts::UserGroupsFileName(), file);
    gContacts::UserGroupsLoad();
    QTEST(gContacts::UserGroups(), "names");
}

void tst_ContactsStore::missingGroupsFileWrittenLocalised()
{
    gContacts::UserGroupsLoad();
    // With no file, the load makes a single group with the translated default name, and writes the
    // file as well.
    QCOMPARE(gContacts::UserGroups(), QStringList{gApp::gAppLocalizeGet(QStringLiteral("Default"))});
    QVERIFY(readText(dataFile(gContacts::UserGroupsFileName())).contains(QStringLiteral("<groups>")));
}

void tst_ContactsStore::groupsSaveSortsAndCleans()
{
    gContacts::UserGroupsSet({QStringLiteral("b"), QStringLiteral("A") + QChar(1) + QStringLiteral("x")});
    QVERIFY(gContacts::UserGroupsSave());
    // The save sorts the list in memory, not just in the file. Only the first letter is compared
    // here; the removal of the control character is checked after the reload.
    QCOMPARE(gContacts::UserGroups().front().left(1), QStringLiteral("A"));
    // Emptying the list first makes sure the names compared below were read from the file.
    gContacts::UserGroupsInit();
    gContacts::UserGroupsLoad();
    QCOMPARE(gContacts::UserGroups(), (QStringList{"Ax", "b"}));
}

void tst_ContactsStore::abbreviationsMissingFileStaysMissing()
{
    // Contacts and groups write a file when theirs is missing. Abbreviations do neither: the load
    // leaves the list in memory alone and creates nothing.
    gAbbreviations::gAbbrSet({{true, QStringLiteral("in memory"), QStringLiteral("text")}});
    gAbbreviations::gAbbrLoad();
    QCOMPARE(int(gAbbreviations::Abbreviations().size()), 1);
    QVERIFY(!QFile::exists(dataFile(gAbbreviations::gAbbrFileName())));
}

void tst_ContactsStore::abbreviationsLineEnds_data()
{
    QTest::addColumn<QByteArray>("attribute");
    QTest::addColumn<QString>("text");
    // The line ends are written as character references because an XML parser turns a raw line
    // break inside an attribute into a space. Each of the three forms has to come out as a single
    // "\n".
    QTest::newRow("lf-reference") << QByteArray("one&#10;two") << "one\ntwo";
    QTest::newRow("cr-reference") << QByteArray("one&#13;two") << "one\ntwo";
    QTest::newRow("crlf-reference") << QByteArray("one&#13;&#10;two") << "one\ntwo";
    // XML 1.0 does not allow references to these characters, yet the load has to accept them, or
    // an older file holding one would be refused whole.
    QTest::newRow("bell-vt-ff-dropped-on-save") << QByteArray("a&#7;&#11;&#12;b") << "ab";
}

void tst_ContactsStore::abbreviationsLineEnds()
{
    QFETCH(QByteArray, attribute);
    QFETCH(QString, text);
    writeData(gAbbreviations::gAbbrFileName(),
              "<abbreviations><abbreviation active=\"Y\" description=\"d\" abbreviation=\"" + attribute +
                  "\"/><entry active=\"yes\"/></abbreviations>");
    gAbbreviations::gAbbrLoad();
    // As with contacts, a child with another element name still counts as an entry; its "yes"
    // reads as not active.
    QCOMPARE(int(gAbbreviations::Abbreviations().size()), 2);
    const gAbbreviations::Abbreviation first = gAbbreviations::Abbreviations().front();
    QVERIFY(first.Active);
    QVERIFY(!gAbbreviations::Abbreviations().back().Active);
    // The control characters may still be in memory here, since it is the save that drops them.
    // Taking them out of a copy lets one expected text serve both before and after the save.
    const QString cleaned = QString(first.Abbr).remove(QChar(7)).remove(QChar(11)).remove(QChar(12));
    QCOMPARE(cleaned, text);
    // Through a save and a load, unchanged.
    QVERIFY(gAbbreviations::gAbbrSave());
    gAbbreviations::gAbbrInit();
    gAbbreviations::gAbbrLoad();
    QCOMPARE(gAbbreviations::Abbreviations().front().Abbr, text);
    const QByteArray written = readData(gAbbreviations::gAbbrFileName());
    // Looks for the characters in both forms, raw and as references, because either would bring
    // them back at the next load.
    QVERIFY(!written.contains(char(7)) && !written.contains("&#7;") && !written.contains("&#11;"));
}

void tst_ContactsStore::abbreviationsChildlessRootEmpties()
{
    // One entry is put in first so that the emptying can be seen. A root without children is a
    // valid empty list and replaces what is in memory, unlike a missing file.
    gAbbreviations::gAbbrSet({{true, QStringLiteral("d"), QStringLiteral("t")}});
    writeData(gAbbreviations::gAbbrFileName(), "<abbreviations/>");
    gAbbreviations::gAbbrLoad();
    QVERIFY(gAbbreviations::Abbreviations().empty());
}

void tst_ContactsStore::unreadableFileKeptAside_data()
{
    // The tag is the text that the alert for that store's load is checked for, along with the file
    // name.
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("tag");
    QTest::newRow("contacts") << gContacts::ContactsFileName() << "ContactsLoad";
    QTest::newRow("groups") << gContacts::UserGroupsFileName() << "gContacts/UserGroups/L";
    QTest::newRow("abbreviations") << gAbbreviations::gAbbrFileName() << "gAbbrLoad";
}

void tst_ContactsStore::unreadableFileKeptAside()
{
    QFETCH(QString, fileName);
    QFETCH(QString, tag);
    // Every store gets one entry, so the counts further down can show that a failed load took
    // nothing away and did not touch the other two stores.
    gContacts::ContactsAdd(QStringLiteral("kept"), false, QStringLiteral("kept"), QString(), QString(),
                           QString(), QString(), QString(), false, 0, false, false, QString());
    gContacts::UserGroupsSet({QStringLiteral("Kept")});
    gAbbreviations::gAbbrSet({{true, QStringLiteral("kept"), QStringLiteral("text")}});

    // The contact element is never closed and the last tag is cut off. Since this is not
    // well-formed XML, the same bytes serve for all three files whatever root each store expects.
    const QByteArray broken = "<contacts><contact user=\"x\"></contacts";
    writeData(fileName, broken);
    AlertSink alerts;
    StoreResult loaded;
    if (fileName == gContacts::ContactsFileName())
        loaded = gContacts::ContactsLoad();
    else if (fileName == gContacts::UserGroupsFileName())
        loaded = gContacts::UserGroupsLoad();
    else
        loaded = gAbbreviations::gAbbrLoad();
    QCOMPARE(alerts.count(), 0); // the store shows nothing; its caller does
    QCOMPARE(loaded.status, StoreResult::Status::Unreadable);
    gStoreAlert(loaded);
    QCOMPARE(alerts.count(), 1);
    // The helper returns a description of what is wrong with the alert, and an empty text when it
    // fits, so a failure prints its reason.
    const QString fault = storeAlertFault(alerts.alerts().front(), fileName, tag);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    // It says where the file will be kept before it is replaced.
    QVERIFY(alerts.alerts().front().explanation.contains(fileName + QStringLiteral(".unreadable")));
    // The store keeps what it held.
    QCOMPARE(gContacts::ContactsCount(), 1);
    QCOMPARE(gContacts::UserGroups(), QStringList{"Kept"});
    QCOMPARE(int(gAbbreviations::Abbreviations().size()), 1);

    // Cleared so that the count after the saves covers the saves alone, without the alert from the
    // load.
    alerts.clear();
    QVERIFY(
        tellAndKeep(gContacts::ContactsSetLastSendMethod(QStringLiteral("kept"), 1))); // saves the contacts
    // All three stores are saved in every row, but just the one whose file was unreadable has a
    // copy to make, hence the single alert.
    QVERIFY(tellAndKeep(gContacts::UserGroupsSave()));
    QVERIFY(tellAndKeep(gAbbreviations::gAbbrSave()));
    // The copy must hold the damaged bytes exactly, so that the user can still rescue something
    // from it.
    QCOMPARE(readData(fileName + QStringLiteral(".unreadable")), broken);
    QCOMPARE(alerts.count(), 1); // told once where the copy is
    QVERIFY(alerts.alerts().front().explanation.contains(fileName + QStringLiteral(".unreadable")));
    // The file itself has now been replaced by a proper save; the old bytes live on in the copy
    // alone.
    QVERIFY(readData(fileName) != broken);
}

// The generated moc code is included after this because the class with Q_OBJECT is declared in a
// source file, not a header; without it the test slots could not be found and the program would
// not link.
QUILLET_TEST_MAIN(tst_ContactsStore)
#include "tst_contactsstore.moc"
