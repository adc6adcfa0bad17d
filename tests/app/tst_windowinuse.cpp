// Notes that open while the user works in another window of the program (types in a send window,
// answers a question): they arrive from another computer on the local network, or are taken in from
// another version of the notes file. The window in use stays usable: active, its keys its own, and
// above the new notes. Offscreen, on the test environment's X server (no window manager) and under
// openbox (tests/support/with-openbox.sh).
#include "../net/NetFixture.h"
#include "QuilletTest.h"
#include "TestX11.h"
#include "X11Stacking.h"

#include "LanPeerStores.h"
#include "app/App.h"
#include "common/cPreferences.h"
#include "common/gAlert.h"
#include "common/gPreferences.h"
#include "net/cBonjourEvents.h"
#include "net/gBonjour.h"
#include "notes/manager/zOrovGlobals.h"
#include "notes/stores/cNote.h"
#include "notes/window/NoteWindowBase.h"
#include "notes/window/wNote.h"
#include "notes/window/wNoteConfirm.h"
#include "send/wSendNote.h"

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>

#include <memory>

using namespace QuilletTest;

namespace {

// On an X server only in the variants that ask for one.
const bool onX11 = qEnvironmentVariableIsSet("QUILLET_WINDOWINUSE_ON_X11") && useTestX11();
const bool managed = onX11 && qEnvironmentVariableIsSet("QUILLET_WINDOW_MANAGER");

constexpr int kArriving = 3;

QList<QPointer<NoteWindowBase>> shownNotes()
{
    QList<QPointer<NoteWindowBase>> shown;
    for (const QPointer<NoteWindowBase> &window : zOrovGlobals::zOrovWindows()) {
        if (window && window->isVisible())
            shown << window;
    }
    return shown;
}

} // namespace

class tst_WindowInUse : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void arrivingNotesStayBelow_data();
    void arrivingNotesStayBelow();

private:
    // The notes arrive: from bob's computer over the local network, or in a version of the notes
    // file that a sync client puts there.
    void notesFromTheLocalNetwork();
    void notesTakenIn();

    gBonjour::Limits m_defaults;
    std::unique_ptr<AlertSink> m_alerts;
};

void tst_WindowInUse::initTestCase()
{
    if (qEnvironmentVariableIsSet("QUILLET_WINDOWINUSE_ON_X11") && !onX11)
        QSKIP("needs an X server (scripts/test-env.sh, tests/support/with-openbox.sh)");
    gApp::gAppLocalize();
    App::instance();
    wSendNote::wSendNoteInit();
    m_defaults = gBonjour::limits();
}

void tst_WindowInUse::init()
{
    m_alerts = std::make_unique<AlertSink>();
    gBonjour::limits() = m_defaults;
    gBonjour::limits().port = NetFixture::freePort();
    // One note of the user's own on the desktop.
    LanPeerStores::start(QStringLiteral("alice"), 1);
    gBonjour::gBonjourInit();
}

void tst_WindowInUse::cleanup()
{
    for (wSendNote *window : wSendNote::openWindows())
        delete window;
    gBonjour::gBonjourUnregister();
    LanPeerStores::stop();
    m_alerts.reset();
}

void tst_WindowInUse::arrivingNotesStayBelow_data()
{
    QTest::addColumn<bool>("taken");    // the notes are taken in from another version of the file
    QTest::addColumn<QString>("above"); // what stands above them: the window in use, or a message
    QTest::newRow("local-network-notes-while-a-send-window-is-typed-in") << false << "send-window";
    QTest::newRow("local-network-notes-under-a-question") << false << "question";
    QTest::newRow("taken-in-notes-while-a-send-window-is-typed-in") << true << "send-window";
    QTest::newRow("taken-in-notes-under-a-question") << true << "question";
    // A message that stands beside the windows, not in use: the user went on to a note.
    QTest::newRow("taken-in-notes-under-a-standing-message") << true << "standing-message";
}

