/*
 * Drives the phone sync window as a user would and checks its layout, its agreement sheet, its
 * focus, what it stores and how a run starts and ends. One window exists at a time: accessor()
 * makes it or returns it, and openInstance() tells whether it is there. The window reads the
 * shared preferences and categories when it is made, so a test sets those first, and cleanup()
 * waits for the window to go before the next test begins. Most waiting is done by polling, because
 * the sheet, the focus and the closing come through the event loop.
 */
#include "LookShot.h"
#include "QuilletTest.h"

#include "common/cPreferences.h"
#include "common/gAppBase.h"
#include "common/gPreferences.h"
#include "common/gWindow.h"
#include "notes/stores/CategoriesGlobals.h"
#include "sync/ciPhonePingThread.h"
#include "sync/ciPhoneShell.h"
#include "sync/giPhone.h"
#include "sync/wiPhoneBeta.h"
#include "sync/wiPhoneSync.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTimer>
#include <QTreeWidget>

using namespace QuilletTest;

class tst_iPhoneWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void makeUp();
    void agreementAtEveryOpening();
    void focusFollowsStoredFields_data();
    void focusFollowsStoredFields();
    void settingsAndMarksKeptAtClose();
    void refusedInputsStartNothing();
    void unreachablePhoneEndsRun();

private:
    static wiPhoneBeta *sheet(wiPhoneSync *window);
};

// Looks the sheet up afresh on each call and gives null while there is none, so callers test the
// result before using it.
wiPhoneBeta *tst_iPhoneWindow::sheet(wiPhoneSync *window)
{
    return window->findChild<wiPhoneBeta *>();
}

void tst_iPhoneWindow::initTestCase()
{
    gApp::gAppLocalize();
    CategoriesGlobals::CategoriesLoad();
    giPhone::iPhoneInit();
}

void tst_iPhoneWindow::cleanup()
{
    // Asked first because accessor() would make a new window just to close it.
    if (wiPhoneSync::openInstance())
        wiPhoneSync::accessor()->close();
    // The window may outlive close() for a moment, and a test starting now would be handed the old
    // one.
    QTRY_VERIFY_WITH_TIMEOUT(!wiPhoneSync::openInstance(), 20000);
}

void tst_iPhoneWindow::makeUp()
{
    wiPhoneSync *w = wiPhoneSync::accessor();
    QCOMPARE(w->cviPhone->geometry(), QRect(30, 21, 200, 140));
    QCOMPARE(w->efIP->parentWidget()->size(), QSize(450, 400));
    // Equal limits mean the user can't resize the window.
    QCOMPARE(w->minimumSize(), w->maximumSize());
    // isHidden() asks whether the bar itself was hidden, whatever the state of the window around
    // it.
    QVERIFY(w->pbarTransfer->isHidden());
    QCOMPARE(w->efPassword->echoMode(), QLineEdit::Password);
    QVERIFY(w->efPassword->text().isEmpty());
    QCOMPARE(w->bbCopy->text(), QStringLiteral("To iPhone"));
    QVERIFY(!w->bbCopy->isEnabled()); // until the phone answers
    QVERIFY(!w->tmTransfer->isActive());
    QCOMPARE(w->rbMarkerFelt->isChecked(), !w->rbArial->isChecked());
    QCOMPARE(w->lbListCategories->topLevelItemCount(), int(CategoriesGlobals::CategoriesName().size()));
    QVERIFY(gWindow::gWinInfoIsWindowOpen(QStringLiteral("iphonesync")));
    QVERIFY(w->session());
    QVERIFY(w->ping());
}

void tst_iPhoneWindow::agreementAtEveryOpening()
{
    // The first round agrees and the second opens the window anew, which shows that the agreement
    // was not remembered.
    for (int round = 0; round < 2; ++round) {
        wiPhoneSync *w = wiPhoneSync::accessor();
        // The sheet is not there yet when accessor() returns; it comes up later, hence the wait on
        // the next line.
        QVERIFY(!sheet(w));
        QTRY_VERIFY_WITH_TIMEOUT(sheet(w) && sheet(w)->isVisible(), 20000);
        if (round == 0)
            QVERIFY(lookShot(w, QStringLiteral("phone-agreement")));
        // Return agrees to nothing.
        QTest::keyClick(sheet(w), Qt::Key_Return);
        QVERIFY(sheet(w) && sheet(w)->isVisible());
        if (round == 0) {
            // Agreeing deletes the sheet. The QPointer turns null at that moment, where a plain
            // pointer would be left dangling.
            QPointer<wiPhoneBeta> s = sheet(w);
            s->pbAgree->click();
            QTRY_VERIFY_WITH_TIMEOUT(!s, 20000);
            // Agreeing ends the sheet alone and leaves the window open.
            QVERIFY(wiPhoneSync::openInstance());
            w->close();
            QTRY_VERIFY_WITH_TIMEOUT(!wiPhoneSync::openInstance(), 20000);
        } else {
            // Escape closes the sheet and the window.
            QTest::keyClick(sheet(w), Qt::Key_Escape);
            QTRY_VERIFY_WITH_TIMEOUT(!wiPhoneSync::openInstance(), 20000);
        }
    }
}

void tst_iPhoneWindow::focusFollowsStoredFields_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("focused");
    // Focus goes to the first field still empty, in the order address, user, password. The
    // password always starts empty, so it is the last resort.
    QTest::newRow("no-address") << ""
                                << "root"
                                << "efIP";
    QTest::newRow("no-user") << "10.0.0.5"
                             << ""
                             << "efUser";
    QTest::newRow("both") << "10.0.0.5"
                          << "root"
                          << "efPassword";
}

