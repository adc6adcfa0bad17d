/*
 * Drives the new-file and open-file commands of gApp through a scripted file chooser and checks
 * what a switch does to the preferences and in which order the windows hear of it. A test puts a
 * path in m_answer, or leaves it empty to cancel, runs the command, then compares LocalPath and
 * the m_steps log. init() restores this shared state before each test and data row, while the
 * chooser is installed once and reads m_answer when called. Two tests install server hooks that
 * claim a run is active, so that the switch has to wait.
 */
#include "QuilletTest.h"

#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "contacts/stores/gContacts.h"
#include "shell/ConnectionPoints.h"

#include <QDir>
#include <QFile>

using namespace QuilletTest;

// Switching the notes file: chooser answers, refusals, and the wait for a server run.
class tst_NotesFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void cancelChangesNothing_data();
    void cancelChangesNothing();
    void notANotesFileRefused_data();
    void notANotesFileRefused();
    void newFileSwitchesToManualChecks();
    void newSendersWrittenBeforeTheSwitch();
    void damagedNotesFileOpened();
    void runStoppedBeforeTheSwitch();
    void runThatNeverEndsWaitsForTheTimer();

private:
    QString writeFile(const QString &name, const QByteArray &text);
    QString m_answer;
    // One entry per chooser call, true for a save dialog, so a comparison checks both the kind and
    // the number of dialogs.
    QList<bool> m_asked;
    QStringList m_steps;
};

void tst_NotesFile::initTestCase()
{
    gPreferences::gPrefInit();
    gApp::gAppSetNoteFileChooser([this](bool save, const QString &) {
        m_asked << save;
        return m_answer;
    });
}

void tst_NotesFile::init()
{
    m_answer.clear();
    m_asked.clear();
    m_steps.clear();
    cPreferences &pref = gPreferences::gPref();
    pref.LocalPath = home().documentsFolder() + "/Quillets";
    // Start from the opposite of what newFileSwitchesToManualChecks() expects, so that both flags
    // have to change there.
    pref.CheckServerAuto = true;
    pref.CheckServerManual = false;
    ConnectionPoints::reset();
    ConnectionPoints::points().preferencesNotesFileChanged = [this] {
        m_steps << "preferences window";
    };
    ConnectionPoints::points().serverConfigNotesFileChanged = [this] {
        m_steps << "server window";
    };
}

void tst_NotesFile::cleanup()
{
    // The stop hooks capture test locals by reference. They must be dropped here, which also
    // happens when a check has ended the test early.
    ConnectionPoints::reset();
}

QString tst_NotesFile::writeFile(const QString &name, const QByteArray &text)
{
    const QString path = home().documentsFolder() + "/" + name;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(text);
    return path;
}

void tst_NotesFile::cancelChangesNothing_data()
{
    QTest::addColumn<bool>("save");
    QTest::newRow("new-file") << true;
    QTest::newRow("open-file") << false;
}

void tst_NotesFile::cancelChangesNothing()
{
    QFETCH(bool, save);
    const QString before = gPreferences::gPref().LocalPath;
    save ? gApp::gAppNewNoteFile() : gApp::gAppOpenNoteFile();
    QCOMPARE(m_asked, QList<bool>{save});
    QCOMPARE(gPreferences::gPref().LocalPath, before);
    QVERIFY(gPreferences::gPref().CheckServerAuto);
    QVERIFY(m_steps.isEmpty());
}

void tst_NotesFile::notANotesFileRefused_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("plain-text") << QByteArray("shopping list\nmilk\n");
    QTest::newRow("other-xml") << QByteArray("<?xml version=\"1.0\"?><layers><layer/></layers>");
    // Well-formed and with the same root element as the accepted files, but without a notes
    // element: the root name alone is not enough.
    QTest::newRow("root-without-notes") << QByteArray("<root><categories/></root>");
    QTest::newRow("empty") << QByteArray();
}

void tst_NotesFile::notANotesFileRefused()
{
    QFETCH(QByteArray, content);
    AlertSink alerts;
    m_answer = writeFile("not-notes.txt", content);
    const QString before = gPreferences::gPref().LocalPath;
    gApp::gAppOpenNoteFile();
    QCOMPARE(alerts.count(), 1);
    QCOMPARE(gPreferences::gPref().LocalPath, before);
    QVERIFY(m_steps.isEmpty());
}

