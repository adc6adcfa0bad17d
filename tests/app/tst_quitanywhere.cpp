#include "../net/TestServer.h"
#include "FileLimits.h"
#include "QuilletTest.h"
#include "StubKeyring.h"

#include "app/App.h"
#include "common/gPreferences.h"
#include "contacts/stores/gContacts.h"
#include "notes/manager/zOrovGlobals.h"
#include "notes/noteoptions/wNoteOptions.h"
#include "notes/printing/gPrint.h"
#include "notes/stores/cNotes.h"
#include "notes/window/wNote.h"
#include "platform/QuitSignals.h"
#include "platform/SecretStore.h"
#include "shell/ConnectionPoints.h"
#include "shell/cBackgroundJob.h"
#include "shell/gBackgroundJob.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtGui/private/qguiapplication_p.h>

#include <csignal>
#include <optional>
#include <thread>

#include <functional>
#include <unistd.h>

using namespace QuilletTest;

// The session ends (SIGTERM) while the program waits in a dialog: every store file afterwards holds
// what completed steps wrote, nothing half-read is saved, and the program exits 0. Runs without a
// session bus, so no keyring can take the preferences' secrets and start-up says so in an alert.
class tst_QuitAnywhere : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void quitWhileADialogWaits_data();
    void quitWhileADialogWaits();
    void quitWhileNoteWindowsOpen_data();
    void quitWhileNoteWindowsOpen();
    void noteWindowsOpenBeforeTheLaterSteps();
    void quitWhileTheKeyringWaits();
    void quitWhileTheKeyringWaitsChild();
    void quitDuringTheSchedulersSave();
    void quitDuringTheSchedulersSaveChild();
    void notesFileOpenedAgainWhileWindowsOpen();
    void quitWithManyNotesUp();
    void quitWritesNewSenders();
    void quitWithNoteOptionsOpen_data();
    void quitWithNoteOptionsOpen();
};

namespace {

QString prefsPath()
{
    return gPreferences::gPrefDataFolder() + "/QuilletPrefs";
}

QString notesPath()
{
    return home().documentsFolder() + "/Quillets";
}

QString printedPath()
{
    return home().documentsFolder() + "/printed.pdf";
}

QString noteId(int i)
{
    return QString::number(200000000000LL + i);
}

// A notes file of count small notes on a grid, and preferences naming it.
void writeNotes(int count)
{
    gPreferences::gPrefNewRun();
    writeBytes(prefsPath(), "<preferences><localpath>" + notesPath().toUtf8() + "</localpath></preferences>");
    QByteArray notes = "<root><notes>";
    for (int i = 0; i < count; ++i)
        notes += QStringLiteral(
                     "<note id=\"%1\" message=\"\" theme=\"Default\" category=\"Default\" from=\"Anna\" "
                     "coordinates=\"%2,%3,180,120\"/>")
                     .arg(noteId(i))
                     .arg(20 + i % 40 * 20)
                     .arg(40 + i / 40 * 20)
                     .toUtf8();
    writeBytes(notesPath(), notes + "</notes></root>");
}

// Counts the note windows as they are shown and calls atShow with the count.
struct ShowCounter : QObject
{
    int shown = 0;
    int hidden = 0;
    std::function<void(int)> atShow;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Hide && watched->inherits("NoteWindowBase"))
            ++hidden;
        if (event->type() == QEvent::Show && watched->inherits("NoteWindowBase") && atShow)
            atShow(++shown);
        return false;
    }
};

// Runs the program's start-up and event loop with counter watching; an alert of this machine (no
// local network service) is answered, and whenIdle runs on the watch's ticks. A run that never
// ends by itself is quit after a minute, so the test fails instead of hanging.
int runWatched(ShowCounter &counter, const std::function<void()> &whenIdle = {})
{
    qApp->installEventFilter(&counter);
    QTimer watch;
    QElapsedTimer running;
    running.start();
    QObject::connect(&watch, &QTimer::timeout, &counter, [whenIdle, &running] {
        if (running.elapsed() > 60000)
            App::instance()->doQuit();
        else if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            dialog->reject();
        else if (whenIdle)
            whenIdle();
    });
    watch.start(20);
    const int status = App::instance()->run();
    watch.stop();
    qApp->removeEventFilter(&counter);
    return status;
}

} // namespace

