/*
 * Operates the name field and the receiving box of the LAN page with keys and clicks, then
 * compares the stored preferences, the listening port and the daemon's listing. Each case starts
 * from init(), registered as PrefsTester and receiving, and cleanup() undoes this in reverse.
 * Registration is answered later by a signal and the listing follows later still, so the cases
 * wait for the first and poll for the second.
 */
#include "QuilletTest.h"

#include "../net/NetFixture.h"

#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "net/cBonjourEvents.h"
#include "net/gBonjour.h"
#include "prefswindow/wPreferences.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTcpSocket>

using namespace QuilletTest;

namespace {

// What the local network's daemon lists for our service type: the instance names, unescaped.
QStringList published()
{
    // The options ask for resolved services in a form made for parsing, and let the tool end by
    // itself instead of browsing on.
    const QByteArray browsed = NetFixture::run(QStringLiteral("avahi-browse"),
                                               {QStringLiteral("-rpt"), QStringLiteral("_quillet._tcp")});
    QStringList names;
    for (const QString &line : QString::fromUtf8(browsed).split(QLatin1Char('\n'))) {
        const QStringList fields = line.split(QLatin1Char(';'));
        // Only lines starting with "=" describe a resolved service; the fourth field is its name.
        // Other lines, including the empty last one, are passed over.
        if (fields.size() < 4 || fields.at(0) != QLatin1String("="))
            continue;
        QString name = fields.at(3);
        // avahi-browse writes unsafe characters as \ddd (decimal).
        static const QRegularExpression escaped(QStringLiteral("\\\\(\\d{3})"));
        QRegularExpressionMatch match;
        // One escape is replaced per round until none is left. "\059" becomes a semicolon, so a
        // listed name gets back the form that instance() builds.
        while ((match = escaped.match(name)).hasMatch())
            name.replace(match.capturedStart(), match.capturedLength(), QChar(match.captured(1).toInt()));
        // The daemon lists a service once for each interface and protocol, but the tests need each
        // name just once.
        if (!names.contains(name))
            names << name;
    }
    return names;
}

QString instance(const QString &name, bool receiving)
{
    // The announced name has three fields, such as "PrefsTester;host;Y", where the last one tells
    // whether this machine receives.
    return name + QLatin1Char(';') + QSysInfo::machineHostName() + QLatin1Char(';') +
           (receiving ? QLatin1Char('Y') : QLatin1Char('N'));
}

bool portAnswers()
{
    QTcpSocket probe;
    // The port is read anew on each call, since init() picks a free one for every case.
    probe.connectToHost(QStringLiteral("127.0.0.1"), gBonjour::limits().port);
    return probe.waitForConnected(3000);
}

} // namespace

// The LAN page against the real daemon of the test environment.
class tst_PrefsLan : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void nameRenewedWhenLeft();
    void activeOffWithdrawsAtOnce();
    void emptiedNameTurnsReceivingOff();
    void pastedNameLosesSeparators();

private:
    wPreferences *openOnLan();
    std::unique_ptr<AlertSink> m_alerts;
};

void tst_PrefsLan::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("avahi-browse")).isEmpty())
        QSKIP("avahi-utils are not installed");
    wPreferences::wPreferencesConnectPoints();
}

void tst_PrefsLan::init()
{
    m_alerts = std::make_unique<AlertSink>();
    // The port has to be set before registering, as that is when listening starts.
    gBonjour::limits().port = NetFixture::freePort();
    NetFixture::startStores(QStringLiteral("PrefsTester"));
    cPreferences &pref = gPreferences::gPref();
    pref.BonjourActive = true;
    pref.BonjourName = QStringLiteral("PrefsTester");
    // openOnLan() names no page when it shows the window, so the page to open has to be stored
    // beforehand.
    pref.LastPrefWin = 1;
    gBonjour::gBonjourInit();
    QSignalSpy answered(gBonjour::events(), &cBonjourEvents::registrationAnswered);
    gBonjour::gBonjourRegister();
    QVERIFY(answered.wait(30000));
    // Waiting until the name is really listed matters for the later cases: a check that it has
    // gone proves nothing if it was never there.
    QTRY_VERIFY_WITH_TIMEOUT(published().contains(instance(QStringLiteral("PrefsTester"), true)), 30000);
}

void tst_PrefsLan::cleanup()
{
    if (wPreferences *window = wPreferences::openInstance())
        window->close();
    // The window may go away only after close() has returned, and the next case must not be handed
    // the old one.
    QTRY_VERIFY_WITH_TIMEOUT(!wPreferences::openInstance(), 20000);
    gBonjour::gBonjourUnregister();
    NetFixture::stopStores();
    m_alerts.reset();
}

wPreferences *tst_PrefsLan::openOnLan()
{
    wPreferences::showWindow();
    wPreferences *window = wPreferences::openInstance();
    if (window && QTest::qWaitForWindowActive(window)) {
        // The name is acted on when the field loses focus, so the field must really have it first,
        // and that needs an active window.
        window->efBonjourName->setFocus(Qt::TabFocusReason);
        waitFor([window] { return window->efBonjourName->hasFocus(); });
    }
    return window;
}