void tst_NotesFile::newFileSwitchesToManualChecks()
{
    AlertSink alerts;
    m_answer = home().documentsFolder() + "/Second Notes";
    // A file left at this path would make it an existing one; when there is none, remove() just
    // returns false.
    QFile::remove(m_answer);
    gApp::gAppNewNoteFile();
    QCOMPARE(m_asked, QList<bool>{true});
    const cPreferences &pref = gPreferences::gPref();
    QCOMPARE(pref.LocalPath, m_answer);
    QVERIFY(pref.CheckServerManual);
    QVERIFY(!pref.CheckServerAuto);
    QCOMPARE(m_steps, (QStringList{"preferences window", "server window"}));
    QVERIFY(!gApp::gAppNoteFileSwitching());
}

// The contacts of the senders whose notes the old file holds are written with it, not a moment
// later.
void tst_NotesFile::newSendersWrittenBeforeTheSwitch()
{
    AlertSink alerts;
    gContacts::ContactsInit();
    // senderAdded shows that zoe was unknown until now, so the entry found at the end comes from
    // this call.
    QVERIFY(gContacts::ContactsReceiveRules(gContacts::Transport::LocalNetwork,
                                            {QStringLiteral("zoe"), {}, {}, {}})
                .senderAdded);
    m_answer = home().documentsFolder() + "/Third Notes";
    QFile::remove(m_answer);
    gApp::gAppNewNoteFile();
    QCOMPARE(gPreferences::gPref().LocalPath, m_answer);
    QVERIFY(readText(gContacts::ContactsFilePath()).contains(QStringLiteral("user=\"zoe\"")));
}

// A damaged notes file opens as one at start-up does: set aside, with the notes that can be read.
void tst_NotesFile::damagedNotesFileOpened()
{
    AlertSink alerts;
    // The text breaks off inside the second id, after one complete note.
    m_answer = writeFile("Cut Notes", "<root><notes><note id=\"1000000000001\"/><note id=\"100000");
    gApp::gAppOpenNoteFile();
    QCOMPARE(gPreferences::gPref().LocalPath, m_answer);
    QCOMPARE(m_steps, (QStringList{"preferences window", "server window"}));
    const QByteArray kept = readBytes(m_answer);
    // The quotes in the pattern matter: 1000000000001 itself contains 100000, so a bare search
    // would match the note that must survive.
    QVERIFY2(kept.contains("1000000000001") && !kept.contains("\"100000\""), kept.constData());
    QCOMPARE(alerts.count(), 1);
    QVERIFY(alerts.alerts().first().explanation.contains("desktop: 1."));
}

void tst_NotesFile::runStoppedBeforeTheSwitch()
{
    AlertSink alerts;
    std::function<void()> ended;
    ConnectionPoints::Points &p = ConnectionPoints::points();
    p.iServerCommunicatorRunning = [] {
        return true;
    };
    // Keeps the completion callback instead of calling it, which leaves the run pending until the
    // test calls ended().
    p.iServerStopRun = [&](std::function<void()> done) {
        m_steps << "stop";
        ended = std::move(done);
    };
    m_answer = writeFile("Work Notes", "<root><notes></notes></root>");
    gApp::gAppOpenNoteFile();
    // Nothing is switched while the run is ending.
    QCOMPARE(m_steps, QStringList{"stop"});
    QVERIFY(gPreferences::gPref().LocalPath != m_answer);
    QVERIFY(gApp::gAppNoteFileSwitching());
    QVERIFY(ended);
    // The running hook still returns true here, so the switch has to follow from the callback and
    // not from another query.
    ended();
    QCOMPARE(m_steps, (QStringList{"stop", "preferences window", "server window"}));
    QCOMPARE(gPreferences::gPref().LocalPath, m_answer);
    ended(); // a late second call switches nothing again
    QCOMPARE(m_steps.size(), 3);
}

void tst_NotesFile::runThatNeverEndsWaitsForTheTimer()
{
    AlertSink alerts;
    gApp::gAppSetNoteFileSwitchTimeout(50);
    ConnectionPoints::Points &p = ConnectionPoints::points();
    p.iServerCommunicatorRunning = [] {
        return true;
    };
    // The callback is dropped, so only the timeout can complete the switch.
    p.iServerStopRun = [&](std::function<void()>) {
        m_steps << "stop";
    };
    m_answer = writeFile("Home Notes", "<root><notes></notes></root>");
    gApp::gAppOpenNoteFile();
    QCOMPARE(m_steps, QStringList{"stop"});
    // Runs the event loop while polling, which lets the timer fire; the check before it still sees
    // the waiting state.
    QTRY_COMPARE(gPreferences::gPref().LocalPath, m_answer);
    QCOMPARE(m_steps, (QStringList{"stop", "preferences window", "server window"}));
    // init() does not reset the timeout, so the short value would otherwise outlast this test.
    gApp::gAppSetNoteFileSwitchTimeout(120000);
}

QUILLET_TEST_MAIN(tst_NotesFile)
#include "tst_notesfile.moc"