void tst_iPhoneWindow::focusFollowsStoredFields()
{
    QFETCH(QString, address);
    QFETCH(QString, user);
    QFETCH(QString, focused);
    gPreferences::gPref().iPhoneWifiIP = address;
    gPreferences::gPref().iPhoneSSHuser = user;
    wiPhoneSync *w = wiPhoneSync::accessor();
    // Qt reports a focus widget only for an active window, and focusWidget() may be null until
    // then.
    w->activateWindow();
    QTRY_COMPARE_WITH_TIMEOUT(
        QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), focused, 20000);
}

void tst_iPhoneWindow::settingsAndMarksKeptAtClose()
{
    gPreferences::gPref().iPhoneDisableMarkerFelt = true;
    CategoriesGlobals::CategoriesReplaceAll({QStringLiteral("Default"), QStringLiteral("Work")},
                                            {QStringLiteral("Default"), QStringLiteral("Default")},
                                            {false, false});
    CategoriesGlobals::CategoriesSave();
    wiPhoneSync *w = wiPhoneSync::accessor();
    // The stored flag is true when this button is checked, so go by the checks here and not by the
    // flag's name.
    QVERIFY(w->rbMarkerFelt->isChecked());
    w->efIP->setText(QStringLiteral("192.0.2.7"));
    w->efUser->setText(QStringLiteral("mobile"));
    w->efPassword->setText(QStringLiteral("typed"));
    w->rbArial->setChecked(true);
    QVERIFY(w->lbListCategories->topLevelItemCount() >= 2);
    // The starting mark is read and not assumed, and the checks below compare against it.
    const bool before = CategoriesGlobals::CategoriesSync().at(1);
    // The name column selects; the check column flips the mark at once.
    w->lbListCategories_CellClick(w->lbListCategories->topLevelItem(1), 1);
    QCOMPARE(CategoriesGlobals::CategoriesSync().at(1), before);
    w->lbListCategories_CellClick(w->lbListCategories->topLevelItem(1), 0);
    QCOMPARE(CategoriesGlobals::CategoriesSync().at(1), !before);
    w->close();
    QTRY_VERIFY_WITH_TIMEOUT(!wiPhoneSync::openInstance(), 20000);

    const cPreferences &prefs = gPreferences::gPref();
    QCOMPARE(prefs.iPhoneWifiIP, QStringLiteral("192.0.2.7"));
    QCOMPARE(prefs.iPhoneSSHuser, QStringLiteral("mobile"));
    QVERIFY(!prefs.iPhoneDisableMarkerFelt);
    // Reads the file itself, so the checks cover what was really stored: the address has to be in
    // it and the password must not.
    const QString file = readText(gPreferences::gPrefDataFolder() + QStringLiteral("/QuilletPrefs"));
    QVERIFY(file.contains(QStringLiteral("192.0.2.7")));
    QVERIFY(!file.contains(QStringLiteral("typed")));
    // Loads the marks again from disk, so the next check can't be met by the value still in
    // memory.
    CategoriesGlobals::CategoriesLoad();
    QCOMPARE(CategoriesGlobals::CategoriesSync().at(1), !before);

    // Reopened: the same font, an empty password.
    w = wiPhoneSync::accessor();
    QVERIFY(w->rbArial->isChecked());
    QVERIFY(w->efPassword->text().isEmpty());
}

void tst_iPhoneWindow::refusedInputsStartNothing()
{
    wiPhoneSync *w = wiPhoneSync::accessor();
    w->efIP->setText(QStringLiteral("10.0.0.5"));
    w->efUser->clear();
    w->efUser->insert(QStringLiteral("root"));
    w->efPassword->setText(QStringLiteral("pw"));
    // Set around the validator, as a paste or the preferences could.
    w->efIP->setValidator(nullptr);
    w->efIP->setText(QStringLiteral("10.0.0.5:/etc"));
    // Called directly, since the button stays disabled until the phone answers. With the validator
    // gone, the action's own check has to refuse the address.
    w->bbCopy_Action();
    QVERIFY(!w->runUnderway());
    QVERIFY(!w->session()->processRunning());
    QVERIFY(!w->stStatus->text().isEmpty());
}

void tst_iPhoneWindow::unreachablePhoneEndsRun()
{
    // Nothing listens on port 22 of this address: sftp gives up, the run ends with its reason.
    if (qEnvironmentVariableIsEmpty("QUILLET_TEST_ENV"))
        QSKIP("needs the private test network");
    // Set on the class before the window exists, as the window has its session from the start.
    wiPhoneSync::setSessionLimitsForTest(20000, 20000, 10, 500);
    wiPhoneSync *w = wiPhoneSync::accessor();
    w->efIP->setText(QStringLiteral("10.250.0.2"));
    w->efUser->setText(QStringLiteral("root"));
    w->efPassword->setText(QStringLiteral("pw"));
    // Set up before the run begins, so that even an early end is recorded.
    QSignalSpy ended(w, &wiPhoneSync::runEnded);
    w->bbCopy_Action();
    QVERIFY(w->runUnderway());
    // The fields are locked for the length of the run and must be released again when it fails.
    QVERIFY(!w->efIP->isEnabled());
    QVERIFY(ended.wait(20000));
    QVERIFY(!w->runUnderway());
    QVERIFY(w->efIP->isEnabled());
    QCOMPARE(w->stStatus->text(), QStringLiteral("Phone not reachable!"));
    // A failed run leaves no database copy that a later one could take for the phone's.
    QVERIFY(!QFileInfo::exists(giPhone::iPhoneNoteFile()));
}

QUILLET_TEST_MAIN(tst_iPhoneWindow)
#include "tst_iphonewindow.moc"