void tst_QuitAnywhere::initTestCase()
{
    // The real dialogs, not the test sink: the quit must end a real nested event loop.
    gAlert::setHandler({});
    App *app = App::instance();
    QuitSignals::install(app, [app] { app->endSession(); });
}

void tst_QuitAnywhere::quitWhileADialogWaits_data()
{
    QTest::addColumn<QByteArray>("prefs");
    QTest::addColumn<QString>("command");   // run once started: "print" a note, "open" a notes file
    QTest::addColumn<QStringList>("kept");  // elements the preferences file holds afterwards
    QTest::addColumn<QString>("traceLine"); // what the trace log says about the quit
    QTest::addColumn<QString>("waitFor");   // words of the alert the quit arrives in; any when empty
    QTest::addColumn<QByteArray>("notesBefore");
    QTest::addColumn<QByteArray>("notesAfter");
    QTest::addColumn<bool>("notesLoaded"); // notesAfter is then a part of the file the quit saves
    QTest::addColumn<bool>("started");
    QTest::addColumn<bool>("readOnlyPrefs"); // the preferences' folder cannot be written

    const QByteArray notes = notesPath().toUtf8();
    // An older version's file: the password in clear, a port the repairs mend, an SMTP server.
    QTest::newRow("no-keyring-alert-at-start-up")
        << QByteArray("<preferences><username>ann</username><password>hunter2</password>"
                      "<qlsserverport>8080</qlsserverport><smtpserver>mail.example.org</smtpserver>"
                      "<smtpserverport>587</smtpserverport><localpath>" +
                      notes + "</localpath></preferences>")
        << QString()
        << QStringList{"<password>hunter2</password>",
                       "<username>ann</username>",
                       "<smtpserver>mail.example.org</smtpserver>",
                       "<smtpserverport>587</smtpserverport>",
                       "<qlsserverport>12300</qlsserverport>",
                       "<localpath>" + notesPath() + "</localpath>"}
        << "Quit asked for during step \"gPrefInit\"" << QString() << QByteArray("left as it was")
        << QByteArray("left as it was") << false << false << false;
    // The damaged notes file is on the Desktop before the alert says so; the new file in its place
    // holds no notes, and the start-up ends after the notes were loaded.
    QTest::newRow("damaged-notes-alert-at-start-up")
        << QByteArray("<preferences><username>ann</username><localpath>" + notes +
                      "</localpath></preferences>")
        << QString() << QStringList{"<username>ann</username>", "<localpath>" + notesPath() + "</localpath>"}
        << "Quit asked for during step \"zOrovInit\"" << QString("could not be read")
        << QByteArray("<root><notes><note id=\"1000000000001\" message=\"dGV4dA==\"")
        << cNotes::emptyDocumentText() << false << false << false;
    // Without any printer installed the page setup is confirmed and the print dialog opens; the quit
    // cancels it: nothing is printed, the confirmed page setup is kept, the note is saved as loaded.
    const QByteArray note = "<root><notes><note id=\"" + noteId(1).toUtf8() +
                            "\" message=\"dGV4dA==\" theme=\"Default\" category=\"Default\" from=\"Anna\" "
                            "coordinates=\"40,60,180,120\"/></notes></root>";
    QTest::newRow("print-dialog") << QByteArray("<preferences><username>ann</username><localpath>" + notes +
                                                "</localpath></preferences>")
                                  << "print"
                                  << QStringList{"<username>ann</username>",
                                                 "<localpath>" + notesPath() + "</localpath>"}
                                  << "Quit asked for during step \"gPrintNote\"" << QString() << note
                                  << QByteArray("id=\"" + noteId(1).toUtf8() + "\" message=\"dGV4dA==\"")
                                  << true << true << false;
    QTest::newRow("notes-file-chooser")
        << QByteArray("<preferences><username>ann</username><localpath>" + notes +
                      "</localpath></preferences>")
        << "open" << QStringList{"<username>ann</username>", "<localpath>" + notesPath() + "</localpath>"}
        << "Quit asked for during step \"gAppOpenNoteFile\"" << QString() << note
        << QByteArray("id=\"" + noteId(1).toUtf8() + "\" message=\"dGV4dA==\"") << true << true << false;
    // The start-up's save of the preferences fails and its alert waits: the file keeps its bytes,
    // the notes loaded before are saved at quit.
    const QByteArray small =
        "<preferences><username>ann</username><localpath>" + notes + "</localpath></preferences>";
    QTest::newRow("preferences-save-alert-at-start-up")
        << small << QString() << QStringList{QString::fromUtf8(small)}
        << "Quit asked for during step \"gPrefSave\"" << QString("could not be saved") << note
        << QByteArray("id=\"" + noteId(1).toUtf8() + "\" message=\"dGV4dA==\"") << true << false << true;
}

