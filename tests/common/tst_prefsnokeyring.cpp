#include "QuilletTest.h"

#include "common/cPreferences.h"
#include "common/gPreferences.h"

#include <QDir>
#include <QFile>

using namespace QuilletTest;

// Runs without a session bus, so no keyring service can be reached.
class tst_prefsnokeyring : public QObject
{
    Q_OBJECT

private slots:
    void clearSecretKeptForThisRun();
};

void tst_prefsnokeyring::clearSecretKeptForThisRun()
{
    AlertSink alerts;
    const QString path = gPreferences::gPrefDataFolder() + "/QuilletPrefs";
    QDir().mkpath(gPreferences::gPrefDataFolder());
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<preferences><username>ann</username><password>old-clear</password></preferences>");
    }
    gPreferences::gPrefInit();
    QCOMPARE(gPreferences::gPref().Password, QString("old-clear"));

    // A secret typed in this run cannot be kept either; it is never written in clear.
    gPreferences::gPref().SMTPPassword = "typed-now";
    QVERIFY(gPreferences::gPrefSave());
    QVERIFY(gPreferences::gPrefSave());

    const QString file = readText(path);
    QVERIFY(file.contains("<password>old-clear</password>"));
    QVERIFY(!file.contains("typed-now"));
    QCOMPARE(gPreferences::gPref().SMTPPassword, QString("typed-now"));
    QCOMPARE(alerts.count(), 1);
    QVERIFY(alerts.alerts().at(0).message.contains("keyring"));
    QVERIFY(alerts.alerts().at(0).explanation.contains("Start a keyring service"));
}

QUILLET_TEST_MAIN(tst_prefsnokeyring)
#include "tst_prefsnokeyring.moc"
