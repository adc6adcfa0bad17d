#include "../net/TestServer.h"
#include "LookShot.h"
#include "QuilletTest.h"

#include "app/App.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "contacts/stores/gContacts.h"
#include "net/cUserListRequest.h"
#include "net/gQLSS.h"
#include "notes/stores/CategoriesGlobals.h"
#include "notes/stores/gTheme.h"
#include "send/SendSources.h"
#include "send/wSendNote.h"

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

using namespace QuilletTest;

namespace {

// A sub-server's user-list port on loopback: each connection gets the list in the given pieces,
// one piece per turn of the event loop.
class UserlistPeer final : public QObject
{
public:
    explicit UserlistPeer(QList<QByteArray> pieces) : m_pieces(std::move(pieces))
    {
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                ++connections;
                auto *timer = new QTimer(socket);
                auto next = std::make_shared<int>(0);
                timer->setInterval(20);
                connect(timer, &QTimer::timeout, socket, [this, socket, timer, next] {
                    if (*next >= m_pieces.size()) {
                        timer->stop();
                        return;
                    }
                    socket->write(m_pieces.at((*next)++));
                });
                timer->start();
            }
        });
    }
    int port() const { return m_server.serverPort(); }
    void setPieces(QList<QByteArray> pieces) { m_pieces = std::move(pieces); }
    int connections = 0;

private:
    QTcpServer m_server;
    QList<QByteArray> m_pieces;
};

// A sub-server's user-list port that answers only when told: each piece goes to the last
// connection when the test serves it.
class SteppedUserlistPeer final : public QObject
{
public:
    SteppedUserlistPeer()
    {
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                ++connections;
                m_last = socket;
            }
        });
    }
    int port() const { return m_server.serverPort(); }
    void serve(const QByteArray &piece)
    {
        QVERIFY(m_last);
        m_last->write(piece);
    }
    int connections = 0;

private:
    QTcpServer m_server;
    QPointer<QTcpSocket> m_last;
};

QStringList rows(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

QStringList chosenRows(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->isSelected())
            out << list->item(i)->text();
    }
    return out;
}

// Chooses or leaves the row of that name as the user's click does.
void choose(QListWidget *list, const QString &name, bool chosen)
{
    const QList<QListWidgetItem *> found = list->findItems(name, Qt::MatchExactly);
    QCOMPARE(found.size(), 1);
    found.constFirst()->setSelected(chosen);
}

} // namespace

class tst_SendSubServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void listArrivesInPieces();
    void reloadEmptiesUntilTheNextAnswer();
    void chosenUsersStayWhileTheListIsAway_data();
    void chosenUsersStayWhileTheListIsAway();
    void noSubServerSendsNothing();
    void cutListToldUnderIt();
    void foundOnTheNetwork();
};

void tst_SendSubServer::initTestCase()
{
    gApp::gAppLocalize();
    App::instance();
}

void tst_SendSubServer::init()
{
    for (wSendNote *w : wSendNote::openWindows())
        w->close();
    QDir(gPreferences::gPrefDataFolder()).removeRecursively();
    gPreferences::gPrefCheckFolder();
    gPreferences::gPref() = cPreferences();
    gPreferences::gPref().SubServerName = "Office";
    gPreferences::gPref().SubServerUserName = "ann";
    gContacts::ContactsInit();
    gTheme::ThemeRelease();
    gTheme::ThemeInit();
    CategoriesGlobals::CategoriesInit();
    CategoriesGlobals::CategoriesLoad();
    SendSources::reset();
    gQLSS::gQLSSInit();
}

