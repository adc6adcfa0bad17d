#include "QuilletTest.h"

#include "app/App.h"
#include "common/BundleResources.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "contacts/stores/gContacts.h"
#include "platform/LauncherBadge.h"
#include "platform/TrayIcon.h"
#include "shell/CocoaStatusGlobals.h"
#include "shell/ConnectionPoints.h"
#include "shell/MenuEN.h"

#include <QAction>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QMenu>

using namespace QuilletTest;

// The status item's menu and the unread badge.
class tst_StatusItem : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void menuFollowsAccount_data();
    void menuFollowsAccount();
    void itemsEnabledWhenShown_data();
    void itemsEnabledWhenShown();
    void rebuildsKeepOneMenu();
    void iPodItemFollowsPlayers();
    void quitRunsTheShutDown();
    void contactItems();
    void checkServerAlikeInBothPlaces_data();
    void checkServerAlikeInBothPlaces();
    void programMenusReachable();

    void badgeLayout_data();
    void badgeLayout();
    void badgeTextStaysOnTheBadge();
    void unreadCountInTooltip_data();
    void unreadCountInTooltip();
    void launcherEntryCarriesBothProperties();

private:
    static QAction *byTag(int tag);
};

void tst_StatusItem::initTestCase()
{
    TrayIcon::setAvailableForTests(true);
    gPreferences::gPrefInit();
}

void tst_StatusItem::init()
{
    ConnectionPoints::reset();
    gApp::gAppSetSendWindowOpener({});
}

QAction *tst_StatusItem::byTag(int tag)
{
    QMenu *menu = CocoaStatusGlobals::CocoaStatusMenu();
    if (!menu)
        return nullptr;
    const auto actions = menu->actions();
    for (QAction *action : actions) {
        if (!action->isSeparator() && action->data().toInt() == tag)
            return action;
    }
    return nullptr;
}

void tst_StatusItem::menuFollowsAccount_data()
{
    QTest::addColumn<QString>("networkID");
    QTest::addColumn<QString>("bonjourName");
    QTest::addColumn<QString>("userName");
    QTest::addColumn<bool>("signup");
    QTest::addColumn<bool>("check");
    QTest::addColumn<bool>("newNote");
    // Check server is there whenever a server client is: without an account it says why.
    QTest::newRow("no-account-no-names") << ""
                                         << ""
                                         << "" << true << true << false;
    QTest::newRow("zero-with-bonjour-name") << "0"
                                            << "Anna"
                                            << "" << true << true << true;
    QTest::newRow("double-zero") << "00"
                                 << ""
                                 << "anna" << true << true << true;
    QTest::newRow("account") << "12345"
                             << ""
                             << "anna" << false << true << true;
    QTest::newRow("account-no-names") << "12345"
                                      << ""
                                      << "" << false << true << false;
}

void tst_StatusItem::menuFollowsAccount()
{
    QFETCH(QString, networkID);
    QFETCH(QString, bonjourName);
    QFETCH(QString, userName);
    QFETCH(bool, signup);
    QFETCH(bool, check);
    QFETCH(bool, newNote);
    cPreferences &pref = gPreferences::gPref();
    pref.NetworkID = networkID;
    pref.BonjourName = bonjourName;
    pref.UserName = userName;
    ConnectionPoints::points().iServerCheck = [] {
    };
    gApp::gAppSetSendWindowOpener(
        [](const QString &, const QString &, const QString &, const QString &, int) {});
    gApp::gAppSetSendApplicationOpener([] {});
    CocoaStatusGlobals::CocoaStatusMenuRebuild();
    QVERIFY(CocoaStatusGlobals::CocoaMenuPlaced());
    QCOMPARE(byTag(50) != nullptr && byTag(50)->isVisible(), signup);
    QVERIFY(byTag(10));
    QCOMPARE(byTag(10)->isEnabled(), check);
    QCOMPARE(byTag(30)->isEnabled(), newNote);
    // Items whose window is not connected yet stay disabled.
    QVERIFY(!byTag(102)->isEnabled());
    QVERIFY(byTag(99)->isEnabled());
    gApp::gAppSetSendApplicationOpener({});
}

void tst_StatusItem::itemsEnabledWhenShown_data()
{
    QTest::addColumn<int>("tag");
    QTest::addColumn<QString>("networkID");
    QTest::addColumn<QString>("bonjourName");
    // Check server: the server client connects after the menu is built at start-up.
    QTest::newRow("check-server-connected-later") << 10 << "12345"
                                                  << "Anna";
    // New note: the welcome gives the name after the menu is built at the first start.
    QTest::newRow("new-note-named-later") << 30 << ""
                                          << "Anna";
}