void tst_QuitAnywhere::quitWhileADialogWaits()
{
    QFETCH(QByteArray, prefs);
    QFETCH(QString, command);
    QFETCH(QStringList, kept);
    QFETCH(QString, traceLine);
    QFETCH(QString, waitFor);
    QFETCH(QByteArray, notesBefore);
    QFETCH(QByteArray, notesAfter);
    QFETCH(bool, notesLoaded);
    QFETCH(bool, started);
    QFETCH(bool, readOnlyPrefs);

    gPreferences::gPrefNewRun();
    writeBytes(prefsPath(), prefs);
    std::optional<ReadOnlyFolder> readOnly;
    if (readOnlyPrefs) {
        readOnly.emplace(gPreferences::gPrefDataFolder());
        if (!readOnly->ok())
            QSKIP("this process may not mount a read-only folder");
    }
    QFile::remove(notesPath());
    QDir(home().desktopFolder()).removeRecursively();
    writeBytes(notesPath(), notesBefore);
    QFile::remove(printedPath());
    MessageLog log;
    gPrint::gPrintInit();
    // The system's page setup; in the print dialog's place the system's print dialog on a printer
    // that prints into a file, so a print that went on after the quit would leave that file.
    gPrint::Dialogs dialogs;
    dialogs.print = [](QPrinter &printer) {
        printer.setOutputFileName(printedPath());
        QPrintDialog dialog(&printer);
        return dialog.exec() == QDialog::Accepted;
    };
    gPrint::gPrintSetDialogs(dialogs);
    const auto awaitedDialog = [&command](QWidget *modal) {
        if (command == "print")
            return qobject_cast<QPrintDialog *>(modal) != nullptr;
        if (command == "open")
            return qobject_cast<QFileDialog *>(modal) != nullptr;
        return true;
    };

    // Waits for the dialog to show, running the row's command first where it has one, then ends the
    // session as the desktop does at log-out.
    bool commandRun = false;
    bool signalled = false;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        if (signalled)
            return;
        QWidget *modal = QApplication::activeModalWidget();
        const auto *box = qobject_cast<QMessageBox *>(modal);
        const bool awaited = waitFor.isEmpty() || (box && box->text().contains(waitFor));
        if (modal && awaited && awaitedDialog(modal)) {
            signalled = true;
            ::raise(SIGTERM);
        } else if (auto *setup = qobject_cast<QPageSetupDialog *>(modal)) {
            setup->accept(); // the user confirms the page setup that comes before the print dialog
        } else if (auto *other = qobject_cast<QDialog *>(modal)) {
            other->reject(); // an alert of this machine (no local network service): answered
        } else if (!command.isEmpty() && !commandRun && App::instance()->ProgramStarted) {
            commandRun = true;
            // From the main loop, as a menu runs it: a timer never fires inside its own slot, so
            // this watch must not be the one waiting in the dialog.
            QTimer::singleShot(0, this, [&command] {
                if (command == "print") {
                    const QList<QPointer<NoteWindowBase>> windows = zOrovGlobals::zOrovWindows();
                    auto *note =
                        windows.size() == 1 ? qobject_cast<wNote *>(windows.first().data()) : nullptr;
                    QVERIFY(note);
                    note->_miPrint_Action();
                } else {
                    gApp::gAppOpenNoteFile();
                }
            });
        }
    });
    watch.start(20);
    const int status = App::instance()->run();
    watch.stop();
    readOnly.reset();

    QCOMPARE(status, 0);
    QVERIFY(signalled);
    QVERIFY(App::instance()->GoingToQuit);
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(command.isEmpty() || commandRun);
    QVERIFY(!QFile::exists(printedPath()));
    const QString written = QString::fromUtf8(readBytes(prefsPath()));
    for (const QString &element : kept)
        QVERIFY2(written.contains(element), qPrintable(element + " missing from:\n" + written));
    if (command == "print") {
        // The page setup confirmed before the print dialog is kept.
        const QString setup =
            written.section("<printersetupstring>", 1).section("</printersetupstring>", 0, 0);
        QVERIFY2(QByteArray::fromBase64(setup.toLatin1()).contains("pagesize="), qPrintable(written));
    }
    // A notes file that was never loaded is never saved; one loaded holds what was loaded.
    if (notesLoaded)
        QVERIFY2(readBytes(notesPath()).contains(notesAfter), readBytes(notesPath()).constData());
    else
        QCOMPARE(withoutVersionNames(readBytes(notesPath())), notesAfter);
    QCOMPARE(App::instance()->ProgramStarted, started);
    if (!notesLoaded && notesBefore != notesAfter) {
        // The damaged file is kept whole on the Desktop.
        const QStringList copies = QDir(home().desktopFolder()).entryList({"Quillets*"}, QDir::Files);
        QCOMPARE(copies.size(), 1);
        QCOMPARE(readBytes(home().desktopFolder() + "/" + copies.first()), notesBefore);
    }
    QVERIFY2(log.text().contains(traceLine), qPrintable(log.text()));
}

