/*
 * Checks SecretStore against a real keyring: secrets are written, read, overwritten and deleted
 * through both the blocking and the callback calls, and the results are compared. The calls are
 * static and the keyring is shared by all tests, so the tests use separate accounts and delete
 * what they wrote. Callback calls return first and answer later from the event loop, in the order
 * they were made, while blocking calls return without running the loop. The last test uses the
 * keyring's own command-line client to check the stored items from outside.
 */
#include "QuilletTest.h"

#include "platform/SecretStore.h"

#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

using namespace QuilletTest;

// Runs against the real keyring of the test environment (gnome-keyring on a private session bus).
class tst_SecretStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void storeOverwriteDelete_data();
    void storeOverwriteDelete();
    void missingSecretIsNotFound();
    void accountsAndServicesAreSeparate();
    void asyncRunsInOrderAfterReturning();
    void asyncDroppedWhenContextGone();
    void keyringUsedNotMemory();
    void blockingCallDispatchesNothing();
    void itemsKeepTheirForm();
};

namespace {

const QString service = QStringLiteral("Quillet-test");

// Turns a callback read into a plain call by running the event loop until the answer is there. The
// callback writes to locals of this function, so it must not run after the return; context is
// declared last and therefore destroyed first, which drops a late answer.
SecretStore::Result readAsync(const QString &svc, const QString &account)
{
    SecretStore::Result out;
    bool done = false;
    QObject context;
    SecretStore::readSecret(svc, account, &context, [&](const SecretStore::Result &r) {
        out = r;
        done = true;
    });
    // After a timeout, out keeps its default status and an error text, so the caller's comparison
    // fails instead of hanging.
    if (!waitFor([&] { return done; }))
        out.errorText = "timed out";
    return out;
}

} // namespace

void tst_SecretStore::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("QUILLET_TEST_ENV"))
        QSKIP("needs the keyring of scripts/test-env.sh");
    QVERIFY(SecretStore::available());
}

void tst_SecretStore::storeOverwriteDelete_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");

    QTest::newRow("plain") << "hunter2"
                           << "correct horse battery staple";
    // Multi-byte characters, separators, control characters and markup signs must come back
    // unchanged, without escaping or splitting.
    QTest::newRow("unicode-and-separators") << QString::fromUtf8("p\xc3\xa4ss|w\xe2\x82\xac;rd\x02\x03")
                                            << QString::fromUtf8("\xe5\xaf\x86\xe7\xa0\x81 <&'\">");
    // Line ends must not be converted, and a secret of a single tab must not be trimmed to
    // nothing.
    QTest::newRow("line-breaks") << "line one\nline two\r\n"
                                 << "\t";
    // 70000 characters are more than a 16-bit length can count (65535), so a cut at that size
    // would show.
    QTest::newRow("long-key") << QString(4096, QLatin1Char('k')) << QString(70000, QLatin1Char('x'));
}

void tst_SecretStore::storeOverwriteDelete()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    // The row's tag serves as the account, which keeps the rows apart in the keyring.
    const QString account = QString::fromLatin1(QTest::currentDataTag());

    SecretStore::Result r = SecretStore::writeSecretBlocking(service, account, first);
    QVERIFY2(r.ok(), qPrintable(r.errorText));
    // Without this check a fallback to memory would pass the rest of the test just as well.
    QVERIFY(!r.inMemory);

    r = SecretStore::readSecretBlocking(service, account);
    QCOMPARE(r.status, SecretStore::Status::Ok);
    QCOMPARE(r.secret, first);

    r = SecretStore::writeSecretBlocking(service, account, second);
    QVERIFY2(r.ok(), qPrintable(r.errorText));
    // Read through the callback path this time, so that both paths are seen to reach the same
    // item.
    r = readAsync(service, account);
    QCOMPARE(r.status, SecretStore::Status::Ok);
    QCOMPARE(r.secret, second);

    r = SecretStore::deleteSecretBlocking(service, account);
    QVERIFY2(r.ok(), qPrintable(r.errorText));
    r = SecretStore::readSecretBlocking(service, account);
    // One delete is enough after two writes: the overwrite replaced the item and left no older one
    // for a read to find.
    QCOMPARE(r.status, SecretStore::Status::NotFound);
    QVERIFY(r.secret.isEmpty());
}

void tst_SecretStore::missingSecretIsNotFound()
{
    SecretStore::Result r = SecretStore::readSecretBlocking(service, "never-written");
    // A missing secret has a status of its own, so a caller can tell it from a keyring that
    // failed.
    QCOMPARE(r.status, SecretStore::Status::NotFound);
    QVERIFY(r.secret.isEmpty());
    r = SecretStore::deleteSecretBlocking(service, "never-written");
    // Deleting is idempotent: a missing item is already what the caller wants.
    QCOMPARE(r.status, SecretStore::Status::Ok);
}

void tst_SecretStore::accountsAndServicesAreSeparate()
{
    // The three items differ in account or in service alone, so a lookup that ignored either one
    // would return the wrong value.
    QVERIFY(SecretStore::writeSecretBlocking(service, "Password", "one").ok());
    QVERIFY(SecretStore::writeSecretBlocking(service, "SMTPPassword", "two").ok());
    QVERIFY(SecretStore::writeSecretBlocking("Quillet-test-other", "Password", "three").ok());

    QCOMPARE(SecretStore::readSecretBlocking(service, "Password").secret, QString("one"));
    QCOMPARE(SecretStore::readSecretBlocking(service, "SMTPPassword").secret, QString("two"));
    QCOMPARE(SecretStore::readSecretBlocking("Quillet-test-other", "Password").secret, QString("three"));

    QVERIFY(SecretStore::deleteSecretBlocking(service, "Password").ok());
    // Deleting must match on both parts as well: the items that share just the service or just the
    // account stay.
    QCOMPARE(SecretStore::readSecretBlocking(service, "SMTPPassword").secret, QString("two"));
    QCOMPARE(SecretStore::readSecretBlocking("Quillet-test-other", "Password").secret, QString("three"));
    SecretStore::deleteSecretBlocking(service, "SMTPPassword");
    SecretStore::deleteSecretBlocking("Quillet-test-other", "Password");
}

