// A test program started the plain Qt way still works in a home of its own.
#include "QuilletTest.h"

#include <QDir>
#include <QStandardPaths>

class tst_TestHome : public QObject
{
    Q_OBJECT

private slots:
    void foldersAreThePrivateHome_data();
    void foldersAreThePrivateHome();
};

void tst_TestHome::foldersAreThePrivateHome_data()
{
    QTest::addColumn<int>("location");
    QTest::newRow("documents") << int(QStandardPaths::DocumentsLocation);
    QTest::newRow("desktop") << int(QStandardPaths::DesktopLocation);
    QTest::newRow("config") << int(QStandardPaths::GenericConfigLocation);
    QTest::newRow("data") << int(QStandardPaths::GenericDataLocation);
}

void tst_TestHome::foldersAreThePrivateHome()
{
    QFETCH(int, location);
    // Asked before anything of the test program names its home.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::StandardLocation(location));
    const QString home = QDir::homePath();
    QVERIFY2(home.startsWith(QDir::tempPath() + QLatin1Char('/')), qPrintable(home));
    QVERIFY2(folder.startsWith(home + QLatin1Char('/')), qPrintable(folder));
    QCOMPARE(home, QuilletTest::home().path());
}

QTEST_MAIN(tst_TestHome)
#include "tst_testhome.moc"
