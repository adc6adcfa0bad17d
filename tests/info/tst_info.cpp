/*
 * Drives the program's information windows with real start-ups, key presses and clicks, and checks
 * what they show, store and open. QtTest calls the private slots in turn and runs a test once per
 * row of its _data partner, with init and cleanup around each row. Tests steer the windows through
 * replaceable points: the loader that supplies version and link, the handler that runs modal
 * dialogs, and the sinks that record alerts and opened addresses. These are shared by the whole
 * process, so a test must set what it needs before it asks for a window. Two later tests use
 * TestServer and the background job instead of fixed texts.
 */
#include "QuilletTest.h"

#include "app/App.h"
#include "common/BonjourNameValidator.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "common/gWindow.h"
#include "info/InfoWidgets.h"
#include "info/gInfo.h"
#include "info/wAboutWindow.h"
#include "info/wIsOSX.h"
#include "info/wLicAgreement.h"
#include "info/wNewVersion.h"
#include "info/wWelcome.h"
#include "net/cQLSInfoLoader.h"
#include "net/gServer.h"
#include "platform/SystemUser.h"
#include "shell/ConnectionPoints.h"
#include "shell/MenuEN.h"
#include "shell/cBackgroundJob.h"
#include "shell/gBackgroundJob.h"

#include "TestServer.h"

#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTimer>
#include <QTranslator>
#include <QWindow>

using namespace QuilletTest;

namespace {

QString prefsPath()
{
    return home().dataFolder() + QStringLiteral("/QuilletPrefs");
}

// A loader holding given texts, as the online client's loader holds what it fetched.
class FixedLoader final : public ConnectionPoints::InfoLoader
{
public:
    // Left empty because useLoader sets the texts before it asks for a loader, so there is no
    // fetch to wait for.
    void arm(int) override {}
    bool IPOK() const override { return true; }
    QString Version() const override { return version; }
    // The part before the first dot is the major number and the next part the minor one, so
    // "3.6.1" gives 3 and 6. toInt returns 0 for a part that is no number or does not fit an int,
    // as with the row of nines in hostileLoaderTexts.
    int MajorVersion() const override { return version.section(QLatin1Char('.'), 0, 0).toInt(); }
    int MinorVersion() const override { return version.section(QLatin1Char('.'), 1, 1).toInt(); }
    QString DownloadLink() const override { return link; }
    // Static, so that the factory in useLoader needs no captures. The texts therefore belong to
    // the class and not to one loader: setting them again also changes what a loader made earlier
    // returns.
    static inline QString version;
    static inline QString link;
};

// Call this before asking for a notice window, since the notice takes its version text from the
// loader. The factory stays installed after the test; endToEnd has to put the network loader back.
void useLoader(const QString &version, const QString &link)
{
    FixedLoader::version = version;
    FixedLoader::link = link;
    ConnectionPoints::points().makeInfoLoader = [] {
        return std::make_unique<FixedLoader>();
    };
    // Comes after the factory is in place, so that the initialisation can pick up the fixed loader
    // and not the one set before.
    gBackgroundJob::QLSInfoLoaderInit();
}

// Translates chosen keys of one table.
class TableTranslator final : public QTranslator
{
public:
    TableTranslator(const char *context, const char *key, const char *text)
        : m_context(context), m_key(key), m_text(QString::fromUtf8(text))
    {}
    // A QTranslator with no file loaded reports itself as empty. This one has a text without a
    // file, so it has to say otherwise to be treated as a full translator.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        // Compares the bytes of context and key, not their addresses. A null QString tells Qt that
        // this table has no entry, so the search goes on to the next translator and ends at the
        // source text.
        return (m_context == context && m_key == source) ? m_text : QString();
    }

private:
    QByteArray m_context;
    QByteArray m_key;
    QString m_text;
};

// Counts equal titles instead of looking for one, so a window entered twice shows up as 2. Callers
// expect 1 while a window is open and 0 once it has closed.
int windowMenuEntries(const QString &title)
{
    int count = 0;
    const QList<QAction *> actions = MenuEN::instance()->menu("WindowMenu")->actions();
    for (const QAction *action : actions)
        count += action->text() == title ? 1 : 0;
    return count;
}

template <typename T> T *child(QWidget *window, const char *name)
{
    return window->findChild<T *>(QString::fromLatin1(name));
}

// Leaves other top-level widgets alone, such as menus. The welcome and the system notice are
// reached through the QDialog cast; the other three windows are named because that cast is not
// relied on for them.
void closeTopLevels()
{
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (qobject_cast<wAboutWindow *>(window) || qobject_cast<wLicAgreement *>(window) ||
            qobject_cast<wNewVersion *>(window) || qobject_cast<QDialog *>(window))
            delete window;
    }
}

} // namespace

// QtTest finds the tests through the meta-object and runs them in the order declared here. A slot
// ending in _data fills the table for the slot of the same name without the ending, so the two
// names must change together.
class tst_Info : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void placement_data();
    void placement();
    void welcomeGate_data();
    void welcomeGate();
    void welcomeAfterUpgradeReload();
    void quitDuringWelcome();
    void ready_data();
    void ready();
    void closeStoresNothing_data();
    void closeStoresNothing();
    void returnPressesNothing();
    void nameField_data();
    void nameField();
    void signUpSeam();
    void aboutVersion_data();
    void aboutVersion();
    void aboutAgreementCaption();
    void aboutSingleInstance();
    void aboutClosesOnEscape();
    void viewer();
    void newVersionText_data();
    void newVersionText();
    void newVersionCloses_data();
    void newVersionCloses();
    void download_data();
    void download();
    void hostileLoaderTexts();
    void endToEnd_data();
    void endToEnd();
    void newVersionAfterTheWelcome();
    void systemNotice();
    void looks();

private:
    // Lives for one data row: init makes it and cleanup deletes it, so counts start from zero in
    // each row.
    AlertSink *m_alerts = nullptr;
};