void tst_PrefsLan::nameRenewedWhenLeft()
{
    wPreferences *window = openOnLan();
    QVERIFY(window->efBonjourName->hasFocus());
    window->efBonjourName->selectAll();
    QTest::keyClicks(window->efBonjourName, QStringLiteral("Prefs Desk"));
    // Typing alone renews and stores nothing.
    QCOMPARE(gPreferences::gPref().BonjourName, QStringLiteral("PrefsTester"));
    QSignalSpy answered(gBonjour::events(), &cBonjourEvents::registrationAnswered);
    // Tab leaves the field, which stores the name at once; the daemon's answer comes later and is
    // waited for separately.
    QTest::keyClick(window->efBonjourName, Qt::Key_Tab);
    QCOMPARE(gPreferences::gPref().BonjourName, QStringLiteral("Prefs Desk"));
    QVERIFY(answered.wait(30000));
    QTRY_VERIFY_WITH_TIMEOUT(published().contains(instance(QStringLiteral("Prefs Desk"), true)), 30000);
    // The new name must replace the old one, not stand beside it.
    QTRY_VERIFY_WITH_TIMEOUT(!published().contains(instance(QStringLiteral("PrefsTester"), true)), 30000);
    QVERIFY(window->cbBonjourActive->isChecked());
}

void tst_PrefsLan::activeOffWithdrawsAtOnce()
{
    wPreferences *window = openOnLan();
    QVERIFY(portAnswers());
    window->cbBonjourActive->click();
    // These checks do not wait: preference, registration and socket must all have changed by the
    // time click() returns. Only the daemon's listing may lag behind.
    QVERIFY(!gPreferences::gPref().BonjourActive);
    QVERIFY(!gBonjour::BonjourRegistered());
    QVERIFY(!gBonjour::listening());
    QVERIFY(!portAnswers());
    QTRY_VERIFY_WITH_TIMEOUT(!published().contains(instance(QStringLiteral("PrefsTester"), true)), 30000);
    // The scheduler's next registration announces "not receiving" and listens to nothing.
    QSignalSpy answered(gBonjour::events(), &cBonjourEvents::registrationAnswered);
    gBonjour::gBonjourRegister();
    QVERIFY(answered.wait(30000));
    QTRY_VERIFY_WITH_TIMEOUT(published().contains(instance(QStringLiteral("PrefsTester"), false)), 30000);
    QVERIFY(!portAnswers());
    QVERIFY(!window->cbBonjourActive->isChecked());
}

void tst_PrefsLan::emptiedNameTurnsReceivingOff()
{
    wPreferences *window = openOnLan();
    window->efBonjourName->selectAll();
    QTest::keyClick(window->efBonjourName, Qt::Key_Backspace);
    // Leaving the empty field announces a name of the form ";host;N". The pattern below is tied to
    // the start only, so a number added at the end still matches.
    QTest::keyClick(window->efBonjourName, Qt::Key_Tab);
    // Other programs on the network may announce an empty name too: the daemon then numbers ours.
    QTRY_VERIFY_WITH_TIMEOUT(
        !published()
             .filter(QRegularExpression(QLatin1Char('^') +
                                        QRegularExpression::escape(instance(QString(), false))))
             .isEmpty(),
        30000);
    // The box shows what the registration did, so a later copy keeps it.
    QVERIFY(!window->cbBonjourActive->isChecked());
    // Clicking an unrelated box makes the page copy its controls to the preferences. A receiving
    // box still checked would switch receiving on again here.
    window->cbNotifyNewBonjour->click();
    QVERIFY(!gPreferences::gPref().BonjourActive);
    QVERIFY(!portAnswers());
}

void tst_PrefsLan::pastedNameLosesSeparators()
{
    wPreferences *window = openOnLan();
    window->efBonjourName->selectAll();
    // The semicolon separates the fields of the announced name, so one inside the name would shift
    // them. The bar and the control character have to go as well, leaving "prefs".
    QGuiApplication::clipboard()->setText(QStringLiteral("pr;e|fs\x04"));
    QTest::keyClick(window->efBonjourName, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(window->efBonjourName->text(), QStringLiteral("prefs"));
    // Typed separators are dropped just like pasted ones, so the text does not change.
    QTest::keyClicks(window->efBonjourName, QStringLiteral(";|"));
    QCOMPARE(window->efBonjourName->text(), QStringLiteral("prefs"));
    QSignalSpy answered(gBonjour::events(), &cBonjourEvents::registrationAnswered);
    QTest::keyClick(window->efBonjourName, Qt::Key_Tab);
    QCOMPARE(gPreferences::gPref().BonjourName, QStringLiteral("prefs"));
    QVERIFY(answered.wait(30000));
    QTRY_VERIFY_WITH_TIMEOUT(published().contains(instance(QStringLiteral("prefs"), true)), 30000);
}

QUILLET_TEST_MAIN(tst_PrefsLan)
#include "tst_prefslan.moc"
