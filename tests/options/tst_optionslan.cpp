// The options window while notes arrive from another copy of the program on the local network
// (tools/lanpeer in its own process, talking to this process's listener on loopback).
#include "CategoryEditing.h"
#include "QuilletTest.h"

#include "../net/NetFixture.h"

#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "contacts/stores/gContacts.h"
#include "contacts/wContactMod.h"
#include "controls/cAquaBevelButton.h"
#include "net/cBonjourEvents.h"
#include "net/cBonjourServer.h"
#include "net/gBonjour.h"
#include "notes/manager/zOrovGlobals.h"
#include "notes/stores/CategoriesGlobals.h"
#include "notes/stores/cNote.h"
#include "notes/stores/cNotes.h"
#include "notes/stores/cTheme.h"
#include "notes/stores/gLayers.h"
#include "notes/window/wNote.h"
#include "options/wCategoryMod.h"
#include "options/wOptions.h"

#include <QAction>
#include <QMenu>

#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

using namespace QuilletTest;

namespace {

QStringList column0(const QTreeWidget *list)
{
    QStringList texts;
    for (int r = 0; r < list->topLevelItemCount(); ++r)
        texts << list->topLevelItem(r)->text(0);
    return texts;
}

// Names of this program's own on the shared DNS-SD daemon.
QString peerName(const char *name)
{
    return QString::fromLatin1(name) + QString::number(QCoreApplication::applicationPid());
}

QStringList contactUsers()
{
    QStringList users;
    for (const gContacts::Contact &contact : gContacts::Contacts())
        users << contact.User;
    return users;
}

} // namespace

class tst_OptionsLan : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void categoryFromAPeer_data();
    void categoryFromAPeer();
    void senderFromAPeer_data();
    void senderFromAPeer();
    void peersThemeRestoredAwayShowsDefault();
    void renamedCategoryCarriesToLaterNotes_data();
    void renamedCategoryCarriesToLaterNotes();

private:
    // The peer (named sender) sends one note with this category to this process; the id stored here.
    // An alarm is "-" for none or a date with "_" for its blank.
    QString receiveFrom(const QString &sender, const QString &category,
                        const QString &theme = QStringLiteral("Default"),
                        const QString &alarm = QStringLiteral("-"));

    std::unique_ptr<AlertSink> m_alerts;
    std::unique_ptr<cBonjourServer> m_listener;
};

void tst_OptionsLan::initTestCase()
{
    m_alerts = std::make_unique<AlertSink>(0);
    wOptions::wOptionsInit();
}

void tst_OptionsLan::init()
{
    NetFixture::startStores(QStringLiteral("alice"));
    CategoriesGlobals::CategoriesReplaceAll({QStringLiteral("Default"), QStringLiteral("Work")},
                                            {QStringLiteral("Default"), QStringLiteral("Default")},
                                            {true, true});
    QVERIFY(CategoriesGlobals::CategoriesSave().ok());
    gContacts::Contact bob;
    bob.User = QStringLiteral("bob");
    bob.Name = QStringLiteral("Bob");
    gContacts::ContactsAdd(bob);
    gContacts::ContactsSave();
    m_listener = std::make_unique<cBonjourServer>();
    QVERIFY(m_listener->listen(QHostAddress::LocalHost, NetFixture::freePort()));
}

void tst_OptionsLan::cleanup()
{
    if (wOptions::openInstance())
        wOptions::accessor()->close();
    QTRY_VERIFY_WITH_TIMEOUT(!wOptions::openInstance(), 20000);
    m_listener.reset();
    NetFixture::stopStores();
}

QString tst_OptionsLan::receiveFrom(const QString &sender, const QString &category, const QString &theme,
                                    const QString &alarm)
{
    NetFixture::LanPeer peer({QStringLiteral("--name"), sender, QStringLiteral("--port"),
                              QString::number(NetFixture::freePort())});
    if (!peer.started())
        return {};
    // A peer sends once it has registered on the local network.
    peer.send(QStringLiteral("register automatic"));
    if (!peer.waitForLine(QStringLiteral("registered"), 30000)
             .startsWith(QStringLiteral("registered 0 ") + sender)) {
        qWarning() << "registration" << peer.lines(QString());
        return {};
    }
    QSignalSpy stored(gBonjour::events(), &cBonjourEvents::noteStored);
    peer.send(QStringLiteral("send 127.0.0.1 %1 %2 %3 %4 hello from %5")
                  .arg(m_listener->serverPort())
                  .arg(category, theme, alarm, sender));
    const QString delivery = peer.waitForLine(QStringLiteral("delivery"), 30000);
    if (delivery.section(u' ', 2, 2) != QLatin1String("0")) {
        qWarning() << "delivery" << peer.lines(QString());
        return {};
    }
    if (stored.isEmpty() && !stored.wait(30000))
        return {};
    return stored.at(0).at(0).toString();
}