// Runs once before the first test. Resources and translations are loaded here because the windows
// built later take their texts from them.
void tst_Info::initTestCase()
{
    gApp::gAppInitResources();
    gApp::gAppLocalize();
}

// Runs before each data row, not just before each test function. It removes the data folder and
// the .QLTN marker and then loads the preferences, so a row starts without values saved by the row
// before it.
void tst_Info::init()
{
    m_alerts = new AlertSink;
    clearOpenedUrls();
    clearModalDialogsShown();
    QDir(home().dataFolder()).removeRecursively();
    QFile::remove(home().configFolder() + QStringLiteral("/.QLTN"));
    gPreferences::gPrefNewRun();
    gPreferences::gPrefInit();
}

// Also runs when a check has failed and the test returned early, so whatever a test may leave
// behind has to be undone here.
void tst_Info::cleanup()
{
    // Handlers given to gInfo::setModalHandler capture locals of their test by reference. Those
    // locals are gone by now, so such a handler must not be the one that serves the next dialog.
    installModalSink();
    // Drops the system check that systemNotice installs; with it still in place, later start-ups
    // would stop at the notice.
    gApp::gAppSetIsOSX1039({});
    closeTopLevels();
    QCoreApplication::processEvents(); // deferred deletes of closed windows
    delete m_alerts;
    m_alerts = nullptr;
}

// Expected points are the area's origin plus half the free space, with the lift taken off the
// height. For welcome-1024 that is (1024 - 570) / 2 = 227 across and (768 - 500) / 2 - 50 = 84
// down.
void tst_Info::placement_data()
{
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("lift");
    QTest::addColumn<QPoint>("expected");
    const QRect screen(0, 0, 1024, 768);
    QTest::newRow("welcome-1024") << screen << QSize(570, 500) << 50 << QPoint(227, 84);
    QTest::newRow("about-1024") << screen << QSize(260, 440) << 50 << QPoint(382, 114);
    QTest::newRow("notice-1024") << screen << QSize(400, 150) << 0 << QPoint(312, 309);
    QTest::newRow("viewer-900x700") << QRect(0, 0, 900, 700) << QSize(340, 360) << 0 << QPoint(280, 170);
    // The area's own origin counts: 1920 + (1024 - 400) / 2 = 2232. The panel row does the same
    // downwards, 27 + (700 - 360) / 2 = 197.
    QTest::newRow("second-screen") << QRect(1920, 0, 1024, 768) << QSize(400, 150) << 0 << QPoint(2232, 309);
    QTest::newRow("panel-on-top") << QRect(0, 27, 900, 700) << QSize(340, 360) << 0 << QPoint(280, 197);
    // Here the sum would be (500 - 440) / 2 - 50 = -20, above the screen, and the expected value
    // is 0, so the title bar stays reachable. The narrow screen gives (300 - 340) / 2 = -20 across
    // and is held at 0 as well.
    QTest::newRow("about-low-screen") << QRect(0, 0, 800, 500) << QSize(260, 440) << 50 << QPoint(270, 0);
    QTest::newRow("narrow-screen") << QRect(0, 0, 300, 700) << QSize(340, 360) << 0 << QPoint(0, 170);
    // Free space of 625 by 369 + 250 = 619 pixels halves to 312.5 and 309.5; the fraction is
    // dropped in both.
    QTest::newRow("odd-rounds-down") << QRect(0, 0, 1025, 769) << QSize(400, 150) << 0 << QPoint(312, 309);
}

void tst_Info::placement()
{
    QFETCH(QRect, area);
    QFETCH(QSize, size);
    QFETCH(int, lift);
    QFETCH(QPoint, expected);
    QCOMPARE(gWindow::WinCenterPosition(area, size, lift), expected);
}

// The rows expect the welcome to stay away only for an identifier that reads as a whole number
// above zero, with blanks around it ignored. "12abc" is not such a number, "00" is zero and "-5"
// is below it, so these three bring the welcome up.
void tst_Info::welcomeGate_data()
{
    QTest::addColumn<QString>("networkId");
    QTest::addColumn<bool>("shown");
    QTest::newRow("empty") << "" << true;
    QTest::newRow("zero") << "0" << true;
    QTest::newRow("double-zero") << "00" << true;
    QTest::newRow("letters") << "abc" << true;
    QTest::newRow("digits-then-letters") << "12abc" << true;
    QTest::newRow("blanks-around") << " 12 " << false;
    QTest::newRow("account") << "12345" << false;
    QTest::newRow("negative") << "-5" << true;
}

void tst_Info::welcomeGate()
{
    QFETCH(QString, networkId);
    QFETCH(bool, shown);
    // A first start over an older installation whose preferences hold the identifier: the upgrade
    // takes them over and the start loads them a second time.
    QDir(home().dataFolder()).removeRecursively();
    // The older installation is made of two parts: a folder with its preferences, and a marker
    // file beside that folder holding a version number.
    const QString older = home().configFolder() + QStringLiteral("/Quillet");
    QDir().mkpath(older);
    {
        QFile prefs(older + QStringLiteral("/QuilletPrefs"));
        QVERIFY(prefs.open(QIODevice::WriteOnly));
        // The identifier goes into the XML unescaped, so a row added to the table must not contain
        // markup characters.
        prefs.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<preferences><networkid>" +
                    networkId.toUtf8() + "</networkid></preferences>\n");
        QFile marker(home().configFolder() + QStringLiteral("/.QLTN"));
        QVERIFY(marker.open(QIODevice::WriteOnly));
        marker.write("3065\n");
    }
    int welcomes = 0;
    bool helpBeforeWelcomeClosed = false;
    // Stands in for running the dialog. It notes whether help was already open while the welcome
    // was up, then rejects the dialog so that the start-up goes on without a user.
    gInfo::setModalHandler([&](QDialog *dialog) {
        welcomes += qobject_cast<wWelcome *>(dialog) ? 1 : 0;
        helpBeforeWelcomeClosed = !openedUrls().isEmpty();
        dialog->reject();
        return int(QDialog::Rejected);
    });
    App::instance()->Event_Open();
    QDir(older).removeRecursively();
    // The identifier must arrive exactly as stored, blanks included: " 12 " is still " 12 " after
    // the upgrade, even though the gate reads it as 12.
    QCOMPARE(gPreferences::gPref().NetworkID, networkId);
    QVERIFY(gPreferences::gPrefFirstStart());
    QCOMPARE(welcomes, shown ? 1 : 0);
    QCOMPARE(!openedUrls().isEmpty(), shown); // the help follows the welcome
    QVERIFY(!helpBeforeWelcomeClosed);
    App::instance()->doQuit();

    // A later start never shows it.
    welcomes = 0;
    clearOpenedUrls();
    // An empty identifier would bring the welcome up on a first start, as the "empty" row shows.
    // It is saved because the next start reads the file again, so what keeps the welcome away now
    // is that this is no first start.
    gPreferences::gPref().NetworkID.clear();
    QVERIFY(gPreferences::gPrefSave());
    App::instance()->Event_Open();
    QCOMPARE(welcomes, 0);
    QVERIFY(openedUrls().isEmpty());
    App::instance()->doQuit();
}

