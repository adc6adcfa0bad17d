#pragma once

// What the online server client's test programs share: stores and preferences as the client finds
// them, a note window that draws nothing, the test server's address handed to the client, and state
// files for the test server.
#include "FixedInfoLoader.h"
#include "QuilletTest.h"
#include "SavingNoteWindow.h"
#include "TestServer.h"

#include "app/App.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "contacts/stores/gContacts.h"
#include "net/cServerEngine.h"
#include "net/gServer.h"
#include "notes/manager/zOrovGlobals.h"
#include "notes/stores/CategoriesGlobals.h"
#include "notes/stores/cNote.h"
#include "notes/stores/cNotes.h"
#include "notes/stores/gLayers.h"
#include "notes/window/NoteWindowBase.h"
#include "shell/ConnectionPoints.h"
#include "shell/gBackgroundJob.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

namespace ServerFixture {

inline const QChar kSep(4);

using FakeWindow = QuilletTest::SavingNoteWindow;

// The address the loader would have found: the test server's frame port.
inline void useServerAt(int port)
{
    QuilletTest::useInfoLoaderAt(port);
}

inline QString b64(const QString &text)
{
    return QString::fromLatin1(text.toUtf8().toBase64());
}

// A state file for the test server: one account per row of (id, user, password), notes for the first.
inline QString writeState(const QString &name, const QJsonArray &notesOfFirst, const QJsonArray &more = {})
{
    QJsonArray accounts;
    accounts.append(QJsonObject{{"id", "1001"},
                                {"user", "alice"},
                                {"password", "pässwört="},
                                {"credits", 2},
                                {"notes", notesOfFirst}});
    accounts.append(QJsonObject{{"id", "1002"}, {"user", "bob"}, {"password", "bobpw"}, {"notes", more}});
    const QString path = QuilletTest::home().path() + QLatin1Char('/') + name;
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(QJsonDocument(QJsonObject{{"accounts", accounts}}).toJson());
    return path;
}

// The test server's arguments: a state file of that name without notes, and these faults.
inline QStringList withFaults(const QString &stateName, const QStringList &verbs)
{
    QStringList arguments{QStringLiteral("--state"), writeState(stateName, {})};
    for (const QString &verb : verbs)
        arguments << QStringLiteral("--fault") << verb;
    return arguments;
}

// A note element as the notes file holds it; from, creation and "onserver" as a server note has
// them where given.
inline QByteArray heldNote(const char *id, const char *origin, const QByteArray &text,
                           const QByteArray &from = QByteArrayLiteral("bob"), const QByteArray &created = {},
                           bool onServer = false)
{
    return QByteArray("<note id=\"") + id + "\" from=\"" + from + "\" origin=\"" + origin + "\" message=\"" +
           text.toBase64() + "\"" + (created.isEmpty() ? QByteArray() : " datecreated=\"" + created + "\"") +
           (onServer ? " onserver=\"True\"" : "") + " category=\"Default\" theme=\"Default\"/>";
}

inline QJsonObject serverNote(const QString &id, const QString &from, const QString &wire,
                              const QString &theme = {}, const QString &category = {})
{
    return QJsonObject{
        {"id", id}, {"from", from}, {"message", wire}, {"theme", theme}, {"category", category}};
}

// The notes file's place in the test home.
inline QString notesFilePath()
{
    return QuilletTest::home().documentsFolder() + QStringLiteral("/Quillets");
}

// A notes file holding the given note elements, loaded.
inline void loadNotesFile(const QByteArray &notes)
{
    QFile file(notesFilePath());
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write("<root><notes>" + notes + "</notes></root>");
    file.close();
    gPreferences::gPref().LocalPath = notesFilePath();
    zOrovGlobals::zOrovInit();
    QVERIFY(zOrovGlobals::iNotes());
}

// Stores and preferences as a client finds them at the start of each test: no notes, two
// categories, one layer, no contacts, note windows that draw nothing. The caller adds its account.
inline cPreferences &resetStores()
{
    zOrovGlobals::zOrovCloseAll();
    zOrovGlobals::zOrovReset();
    QDir().mkpath(QuilletTest::home().documentsFolder());
    QFile::remove(notesFilePath());
    gPreferences::gPref() = cPreferences();
    cPreferences &prefs = gPreferences::gPref();
    prefs.NoteShow = QStringLiteral("##1##");
    prefs.DefaultTheme = QStringLiteral("Default");
    prefs.DefaultCategory = QStringLiteral("Default");
    CategoriesGlobals::CategoriesInit();
    CategoriesGlobals::CategoriesReplaceAll({"Default", "Work"}, {}, {});
    gLayers::LayerTable layers;
    layers.append({"Default", "0", "3"});
    gLayers::gLayersReplaceAll(layers);
    gContacts::ContactsInit();
    zOrovGlobals::zOrovSetWindowFactory([] { return new FakeWindow; });
    zOrovGlobals::zOrovSetSaveFileChooser([](const QString &) { return QString(); });
    return prefs;
}

// Talk faults every client must live through, as rows of (verbs, commands, error, words): the
// server's fault verbs, the commands put, the run's error, the request words the server received
// after the login.
inline void addTalkFaultRows()
{
    QTest::addColumn<QStringList>("verbs");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<int>("error");
    QTest::addColumn<QStringList>("words");
    QTest::newRow("drop-in-reply-wait")
        << QStringList{"close deleteallnotes"} << QStringList{"deleteallnotes"} << 2003
        << QStringList{"deleteallnotes"};
    QTest::newRow("junk-then-valid") << QStringList{"junk"} << QStringList{"deleteallnotes"} << 0
                                     << QStringList{"deleteallnotes"};
    QTest::newRow("one-byte-per-write")
        << QStringList{"onebyte"} << QStringList{"deleteallnotes"} << 0 << QStringList{"deleteallnotes"};
    QTest::newRow("error-keeps-pending-going")
        << QStringList{"error deleteallnotes 1310"} << QStringList{"deleteallnotes", "deleteallloadednotes"}
        << 1310 << QStringList{"deleteallnotes", "deleteallloadednotes"};
}

// A server client as the tests of a server that numbers again drive it: the online server's or the
// sub-server's.
struct ClientCalls
{
    QStringList serverArguments; // the test server's, besides its state file
    std::function<void(int port)> start;
    std::function<void()> quit;
    std::function<qint64(const QString &command, const QString &value)> put;
    std::function<QString(const QString &text, const QString &recipient)> encode;
    std::function<int()> error;
    cServerEngine *engine = nullptr;
};

// A server's state restored from an older copy: alice sends herself "first", fetches it, the state
// file is replaced by the copy taken before that note was made (or after, before its fetch), she
// sends herself "second" (only after a copy from before the note) and fetches and synchronises.
// The server's faults and the texts held at the end, in store order, come back.
inline void restoreAndFetch(const ClientCalls &client, const QString &state, bool copiedBeforeTheNote,
                            QStringList &held, QList<QJsonObject> &faults)
{
    const QString copy = state + QStringLiteral(".copy");
    QFile::remove(copy);
    if (copiedBeforeTheNote)
        QVERIFY(QFile::copy(state, copy));
    QSignalSpy finished(client.engine, &cServerEngine::runFinished);
    const auto run = [&](const QString &command, const QString &value) {
        QVERIFY(client.put(command, value) != 0);
        QVERIFY(finished.wait(30000));
        QCOMPARE(client.error(), 0);
    };
    const auto putToSelf = [&](const QString &text) {
        run(QStringLiteral("putnote"),
            QStringList{"alice", client.encode(text, QStringLiteral("alice")), "Default", "Default",
                        zOrovGlobals::zOrovCRCCalculate(text), "", "", "", ""}
                .join(kSep));
    };
    const QStringList arguments = client.serverArguments + QStringList{QStringLiteral("--state"), state};
    {
        TestServer server(arguments);
        client.start(server.port());
        putToSelf(QStringLiteral("first"));
        if (!copiedBeforeTheNote)
            QVERIFY(QFile::copy(state, copy));
        run(QStringLiteral("getnotes"), QString());
        client.quit();
    }
    QVERIFY(QFile::remove(state));
    QVERIFY(QFile::copy(copy, state));
    TestServer server(arguments);
    client.start(server.port());
    if (copiedBeforeTheNote)
        putToSelf(QStringLiteral("second"));
    run(QStringLiteral("getnotes"), QString());
    run(QStringLiteral("synchronize"), QString());
    held.clear();
    for (const std::shared_ptr<cNote> &note : zOrovGlobals::iNotes()->NoteArray)
        held << note->Message;
    faults = server.events(QStringLiteral("fault"));
}

} // namespace ServerFixture