void tst_OptionsLan::categoryFromAPeer_data()
{
    QTest::addColumn<bool>("newSendersKeepCategory"); // the preference "@"
    QTest::addColumn<bool>("editorOpen");             // the category editor open on "Work", "Wor" typed
    QTest::addColumn<QStringList>("rowsAfterArrival");
    QTest::addColumn<QString>("noteCategory");      // the category the note is stored with
    QTest::addColumn<QStringList>("storedAfterOK"); // empty: no editor to confirm
    QTest::newRow("editor open") << true << true << QStringList{"Default", "Work", "Travel"} << "Travel"
                                 << QStringList{"Default", "Travel", "Wor"};
    QTest::newRow("no editor") << true << false << QStringList{"Default", "Travel", "Work"} << "Travel"
                               << QStringList{};
    QTest::newRow("sender's category refused")
        << false << false << QStringList{"Default", "Work"} << "Default" << QStringList{};
}

void tst_OptionsLan::categoryFromAPeer()
{
    QFETCH(bool, newSendersKeepCategory);
    QFETCH(bool, editorOpen);
    QFETCH(QStringList, rowsAfterArrival);
    QFETCH(QString, noteCategory);
    QFETCH(QStringList, storedAfterOK);
    gPreferences::gPref().DefaultCategory =
        newSendersKeepCategory ? QStringLiteral("@") : QStringLiteral("Default");
    wOptions *w = wOptions::accessor();
    w->doToolbarAction(QStringLiteral("Categories"));
    QCOMPARE(column0(w->lbListCategories), (QStringList{"Default", "Work"}));
    QPointer<wCategoryMod> editor;
    if (editorOpen) {
        w->lbListCategories->setCurrentItem(w->lbListCategories->topLevelItem(1));
        w->listDoubleClick(wOptions::PageCategories);
        editor = wCategoryMod::accessor();
        editor->efDesc->setText(QStringLiteral("Wor"));
    }

    const QString id = receiveFrom(peerName("dave"), QStringLiteral("Travel"));
    QVERIFY(!id.isEmpty());
    const std::shared_ptr<cNote> note = zOrovGlobals::iNotes()->GetNote(id);
    QVERIFY(note);
    QCOMPARE(note->Category, noteCategory);
    QCOMPARE(column0(w->lbListCategories), rowsAfterArrival);
    if (!editorOpen)
        return;
    QVERIFY(editor);
    QVERIFY(editor->isVisible());
    QCOMPARE(editor->efDesc->text(), QStringLiteral("Wor"));
    QTest::mouseClick(editor->pbOK, Qt::LeftButton);
    CategoriesGlobals::CategoriesLoad();
    QCOMPARE(CategoriesGlobals::CategoriesName(), storedAfterOK);
}

void tst_OptionsLan::senderFromAPeer_data()
{
    QTest::addColumn<bool>("sheetOpen"); // the contact sheet open on Bob, renamed "Robert"
    QTest::newRow("contact sheet open") << true;
    QTest::newRow("no sheet") << false;
}