void tst_QuitAnywhere::quitWhileNoteWindowsOpen_data()
{
    QTest::addColumn<bool>("betweenParts"); // signalled from the event loop, not from inside a window's show
    QTest::newRow("signal-while-a-window-opens") << false;
    QTest::newRow("signal-between-parts") << true;
}

// The session ends while start-up opens the windows of a large notes file: the start-up stops
// within a few windows instead of opening them all first, and the file keeps every note.
void tst_QuitAnywhere::quitWhileNoteWindowsOpen()
{
    QFETCH(bool, betweenParts);
    constexpr int kNotes = 400;
    constexpr int kSignalAt = 5;
    writeNotes(kNotes);
    MessageLog log;

    ShowCounter counter;
    counter.atShow = [betweenParts, &counter](int shown) {
        if (shown != kSignalAt)
            return;
        if (betweenParts)
            QTimer::singleShot(0, &counter, [] { ::raise(SIGTERM); });
        else
            ::raise(SIGTERM);
    };
    const int status = runWatched(counter);

    QCOMPARE(status, 0);
    // Inside a window's show: taken before the next one. Between parts: the part under way ends
    // first, and no other part starts.
    const int most = betweenParts ? kNotes / 4 : kSignalAt + 1;
    QVERIFY2(counter.shown >= kSignalAt && counter.shown <= most, qPrintable(QString::number(counter.shown)));
    QVERIFY(!App::instance()->ProgramStarted);
    const QString trace = log.text();
    QVERIFY2(trace.contains("Quit asked for during step \"zOrovInit\""), qPrintable(trace));
    // Saved at quit from the whole store, not from the windows that opened.
    const QByteArray written = readBytes(notesPath());
    QCOMPARE(written.count("<note "), kNotes);
    QVERIFY(written.contains(QByteArray("id=\"" + noteId(kNotes - 1).toUtf8() + "\"")));
}