void tst_SendSubServer::listArrivesInPieces()
{
    UserlistPeer peer({"Ann,a", "nn\rbo", "b\r", "\x01"});
    SendSources::hooks().gQLSSGetAddress = [] {
        return QStringLiteral("127.0.0.1");
    };
    SendSources::hooks().gQLSSGetPort = [&peer] {
        return peer.port() - 1;
    };
    wSendNote *w = wSendNote::open({}, "L", {}, {}, 3);
    QCOMPARE(w->DeliveryMethod, int(wSendNote::SubServer));
    QVERIFY(w->tmSubServerUserlistUpdate->isActive());
    QTRY_COMPARE_WITH_TIMEOUT(rows(w->lbUserlist), QStringList({"Ann", "bob"}), 10000);
    QCOMPARE(w->Userlist.at(0).TypeOfConnection(), QString("L"));
    QCOMPARE(w->Userlist.at(0).Myself(), true);
    QCOMPARE(w->Userlist.at(1).User(), QString());
    // After the answer the list is asked for again every 20 seconds.
    QCOMPARE(w->tmSubServerUserlistUpdate->interval(), 20000);
    w->close();
}

void tst_SendSubServer::reloadEmptiesUntilTheNextAnswer()
{
    UserlistPeer peer({"Ann,ann\r\x01"});
    SendSources::hooks().gQLSSGetAddress = [] {
        return QStringLiteral("127.0.0.1");
    };
    SendSources::hooks().gQLSSGetPort = [&peer] {
        return peer.port() - 1;
    };
    wSendNote *w = wSendNote::open({}, "L", {}, {}, 3);
    QTRY_COMPARE_WITH_TIMEOUT(rows(w->lbUserlist), QStringList({"Ann"}), 10000);
    peer.setPieces({"Cy,cy\r", "Ann,ann\r\x01"});
    w->abReload_Pressed();
    QCOMPARE(w->lbUserlist->count(), 0);
    QCOMPARE(w->tmSubServerUserlistUpdate->interval(), 100);
    QTRY_COMPARE_WITH_TIMEOUT(rows(w->lbUserlist), QStringList({"Cy", "Ann"}), 10000);
    QCOMPARE(peer.connections, 2);
    w->close();
}

void tst_SendSubServer::chosenUsersStayWhileTheListIsAway_data()
{
    QTest::addColumn<QString>("away");     // "reload" (the button), "fetch" (the next periodic request)
    QTest::addColumn<QByteArray>("first"); // what the sub-server answers first, before the step
    QTest::addColumn<QString>("step");     // what the user does then
    QTest::addColumn<QByteArray>("rest");  // the rest of the answer
    QTest::addColumn<QStringList>("chosen");
    const QByteArray all = "Ann,ann\rBob,bob\rCy,cy\r\x01";
    QTest::newRow("fetch-list-back") << "fetch" << QByteArray() << "" << all << QStringList{"Bob", "Cy"};
    QTest::newRow("fetch-list-back-in-parts") << "fetch" << QByteArray("Ann,ann\rBob,bob\r") << ""
                                              << QByteArray("Cy,cy\r\x01") << QStringList{"Bob", "Cy"};
    // A user the user deselected while the list came back in parts is not chosen again.
    QTest::newRow("bob-deselected-while-half-listed")
        << "fetch" << QByteArray("Ann,ann\rBob,bob\r") << "deselect-bob" << QByteArray("Cy,cy\r\x01")
        << QStringList{"Cy"};
    QTest::newRow("deselect-all-while-empty")
        << "fetch" << QByteArray() << "deselect-all" << all << QStringList{};
    // A whole list without Cy ends Cy's choice: Cy back later is not chosen.
    QTest::newRow("cy-gone-from-a-whole-list")
        << "fetch" << QByteArray("Ann,ann\rBob,bob\r\x01") << "fetch" << all << QStringList{"Bob"};
    // Refresh starts over with nobody chosen, the users held meanwhile too.
    QTest::newRow("reload-starts-over") << "reload" << QByteArray() << "" << all << QStringList{};
}