void tst_OptionsLan::senderFromAPeer()
{
    QFETCH(bool, sheetOpen);
    wOptions *w = wOptions::accessor();
    w->doToolbarAction(QStringLiteral("Contacts"));
    QCOMPARE(column0(w->lbListContacts), (QStringList{"Bob"}));
    QPointer<wContactMod> editor;
    if (sheetOpen) {
        w->lbListContacts->setCurrentItem(w->lbListContacts->topLevelItem(0));
        w->listDoubleClick(wOptions::PageContacts);
        editor = wContactMod::instance();
        QVERIFY(editor);
        editor->efName->setText(QStringLiteral("Robert"));
    }

    const QString carol = peerName("carol");
    QVERIFY(!receiveFrom(carol, QStringLiteral("Default")).isEmpty());
    QVERIFY(contactUsers().contains(carol));
    if (!sheetOpen) {
        // The page shows the sender the receive rules added, once it is written.
        QTRY_COMPARE(column0(w->lbListContacts), (QStringList{"Bob", carol}));
        return;
    }
    // Rows stay as the sheet read them until it closes; its save keeps the new sender.
    QCOMPARE(column0(w->lbListContacts), (QStringList{"Bob"}));
    QVERIFY(editor);
    editor->pbSave_Action();
    gContacts::ContactsLoad();
    QStringList names;
    for (const gContacts::Contact &contact : gContacts::Contacts())
        names << contact.Name;
    QVERIFY(contactUsers().contains(carol));
    QVERIFY(names.contains(QStringLiteral("Robert")));
    QVERIFY(!names.contains(QStringLiteral("Bob")));
}

// A note keeps the theme its sender sent; a restored theme set that lacks it leaves the note
// window drawn with "Default", and the note keeps that name.
void tst_OptionsLan::peersThemeRestoredAwayShowsDefault()
{
    gPreferences::gPref().DefaultTheme = QStringLiteral("@");
    const QString erin = peerName("erin");
    const QString id = receiveFrom(erin, QStringLiteral("Default"), QStringLiteral("Ocean"));
    QVERIFY(!id.isEmpty());
    const QString sentTheme = QStringLiteral("Ocean.") + erin;
    const std::shared_ptr<cNote> note = zOrovGlobals::iNotes()->GetNote(id);
    QVERIFY(note);
    QCOMPARE(note->Theme, sentTheme);
    // Its window opens once the stream of received notes pauses.
    wNote *window = nullptr;
    const auto windowOfNote = [&note] {
        for (const QPointer<NoteWindowBase> &open : zOrovGlobals::zOrovWindows()) {
            if (auto *candidate = qobject_cast<wNote *>(open.data()); candidate && candidate->Note == note)
                return candidate;
        }
        return static_cast<wNote *>(nullptr);
    };
    QTRY_VERIFY((window = windowOfNote()) != nullptr);

    wOptions *w = wOptions::accessor();
    w->doToolbarAction(QStringLiteral("Themes"));
    QVERIFY(column0(w->lbListThemes).contains(sentTheme));
    QAction *aqua = nullptr;
    for (QAction *item : w->abbAction->Menu->actions()) {
        if (item->data().toString() == QLatin1String("Aqua"))
            aqua = item;
    }
    QVERIFY(aqua);
    w->abbAction_MenuChanged(aqua); // the alert is answered "Restore"
    QVERIFY(!column0(w->lbListThemes).contains(sentTheme));
    QTRY_COMPARE_WITH_TIMEOUT(note->Theme, QStringLiteral("Default"), 20000);
    cTheme builtIn;
    builtIn.Load(QStringLiteral("Default"));
    QCOMPARE(window->Theme.stickytype, builtIn.stickytype);
    QCOMPARE(window->Theme.stickycolor, builtIn.stickycolor);
}

void tst_OptionsLan::renamedCategoryCarriesToLaterNotes_data()
{
    QTest::addColumn<bool>("fromContact");   // the note's sender is a contact with the fixed category
                                             // "Home", else a new sender (the new-sender default)
    QTest::addColumn<QStringList>("others"); // categories besides "Default", "Work" and "Home"
    QTest::addColumn<QString>("typed");      // the new name of "Home"
    QTest::addColumn<QString>("kept");       // what the contact, the preferences and the note name
    QTest::addColumn<QString>("layer");      // the layer the note's window stands in
    QTest::newRow("contact-fixed-category") << true << QStringList{} << "Household"
                                            << "Household"
                                            << "Home";
    QTest::newRow("new-sender-default") << false << QStringList{} << "Household"
                                        << "Household"
                                        << "Home";
    QTest::newRow("contact-case-only") << true << QStringList{} << "HOME"
                                       << "Home"
                                       << "Home";
    QTest::newRow("new-sender-another-row-keeps-the-name") << false << QStringList{"home"} << "Household"
                                                           << "Home"
                                                           << "Home";
    // A category removed is no rename: nothing takes an empty name, and its notes go to the default
    // layer as notes of an unknown category do.
    QTest::newRow("contact-cleared-is-no-rename") << true << QStringList{} << ""
                                                  << "Home"
                                                  << "Default";
}