// The session ends with many notes up: every note is saved, and the windows are left for the window
// system to drop with the process instead of being hidden one by one (seconds of X server work).
void tst_QuitAnywhere::quitWithManyNotesUp()
{
    constexpr int kNotes = 300;
    writeNotes(kNotes);
    ShowCounter counter;
    bool asked = false;
    qsizetype up = 0;
    const int status = runWatched(counter, [&asked, &up] {
        if (!asked && App::instance()->ProgramStarted) {
            asked = true;
            up = zOrovGlobals::zOrovWindows().size();
            ::raise(SIGTERM);
        }
    });
    QCOMPARE(status, 0);
    QCOMPARE(up, qsizetype(kNotes));
    QCOMPARE(counter.hidden, 0);
    const QByteArray written = readBytes(notesPath());
    QCOMPARE(written.count("<note "), kNotes);
    QVERIFY(written.contains(QByteArray("id=\"" + noteId(kNotes - 1).toUtf8() + "\"")));
}

// A note's sender became a contact just before the quit: the contacts file, written a moment after
// new senders, holds it when the program has ended.
void tst_QuitAnywhere::quitWritesNewSenders()
{
    writeNotes(1);
    ShowCounter counter;
    bool asked = false;
    const int status = runWatched(counter, [&asked] {
        if (!asked && App::instance()->ProgramStarted) {
            asked = true;
            QVERIFY(gContacts::ContactsReceiveRules(gContacts::Transport::LocalNetwork,
                                                    {QStringLiteral("zoe"), {}, {}, {}})
                        .senderAdded);
            App::instance()->doQuit();
        }
    });
    QCOMPARE(status, 0);
    QVERIFY(asked);
    QVERIFY(readText(gContacts::ContactsFilePath()).contains(QStringLiteral("user=\"zoe\"")));
}

// The windows of a large notes file open with the event loop running between parts, and the steps
// after the notes run only once the last window is open, in the same order as ever. A note deleted
// meanwhile gets no window.
void tst_QuitAnywhere::noteWindowsOpenBeforeTheLaterSteps()
{
    constexpr int kNotes = 200;
    writeNotes(kNotes);

    // The order of a start-up that runs straight through, without the event loop.
    App::instance()->Event_Open();
    const QStringList straight = App::instance()->stepsRun();
    QVERIFY(App::instance()->ProgramStarted);
    App::instance()->doQuit();
    QVERIFY(straight.contains("zOrovInit"));

    int shownInBetween = -1;
    QStringList stepsInBetween;
    int shownAtStart = -1;
    QStringList stepsAtStart;
    ShowCounter counter;
    counter.atShow = [&](int shown) {
        if (shown != 1)
            return;
        QTimer::singleShot(0, &counter, [&] {
            shownInBetween = counter.shown;
            stepsInBetween = App::instance()->stepsRun();
            zOrovGlobals::zOrovDeleteOne(noteId(kNotes - 1), false);
        });
    };
    const int status = runWatched(counter, [&] {
        if (shownAtStart < 0 && App::instance()->ProgramStarted) {
            shownAtStart = counter.shown;
            stepsAtStart = App::instance()->stepsRun();
            App::instance()->doQuit();
        }
    });

    QCOMPARE(status, 0);
    QVERIFY2(shownInBetween > 0 && shownInBetween < kNotes, qPrintable(QString::number(shownInBetween)));
    QCOMPARE(stepsInBetween.last(), QStringLiteral("zOrovInit"));
    QCOMPARE(shownAtStart, kNotes - 1);
    QCOMPARE(stepsAtStart, straight);
    const QByteArray written = readBytes(notesPath());
    QCOMPARE(written.count("<note "), kNotes - 1);
    // (Its identifier stays in the file's list of removals, for other programs on the file.)
    QVERIFY(!written.contains(QByteArray("<note id=\"" + noteId(kNotes - 1).toUtf8() + "\"")));
}