// What changes after the menu is built counts when the menu is shown.
void tst_StatusItem::itemsEnabledWhenShown()
{
    QFETCH(int, tag);
    QFETCH(QString, networkID);
    QFETCH(QString, bonjourName);
    cPreferences &pref = gPreferences::gPref();
    pref.NetworkID = networkID;
    pref.BonjourName.clear();
    pref.UserName.clear();
    gApp::gAppSetSendWindowOpener(
        [](const QString &, const QString &, const QString &, const QString &, int) {});
    CocoaStatusGlobals::CocoaStatusMenuRebuild();
    QVERIFY(!byTag(tag)->isEnabled());
    ConnectionPoints::points().iServerCheck = [] {
    };
    pref.BonjourName = bonjourName;
    emit CocoaStatusGlobals::CocoaStatusMenu()->aboutToShow();
    QVERIFY(byTag(tag)->isEnabled());
    // The sign-up is gone for an account made meanwhile.
    QCOMPARE(byTag(50)->isVisible(), networkID.isEmpty());
}

void tst_StatusItem::rebuildsKeepOneMenu()
{
    CocoaStatusGlobals::CocoaStatusMenuRebuild();
    const int items = CocoaStatusGlobals::CocoaStatusMenu()->actions().size();
    QPointer<QMenu> first = CocoaStatusGlobals::CocoaStatusMenu();
    for (int i = 0; i < 50; ++i)
        CocoaStatusGlobals::CocoaStatusMenuRebuild();
    QTRY_VERIFY(!first); // the replaced menus go with their actions
    QCOMPARE(CocoaStatusGlobals::CocoaStatusMenu()->actions().size(), items);
    const auto menus = qApp->findChildren<QMenu *>("CocoaStatusMenu");
    QVERIFY(menus.size() <= 1);
}

void tst_StatusItem::iPodItemFollowsPlayers()
{
    int players = 0;
    ConnectionPoints::points().iPodVolumes = [&] {
        return players;
    };
    ConnectionPoints::points().showiPodSync = [] {
    };
    CocoaStatusGlobals::CocoaStatusMenuRebuild();
    QVERIFY(!byTag(61)->isEnabled());
    players = 1;
    CocoaStatusGlobals::CocoaStatusMenuUpdate();
    QVERIFY(byTag(61)->isEnabled());
}

void tst_StatusItem::quitRunsTheShutDown()
{
    CocoaStatusGlobals::CocoaStatusMenuRebuild();
    QSignalSpy quit(App::instance(), &App::quitRequested);
    byTag(99)->trigger();
    QCOMPARE(quit.count(), 1);
    QVERIFY(App::instance()->GoingToQuit);
    QVERIFY(!CocoaStatusGlobals::CocoaMenuPlaced());
    App::instance()->GoingToQuit = false;
}

void tst_StatusItem::checkServerAlikeInBothPlaces_data()
{
    QTest::addColumn<bool>("client");
    QTest::addColumn<QString>("networkID");
    QTest::addColumn<QString>("subServerUser");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QStringList>("checked"); // the clients asked to check
    QTest::addColumn<bool>("told");           // the user is told why nothing is checked
    QTest::newRow("no-account") << true << ""
                                << "" << true << QStringList() << true;
    QTest::newRow("online-account") << true << "12345"
                                    << "" << true << QStringList{"server", "subserver"} << false;
    QTest::newRow("sub-server-account") << true << "0"
                                        << "anna" << true << QStringList{"server", "subserver"} << false;
    QTest::newRow("no-server-client") << false << "12345"
                                      << "" << false << QStringList() << false;
}

// The File menu's item and the status item's agree, and choosing either does the same.
void tst_StatusItem::checkServerAlikeInBothPlaces()
{
    QFETCH(bool, client);
    QFETCH(QString, networkID);
    QFETCH(QString, subServerUser);
    QFETCH(bool, enabled);
    QFETCH(QStringList, checked);
    QFETCH(bool, told);
    cPreferences &pref = gPreferences::gPref();
    pref.NetworkID = networkID;
    pref.SubServerUserName = subServerUser;
    QStringList asked;
    if (client) {
        ConnectionPoints::points().iServerUserCheck = [&asked] {
            asked << "server";
        };
        ConnectionPoints::points().iServerCheck = [&asked] {
            asked << "server";
        };
        ConnectionPoints::points().gQLSServerUserCheck = [&asked] {
            asked << "subserver";
        };
        ConnectionPoints::points().gQLSServerCheck = [&asked] {
            asked << "subserver";
        };
    }
    CocoaStatusGlobals::CocoaStatusMenuRebuild();
    App::instance()->doSetMenus();
    QAction *fileItem = MenuEN::instance()->item(QStringLiteral("miCheck"));
    QVERIFY(fileItem);
    QCOMPARE(byTag(10)->isEnabled(), enabled);
    QCOMPARE(fileItem->isEnabled(), enabled);
    if (!enabled)
        return;
    for (QAction *item : {byTag(10), fileItem}) {
        asked.clear();
        AlertSink alerts;
        item->trigger();
        QCOMPARE(asked, checked);
        QCOMPARE(alerts.count(), told ? 1 : 0);
    }
    pref.SubServerUserName.clear();
}