// A renamed category carries to the contacts whose fixed category it is and to the preferences that
// name it (the new-sender default, the alarm's category, the show filter), in memory and in their
// files, so a note that arrives afterwards from a peer lands in the renamed category and its layer.
void tst_OptionsLan::renamedCategoryCarriesToLaterNotes()
{
    QFETCH(bool, fromContact);
    QFETCH(QStringList, others);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QFETCH(QString, layer);
    gLayers::LayerTable layers = gLayers::Layers();
    layers.append({"Home", "0", "1", "0", "10", "20", "300", "200", "1", "1", "V"});
    gLayers::gLayersReplaceAll(layers);
    QVERIFY(gLayers::gLayersSave().ok());
    QStringList names{QStringLiteral("Default"), QStringLiteral("Work"), QStringLiteral("Home")};
    names << others;
    QStringList nameLayers{QStringLiteral("Default"), QStringLiteral("Default")};
    while (nameLayers.size() < names.size())
        nameLayers << QStringLiteral("Home");
    CategoriesGlobals::CategoriesReplaceAll(names, nameLayers, QList<bool>(names.size(), false));
    QVERIFY(CategoriesGlobals::CategoriesSave().ok());
    const QString sender = peerName(fromContact ? "frank" : "gina");
    if (fromContact) {
        gContacts::Contact frank;
        frank.User = sender;
        frank.Name = QStringLiteral("Frank");
        frank.Category = QStringLiteral("Home");
        gContacts::ContactsAdd(frank);
        QVERIFY(gContacts::ContactsSave().ok());
    }
    cPreferences &pref = gPreferences::gPref();
    pref.DefaultCategory = QStringLiteral("Home");
    pref.DefaultCategoryNew = QStringLiteral("home");
    pref.AlarmDefaultCategory = QStringLiteral("Home");
    pref.NoteShow = QStringLiteral("@@Work@@Home@@");
    QVERIFY(pref.Save().ok());

    QVERIFY(CategoryEditing::renameInEditor(QStringLiteral("Home"), typed));

    const QString shown = kept == QLatin1String("Household") ? QStringLiteral("@@Work@@Household@@")
                                                             : QStringLiteral("@@Work@@Home@@");
    const QString id = receiveFrom(sender, QStringLiteral("Travel"), QStringLiteral("Default"),
                                   QStringLiteral("2099-06-01_09:00:00"));
    QVERIFY(!id.isEmpty());
    const std::shared_ptr<cNote> note = zOrovGlobals::iNotes()->GetNote(id);
    QVERIFY(note);
    QCOMPARE(note->Category, kept);
    QCOMPARE(note->AlarmCategory, kept);
    QVERIFY(!CategoriesGlobals::CategoriesName().contains(QStringLiteral("Travel")));
    // Its window stands in the layer of the category's row and passes the show filter.
    QPointer<NoteWindowBase> window;
    QTRY_VERIFY([&] {
        for (const QPointer<NoteWindowBase> &open : zOrovGlobals::zOrovWindows()) {
            if (open && open->Note == note)
                window = open;
        }
        return !window.isNull();
    }());
    QCOMPARE(window->Layer, layer);
    QVERIFY(zOrovGlobals::zOrovPassesFilter(*window, shown));

    // The files say so too: the contacts and the preferences read back.
    // (A new sender became a contact with the new-sender default as its fixed category.)
    QVERIFY(gContacts::ContactsLoad().ok());
    QCOMPARE(gContacts::ContactsGetSpecialCategory(sender), kept);
    cPreferences stored;
    QVERIFY(stored.Load().ok());
    QCOMPARE(stored.DefaultCategory, kept);
    QCOMPARE(stored.AlarmDefaultCategory, kept);
    QCOMPARE(stored.DefaultCategoryNew, kept == QLatin1String("Home") ? QStringLiteral("home") : kept);
    QCOMPARE(stored.NoteShow, shown);
    QCOMPARE(pref.DefaultCategory, kept);
}

QUILLET_TEST_MAIN(tst_OptionsLan)
#include "tst_optionslan.moc"