// The session ends while start-up waits for a keyring that takes the call and never answers (a
// private session bus with a stub keyring, in a child process of this program). The wait dispatches
// nothing, so the quit is taken up only after it: the preferences step finishes with the clear
// password kept in the file, the later steps are skipped, and the program exits 0.
void tst_QuitAnywhere::quitWhileTheKeyringWaits()
{
    runOnPrivateSessionBus("quitWhileTheKeyringWaitsChild", "QUILLET_KEYRING_WAIT_CHILD");
}

void tst_QuitAnywhere::quitWhileTheKeyringWaitsChild()
{
    if (qEnvironmentVariableIsEmpty("QUILLET_KEYRING_WAIT_CHILD"))
        QSKIP("runs inside quitWhileTheKeyringWaits");
    StubKeyring keyring;
    QVERIFY(keyring.install());
    SecretStore::setWaitLimits({5000, 5000});

    gPreferences::gPrefNewRun();
    const QByteArray prefs = "<preferences><username>ann</username><password>hunter2</password>"
                             "<qlsserverport>8080</qlsserverport><localpath>" +
                             notesPath().toUtf8() + "</localpath></preferences>";
    writeBytes(prefsPath(), prefs);
    writeBytes(notesPath(), "left as it was");
    MessageLog log;

    // The log-out comes from outside the waiting thread, once the keyring holds the call.
    std::atomic<bool> sent{false};
    std::thread sender([&keyring, &sent] {
        keyring.waitForCallsPast(0, 30000);
        ::kill(::getpid(), SIGTERM);
        sent = true;
    });
    // Alerts of this machine (no keyring, no local network service) are answered.
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    watch.start(20);
    const int status = App::instance()->run();
    watch.stop();
    sender.join();

    QVERIFY(sent);
    QVERIFY(keyring.calls() > 0);
    QCOMPARE(status, 0);
    QVERIFY(!App::instance()->ProgramStarted);
    const QString written = QString::fromUtf8(readBytes(prefsPath()));
    for (const QString &element :
         {QStringLiteral("<password>hunter2</password>"), QStringLiteral("<username>ann</username>"),
          QStringLiteral("<qlsserverport>12300</qlsserverport>")})
        QVERIFY2(written.contains(element), qPrintable(element + " missing from:\n" + written));
    QCOMPARE(readBytes(notesPath()), QByteArray("left as it was"));
    QVERIFY2(log.text().contains("Quit asked for during step \"gPrefInit\""), qPrintable(log.text()));
}

// The session ends while a pass of the background scheduler saves the preferences after a sign-up,
// with the keyring holding the password's call (a stub on a private bus that refused the start-up's
// calls at once and then takes calls without answering). The wait dispatches nothing: the save
// finishes with what the pass set, the quit is taken as the pass ends and named after it, and the
// shut-down saves once from the main loop's level.
void tst_QuitAnywhere::quitDuringTheSchedulersSave()
{
    runOnPrivateSessionBus("quitDuringTheSchedulersSaveChild", "QUILLET_KEYRING_WAIT_CHILD");
}

