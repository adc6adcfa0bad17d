#include "NetFixture.h"

#include "QuilletTest.h"

#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "contacts/gContacts.h"
#include "notes/CategoriesGlobals.h"
#include "notes/cNotes.h"
#include "notes/gLayers.h"
#include "notes/gTheme.h"
#include "notes/wNote.h"
#include "notes/zOrovGlobals.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace NetFixture {

namespace {

QDateTime g_now;

} // namespace

QString notesFile()
{
    return QuilletTest::home().documentsFolder() + QStringLiteral("/Quillets");
}

void startStores(const QString &ownName)
{
    stopStores();
    gApp::gAppLocalize();
    QDir(gPreferences::gPrefDataFolder()).removeRecursively();
    QDir().mkpath(gPreferences::gPrefDataFolder());
    QDir().mkpath(QuilletTest::home().documentsFolder());
    QFile::remove(notesFile());
    {
        QFile file(notesFile());
        if (file.open(QIODevice::WriteOnly))
            file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><notes></notes></root>\n");
    }
    cPreferences &pref = gPreferences::gPref();
    pref = cPreferences();
    pref.NoteShow = QStringLiteral("##1##");
    pref.DefaultTheme = QStringLiteral("Default");
    pref.DefaultCategory = QStringLiteral("Default");
    pref.LocalPath = notesFile();
    pref.BonjourName = ownName;
    pref.BonjourActive = !ownName.isEmpty();
    pref.WindowDrop = false;
    gLayers::gLayersInit();
    gLayers::gLayersLoad();
    gTheme::ThemeRelease();
    gTheme::ThemeInit();
    gContacts::ContactsInit();
    gContacts::ContactsLoad();
    CategoriesGlobals::CategoriesInit();
    CategoriesGlobals::CategoriesLoad();
    wNote::wNoteInit();
    zOrovGlobals::zOrovSetSaveFileChooser([](const QString &) { return QString(); });
    zOrovGlobals::zOrovInit();
}

void stopStores()
{
    zOrovGlobals::zOrovCloseAll();
    zOrovGlobals::zOrovReset();
}

void setClock(const QDateTime &moment)
{
    g_now = moment;
    if (moment.isValid())
        zOrovGlobals::zOrovSetClock([] { return g_now; });
    else
        zOrovGlobals::zOrovSetClock({});
}

QByteArray notesFileBytes()
{
    QFile file(notesFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int notesInStore()
{
    cNotes *notes = zOrovGlobals::iNotes();
    return notes ? int(notes->NoteArray.size()) : -1;
}

int contactsInStore()
{
    return int(gContacts::Contacts().size());
}

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

Exchange exchange(quint16 port, const QList<QByteArray> &pieces, int gapMs, int waitMs)
{
    Exchange result;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000))
        return result;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < pieces.size(); ++i) {
        const QByteArray piece = pieces.at(i);
        QTimer::singleShot(i * gapMs, &socket, [&socket, piece] { socket.write(piece); });
    }
    QObject::connect(&socket, &QTcpSocket::readyRead, &socket,
                     [&] { result.received.append(socket.readAll()); });
    QObject::connect(&socket, &QTcpSocket::disconnected, &socket, [&] {
        result.closedByPeer = true;
        result.closedAfterMs = clock.elapsed();
    });
    QuilletTest::waitFor([&] { return result.closedByPeer; }, waitMs);
    result.received.append(socket.readAll());
    return result;
}

} // namespace NetFixture