void tst_StatusItem::contactItems()
{
    struct Sent
    {
        QString selection, channel;
    };
    QList<Sent> sent;
    gApp::gAppSetSendWindowOpener(
        [&](const QString &selection, const QString &channel, const QString &, const QString &, int) {
            sent << Sent{selection, channel};
        });
    gContacts::ContactsInit();
    auto add = [](const QString &name, int type, bool inMenu) {
        gContacts::Contact c;
        c.User = name.toLower();
        c.Name = name;
        c.GSM = "44770090012" + QString::number(type);
        c.Emailaddress = name.toLower() + "@example.com";
        c.Type = type;
        c.InMenuBar = inMenu;
        gContacts::ContactsAdd(c);
    };
    add("Server", 0, true);
    add("Hidden", 1, false);
    add("Local", 1, true);
    add("Phone", 2, true);
    add("Mail", 3, true);
    add("Odd", 7, true);
    CocoaStatusGlobals::CocoaStatusMenuRebuild();
    QMenu *contacts = CocoaStatusGlobals::CocoaStatusMenu()->actions().first()->menu();
    QVERIFY(contacts);
    const QStringList users = {"server,S", "local,R", "447700900122,C", "mail@example.com,M", ""};
    QCOMPARE(contacts->actions().size(), users.size());
    for (int i = 0; i < users.size(); ++i) {
        QAction *item = contacts->actions().at(i);
        QCOMPARE(item->data().toInt(), 1001 + i);
        QCOMPARE(item->property("User").toString(), users.at(i));
        QCOMPARE(item->icon().isNull(), i == 4);
    }
    // After the contacts change, a tag reaches the contact now in that place.
    gContacts::ContactsInit();
    add("Newcomer", 2, true);
    QVERIFY(gContacts::ContactsSave());
    contacts = CocoaStatusGlobals::CocoaStatusMenu()->actions().first()->menu();
    QCOMPARE(contacts->actions().size(), 1);
    CocoaStatusGlobals::CocoaStatusMenuDoItemContact(1001);
    CocoaStatusGlobals::CocoaStatusMenuDoItemContact(1002); // no longer there: nothing
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().selection, QStringLiteral("447700900122"));
    QCOMPARE(sent.first().channel, QStringLiteral("C"));
    gApp::gAppSetSendWindowOpener({});
}

void tst_StatusItem::programMenusReachable()
{
    // With every note hidden (Show > None) the tray is the one way back to the notes.
    CocoaStatusGlobals::CocoaStatusMenuRebuild();
    QMenu *tray = CocoaStatusGlobals::CocoaStatusMenu();
    QVERIFY(tray);
    MenuEN *bar = MenuEN::instance();
    for (QMenu *menu : bar->menus())
        QVERIFY2(tray->actions().contains(menu->menuAction()), qPrintable(menu->title()));
    QMenu *note = bar->menu("menuNote");
    QMenu *show = bar->menu("miNoteShow");
    QVERIFY(note->actions().contains(show->menuAction()));
    QAction *all = bar->item("miShowNotesAll");
    QVERIFY(show->actions().contains(all));

    App *app = App::instance();
    app->ProgramStarted = true;
    gPreferences::gPref().NoteShow = "##2##";
    emit note->aboutToShow(); // the menu refresh as the tray's Note menu opens
    QVERIFY(show->menuAction()->isEnabled());
    QVERIFY(all->isEnabled());
    all->trigger();
    QCOMPARE(gPreferences::gPref().NoteShow, QStringLiteral("##1##"));
    app->ProgramStarted = false;

    // Rebuilding the tray menu leaves the program's menus whole.
    QPointer<QMenu> kept = note;
    QPointer<QMenu> oldTray = tray;
    CocoaStatusGlobals::CocoaStatusMenuRebuild();
    QTRY_VERIFY(!oldTray);
    QVERIFY(kept);
    QVERIFY(CocoaStatusGlobals::CocoaStatusMenu()->actions().contains(note->menuAction()));
}