void tst_QuitAnywhere::quitDuringTheSchedulersSaveChild()
{
    if (qEnvironmentVariableIsEmpty("QUILLET_KEYRING_WAIT_CHILD"))
        QSKIP("runs inside quitDuringTheSchedulersSave");
    // The online server on loopback, which the information loader finds at start-up.
    TestServer server;
    const QByteArray base = "http://127.0.0.1:" + QByteArray::number(server.httpPort());
    qputenv("QUILLET_INFO_BASES", base + "," + base);
    StubKeyring keyring;
    QVERIFY(keyring.install());
    keyring.refuseFromNowOn();
    SecretStore::setWaitLimits({5000, 5000});

    // An account whose password an older version kept in clear; no keyring has taken it yet.
    gPreferences::gPrefNewRun();
    writeBytes(prefsPath(), "<preferences><networkid>12345</networkid><username>ann</username>"
                            "<password>hunter2</password><checkserverauto>False</checkserverauto>"
                            "<checkserverautominute>60</checkserverautominute><localpath>" +
                                notesPath().toUtf8() + "</localpath></preferences>");
    writeBytes(notesPath(),
               "<root><notes><note id=\"" + noteId(1).toUtf8() +
                   "\" message=\"dGV4dA==\" theme=\"Default\" category=\"Default\" from=\"Anna\" "
                   "coordinates=\"40,60,180,120\"/></notes></root>");
    MessageLog log;

    bool passAsked = false;
    QStringList jobs;
    std::atomic<bool> sent{false};
    std::thread sender;
    ShowCounter counter;
    const int status = runWatched(counter, [&] {
        cBackgroundJob *job = gBackgroundJob::BackgroundJob();
        const ConnectionPoints::InfoLoader *loader = gBackgroundJob::QLSInfoLoader();
        if (passAsked || !App::instance()->ProgramStarted || !job || !loader || !loader->IPOK())
            return;
        passAsked = true;
        // What the sign-up window leaves to the scheduler. From now on the keyring holds every call;
        // the log-out comes from outside once it holds the pass's.
        keyring.holdFromNowOn();
        const int before = keyring.calls();
        gApp::gAppSetDidSignup(true);
        sender = std::thread([&keyring, &sent, before] {
            keyring.waitForCallsPast(before, 30000);
            ::kill(::getpid(), SIGTERM);
            sent = true;
        });
        connect(job, &QTimer::timeout, this, [&jobs, job] { jobs = job->jobsRun(); });
        job->start(0); // the pass now rather than at its period
    });
    if (sender.joinable())
        sender.join();

    QVERIFY(passAsked);
    QVERIFY(sent);
    QCOMPARE(status, 0);
    QVERIFY(App::instance()->ProgramStarted);
    // The pass ran whole, its online check included, and no pass ran after the quit.
    QVERIFY2(jobs.contains("iServerCheck"), qPrintable(jobs.join(", ")));
    QVERIFY(!gBackgroundJob::BackgroundJob());
    const QString written = QString::fromUtf8(readBytes(prefsPath()));
    for (const QString &element :
         {QStringLiteral("<checkserverauto>True</checkserverauto>"),
          QStringLiteral("<checkserverautominute>5</checkserverautominute>"),
          QStringLiteral("<password>hunter2</password>"), QStringLiteral("<username>ann</username>"),
          QStringLiteral("<networkid>12345</networkid>")})
        QVERIFY2(written.contains(element), qPrintable(element + " missing from:\n" + written));
    QVERIFY(readBytes(notesPath())
                .contains(QByteArray("id=\"" + noteId(1).toUtf8() + "\" message=\"dGV4dA==\"")));
    QVERIFY2(log.text().contains("Quit asked for during step \"cBackgroundJob\""), qPrintable(log.text()));
}

// The notes file is opened again (File > Open file...) while the start-up opens its windows in
// parts: the new load opens every window once, and the start-up still finishes.
void tst_QuitAnywhere::notesFileOpenedAgainWhileWindowsOpen()
{
    constexpr int kNotes = 200;
    writeNotes(kNotes);
    bool reloaded = false;
    int windowsAtStart = -1;
    ShowCounter counter;
    counter.atShow = [&](int shown) {
        if (shown != 1)
            return;
        QTimer::singleShot(0, &counter, [&] {
            zOrovGlobals::zOrovInit();
            reloaded = true;
        });
    };
    const int status = runWatched(counter, [&] {
        if (windowsAtStart < 0 && App::instance()->ProgramStarted) {
            windowsAtStart = int(zOrovGlobals::zOrovWindows().size());
            App::instance()->doQuit();
        }
    });

    QCOMPARE(status, 0);
    QVERIFY(reloaded);
    QCOMPARE(windowsAtStart, kNotes);
    QVERIFY(App::instance()->stepsRun().contains("zOrovSaveAll"));
    QCOMPARE(readBytes(notesPath()).count("<note "), kNotes);
}