void tst_Info::welcomeAfterUpgradeReload()
{
    // A marker from an earlier installation makes the start load the preferences twice.
    QDir(home().dataFolder()).removeRecursively();
    QFile marker(home().configFolder() + QStringLiteral("/.QLTN"));
    QVERIFY(marker.open(QIODevice::WriteOnly));
    marker.write("3500\n");
    // Closing writes the buffered text out, so the start-up finds the marker with its content.
    marker.close();
    App::instance()->Event_Open();
    // Checks for exactly one welcome: the second load of the preferences must neither lose the
    // first-start state, giving 0, nor show the window again, giving 2.
    QCOMPARE(int(modalDialogsShown().count(QStringLiteral("wWelcome"))), 1);
    App::instance()->doQuit();
}

// The quit comes from inside the handler, while Event_Open is still on the stack. When the handler
// returns, the start-up has to notice the quit and stop: no help page, no ProgramStarted, and no
// later step such as App.ColorPanel.
void tst_Info::quitDuringWelcome()
{
    QDir(home().dataFolder()).removeRecursively();
    gInfo::setModalHandler([](QDialog *dialog) {
        // The session ends while the welcome waits.
        App::instance()->doQuit();
        dialog->reject();
        return int(QDialog::Rejected);
    });
    App::instance()->Event_Open();
    QVERIFY(openedUrls().isEmpty());
    QVERIFY(!App::instance()->ProgramStarted);
    QVERIFY(!App::instance()->stepsRun().contains(QStringLiteral("App.ColorPanel")));
}

// The name saved is the typed one, else the stored one, else the system user's name. The last two
// rows differ only in the focus change: trimming belongs to leaving the field, and pressing the
// button does not trim by itself.
void tst_Info::ready_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("focusOut");
    QTest::addColumn<QString>("expected"); // "<user>" for the system's user name
    QTest::newRow("empty-field-empty-stored") << ""
                                              << "" << false << "<user>";
    QTest::newRow("empty-field-stored-name") << "Desk A"
                                             << "" << false << "Desk A";
    QTest::newRow("typed-name") << "Desk A"
                                << "Desk B" << false << "Desk B";
    QTest::newRow("blanks-trimmed-on-focus-out") << ""
                                                 << "  Desk C  " << true << "Desk C";
    QTest::newRow("blanks-kept-without-focus-out") << ""
                                                   << "  Desk C  " << false << "  Desk C  ";
}

void tst_Info::ready()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(bool, focusOut);
    QFETCH(QString, expected);
    // The stored values are chosen to differ from the expected ones wherever the window should
    // change them. NotifyNewServer starts true and BonjourActive false, for instance, so a value
    // that is merely left alone fails the checks below.
    cPreferences &pref = gPreferences::gPref();
    pref.BonjourName = stored;
    pref.NotifyNewBonjour = false;
    pref.NotifyNewServer = true;
    pref.StartDuringLogin = false;
    pref.BonjourActive = false;
    pref.CheckUpdates = true;
    pref.MenubarIconShow = false;
    QVERIFY(gPreferences::gPrefSave());

    wWelcome *welcome = wWelcome::wWelcomeAccessor();
    welcome->show();
    QVERIFY(!welcome->cbNotifyNew->isChecked());
    // Checked although StartDuringLogin was stored as false: the welcome proposes starting at
    // login and does not show the stored setting here.
    QVERIFY(welcome->cbStartup->isChecked());
    QVERIFY(!welcome->cbMenubarIconShow->isChecked());
    welcome->cbCheckUpdates->setChecked(false);
    welcome->efBonjourName->setFocus();
    // Typing "Desk B" over a stored "Desk A" must give "Desk B" and not a joined text, so the
    // stored name must not sit in the field as text that typing adds to.
    QTest::keyClicks(welcome->efBonjourName, typed);
    if (focusOut) {
        // The event is sent straight to the field, so the trimming is tested without depending on
        // the window system to move the focus.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(welcome->efBonjourName, &out);
    }
    QPointer<wWelcome> guard(welcome);
    QTest::mouseClick(welcome->pbReady, Qt::LeftButton);
    QVERIFY(!welcome->isVisible());

    gPreferences::gPrefInit(); // read back what was saved
    const cPreferences &saved = gPreferences::gPref();
    // "<user>" can't be a fixed text in the table, because the name depends on the account that
    // runs the test.
    QCOMPARE(saved.BonjourName, expected == QLatin1String("<user>") ? SystemUser::fullName() : expected);
    QVERIFY(!saved.BonjourName.isEmpty());
    QVERIFY(!saved.NotifyNewBonjour);
    // The one check box cbNotifyNew decides both notification settings: it was left unchecked, and
    // NotifyNewServer went from true to false with it.
    QVERIFY(!saved.NotifyNewServer);
    QVERIFY(saved.StartDuringLogin);
    QVERIFY(saved.BonjourActive);
    QVERIFY(!saved.CheckUpdates);
    QVERIFY(!saved.MenubarIconShow);
}