void tst_StatusItem::badgeLayout_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("centre");
    QTest::newRow("0") << 0 << "" << 0 << 0;
    QTest::newRow("1") << 1 << "newnotebadge1&2.png" << 78 << 103;
    QTest::newRow("99") << 99 << "newnotebadge1&2.png" << 78 << 103;
    QTest::newRow("100") << 100 << "newnotebadge3.png" << 58 << 93;
    QTest::newRow("999") << 999 << "newnotebadge3.png" << 58 << 93;
    QTest::newRow("1000") << 1000 << "newnotebadge4.png" << 48 << 88;
    QTest::newRow("9999") << 9999 << "newnotebadge4.png" << 48 << 88;
    QTest::newRow("10000") << 10000 << "newnotebadge5.png" << 38 << 83;
}

void tst_StatusItem::badgeLayout()
{
    QFETCH(int, count);
    QFETCH(QString, file);
    QFETCH(int, left);
    QFETCH(int, centre);
    const gApp::BadgeLayout layout = gApp::gAppBadgeLayout(count);
    QCOMPARE(layout.file, file);
    QCOMPARE(layout.left, left);
    QCOMPARE(layout.centre, centre);
    const QImage image = gApp::gAppBadgeImage(count);
    QCOMPARE(image.size(), QSize(128, 128));
    if (file.isEmpty()) {
        QCOMPARE(image.pixelColor(100, 20).alpha(), 0);
        return;
    }
    const QImage badge = BundleResources::picture(file);
    QVERIFY(!badge.isNull());
    QCOMPARE(left + badge.width(), 128);                   // each badge reaches the right edge
    QCOMPARE(image.pixelColor(left + 2, 23).alpha(), 255); // the rim
    QCOMPARE(image.pixelColor(left - 2, 23).alpha(), 0);
    // White text pixels near the text centre.
    bool white = false;
    for (int x = centre - 6; x <= centre + 6; ++x) {
        for (int y = 14; y <= 34; ++y) {
            const QColor c = image.pixelColor(x, y);
            white = white || (c.red() > 240 && c.green() > 240 && c.blue() > 240 && c.alpha() == 255);
        }
    }
    QVERIFY(white);
}

void tst_StatusItem::unreadCountInTooltip_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("tip");
    QTest::newRow("none") << 0 << "Quillet";
    QTest::newRow("one") << 1 << "Quillet: 1 unread note";
    QTest::newRow("many") << 12 << "Quillet: 12 unread notes";
}

void tst_StatusItem::unreadCountInTooltip()
{
    // The badge's figures are unreadable at tray size; the tooltip says the count.
    QFETCH(int, count);
    QFETCH(QString, tip);
    CocoaStatusGlobals::CocoaStatusMenuRebuild();
    TrayIcon *item = CocoaStatusGlobals::CocoaStatusItem();
    QVERIFY(item);
    CocoaStatusGlobals::CocoaStatusSetBadge(7);
    CocoaStatusGlobals::CocoaStatusSetBadge(count);
    QCOMPARE(item->toolTip(), tip);
}

void tst_StatusItem::badgeTextStaysOnTheBadge()
{
    const QImage image = gApp::gAppBadgeImage(123456789);
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 38; ++x)
            QVERIFY2(image.pixelColor(x, y).alpha() == 0, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
    }
}

class SignalCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QDBusMessage> messages;
    QString sender;
public slots:
    // Other test programs on the same bus send their own counts.
    void caught(const QDBusMessage &message)
    {
        if (message.service() == sender)
            messages << message;
    }
};

void tst_StatusItem::launcherEntryCarriesBothProperties()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        QSKIP("no session bus");
    SignalCatcher catcher;
    catcher.sender = bus.baseService();
    QDBusConnection listener =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, "tst_statusitem_listener");
    QVERIFY(listener.connect(QString(), QString(), "com.canonical.Unity.LauncherEntry", "Update", &catcher,
                             SLOT(caught(QDBusMessage))));
    LauncherBadge::update(7);
    LauncherBadge::update(0);
    QTRY_COMPARE(catcher.messages.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const QList<QVariant> args = catcher.messages.at(i).arguments();
        QCOMPARE(args.at(0).toString(), QStringLiteral("application://quillet.desktop"));
        const QVariantMap properties = qdbus_cast<QVariantMap>(args.at(1));
        QCOMPARE(properties.value("count").toLongLong(), i == 0 ? 7 : 0);
        QCOMPARE(properties.value("count-visible").toBool(), i == 0);
    }
    QDBusConnection::disconnectFromBus("tst_statusitem_listener");
}

QUILLET_TEST_MAIN(tst_StatusItem)
#include "tst_statusitem.moc"