// The set-up every test of the client starts from: a fresh client with short limits, the
// preferences of the account "alice", the categories "Default" and "Work", no notes file loaded.
class ServerTestCase : public QObject
{
    Q_OBJECT

protected slots:
    void initTestCase() { gApp::gAppLocalize(); }
    void init();
    void cleanup();

protected:
    void startStore(const QByteArray &notes = {});
    void startClient(int port);
    static cServerEngine *engine() { return gServer::iServerEngine(); }
    static QString notesPath() { return ServerFixture::notesFilePath(); }
    QuilletTest::AlertSink m_alerts;
};

inline void ServerTestCase::init()
{
    cPreferences &prefs = ServerFixture::resetStores();
    prefs.NetworkID = QStringLiteral("1001");
    prefs.UserName = QStringLiteral("alice");
    prefs.Password = QStringLiteral("pässwört=");
    gServer::iServerQuit();
    engine()->userAsked(); // no message shown in an earlier test holds this one's back
    // A login or a reply may take 3 s (the test server is a program of its own, slow on a loaded
    // machine); a run still ends 0.72 s after its last command.
    engine()->setTickMilliseconds(10);
    engine()->setIdleTickMilliseconds(2);
    engine()->setStepMilliseconds(5);
    m_alerts.clear();
}

inline void ServerTestCase::cleanup()
{
    gServer::iServerQuit();
    zOrovGlobals::zOrovCloseAll();
    zOrovGlobals::zOrovReset();
}

// A notes file holding the given note elements, loaded, in place of what was loaded before.
inline void ServerTestCase::startStore(const QByteArray &notes)
{
    zOrovGlobals::zOrovCloseAll();
    zOrovGlobals::zOrovReset();
    ServerFixture::loadNotesFile(notes);
}

inline void ServerTestCase::startClient(int port)
{
    ServerFixture::useServerAt(port);
    gServer::iServerInit();
}