void tst_Info::closeStoresNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("close-box") << "close";
    QTest::newRow("ctrl-w") << "ctrl-w";
    QTest::newRow("escape") << "escape";
}

void tst_Info::closeStoresNothing()
{
    QFETCH(QString, how);
    // Pressing Ready turns this setting on, as the ready test shows. Saving it as off makes an
    // unwanted store visible as a change in the file.
    gPreferences::gPref().BonjourActive = false;
    QVERIFY(gPreferences::gPrefSave());
    const QByteArray before = readBytes(prefsPath());
    wWelcome *welcome = wWelcome::wWelcomeAccessor();
    welcome->show();
    QVERIFY(QTest::qWaitForWindowExposed(welcome));
    welcome->activateWindow();
    // The name and the check box are changed so that storing them would alter the file; with
    // untouched controls the byte comparison could pass by chance.
    welcome->efBonjourName->setText(QStringLiteral("Desk Z"));
    welcome->cbStartup->setChecked(false);
    QVERIFY(gWindow::gWinInfoIsWindowOpen(QStringLiteral("wWelcome")));
    if (how == QLatin1String("close"))
        welcome->close();
    else if (how == QLatin1String("ctrl-w"))
        QTest::keyClick(welcome->efBonjourName, Qt::Key_W, Qt::ControlModifier);
    else
        QTest::keyClick(welcome->efBonjourName, Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(!welcome->isVisible(), 20000);
    QVERIFY(!gWindow::gWinInfoIsWindowOpen(QStringLiteral("wWelcome")));
    QCOMPARE(readBytes(prefsPath()), before);
}

// A QDialog normally presses its default button on Return or Enter, which here would store the
// settings. Return is tried in the field and Enter on the dialog itself, and the window must stay
// open with the file unchanged.
void tst_Info::returnPressesNothing()
{
    const QByteArray before = readBytes(prefsPath());
    wWelcome *welcome = wWelcome::wWelcomeAccessor();
    welcome->show();
    welcome->efBonjourName->setFocus();
    QTest::keyClick(welcome->efBonjourName, Qt::Key_Return);
    QTest::keyClick(welcome, Qt::Key_Enter);
    QVERIFY(welcome->isVisible());
    QCOMPARE(readBytes(prefsPath()), before);
}

void tst_Info::nameField_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("pasted");
    QTest::addColumn<QString>("expected");
    // The literal is split after \x02 because a hex escape takes in as many hex digits as follow:
    // "\x02b" would be the single character 0x2b. The y and z in the next row are no hex digits,
    // so no split is needed there.
    QTest::newRow("typed-code-2") << QStringLiteral("a\x02"
                                                    "b")
                                  << false << "ab";
    QTest::newRow("pasted-codes-3-4") << QStringLiteral("x\x03y\x04z") << true << "xyz";
    QTest::newRow("only-code-2") << QStringLiteral("\x02") << false << "";
    // Semicolons, bars and line breaks are removed, not replaced by blanks, so "Desk\nA" becomes
    // "DeskA".
    QTest::newRow("pasted-separators") << QStringLiteral("a;b|c") << true << "abc";
    QTest::newRow("pasted-line-break") << QStringLiteral("Desk\nA") << true << "DeskA";
}

void tst_Info::nameField()
{
    QFETCH(QString, input);
    QFETCH(bool, pasted);
    QFETCH(QString, expected);
    wWelcome *welcome = wWelcome::wWelcomeAccessor();
    welcome->show();
    welcome->efBonjourName->setFocus();
    if (pasted) {
        QGuiApplication::clipboard()->setText(input);
        welcome->efBonjourName->paste();
    } else {
        for (const QChar c : input) {
            // Control codes have no key of their own, so the event carries Key_unknown and the
            // character as its text, which is what a line edit would insert.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(welcome->efBonjourName, &press);
        }
    }
    QCOMPARE(welcome->efBonjourName->text(), expected);
}

void tst_Info::signUpSeam()
{
    ConnectionPoints::Points &p = ConnectionPoints::points();
    // An earlier start-up in this program filled the point; while it is empty the button is off.
    p.showServerAccount = nullptr;
    {
        wWelcome *welcome = wWelcome::wWelcomeAccessor();
        QVERIFY(!welcome->bbQLS->isEnabled());
        // Deleted so that the next call builds a new window. The button's state is then decided
        // again, this time with the connection points filled.
        delete welcome;
    }
    QStringList calls;
    QPointer<QWidget> opener;
    // The functions set here capture calls and opener by reference, which is why the points are
    // emptied before the test ends.
    p.showServerAccount = [&](QWidget *w) {
        calls << QStringLiteral("form");
        opener = w;
    };
    p.closeServerAccount = [&] {
        calls << QStringLiteral("close");
    };
    p.showApplyValid = [&](QWidget *w) {
        // Notes "accepted" only if the confirmation gets the same window that opened the form, so
        // a wrong parent shows up as "?" in the list.
        calls << (w == opener ? QStringLiteral("accepted") : QStringLiteral("?"));
    };
    wWelcome *welcome = wWelcome::wWelcomeAccessor();
    welcome->show();
    QVERIFY(welcome->bbQLS->isEnabled());
    QTest::mouseClick(welcome->bbQLS, Qt::LeftButton);
    QCOMPARE(opener.data(), welcome);
    QVERIFY(qobject_cast<wWelcome *>(opener.data()));
    // Called by name through the meta-object. The window lives in this thread, so the call has
    // finished when invokeMethod returns and the list can be compared at once: the form is closed
    // before the confirmation is shown.
    QMetaObject::invokeMethod(qobject_cast<wWelcome *>(opener.data()), "doAfterSignUp");
    QCOMPARE(calls, QStringList({"form", "close", "accepted"}));
    QVERIFY(!welcome->bbQLS->isEnabled());
    QVERIFY(welcome->isVisible());
    p.showServerAccount = nullptr;
    p.closeServerAccount = nullptr;
    p.showApplyValid = nullptr;
}