void tst_SecretStore::asyncRunsInOrderAfterReturning()
{
    QObject context;
    QStringList events;
    // Four operations are queued without waiting. Each result depends on the one before: the read
    // needs the write, and "gone" needs the delete, so a changed order changes the list.
    SecretStore::writeSecret(service, "ordered", "first", &context, [&](const SecretStore::Result &r) {
        events << (r.ok() ? "written" : r.errorText);
    });
    SecretStore::readSecret(service, "ordered", &context,
                            [&](const SecretStore::Result &r) { events << "read:" + r.secret; });
    SecretStore::deleteSecret(service, "ordered", &context, [&](const SecretStore::Result &r) {
        events << (r.ok() ? "deleted" : r.errorText);
    });
    SecretStore::readSecret(service, "ordered", &context, [&](const SecretStore::Result &r) {
        events << (r.status == SecretStore::Status::NotFound ? "gone" : "still there");
    });
    // No callback may run inside the call that started it; the answers come once the event loop
    // runs, in the next line.
    QVERIFY(events.isEmpty());
    QTRY_COMPARE(events, QStringList({"written", "read:first", "deleted", "gone"}));
}

void tst_SecretStore::asyncDroppedWhenContextGone()
{
    bool called = false;
    // On the heap, so that it can be destroyed while the write's answer is still to be delivered.
    auto *context = new QObject;
    SecretStore::writeSecret(service, "dropped", "value", context,
                             [&](const SecretStore::Result &) { called = true; });
    delete context;
    // The write itself still completes (operations run in order); only the answer is dropped.
    QCOMPARE(SecretStore::readSecretBlocking(service, "dropped").secret, QString("value"));
    QVERIFY(!called);
    QVERIFY(SecretStore::deleteSecretBlocking(service, "dropped").ok());
}

void tst_SecretStore::keyringUsedNotMemory()
{
    // Qt Test runs the slots in the order of their declaration, so this looks at the state after
    // the writes above: none of them may have switched the process to the memory fallback.
    QVERIFY(!SecretStore::inMemoryOnly());
    QVERIFY(!SecretStore::takeFallbackNotice());
}

void tst_SecretStore::blockingCallDispatchesNothing()
{
    // A timer due before the call must wait until the call has returned: nothing runs inside it.
    bool fired = false;
    // A zero timer fires at the next turn of the event loop, so a blocking call that ran the loop
    // while waiting would set the flag.
    QTimer::singleShot(0, this, [&fired] { fired = true; });
    QVERIFY(SecretStore::writeSecretBlocking(service, "quiet", "value").ok());
    QVERIFY(!fired);
    QCOMPARE(SecretStore::readSecretBlocking(service, "quiet").secret, QString("value"));
    QVERIFY(!fired);
    QVERIFY(SecretStore::deleteSecretBlocking(service, "quiet").ok());
    QVERIFY(!fired);
    // Shows that the timer was really pending and merely held back; otherwise the checks above
    // would prove nothing.
    QTRY_VERIFY(fired);
}

namespace {

// Runs secret-tool (the keyring's own command-line client) and gives its output.
QByteArray secretTool(const QStringList &arguments, const QByteArray &input = {})
{
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"), arguments);
    // This text differs from what the tests expect, so a tool that did not start cannot pass for
    // an empty answer.
    if (!tool.waitForStarted())
        return "not started";
    tool.write(input);
    // For "store" the secret is read from standard input up to its end, so the tool would keep
    // waiting if the channel stayed open.
    tool.closeWriteChannel();
    tool.waitForFinished();
    return tool.readAllStandardOutput();
}

} // namespace

void tst_SecretStore::itemsKeepTheirForm()
{
    // Items are found by the attributes "server" (the service) and "user" (the account), the form
    // earlier versions wrote, whichever program wrote them.
    if (QStandardPaths::findExecutable(QStringLiteral("secret-tool")).isEmpty())
        QSKIP("secret-tool is not installed");
    // The item carries an extra attribute, "type", and a label of its own; the read below must
    // find it by server and user all the same.
    secretTool({"store", "--label=earlier", "user", "earlier", "server", service, "type", "plaintext"},
               "from an earlier version");
    QCOMPARE(SecretStore::readSecretBlocking(service, "earlier").secret, QString("from an earlier version"));
    QVERIFY(SecretStore::writeSecretBlocking(service, "later", "from this version").ok());
    // The opposite direction: the client finds an item written by SecretStore through these two
    // attributes.
    QCOMPARE(secretTool({"lookup", "user", "later", "server", service}), QByteArray("from this version"));
    QVERIFY(SecretStore::deleteSecretBlocking(service, "earlier").ok());
    QVERIFY(SecretStore::deleteSecretBlocking(service, "later").ok());
    // A lookup without a match prints nothing. The empty output shows that SecretStore also
    // deleted an item which another program had written.
    QCOMPARE(secretTool({"lookup", "user", "earlier", "server", service}), QByteArray());
}

QUILLET_TEST_MAIN(tst_SecretStore)
#include "tst_secretstore.moc"