void tst_WindowInUse::arrivingNotesStayBelow()
{
    QFETCH(bool, taken);
    QFETCH(QString, above);

    auto *note = qobject_cast<wNote *>(zOrovGlobals::zOrovWindows().value(0).data());
    QVERIFY(note);
    QPointer<QWidget> kept;
    QPointer<QPlainTextEdit> typed;
    const bool inUse = above != QLatin1String("standing-message");
    if (above == QLatin1String("question")) {
        // The delete question over the user's own note, waiting for an answer.
        note->DoAsk2Delete();
        kept = note->findChild<wNoteConfirm *>();
    } else if (above == QLatin1String("send-window")) {
        wSendNote *send = wSendNote::open(QString(), QString(), QString(), QString(), 0);
        kept = send;
        typed = send->findChild<QPlainTextEdit *>(QStringLiteral("efNote"));
        QVERIFY(typed);
    } else {
        // Shown as the program shows it, not to the test's recorder.
        const gAlert::Handler recorder = gAlert::setHandler({});
        gAlert::standing(QStringLiteral("tst_WindowInUse"), gAlert::Icon::Information,
                         QStringLiteral("Waiting to be read"));
        gAlert::setHandler(recorder);
        kept = gAlert::standingWindows().value(0);
    }
    QVERIFY(kept);
    const auto dismiss = qScopeGuard([] { gAlert::dismiss(QStringLiteral("tst_WindowInUse")); });
    QTRY_VERIFY(kept->isVisible());
    QWidget *active = inUse ? kept.data() : note;
    active->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), active);
    if (typed) {
        typed->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), typed.data());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("See you"));
    }

    const QList<QPointer<NoteWindowBase>> before = shownNotes();
    if (taken)
        notesTakenIn();
    else
        notesFromTheLocalNetwork();
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE(shownNotes().size(), before.size() + kArriving);
    // Nothing more comes after them that could hand the activation back.
    QTest::qWait(50);

    QVERIFY(kept);
    if (inUse)
        QCOMPARE(QApplication::activeWindow(), kept.data());
    if (typed) {
        // The keys typed go on where they went.
        QCOMPARE(QApplication::focusWidget(), typed.data());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" at five"));
        QCOMPARE(typed->toPlainText(), QStringLiteral("See you at five"));
    }
    if (!onX11)
        return;
    // Where the X server stacks them, once the window manager has done what it was asked.
    if (managed) {
        WindowManagerSync sync;
        sync.ask();
        QTRY_VERIFY(sync.answered());
    }
    const QList<xcb_window_t> stack = stackedOnRoot();
    const qsizetype keptAt = stack.indexOf(topOnRoot(kept));
    QVERIFY(keptAt >= 0);
    for (const QPointer<NoteWindowBase> &shown : shownNotes()) {
        if (before.contains(shown))
            continue;
        const qsizetype at = stack.indexOf(topOnRoot(shown));
        QVERIFY(at >= 0);
        QVERIFY2(at < keptAt, qPrintable(shown->Note->ID));
    }
}

void tst_WindowInUse::notesFromTheLocalNetwork()
{
    QSignalSpy answered(gBonjour::events(), &cBonjourEvents::registrationAnswered);
    gBonjour::gBonjourRegister();
    QVERIFY(waitFor([&] { return !answered.isEmpty(); }, 30000));
    QCOMPARE(answered.constLast().at(0).toInt(), 0);
    NetFixture::LanPeer bob({QStringLiteral("--name"), QStringLiteral("bob"), QStringLiteral("--port"),
                             QString::number(NetFixture::freePort()), QStringLiteral("--receiving"),
                             QStringLiteral("off")});
    QVERIFY(bob.started());
    bob.send(QStringLiteral("register automatic"));
    QVERIFY(!bob.waitForLine(QStringLiteral("registered 0")).isEmpty());
    for (int i = 1; i <= kArriving; ++i) {
        bob.send(QStringLiteral("send 127.0.0.1 %1 Default Default - note %2 from bob")
                     .arg(gBonjour::limits().port)
                     .arg(i));
        QCOMPARE(bob.waitForLine(QStringLiteral("delivery")).section(QLatin1Char(' '), 2, 2),
                 QStringLiteral("0"));
    }
}

void tst_WindowInUse::notesTakenIn()
{
    // Another computer's version of the notes file: the user's note and two more, to which the
    // sync client adds one of its own as it puts the version in the notes file's place.
    const QString file = LanPeerStores::notesFile();
    QByteArray version = readBytes(file);
    const qsizetype end = version.lastIndexOf("</notes>");
    QVERIFY(end > 0);
    for (int i = 1; i < kArriving; ++i)
        version.insert(end, "<note id=\"400000000000" + QByteArray::number(i) + "\" message=\"" +
                                QByteArray("from the other computer").toBase64() + "\"/>");
    const QString base = home().path() + QStringLiteral("/other computer's version");
    writeBytes(base, version);
    QProcess client;
    client.setProcessChannelMode(QProcess::MergedChannels);
    client.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(QUILLET_SOURCE_DIR "/tools/sync-client/sync_client.py"), file,
                  QStringLiteral("1"), base});
    QVERIFY(client.waitForStarted());
    QVERIFY(waitFor([&] { return readBytes(file).contains("id=\"3000000000001\""); }, 30000));
    // The program's next save finds the version and takes its notes in.
    zOrovGlobals::zOrovSave();
    QVERIFY(client.waitForFinished(60000));
    QVERIFY2(client.exitCode() == 0, client.readAll().constData());
}

QUILLET_TEST_MAIN(tst_WindowInUse)
#include "tst_windowinuse.moc"