void tst_Info::aboutVersion_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("line");
    QTest::newRow("release") << "3.5.0"
                             << "Version 3.5.0 (3500)";
    // Only the part before the brackets follows the application version. With an empty version the
    // text keeps both blanks around it, which gives two in a row.
    QTest::newRow("empty") << ""
                           << "Version  (3500)";
}

void tst_Info::aboutVersion()
{
    QFETCH(QString, version);
    QFETCH(QString, line);
    const QString saved = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion(version);
    wAboutWindow *about = wAboutWindow::wAboutWindowAccessor();
    // Put back before the checks, because a failing check returns from the test at once and would
    // leave the changed version for later tests.
    QCoreApplication::setApplicationVersion(saved);
    QCOMPARE(about->stAppVersion[0]->text(), line);
    QCOMPARE(about->stAppVersion[1]->text(), line);
    // The same line is shown by two labels one pixel apart in height, so the texts of both have to
    // stay equal.
    QCOMPARE(about->stAppVersion[1]->y(), about->stAppVersion[0]->y() + 1);
}

void tst_Info::aboutAgreementCaption()
{
    {
        // The caption has to come from the "menu" table. The same key is first offered under
        // "localizable", where it must have no effect, and then under "menu", where it must. The
        // first window is deleted in between so that the second is built with the new table.
        TableTranslator localizable("localizable", "Agreement", "Vereinbarung");
        QCoreApplication::installTranslator(&localizable);
        wAboutWindow *about = wAboutWindow::wAboutWindowAccessor();
        QCOMPARE(about->bbAgreement->text(), QStringLiteral("Agreement"));
        delete about;
        QCoreApplication::removeTranslator(&localizable);
    }
    TableTranslator menu("menu", "Agreement", "Vereinbarung");
    QCoreApplication::installTranslator(&menu);
    wAboutWindow *about = wAboutWindow::wAboutWindowAccessor();
    QCOMPARE(about->bbAgreement->text(), QStringLiteral("Vereinbarung"));
    QCoreApplication::removeTranslator(&menu);
}

void tst_Info::aboutClosesOnEscape()
{
    // Closing may delete the window, so a QPointer is held: it turns null when that happens, and
    // deleting null at the end does nothing.
    QPointer<wAboutWindow> about = wAboutWindow::wAboutWindowAccessor();
    about->show();
    QVERIFY(QTest::qWaitForWindowExposed(about));
    QTest::keyClick(about, Qt::Key_Escape);
    QTRY_VERIFY(!about || !about->isVisible());
    delete about.data();
}

void tst_Info::aboutSingleInstance()
{
    // A reference and not a copy, because the point is filled on the next line; a copy taken here
    // would keep what was there before.
    const auto &showAbout = ConnectionPoints::points().showAbout;
    gInfo::gInfoConnectPoints();
    QVERIFY(showAbout);
    showAbout();
    QPointer<wAboutWindow> about = wAboutWindow::wAboutWindowAccessor();
    QVERIFY(about->isVisible());
    QVERIFY(!(about->windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(about->windowFlags() & Qt::WindowMaximizeButtonHint));
    const QPoint placed = about->pos();
    // Moving the window by hand tells the two cases apart: a second request must find the open
    // window and leave it where the user put it, and not place it in the centre again.
    about->move(placed + QPoint(17, 9));
    showAbout();
    QCOMPARE(wAboutWindow::wAboutWindowAccessor(), about.data());
    QCOMPARE(about->pos(), placed + QPoint(17, 9));

    // Agreement twice: one viewer, one Window-menu entry, the about box still open.
    const QString title = QStringLiteral("End User License Agreement");
    QTest::mouseClick(about->bbAgreement, Qt::LeftButton);
    QTest::mouseClick(about->bbAgreement, Qt::LeftButton);
    int viewers = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        viewers += qobject_cast<wLicAgreement *>(w) && w->isVisible() ? 1 : 0;
    QCOMPARE(viewers, 1);
    QCOMPARE(windowMenuEntries(title), 1);
    QVERIFY(about->isVisible());

    // Ctrl+W closes the about box; a new one is placed again.
    about->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(about));
    QTest::keyClick(about, Qt::Key_W, Qt::ControlModifier);
    // Closing must delete the about box, not just hide it. That is why the next request builds a
    // new one, which appears at the first position and not at the moved one.
    QTRY_VERIFY_WITH_TIMEOUT(about.isNull(), 20000);
    showAbout();
    QCOMPARE(wAboutWindow::wAboutWindowAccessor()->pos(), placed);
}

void tst_Info::viewer()
{
    const QString title = QStringLiteral("End User License Agreement");
    QPointer<wLicAgreement> viewer = wLicAgreement::wLicAgreementAccessor();
    // The accessor shows the viewer by itself; there is no call to show() before this check.
    QVERIFY(viewer->isVisible());
    QCOMPARE(viewer->windowTitle(), title);
    QCOMPARE(viewer->st[0]->text(), QStringLiteral("Quillet"));
    QVERIFY(viewer->st[1]->text().contains(QStringLiteral("Tolvenark")));
    const QString text = viewer->EUL->toPlainText();
    QVERIFY(text.size() > 4000);
    // A carriage return left over from the licence text's line ends would be visible to anyone
    // comparing or copying the text.
    QVERIFY(!text.contains(QLatin1Char('\r')));
    // Typing changes nothing; the text scrolls.
    viewer->EUL->setFocus();
    QTest::keyClicks(viewer->EUL, QStringLiteral("xyz"));
    QCOMPARE(viewer->EUL->toPlainText(), text);
    // A maximum above zero means that the text is longer than the visible part, so there is
    // something to scroll.
    QVERIFY(viewer->EUL->verticalScrollBar()->maximum() > 0);
    // A moved viewer stays where it is when asked for again.
    viewer->move(viewer->pos() + QPoint(5, 6));
    const QPoint moved = viewer->pos();
    QCOMPARE(wLicAgreement::wLicAgreementAccessor(), viewer.data());
    QCOMPARE(viewer->pos(), moved);
    QCOMPARE(windowMenuEntries(title), 1);
    viewer->close();
    QTRY_VERIFY_WITH_TIMEOUT(viewer.isNull(), 20000);
    QCOMPARE(windowMenuEntries(title), 0);
}