// The users chosen stay chosen while the sub-server's list is away for a moment (the next request
// under way) and a rebuild comes meanwhile, as an activation of the window makes one; Refresh
// starts over with nobody chosen.
void tst_SendSubServer::chosenUsersStayWhileTheListIsAway()
{
    QFETCH(QString, away);
    QFETCH(QByteArray, first);
    QFETCH(QString, step);
    QFETCH(QByteArray, rest);
    QFETCH(QStringList, chosen);
    SteppedUserlistPeer peer;
    SendSources::hooks().gQLSSGetAddress = [] {
        return QStringLiteral("127.0.0.1");
    };
    SendSources::hooks().gQLSSGetPort = [&peer] {
        return peer.port() - 1;
    };
    QPointer<wSendNote> w = wSendNote::open({}, "L", {}, {}, 3);
    QTRY_COMPARE_WITH_TIMEOUT(peer.connections, 1, 20000);
    peer.serve("Ann,ann\rBob,bob\rCy,cy\r\x01");
    QTRY_COMPARE_WITH_TIMEOUT(rows(w->lbUserlist), QStringList({"Ann", "Bob", "Cy"}), 20000);
    choose(w->lbUserlist, "Bob", true);
    choose(w->lbUserlist, "Cy", true);
    QCOMPARE(chosenRows(w->lbUserlist), QStringList({"Bob", "Cy"}));

    // The list goes away: emptied by the reload at once, or by the next request once it connects.
    int connections = 2;
    const auto goAway = [&] {
        if (away == "reload") {
            w->abReload_Pressed();
            QCOMPARE(w->lbUserlist->count(), 0);
        } else {
            w->doUserListRequest();
        }
        QTRY_COMPARE_WITH_TIMEOUT(peer.connections, connections, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(gQLSS::gQLSSUserlist().isEmpty(), 20000);
        ++connections;
        w->doBuildUserList();
        QCOMPARE(w->lbUserlist->count(), 0);
    };
    goAway();
    if (!first.isEmpty()) {
        peer.serve(first);
        const qsizetype lines = first.count('\r');
        if (first.endsWith('\x01')) {
            QTRY_COMPARE_WITH_TIMEOUT(w->lbUserlist->count(), int(lines), 20000);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(gQLSS::gQLSSUserlist().size(), lines, 20000);
            w->doBuildUserList();
        }
        QCOMPARE(rows(w->lbUserlist), QStringList({"Ann", "Bob"}));
        QCOMPARE(chosenRows(w->lbUserlist), QStringList({"Bob"}));
    }
    if (step == "deselect-bob") {
        choose(w->lbUserlist, "Bob", false);
    } else if (step == "deselect-all") {
        w->abDeselectAll_Pressed();
    } else if (step == "fetch") {
        goAway();
    }
    peer.serve(rest);
    QTRY_COMPARE_WITH_TIMEOUT(rows(w->lbUserlist), QStringList({"Ann", "Bob", "Cy"}), 20000);
    QCOMPARE(chosenRows(w->lbUserlist), chosen);
    // Another rebuild of the same list keeps it so.
    w->doBuildUserList();
    QCOMPARE(chosenRows(w->lbUserlist), chosen);
    w->close();
}

void tst_SendSubServer::noSubServerSendsNothing()
{
    UserlistPeer peer({"Ann,ann\r\x01"});
    SendSources::hooks().gQLSSGetPort = [&peer] {
        return peer.port() - 1;
    };
    // No sub-server found: the address is "0.0.0.0" and no request goes out.
    wSendNote *w = wSendNote::open({}, "L", {}, {}, 3);
    w->doUserListRequest();
    QVERIFY(w->UserListRequest.isNull());
    QCOMPARE(peer.connections, 0);
    w->close();
}

// A list past what the window keeps: the rows it keeps, and under them how many were left out, so
// whoever looks for a name past the cut learns why it is missing; a whole list again hides it.
void tst_SendSubServer::cutListToldUnderIt()
{
    const int sent = cUserListRequest::kMaxUsers + 2345;
    QByteArray list;
    for (int i = 0; i < sent; ++i)
        list += "User " + QByteArray::number(i) + ",user" + QByteArray::number(i) + '\r';
    UserlistPeer peer({list, "\x01"});
    SendSources::hooks().gQLSSGetAddress = [] {
        return QStringLiteral("127.0.0.1");
    };
    SendSources::hooks().gQLSSGetPort = [&peer] {
        return peer.port() - 1;
    };
    wSendNote *w = wSendNote::open({}, "L", {}, {}, 3);
    const QRect whole = w->lbUserlist->geometry();
    QVERIFY(w->stUserlistCut->isHidden());
    QTRY_VERIFY_WITH_TIMEOUT(!w->stUserlistCut->isHidden(), 20000);
    QCOMPARE(w->lbUserlist->count(), cUserListRequest::kMaxUsers);
    QCOMPARE(w->lbUserlist->item(w->lbUserlist->count() - 1)->text(),
             QString("User %1").arg(cUserListRequest::kMaxUsers - 1));
    const QLocale locale;
    const QString told = w->stUserlistCut->text();
    QVERIFY2(told.contains(locale.toString(cUserListRequest::kMaxUsers)) &&
                 told.contains(locale.toString(2345)),
             qPrintable(told));
    // The notice takes the list's bottom; no row hides under it.
    QVERIFY(w->lbUserlist->geometry().bottom() < w->stUserlistCut->geometry().top());
    QCOMPARE(w->stUserlistCut->geometry().bottom(), whole.bottom());
    QVERIFY(lookShot(w, QStringLiteral("send-window-list-cut")));

    peer.setPieces({"Ann,ann\r\x01"});
    w->abReload_Pressed();
    QTRY_COMPARE_WITH_TIMEOUT(rows(w->lbUserlist), QStringList({"Ann"}), 20000);
    QVERIFY(w->stUserlistCut->isHidden());
    QCOMPARE(w->lbUserlist->geometry(), whole);
    w->close();
}

// The whole way: a sub-server announced through the test network's DNS-SD daemon is found by its
// name, its user list is fetched from its port + 1 and becomes the window's rows; a reload empties
// the list until the next answer.
void tst_SendSubServer::foundOnTheNetwork()
{
    if (qEnvironmentVariableIsEmpty("QUILLET_TEST_ENV"))
        QSKIP("needs the private test network with its avahi-daemon");
    // A name of its own: other test programs announce on the same daemon.
    const QString name = QStringLiteral("SendListOffice");
    TestServer server(
        {QStringLiteral("--subserver"), name, QStringLiteral("--seed"), QStringLiteral("demo")});
    QTRY_VERIFY_WITH_TIMEOUT(!server.events(QStringLiteral("announced")).isEmpty(), 15000);
    gPreferences::gPref().SubServerName = name;
    gPreferences::gPref().SubServerUserName = "alice";
    gQLSS::gQLSSBrowse();
    QTRY_COMPARE_WITH_TIMEOUT(gQLSS::gQLSSGetPort(), server.port(), 20000);
    QCOMPARE(gQLSS::gQLSSGetAddress(), QStringLiteral("10.250.0.1"));

    // The server lists its accounts in no set order; the rows keep the list's.
    const auto users = [](const wSendNote *w) {
        QStringList out;
        for (const cAddressee &row : w->Userlist)
            out << row.TypeOfConnection() + ':' + row.User() + (row.Myself() ? "+self" : "");
        out.sort();
        return out;
    };
    const QStringList expected{"L:alice+self", "L:bob"};
    wSendNote *w = wSendNote::open({}, "L", {}, {}, 3);
    QCOMPARE(w->DeliveryMethod, int(wSendNote::SubServer));
    QTRY_COMPARE_WITH_TIMEOUT(users(w), expected, 20000);
    QCOMPARE(w->lbUserlist->count(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(server.events(QStringLiteral("userlist")).size(), 1, 20000);

    w->abReload_Pressed();
    QCOMPARE(w->lbUserlist->count(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(users(w), expected, 20000);
    QCOMPARE(w->lbUserlist->count(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(server.events(QStringLiteral("userlist")).size(), 2, 20000);
    w->close();
}

QUILLET_TEST_MAIN(tst_SendSubServer)
#include "tst_sendsubserver.moc"