void tst_QuitAnywhere::quitWithNoteOptionsOpen_data()
{
    QTest::addColumn<QString>("how");    // "quit" (File > Quit), "log-out" (the session ends), or
                                         // "session-manager" (it asks the program to keep its data)
    QTest::addColumn<QString>("change"); // made in the open dialog: "text" or "alarm"
    QTest::addColumn<bool>("writable");  // the notes file can be written when the data is kept
    QTest::newRow("quit-text-typed") << "quit"
                                     << "text" << true;
    QTest::newRow("log-out-text-typed") << "log-out"
                                        << "text" << true;
    QTest::newRow("log-out-alarm-set") << "log-out"
                                       << "alarm" << true;
    QTest::newRow("session-manager-text-typed") << "session-manager"
                                                << "text" << true;
    QTest::newRow("session-manager-alarm-set") << "session-manager"
                                               << "alarm" << true;
    QTest::newRow("session-manager-disk-full-told-afterwards") << "session-manager"
                                                               << "text" << false;
}

// The program quits while a note's options dialog is open: what was typed or chosen there is
// saved as Save would save it, without a question, and the program quits. The session manager's
// request to keep the data (a log-out, before the display goes and the program may end with it)
// keeps it the same way at once, and the program goes on; a failure is told once the answer has
// gone, never while the session manager waits.
void tst_QuitAnywhere::quitWithNoteOptionsOpen()
{
    QFETCH(QString, how);
    QFETCH(QString, change);
    QFETCH(bool, writable);
    writeNotes(1);
    AlertSink alerts;
    // What was told of the notes file.
    const auto notesAlerts = [&alerts] {
        return int(
            std::count_if(alerts.alerts().cbegin(), alerts.alerts().cend(), [](const gAlert::Request &a) {
                return a.message.contains(notesPath()) || a.explanation.contains(notesPath());
            }));
    };
    bool asked = false;
    int toldWhileAsked = 0;
    QByteArray written;
    ShowCounter counter;
    const int status = runWatched(counter, [&] {
        if (asked || !App::instance()->ProgramStarted)
            return;
        asked = true;
        auto *note = qobject_cast<wNote *>(zOrovGlobals::zOrovWindows().value(0).data());
        QVERIFY(note);
        note->DoShowNoteOptions(0);
        auto *dialog = qobject_cast<wNoteOptions *>(note->NoteOptions.data());
        QVERIFY(dialog);
        if (change == "text")
            dialog->efNote->setPlainText("typed before quitting");
        else if (change == "alarm")
            dialog->cbAlarmActive->setChecked(true);
        // In the same turn of the event loop, before the watch answers the dialog.
        if (how == "log-out") {
            App::instance()->endSession();
        } else if (how == "quit") {
            App::instance()->_FileQuit_Action();
        } else {
            {
                std::optional<FileSizeLimit> full;
                if (!writable)
                    full.emplace(64);
                QGuiApplicationPrivate::instance()->commitData(); // as the platform passes the request on
            }
            toldWhileAsked = notesAlerts();
            written = readBytes(notesPath());
            QVERIFY(!App::instance()->quitAsked());
            // What there is to tell comes on the next turns of the event loop; then the program quits.
            QTimer::singleShot(200, App::instance(), [] { App::instance()->doQuit(); });
        }
    });
    QCOMPARE(status, 0);
    QVERIFY(asked);
    QCOMPARE(toldWhileAsked, 0);
    if (how != "session-manager")
        written = readBytes(notesPath());
    if (!writable) {
        QVERIFY2(notesAlerts() >= 1, qPrintable(alerts.shown()));
        QVERIFY2(!written.contains(QByteArray("typed before quitting").toBase64()), written.constData());
        return;
    }
    QCOMPARE(alerts.count(), 0);
    QCOMPARE(written.count("<note "), 1);
    if (change == "text")
        QVERIFY2(written.contains(
                     QByteArray("message=\"" + QByteArray("typed before quitting").toBase64() + "\"")),
                 written.constData());
    else
        QVERIFY2(written.contains("alarmactive=\"True\""), written.constData());
}

QUILLET_TEST_MAIN(tst_QuitAnywhere)
#include "tst_quitanywhere.moc"