void tst_Info::newVersionText_data()
{
    QTest::addColumn<QString>("translation"); // empty: none
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("expected");
    QTest::newRow("english") << ""
                             << "3.6.1"
                             << "At this moment version 3.6.1 of Quillet is available on our website. "
                                "You can use the button to start downloading.";
    // Only the first ^0 is replaced, the second stays as it is. The closing sentence remains
    // English because it is looked up under a key of its own, which TableTranslator does not hold.
    QTest::newRow("placeholder-twice") << "Neu: ^0 (^0)."
                                       << "3.6.1"
                                       << "Neu: 3.6.1 (^0). You can use the button to start downloading.";
    QTest::newRow("markup-shown-as-text") << ""
                                          << "<b>9</b>"
                                          << "At this moment version <b>9</b> of Quillet is available on our "
                                             "website. You can use the button to start downloading.";
}

void tst_Info::newVersionText()
{
    QFETCH(QString, translation);
    QFETCH(QString, version);
    QFETCH(QString, expected);
    const QByteArray translated = translation.toUtf8();
    TableTranslator table("localizable", "At this moment version ^0 of Quillet is available on our website.",
                          translated.constData());
    // Rows with an empty translation leave the table out, so the notice falls back to the English
    // source text.
    if (!translation.isEmpty())
        QCoreApplication::installTranslator(&table);
    useLoader(version, QStringLiteral("https://example.invalid/q"));
    wNewVersion *notice = wNewVersion::wNewVersionAccessor();
    // Can be removed before the checks, since the labels got their texts when the notice was
    // built.
    QCoreApplication::removeTranslator(&table);
    QCOMPARE(notice->stInfo->text(), expected);
    QCOMPARE(notice->stInfo1->text(), expected);
    // A QLabel decides by default from the text whether it is rich text, and would show <b>9</b>
    // as a bold 9. The fixed plain format keeps the tags visible.
    QCOMPARE(notice->stInfo->textFormat(), Qt::PlainText);
}

void tst_Info::newVersionCloses_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("download") << "download";
    QTest::newRow("ctrl-w") << "ctrl-w";
    QTest::newRow("close-box") << "close";
}

void tst_Info::newVersionCloses()
{
    QFETCH(QString, how);
    useLoader(QStringLiteral("3.6.0"), QStringLiteral("http://127.0.0.1:8080/q.tar.gz"));
    gInfo::gInfoConnectPoints();
    // Starts from a known state, so that the check below proves that showing the notice set the
    // flag. Each way of closing has to clear it again, or the program would go on believing that a
    // notice is up.
    gApp::gAppSetNewVersionShowing(false);
    ConnectionPoints::points().showNewVersion();
    QPointer<wNewVersion> notice = wNewVersion::wNewVersionAccessor();
    QVERIFY(gApp::gAppNewVersionShowing());
    const QString title = QStringLiteral("New version available");
    QCOMPARE(notice->windowTitle(), title);
    QCOMPARE(windowMenuEntries(title), 1);
    if (how == QLatin1String("download"))
        QTest::mouseClick(notice->pbDownload, Qt::LeftButton);
    else if (how == QLatin1String("ctrl-w")) {
        notice->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(notice));
        QTest::keyClick(notice, Qt::Key_W, Qt::ControlModifier);
    } else {
        notice->close();
    }
    QTRY_VERIFY_WITH_TIMEOUT(notice.isNull(), 20000);
    QVERIFY(!gApp::gAppNewVersionShowing());
    QCOMPARE(windowMenuEntries(title), 0);
}

void tst_Info::download_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("opened"); // empty: nothing opened
    QTest::newRow("loopback-http") << "http://127.0.0.1:8080/q.tar.gz"
                                   << "http://127.0.0.1:8080/q.tar.gz";
    QTest::newRow("https-with-line-break") << "https://example.invalid/q\n"
                                           << "https://example.invalid/q";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("file") << "file:///etc/passwd"
                          << "";
    QTest::newRow("javascript") << "javascript:alert(1)"
                                << "";
    QTest::newRow("ftp") << "ftp://h/x"
                         << "";
    QTest::newRow("no-host") << "http:///x"
                             << "";
    QTest::newRow("user-info") << "http://u:p@h/x"
                               << "";
}

