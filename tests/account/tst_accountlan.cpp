// The server settings window's sub-server page against sub-servers announced on the test network's
// DNS-SD daemon.
#include "AccountTests.h"
#include "QuilletTest.h"
#include "TestServer.h"

#include "account/gAccount.h"
#include "account/wServerConfig.h"
#include "common/cPreferences.h"
#include "common/gAppBase.h"
#include "common/gPreferences.h"
#include "net/gQLSS.h"
#include "net/gServer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QPushButton>

#include <memory>

using namespace AccountTests;
using namespace QuilletTest;

namespace {

// Names of this program's own: other test programs announce on the same daemon.
const QString kFirst = QStringLiteral("AcctPageAlpha");
const QString kSecond = QStringLiteral("AcctPageBeta");

// Exact, case-sensitive match, so an entry announced by another program on the same daemon is
// dropped from both lists below.
bool ours(const QString &name)
{
    return name == kFirst || name == kSecond;
}

// Keeps the order of the browse list and any repeated entry, so comparing the result with a fixed
// list checks order and count as well as presence.
QStringList foundNames()
{
    QStringList names;
    for (const gQLSS::Entry &entry : gQLSS::gQLSSList())
        if (ours(entry.name))
            names << entry.name;
    return names;
}

// The popup's counterpart of foundNames(): a row with any other text is skipped, so foreign
// servers cannot upset the comparison.
QStringList rows(const QComboBox *popup)
{
    QStringList names;
    for (int i = 0; i < popup->count(); ++i)
        if (ours(popup->itemText(i)))
            names << popup->itemText(i);
    return names;
}

} // namespace

// Both sub-servers are started once and serve all the data rows. What a row changes, the
// preferences and the window, is reset by init() and cleanup().
class tst_AccountLan : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void subServerPage_data();
    void subServerPage();

private:
    std::unique_ptr<TestServer> announce(const QString &name);
    std::unique_ptr<TestServer> m_first;
    std::unique_ptr<TestServer> m_second;
};

// Starts a sub-server and waits up to 15 s for its "announced" event. Returns null when none comes
// or when the event carries a non-zero error; the server object is then destroyed on the way out.
// The caller owns what is returned.
std::unique_ptr<TestServer> tst_AccountLan::announce(const QString &name)
{
    auto server = std::make_unique<TestServer>(QStringList{QStringLiteral("--subserver"), name});
    const bool announced =
        waitFor([&server] { return !server->events(QStringLiteral("announced")).isEmpty(); }, 15000);
    if (!announced)
        return nullptr;
    const QJsonObject event = server->events(QStringLiteral("announced")).constFirst();
    if (event.value(QStringLiteral("error")).toInt() != 0)
        return nullptr;
    return server;
}

void tst_AccountLan::initTestCase()
{
    // A skip here skips the data rows too. Both pointers are then still null, and resetting them
    // in cleanupTestCase() does nothing.
    if (qEnvironmentVariableIsEmpty("QUILLET_TEST_ENV"))
        QSKIP("needs the private test network with its avahi-daemon");
    gApp::gAppInitResources();
    gApp::gAppLocalize();
    gAccount::gAccountConnectPoints();
    gQLSS::gQLSSInit();
    gQLSS::gQLSSBrowse();
    // One after the other, so the order they are found in is known.
    m_first = announce(kFirst);
    QVERIFY(m_first);
    // Alpha has to be in the list before Beta is started. The page test counts on this order:
    // found as Alpha, Beta, shown as Beta, Alpha.
    QTRY_COMPARE_WITH_TIMEOUT(foundNames(), QStringList{kFirst}, 20000);
    m_second = announce(kSecond);
    QVERIFY(m_second);
    QTRY_COMPARE_WITH_TIMEOUT(foundNames(), (QStringList{kFirst, kSecond}), 20000);
}

void tst_AccountLan::cleanupTestCase()
{
    m_second.reset();
    m_first.reset();
}

void tst_AccountLan::init()
{
    freshPreferences();
    gServer::iServerQuit();
}

// Also closes the window that a failed row left open, since a failing check returns before the
// row's own close. After a passing row there is nothing left to close.
void tst_AccountLan::cleanup()
{
    if (wServerConfig *w = wServerConfig::openInstance())
        w->close();
    QTRY_VERIFY_WITH_TIMEOUT(!wServerConfig::openInstance(), 20000);
}

void tst_AccountLan::subServerPage_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("chosen"); // "" for no choice
    QTest::addColumn<QString>("storedAfterClick");
    QTest::newRow("nothing-stored") << ""
                                    << ""
                                    << "";
    // The stored "acctpagealpha" differs from the announced name in case alone. The page is
    // expected to select AcctPageAlpha, and the next click to store that spelling.
    QTest::newRow("found-in-other-case") << "acctpagealpha" << kFirst << kFirst;
    QTest::newRow("not-found") << "AcctPageGone"
                               << ""
                               << "AcctPageGone";
}

void tst_AccountLan::subServerPage()
{
    QFETCH(QString, stored);
    QFETCH(QString, chosen);
    QFETCH(QString, storedAfterClick);
    cPreferences &p = gPreferences::gPref();
    p.SubServerName = stored;
    gPreferences::gPrefSave();
    // Taken after the save and before the window opens, so the later comparison shows that opening
    // the page writes nothing to the file.
    const QString fileBefore = readText(prefsFile());

    wServerConfig *w = wServerConfig::wServerConfigAccessor();
    QVERIFY(w);
    w->doToolbarAction(QStringLiteral("QuilletSubServer"));
    // The latest found first.
    QCOMPARE(rows(w->pmQLSS), (QStringList{kSecond, kFirst}));
    QCOMPARE(w->pmQLSS->currentText(), chosen);
    // An index of -1 means that no row is selected, which an empty current text alone would not
    // prove.
    QCOMPARE(w->pmQLSS->currentIndex() >= 0, !chosen.isEmpty());
    QCOMPARE(w->bbQLSSCreateNewAccount->isEnabled(), !chosen.isEmpty());
    QCOMPARE(p.SubServerName, stored);
    QCOMPARE(readText(prefsFile()), fileBefore);

    // The next click writes the page back: a server not found keeps its stored name.
    w->cbSynchronizeStartup->click();
    QCOMPARE(p.SubServerName, storedAfterClick);
    w->close();
    QTRY_VERIFY_WITH_TIMEOUT(!wServerConfig::openInstance(), 20000);
    // With nothing stored there is no name to look for, so the file is read in the other two rows.
    if (!storedAfterClick.isEmpty())
        QVERIFY(readText(prefsFile())
                    .contains(QStringLiteral("<subservername>") + storedAfterClick +
                              QStringLiteral("</subservername>")));
}

QUILLET_TEST_MAIN(tst_AccountLan)
#include "tst_accountlan.moc"