void tst_Info::download()
{
    QFETCH(QString, link);
    QFETCH(QString, opened);
    useLoader(QStringLiteral("3.6.0"), link);
    QPointer<wNewVersion> notice = wNewVersion::wNewVersionAccessor();
    QTest::mouseClick(notice->pbDownload, Qt::LeftButton);
    if (opened.isEmpty()) {
        QVERIFY(openedUrls().isEmpty());
        QCOMPARE(m_alerts->count(), 1);
        // A refused link must not leave the user stuck: the one alert names the website as the
        // other way to get the program.
        QVERIFY(m_alerts->alerts().at(0).explanation.contains(gInfo::website()));
        QVERIFY(!notice.isNull() && notice->isVisible());
    } else {
        QCOMPARE(openedUrls(), QList<QUrl>{QUrl(opened)});
        QCOMPARE(m_alerts->count(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(notice.isNull(), 20000);
        // An accepted link closes the notice, so there is no label left to click in these rows.
        return;
    }
    // The address label opens the maker's site and leaves the notice open.
    QTest::mouseClick(notice->st, Qt::LeftButton);
    // The list holds the website alone, because the refused link before it added no entry.
    QCOMPARE(openedUrls(), QList<QUrl>{QUrl(gInfo::website())});
    QVERIFY(notice->isVisible());
}

void tst_Info::hostileLoaderTexts()
{
    QString controls;
    // Covers the codes 0 to 31. They are appended as QChar, so the zero character becomes part of
    // the text and does not end it.
    for (int c = 0; c < 32; ++c)
        controls.append(QChar(c));
    const QString huge(1024 * 1024, QLatin1Char('9'));
    const QString hugeLink =
        QStringLiteral("http://h/") + QString(1024 * 1024, QLatin1Char('a')) + QStringLiteral("<>");
    for (const auto &[version, link] :
         {std::pair{huge, QStringLiteral("x")}, std::pair{controls, hugeLink}}) {
        useLoader(version, link);
        QPointer<wNewVersion> notice = wNewVersion::wNewVersionAccessor();
        QVERIFY(notice->isVisible());
        QCOMPARE(notice->stInfo->textFormat(), Qt::PlainText);
        // Compares just the first 100 characters, so the notice is free to shorten a very long
        // version; the text of control codes is 32 long and is compared whole.
        QVERIFY(notice->stInfo->text().contains(version.left(100)));
        QTest::mouseClick(notice->pbDownload, Qt::LeftButton);
        QVERIFY(openedUrls().isEmpty());
        // Deleted so that the next round builds a notice from its own texts. The alerts are
        // emptied for the same reason.
        delete notice.data();
        m_alerts->clear();
    }
}

void tst_Info::endToEnd_data()
{
    QTest::addColumn<QString>("served");
    QTest::addColumn<bool>("notice");
    // The served text is a number and a version joined by a semicolon. A higher minor version
    // brings the notice, while 3.5.9 against the running 3.5 shares the minor version and brings
    // none.
    QTest::newRow("newer-minor") << "3600;3.6.0" << true;
    QTest::newRow("same-minor") << "3500;3.5.9" << false;
}

void tst_Info::endToEnd()
{
    QFETCH(QString, served);
    QFETCH(bool, notice);
    TestServer server;
    server.verb(QStringLiteral("httpfile version.txt ") + served);
    server.verb(QStringLiteral("httpfile downloadlink.txt http://127.0.0.1:%1/quillet-3.6.0.tar.gz")
                    .arg(server.httpPort()));
    // Waits until the server has handled both commands; otherwise the loader could ask for the
    // files before their contents are in place.
    QTRY_COMPARE_WITH_TIMEOUT(server.events(QStringLiteral("verb")).size(), 2, 20000);
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.httpPort());
    // The variable takes a comma-separated list of addresses, and both entries point to the local
    // server. It is set before the loader is created.
    qputenv("QUILLET_INFO_BASES", (base + QLatin1Char(',') + base).toLatin1());
    gServer::iServerConnectPoints();
    gInfo::gInfoConnectPoints();
    gPreferences::gPref().CheckUpdates = true;
    gApp::gAppSetNewVersionShowing(false);
    gBackgroundJob::QLSInfoLoaderInit();
    // The cast fails if the fixed loader from useLoader is still installed, so the test can't pass
    // without going through the network code.
    auto *loader = dynamic_cast<cQLSInfoLoader *>(gBackgroundJob::QLSInfoLoader());
    QVERIFY(loader);
    QSignalSpy finished(loader, &cQLSInfoLoader::finished);
    loader->Rerun();
    // Polled: an earlier start-up's quit leaves nested event loops returning at once.
    QTRY_VERIFY2_WITH_TIMEOUT(!finished.isEmpty(), qPrintable(loader->stateText()), 45000);
    QCOMPARE(loader->Version(), served.section(QLatin1Char(';'), 1));

    // The scheduler's next version check.
    gBackgroundJob::BackgroundInit();
    cBackgroundJob *job = gBackgroundJob::BackgroundJob();
    // Called directly, so the test does not have to wait for the timer of the background job to
    // reach its next check.
    job->Event_Action();
    gBackgroundJob::BackgroundQuit();
    int notices = 0;
    wNewVersion *shown = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *n = qobject_cast<wNewVersion *>(w); n && n->isVisible()) {
            ++notices;
            shown = n;
        }
    }
    QCOMPARE(notices, notice ? 1 : 0);
    if (!shown)
        return;
    QVERIFY(shown->stInfo->text().contains(QStringLiteral("3.6.0")));
    QTest::mouseClick(shown->pbDownload, Qt::LeftButton);
    QCOMPARE(openedUrls(), QList<QUrl>{QUrl(base + QStringLiteral("/quillet-3.6.0.tar.gz"))});
}

// The first start, as the program starts: the welcome waits, modal, while the scheduler runs and
// the information site has told of a newer version. The notice stays away while the welcome is up
// (it would stand blocked behind it, its close button too), comes once the welcome has closed, and
// closes when asked.
void tst_Info::newVersionAfterTheWelcome()
{
    // The very first start.
    QDir(home().dataFolder()).removeRecursively();
    // Needed because init has already loaded the preferences and so used up the first start of
    // this run.
    gPreferences::gPrefNewRun();
    TestServer server; // publishes 3.6.1
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.httpPort());
    qputenv("QUILLET_INFO_BASES", (base + QLatin1Char(',') + base).toLatin1());
    gBackgroundJob::setTimeScale(10);
    // The guard resets the scale however the test ends, also when a check returns early; otherwise
    // later tests would run on the changed clock.
    const auto restore = qScopeGuard([] { gBackgroundJob::setTimeScale(1); });
    int passesWhileWelcome = 0;
    bool noticeWhileWelcome = false;
    bool welcomeShown = false;
    // Here the welcome really runs, in the nested event loop of exec, so that timers and network
    // go on behind it. Findings are kept in variables and checked at the end, since the handler
    // must return an int and QVERIFY returns without a value.
    gInfo::setModalHandler([&](QDialog *dialog) {
        auto *welcome = qobject_cast<wWelcome *>(dialog);
        if (!welcome) {
            dialog->reject();
            return int(QDialog::Rejected);
        }
        welcomeShown = true;
        // Remembers the job already connected, so that the 20 ms watch does not connect it again
        // on each tick, which would count one pass several times. As a QPointer it turns null when
        // that job is deleted.
        QPointer<cBackgroundJob> counted;
        QTimer watch;
        connect(&watch, &QTimer::timeout, welcome, [&] {
            if (wNewVersion::openInstance())
                noticeWhileWelcome = true;
            cBackgroundJob *job = gBackgroundJob::BackgroundJob();
            if (job && job != counted) {
                counted = job;
                // The watch timer is the context of this connection. It is destroyed when the
                // handler returns, which ends the counting, so passes after the welcome are not
                // included.
                connect(job, &QTimer::timeout, &watch, [&] {
                    const ConnectionPoints::InfoLoader *loader = gBackgroundJob::QLSInfoLoader();
                    if (loader && !loader->Version().isEmpty())
                        ++passesWhileWelcome;
                });
            }
            // Two passes that knew of the newer version, then the user is done with the welcome.
            if (passesWhileWelcome >= 2 && QApplication::activeModalWidget() == welcome)
                welcome->pbReady->click();
        });
        watch.start(20);
        return dialog->exec();
    });
    QPointer<wNewVersion> notice;
    bool blocked = true;
    bool closed = false;
    QTimer after;
    QElapsedTimer clock;
    clock.start();
    connect(&after, &QTimer::timeout, this, [&] {
        // The 90 seconds cover the whole run, the wait behind the welcome included, so that a
        // notice that never comes ends in a failed check and not in a hanging test.
        if (clock.elapsed() > 90000 || closed) {
            App::instance()->doQuit();
            return;
        }
        // This timer also ticks while the welcome is up, and holds back until ProgramStarted is
        // set. The check of notice keeps it from handling the same window twice.
        if (!App::instance()->ProgramStarted || notice || !wNewVersion::openInstance())
            return;
        notice = wNewVersion::openInstance();
        blocked = QApplication::activeModalWidget() != nullptr;
        // The title bar's close button.
        QCloseEvent close;
        // Sent to the native window and not to the widget, so the event takes the path of a close
        // request from the window system.
        QApplication::sendEvent(notice->windowHandle(), &close);
        closed = !notice || !notice->isVisible();
    });
    after.start(20);
    const int status = App::instance()->run();
    after.stop();
    QCOMPARE(status, 0);
    QVERIFY(welcomeShown);
    QVERIFY(passesWhileWelcome >= 2);
    QVERIFY2(!noticeWhileWelcome, "the new-version notice opened while the welcome waited");
    // Closing may have deleted the notice and made the pointer null, so closed counts as proof
    // that it was there.
    QVERIFY2(notice || closed, "no new-version notice after the welcome");
    QVERIFY(!blocked);
    QVERIFY(closed);
    QVERIFY(!gApp::gAppNewVersionShowing());
}

void tst_Info::systemNotice()
{
    // The start-up must stop at the notice and write nothing, so the folder is removed first and
    // the checks below look for traces of it.
    QDir(home().configFolder()).removeRecursively();
    gApp::gAppSetIsOSX1039([] { return false; });
    bool labelOpensSite = false;
    gInfo::setModalHandler([&](QDialog *dialog) {
        auto *notice = qobject_cast<wIsOSX *>(dialog);
        if (!notice)
            return int(QDialog::Rejected);
        // A click on the notice text opens the site and leaves the notice open.
        notice->show();
        // The handler has taken the place of exec, so it has to show the notice itself before a
        // click can reach the label.
        QTest::mouseClick(notice->st[2], Qt::LeftButton);
        labelOpensSite = openedUrls() == QList<QUrl>{QUrl(gInfo::website())} && notice->isVisible();
        // All findings go into one flag, checked after the start-up, because QVERIFY can't be used
        // in a function that returns a value.
        labelOpensSite =
            labelOpensSite && notice->pbOK->isDefault() && notice->st[1]->text() == gInfo::websiteText();
        QTest::keyClick(notice, Qt::Key_Return);
        return notice->result();
    });
    App::instance()->Event_Open();
    QVERIFY(labelOpensSite);
    QVERIFY(!App::instance()->stepsRun().contains(QStringLiteral("gPrefCheckFolder")));
    QVERIFY(!QFileInfo::exists(home().dataFolder()));
    QVERIFY(!App::instance()->ProgramStarted);
    // Put back because later tests may write straight into this folder, as
    // welcomeAfterUpgradeReload does with its marker without creating the folder.
    QDir().mkpath(home().configFolder());
}

// With QUILLET_SHOT_DIR set (under Xvfb), the five windows are saved as pictures to look at.
void tst_Info::looks()
{
    const QString dir = qEnvironmentVariable("QUILLET_SHOT_DIR");
    if (dir.isEmpty())
        QSKIP("QUILLET_SHOT_DIR not set");
    // Fixed texts keep the picture of the notice the same from run to run.
    useLoader(QStringLiteral("3.6.0"), QStringLiteral("https://example.invalid/q"));
    const QList<QPair<QString, QWidget *>> windows = {
        {QStringLiteral("welcome"), wWelcome::wWelcomeAccessor()},
        {QStringLiteral("about"), wAboutWindow::wAboutWindowAccessor()},
        {QStringLiteral("agreement"), wLicAgreement::wLicAgreementAccessor()},
        {QStringLiteral("newversion"), wNewVersion::wNewVersionAccessor()},
        {QStringLiteral("system"), wIsOSX::wIsOSXAccessor()}};
    for (const auto &[name, window] : windows) {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // save returns false if the picture can't be written. It does not create folders, so the
        // one named in QUILLET_SHOT_DIR must exist.
        QVERIFY(window->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
    }
}

// The class is declared with Q_OBJECT in a .cpp file, so its moc output has to be included below;
// without it the program does not link.
QUILLET_TEST_MAIN(tst_Info)
#include "tst_info.moc"
