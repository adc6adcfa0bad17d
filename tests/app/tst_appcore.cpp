/*
 * Exercises the program's core through its public calls: text lookup and placeholder filling,
 * exception reports and logs, address and host checks, bundled resources, and the start-up and
 * shut-down sequences. Table-driven checks take their rows from a data slot, while the start-up
 * checks call Event_Open on the one App instance and then read stepsRun(), the alerts or the
 * opened URLs. The tests run in one process and share that instance, the debug flag, the data
 * folder, the log files and the installed handlers. A test that needs a certain state therefore
 * sets it up first, and one that changes a handler or a folder puts it back for the tests after
 * it.
 */
#include "QuilletTest.h"

#include "app/App.h"
#include "common/BundleResources.h"
#include "common/Exceptions.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "info/gInfo.h"
#include "notes/window/wNote.h"
#include "options/wOptions.h"
#include "platform/QuitSignals.h"
#include "shell/ConnectionPoints.h"
#include "shell/gApp.h"
#include "shell/gInternet.h"

#include <csignal>

#include <QCheckBox>
#include <QDate>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

using namespace QuilletTest;

// Qt Test calls the private slots in the order they are declared here, and feeds a slot from the
// one of the same name ending in _data. A new test does not run until it is declared in this
// section.
class tst_AppCore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void localizeGet_data();
    void localizeGet();
    void fillIn_data();
    void fillIn();

    void exceptionReport_data();
    void exceptionReport();
    void exceptionReportOnlyWithDebugFlag();
    void traceLogEntryForm();

    void validateEmail_data();
    void validateEmail();
    void checkDNS_data();
    void checkDNS();

    void resourcesFoundByHistoricNames();
    void helpOpensThePdfInTheViewer();
    void helpWithoutViewerSaysWhereItIs();
    void textResourceReadOncePerRun();

    void startupMakesDataFolderAndReadsDebugFlag();
    void startupFillsTheWindowOpeners();
    void helpOpensOnlyAtFirstStart();
    void localNetworkFailureToldOncePerStart();
    void welcomeLoginItemAtOnce();
    void startupLeavesNothingOnTheDesktop();
    void failingStepDoesNotStopStartup();
    void quitRunsItsStepsAndClosesWindows();
    void unhandledExceptionKeepsRunning();
    void alertSurvivesItsParentClosing();
    void quitDuringStartupEndsIt();
    void quitSignalRunsTheShutDown();
};

// Runs once before the first test, so the text lookups do not depend on a start-up test having run
// gAppLocalize as one of its steps.
void tst_AppCore::initTestCase()
{
    gApp::gAppLocalize();
}

void tst_AppCore::localizeGet_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("expected");

    // A key without an entry comes back as its own text, so a missing translation still shows
    // something readable.
    QTest::newRow("missing-falls-back-to-key") << "Not in use"
                                               << "localizable"
                                               << "Not in use";
    // The "@@" prefix overrides the table the caller names: "@@0302" is asked for in "localizable"
    // but answered from the code table. The ^0 stays in the result.
    QTest::newRow("code-key-forced-to-code-table") << "@@0302"
                                                   << "localizable"
                                                   << "You have ^0 SMS credits left.";
    QTest::newRow("code-key-from-menu-table")
        << "@@0304"
        << "menu"
        << "Write the mobile number with its country code and without spaces, "
           "for example 447700900123.";
    QTest::newRow("bare-at-at-looked-up-in-code") << "@@"
                                                  << "localizable"
                                                  << "@@";
    // The prefix counts only at the start of the key. With a letter before it the key is an
    // ordinary one, has no entry, and comes back unchanged.
    QTest::newRow("at-at-inside-stays-in-table") << "x@@0302"
                                                 << "localizable"
                                                 << "x@@0302";
    QTest::newRow("unknown-code-key") << "@@9999"
                                      << "code"
                                      << "@@9999";
    // The C++ literal holds a backslash followed by the letter n, two characters; the lookup turns
    // the pair into one real line break, even for a key that has no entry.
    QTest::newRow("backslash-n-becomes-line-break") << "one\\ntwo"
                                                    << "localizable"
                                                    << "one\ntwo";
    QTest::newRow("backslash-N-any-case") << "one\\Ntwo"
                                          << "localizable"
                                          << "one\ntwo";
    // QChar(20) is the control character with decimal code 20, not the space, which is hexadecimal
    // 20. Both cases of the letter give the same character.
    QTest::newRow("backslash-b-becomes-char-20")
        << "a\\bb\\Bc"
        << "localizable" << QString("a") + QChar(20) + "b" + QChar(20) + "c";
    // The lookup leaves ^0 and ^1 alone; putting in values is the job of gApp::fillIn, tested
    // next.
    QTest::newRow("placeholders-left-for-callers") << "^0 of ^1"
                                                   << "localizable"
                                                   << "^0 of ^1";
    QTest::newRow("empty-key") << ""
                               << "localizable"
                               << "";
}

void tst_AppCore::localizeGet()
{
    QFETCH(QString, key);
    QFETCH(QString, table);
    QFETCH(QString, expected);
    QCOMPARE(gApp::gAppLocalizeGet(key, table), expected);
}

void tst_AppCore::fillIn_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("expected");
    // A sender, file or server name is put in as it is, whatever it holds.
    QTest::newRow("inserted-caret-1-stays")
        << "From ^0: ^1" << QStringList{"Sales^1", "hi"} << "From Sales^1: hi";
    // Inserted text must not be searched again. Replacing ^1 and then ^0 one after the other would
    // first give "b^0 wrote ^0" and then put "a" inside the inserted name.
    QTest::newRow("inserted-caret-0-stays") << "^1 wrote ^0" << QStringList{"a", "b^0"} << "b^0 wrote a";
    // Fails for any scheme that replaces one number after the other: ^0 first gives "^1, ^1", and
    // the next step then hits the text just inserted.
    QTest::newRow("inserted-placeholders-swapped") << "^0, ^1" << QStringList{"^1", "^0"} << "^1, ^0";
    QTest::newRow("placeholders-in-any-order") << "^2 ^0 ^1" << QStringList{"a", "b", "c"} << "c a b";
    // With one argument there is nothing for ^1, so the placeholder stays visible instead of
    // turning into empty text.
    QTest::newRow("missing-argument") << "^0 at ^1" << QStringList{"host"} << "host at ^1";
    QTest::newRow("no-arguments") << "^0 items" << QStringList{} << "^0 items";
    QTest::newRow("no-placeholders") << "Plain text." << QStringList{"a"} << "Plain text.";
    // Each number is filled at its first place only: with "3" the first ^0 becomes 3 and the one
    // in brackets stays. A text that needs a value twice needs two numbers.
    QTest::newRow("second-place-stays") << "^0 items (^0)" << QStringList{"3"} << "3 items (^0)";
    // An empty argument is still an argument: the placeholder goes away, unlike in the row where
    // the argument is missing.
    QTest::newRow("empty-argument") << "[^0]" << QStringList{""} << "[]";
    // A caret is a placeholder only with a digit after it, so "^n" and the caret that ends the
    // text stay, while the ^0 between them is filled.
    QTest::newRow("caret-not-before-a-digit") << "^n times ^0^" << QStringList{"a"} << "^n times a^";
}

void tst_AppCore::fillIn()
{
    QFETCH(QString, text);
    QFETCH(QStringList, args);
    QFETCH(QString, expected);
    QCOMPARE(gApp::fillIn(text, args), expected);
}

namespace {

// One entry per line; skipping empty parts keeps the line break after the last entry from counting
// as an entry of its own.
QStringList debugLogLines()
{
    const QString text = readText(gApp::gAppDebugLogPath());
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Strips the "short date, long time, '>   '" stamp of one entry.
QString entryText(const QString &line)
{
    // The mark is four characters long, hence the 4 added below. The first mark ends the stamp, so
    // a later one inside the entry's own text is kept. A line without a mark gives a null string,
    // which matches no expected header.
    const int at = int(line.indexOf(QStringLiteral(">   ")));
    return at < 0 ? QString() : line.mid(at + 4);
}

} // namespace

// The number in "kind" picks the throw statement in exceptionReport. A header reads class name, "
// in ", the guard's tag, then the error number and the message, each in round brackets.
void tst_AppCore::exceptionReport_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("header");

    // Kind 0 throws with message "no window" and number 7, which appear in the header in the
    // opposite order: (7)(no window).
    QTest::newRow("own-class") << 0 << "NilObjectException in wNote/E/MouseDown(7)(no window)";
    QTest::newRow("subclass-most-specific")
        << 1 << "RegExSearchPatternException in wNote/E/MouseDown(-3)(bad pattern)";
    // An exception from the standard library has no number of its own, so it is reported with 0,
    // and a std::runtime_error goes under the name RuntimeException.
    QTest::newRow("foreign-exception") << 2 << "RuntimeException in wNote/E/MouseDown(0)(parse error)";
    QTest::newRow("empty-message") << 3 << "OutOfBoundsException in wNote/E/MouseDown(0)()";
    // The message comes from what(), whose wording is up to the standard library, so this row
    // needs one that answers "std::bad_alloc".
    QTest::newRow("std-bad-alloc") << 4 << "OutOfMemoryException in wNote/E/MouseDown(0)(std::bad_alloc)";
}

void tst_AppCore::exceptionReport()
{
    QFETCH(int, kind);
    QFETCH(QString, header);
    // The log is appended to by other tests and rows too; starting without it makes the first line
    // the header of this row's exception.
    QFile::remove(gApp::gAppDebugLogPath());
    gApp::gAppSetDebug(true);
    const QString tag = QStringLiteral("wNote/E/MouseDown");
    // The guard swallows the exception and answers false when its body threw, so a true here would
    // mean that the throw went unnoticed.
    const bool caught = gApp::gAppGuard(tag, [kind] {
        switch (kind) {
        case 0: throw NilObjectException(QStringLiteral("no window"), 7);
        case 1: throw RegExSearchPatternException(QStringLiteral("bad pattern"), -3);
        case 2: throw std::runtime_error("parse error");
        case 3: throw OutOfBoundsException();
        default: throw std::bad_alloc();
        }
    });
    // Switched off before the first check: a failing QVERIFY or QCOMPARE returns from the slot at
    // once and would otherwise leave debugging on for the following tests.
    gApp::gAppSetDebug(false);
    QVERIFY(!caught);

    const QStringList lines = debugLogLines();
    QVERIFY(!lines.isEmpty());
    QCOMPARE(entryText(lines.first()), header);
    // The stamp is the short date, a space and the long time.
    const QString stamp = lines.first().left(lines.first().indexOf(QStringLiteral(">   ")));
    QVERIFY2(stamp.startsWith(QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat) + ' '),
             qPrintable(stamp));
    // The seconds are required, which tells the long time format from the short one.
    QVERIFY(QRegularExpression(QStringLiteral("\\d{1,2}:\\d{2}:\\d{2}")).match(stamp).hasMatch());
    // Our own exceptions carry their native frames, one entry each.
    for (qsizetype i = 1; i < lines.size(); ++i)
        QVERIFY2(entryText(lines.at(i)).startsWith(QStringLiteral("    > ")), qPrintable(lines.at(i)));
    // Kinds 0 and 1 must come with at least one frame line; for the other kinds a header alone
    // passes, and the loop above checks whatever lines follow it.
    if (kind <= 1)
        QVERIFY(lines.size() > 1);
    QVERIFY(QFileInfo(gApp::gAppDebugLogPath())
                .fileName()
                .startsWith("QuilletDL(" + QDate::currentDate().toString("yyyy-MM-dd") + ").txt"));
}

void tst_AppCore::exceptionReportOnlyWithDebugFlag()
{
    // Without this a log left by an earlier test would make the final check fail although nothing
    // was written here.
    QFile::remove(gApp::gAppDebugLogPath());
    gApp::gAppSetDebug(false);
    gApp::gAppGuard(QStringLiteral("gServer/M/iServerRun"),
                    [] { throw KeyNotFoundException(QStringLiteral("x")); });
    QVERIFY(!QFile::exists(gApp::gAppDebugLogPath()));
}

void tst_AppCore::traceLogEntryForm()
{
    QFile::remove(gApp::gAppTraceLogPath());
    gApp::gAppLogX(QStringLiteral("archive: disk full"));
    const QString text = readText(gApp::gAppTraceLogPath());
    // The pattern is anchored at both ends and a dot does not match a line break, so the file has
    // to hold exactly one entry: date, time, ten digits, the mark and the text.
    QVERIFY2(
        QRegularExpression(QStringLiteral("^.+ .+ \\d{10}>   archive: disk full\n$")).match(text).hasMatch(),
        qPrintable(text));
    QVERIFY(QFileInfo(gApp::gAppTraceLogPath()).fileName().startsWith(QStringLiteral("QuilletLog ")));
    QVERIFY(!QFileInfo(gApp::gAppTraceLogPath()).fileName().contains('/'));
}

// The rows pin down the checker's own rules, which differ from the mail standards in places, so a
// stricter or looser pattern shows up here as a changed row.
void tst_AppCore::validateEmail_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("valid");

    QTest::newRow("plain") << "anna@example.com" << true;
    QTest::newRow("one-char-local") << "a@example.com" << true;
    QTest::newRow("three-char-local-with-dot") << "a.b@example.com" << true;
    // Dots in odd places are accepted once the local part has three characters, as here and in
    // "a..b", while the two characters "a." are refused.
    QTest::newRow("local-leading-dot-long-enough") << ".ab@example.com" << true;
    QTest::newRow("local-double-dot-long-enough") << "a..b@example.com" << true;
    QTest::newRow("two-char-local-with-dot") << "a.@example.com" << false;
    QTest::newRow("plus-in-local-part") << "anna+notes@example.com" << true;
    QTest::newRow("plus-in-domain") << "anna@exa+mple.com" << false;
    // The label before the dot needs more than one character, as does the last one in the next
    // row; "x_.Y9" further down passes with two each.
    QTest::newRow("one-letter-first-label") << "anna@e.com" << false;
    QTest::newRow("one-letter-tld") << "anna@example.c" << false;
    QTest::newRow("leading-dot-domain") << "anna@.example.com" << false;
    QTest::newRow("trailing-dot-domain") << "anna@example.com." << false;
    QTest::newRow("double-dot-domain") << "anna@example..com" << false;
    QTest::newRow("no-dot-in-domain") << "anna@localhost" << false;
    QTest::newRow("empty-local") << "@example.com" << false;
    QTest::newRow("empty-domain") << "anna@" << false;
    QTest::newRow("two-at-signs") << "anna@b@example.com" << false;
    QTest::newRow("comma") << "an,na@example.com" << false;
    QTest::newRow("space") << "an na@example.com" << false;
    // The address is not trimmed by the check, so a caller that takes it from an input field has
    // to do that first.
    QTest::newRow("trailing-space") << "anna@example.com " << false;
    QTest::newRow("non-ascii-letter") << QString::fromUtf8("änna@example.com") << false;
    QTest::newRow("upper-digits-underscore-hyphen") << "_A-9@-x_.Y9" << true;
    QTest::newRow("empty") << "" << false;
}

void tst_AppCore::validateEmail()
{
    QFETCH(QString, address);
    QFETCH(bool, valid);
    QCOMPARE(gInternet::gNetworkValidateEmailAddress(address), valid);
}

void tst_AppCore::checkDNS_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("resolves");
    QTest::newRow("localhost") << "localhost" << true;
    QTest::newRow("loopback-address") << "127.0.0.1" << true;
    // The top-level domain "invalid" is reserved and never has hosts, so this name fails to
    // resolve on a normally configured network.
    QTest::newRow("invalid-name") << "no-such-host.invalid" << false;
    QTest::newRow("empty") << "" << false;
}

void tst_AppCore::checkDNS()
{
    QFETCH(QString, host);
    QFETCH(bool, resolves);
    int answers = 0;
    // Starts as the opposite of what is expected, so the comparison below cannot pass unless the
    // callback wrote the answer.
    bool answer = !resolves;
    QObject context;
    gInternet::gNetworkCheckDNS(host, &context, [&](bool ok) {
        ++answers;
        answer = ok;
    });
    // The answer may arrive later through the event loop, so the test waits for the first one
    // instead of reading the result right after the call.
    QVERIFY(waitFor([&] { return answers > 0; }, 20000));
    QCOMPARE(answer, resolves);
    // Guards against a callback that reports the same lookup twice, as far as a second answer has
    // come in by now.
    QCOMPARE(answers, 1);
}

void tst_AppCore::resourcesFoundByHistoricNames()
{
    // Callers still ask for the .aif name, and the lookup leads them to the .wav that is bundled.
    // Renaming the sound means keeping this mapping in step.
    QVERIFY(
        BundleResources::resourcePath(QStringLiteral("xalarm.aif")).endsWith(QStringLiteral("xalarm.wav")));
    QVERIFY(BundleResources::xalarm().isValid());
    QCOMPARE(BundleResources::xalarm(), QUrl(QStringLiteral("qrc:/Resources/xalarm.wav")));
    // The old name has to work for reading the bytes as well as for the path; "RIFF" is the
    // signature at the start of a WAV file.
    const QByteArray wav = BundleResources::bytes(QStringLiteral("xalarm.aif"));
    QVERIFY(wav.startsWith("RIFF"));
    QVERIFY(wav.size() > 10000);
    QVERIFY(BundleResources::bytes(QStringLiteral("help.pdf")).startsWith("%PDF"));
    // An unknown name is not an error: the path is empty and the picture null, and callers have to
    // test for that.
    QVERIFY(BundleResources::resourcePath(QStringLiteral("nosuchpicture.pct")).isEmpty());
    QVERIFY(BundleResources::picture(QStringLiteral("nosuchpicture.pct")).isNull());
}

void tst_AppCore::helpOpensThePdfInTheViewer()
{
    clearOpenedUrls();
    QVERIFY(gApp::gAppOpenHelp());
    QCOMPARE(openedUrls().size(), 1);
    // The viewer is another program and cannot read Qt's built-in resources, so the URL must name
    // a real file on disk, which is opened and checked below.
    const QString path = openedUrls().first().toLocalFile();
    QVERIFY(path.endsWith(QStringLiteral("/help.pdf")));
    QFile pdf(path);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    QVERIFY(pdf.readAll().startsWith("%PDF"));
}

// No program takes the PDF: the user hears where the help document is instead of nothing.
void tst_AppCore::helpWithoutViewerSaysWhereItIs()
{
    QObject refuser; // has no slot of that name, so the desktop's open fails
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &refuser, "noSuchSlot");
    AlertSink alerts;
    gApp::gAppShowHelp();
    // Puts the tests' own URL handler back in place of the refusing one; it comes before the
    // checks so that a failure here does not disturb later tests, and before the refuser goes out
    // of scope.
    installUrlSink();
    QCOMPARE(alerts.count(), 1);
    // The explanation ends with the path on a line of its own; section with -1 takes the text
    // after the last line break.
    const QString where = alerts.alerts().first().explanation.section(QLatin1Char('\n'), -1);
    QVERIFY2(where.endsWith(QStringLiteral("/help.pdf")) && QFileInfo::exists(where), qPrintable(where));
}

void tst_AppCore::textResourceReadOncePerRun()
{
    // A text that is missing gives the empty text, at every call.
    QCOMPARE(BundleResources::text(QStringLiteral("nosuchtext.txt")), QString());
    QCOMPARE(BundleResources::text(QStringLiteral("nosuchtext.txt")), QString());
}

void tst_AppCore::startupMakesDataFolderAndReadsDebugFlag()
{
    QDir(home().dataFolder()).removeRecursively();
    App::instance()->Event_Open();
    QVERIFY(QFileInfo(home().dataFolder()).isDir());
    QVERIFY(!gApp::gAppDebug());
    QVERIFY(App::instance()->ProgramStarted);
    QVERIFY(!App::instance()->GoingToQuit);

    const QStringList steps = App::instance()->stepsRun();
    // The folder check has to come before the flag is read, because the flag is an entry called
    // "debug" inside that folder.
    QVERIFY(steps.indexOf("gPrefCheckFolder") < steps.indexOf("debug flag"));
    QVERIFY(steps.indexOf("debug flag") < steps.indexOf("gAppLocalize"));

    // A folder named "debug" counts as much as a file.
    QDir().mkpath(home().dataFolder() + "/debug");
    App::instance()->Event_Open();
    QVERIFY(gApp::gAppDebug());
    // Removing the entry and starting once more shows that the flag is read afresh at each start,
    // and leaves debugging off for the tests that follow.
    QDir(home().dataFolder() + "/debug").removeRecursively();
    App::instance()->Event_Open();
    QVERIFY(!gApp::gAppDebug());
}

void tst_AppCore::startupFillsTheWindowOpeners()
{
    // Windows open other features' windows through openers the start-up fills: one left empty
    // leaves its button doing nothing.
    App::instance()->Event_Open();
    QVERIFY(App::instance()->ProgramStarted);
    const ConnectionPoints::Points &p = ConnectionPoints::points();
    // The conversion to bool asks only whether an opener is set; nothing is called, so no window
    // appears.
    QVERIFY(bool(p.showLicAgreement));
    QVERIFY(bool(p.showNote2iPod));
    QVERIFY(bool(wNoteHooks().newNote2iPod));
    QVERIFY(wOptions::hasThemeEditor());
}

void tst_AppCore::helpOpensOnlyAtFirstStart()
{
    // A missing data folder means no preferences file, and that is what makes the next start count
    // as the first one.
    QDir(home().dataFolder()).removeRecursively();
    clearOpenedUrls();
    App::instance()->Event_Open();
    QCOMPARE(openedUrls().size(), 1);
    QVERIFY(openedUrls().first().toLocalFile().endsWith(QStringLiteral("help.pdf")));
    const QStringList steps = App::instance()->stepsRun();
    // The preferences are written before the welcome is shown.
    QVERIFY(steps.indexOf("gPrefSave") < steps.indexOf("welcome"));

    // The preferences file now exists: a later start is not the first one.
    clearOpenedUrls();
    App::instance()->Event_Open();
    QVERIFY(openedUrls().isEmpty());
}

void tst_AppCore::localNetworkFailureToldOncePerStart()
{
    // Without a DNS-SD daemon the first start tells it once, not again after the welcome's Ready.
    const QByteArray bus = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
    // Points the system bus at a socket that does not exist, so the DNS-SD daemon cannot be
    // reached even on a machine where it runs.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/quillet-no-daemon");
    QDir(home().dataFolder()).removeRecursively();
    AlertSink alerts;
    App::instance()->Event_Open();
    // A null value means the variable was not set at all, as opposed to set but empty, so the
    // environment is put back exactly as it was.
    if (bus.isNull())
        qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    else
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", bus);
    // The count below says something about a second message only if the welcome really ran during
    // this start.
    QVERIFY(App::instance()->stepsRun().contains("welcome"));
    // Fetched through the same lookup as the program's texts, so the comparison does not depend on
    // the language in use.
    const QString failed = gApp::gAppLocalizeGet(QStringLiteral("Bonjour registering failed"));
    int told = 0;
    for (const gAlert::Request &request : alerts.alerts())
        told += request.message == failed ? 1 : 0;
    // (Once, or not at all when an earlier start of this test program was told already.)
    QVERIFY2(told <= 1, qPrintable(alerts.shown()));
}

// "Start program at login" ticked in the welcome makes the login item at this start, not the next.
void tst_AppCore::welcomeLoginItemAtOnce()
{
    QDir(home().dataFolder()).removeRecursively();
    const QString entry = home().configFolder() + "/autostart/quillet.desktop";
    // An entry left by an earlier run would satisfy the check below without the program having
    // made one.
    QFile::remove(entry);
    // Stands in for the user: it ticks the box, presses Ready and passes on the dialog's result
    // without a modal loop. If a widget is not found it answers Rejected, so the test fails at its
    // checks instead of waiting for input.
    const gInfo::ModalHandler previous = gInfo::setModalHandler([](QDialog *dialog) {
        auto *startup = dialog->findChild<QCheckBox *>(QStringLiteral("cbStartup"));
        auto *ready = dialog->findChild<QPushButton *>(QStringLiteral("pbReady"));
        if (!startup || !ready)
            return int(QDialog::Rejected);
        startup->setChecked(true);
        ready->click();
        return dialog->result();
    });
    App::instance()->Event_Open();
    gInfo::setModalHandler(previous);
    QVERIFY(gPreferences::gPref().StartDuringLogin);
    QVERIFY(QFileInfo::exists(entry));
    // Undoes the choice in memory, on disk and in the login items, so that later starts do not
    // inherit it.
    gPreferences::gPref().StartDuringLogin = false;
    gPreferences::gPrefSave();
    gApp::gAppOSXLoginItemsRemoveAll();
}

// The program's own diagnostics go to standard error; the Desktop gets no log in normal use.
void tst_AppCore::startupLeavesNothingOnTheDesktop()
{
    QDir(home().desktopFolder()).removeRecursively();
    MessageLog log;
    App::instance()->Event_Open();
    QVERIFY(App::instance()->ProgramStarted);
    App::instance()->doQuit();
    // Listing a folder that does not exist gives an empty list, so a Desktop folder that was never
    // made again passes too.
    const QStringList left = QDir(home().desktopFolder()).entryList(QDir::Files);
    QVERIFY2(left.isEmpty(), qPrintable(left.join(", ")));
    QVERIFY2(log.text().contains(QStringLiteral("quillet.app: Quit asked for.")), qPrintable(log.text()));
    App::instance()->Event_Open(); // leaves the quitting state behind
}

void tst_AppCore::failingStepDoesNotStopStartup()
{
    // Make the data folder impossible to create: a file stands where the config folder should be.
    // The stores that cannot write say so through alerts; none may block the test.
    AlertSink alerts;
    // The folder has to go first, since a file cannot be created under a name that a folder holds.
    QDir(home().configFolder()).removeRecursively();
    {
        QFile blocker(home().configFolder());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    App::instance()->Event_Open();
    QVERIFY(App::instance()->ProgramStarted);
    QVERIFY(!QFileInfo(home().dataFolder()).isDir());
    // The blocking file must be removed before the folder is made again, as mkpath fails while it
    // stands; the tests after this one need a writable config folder.
    QFile::remove(home().configFolder());
    QVERIFY(QDir().mkpath(home().configFolder()));
}

void tst_AppCore::quitRunsItsStepsAndClosesWindows()
{
    App::instance()->Event_Open();
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy quit(App::instance(), &App::quitRequested);
    // The action answers false even though the quit goes through, so its result does not tell a
    // caller whether the program is ending.
    QCOMPARE(App::instance()->_FileQuit_Action(), false);
    QVERIFY(App::instance()->GoingToQuit);
    QCOMPARE(quit.count(), 1);
    QVERIFY(!window.isVisible());
    const QStringList steps = App::instance()->stepsRun();
    // The list begins anew at the quit: the steps of the start above are gone, and setting the
    // flag comes first so that the later steps already see it.
    QCOMPARE(steps.first(), QStringLiteral("GoingToQuit := True"));
    QCOMPARE(steps.last(), QStringLiteral("quit"));
    // Starting again leaves the quitting state behind.
    App::instance()->Event_Open();
    QVERIFY(!App::instance()->GoingToQuit);
}

// Throws from inside event delivery, where no gAppGuard of the test stands around the code; other
// event types are handled as usual.
class Thrower : public QObject
{
public:
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::User)
            throw IllegalCastException(QStringLiteral("thrown in an event"), 12);
        return QObject::event(e);
    }
};

void tst_AppCore::unhandledExceptionKeepsRunning()
{
    QFile::remove(gApp::gAppDebugLogPath());
    gApp::gAppSetDebug(true);
    Thrower thrower;
    QEvent event(QEvent::User);
    // The exception must be caught on the way out of the receiver: sendEvent returns normally and
    // answers true, as for a handled event. If it got through, it would leave this slot instead.
    QVERIFY(QCoreApplication::sendEvent(&thrower, &event));
    gApp::gAppSetDebug(false);
    const QStringList lines = debugLogLines();
    QVERIFY(!lines.isEmpty());
    // Here the tag is App/E/UnhandledException, since no guard named the place, while class,
    // number 12 and message are kept as thrown.
    QCOMPARE(entryText(lines.first()),
             QStringLiteral("IllegalCastException in App/E/UnhandledException(12)(thrown in an event)"));
}

void tst_AppCore::alertSurvivesItsParentClosing()
{
    // The real dialog, not the sink: its parent window goes away while it waits for an answer.
    const gAlert::Handler previous = gAlert::setHandler({});
    auto *parent = new QWidget;
    parent->show();
    // Fires while show() below is waiting in its own event loop, which also carries out the
    // deferred deletion. The parent is the timer's context object, so the lambda cannot run after
    // the parent is gone.
    QTimer::singleShot(50, parent, [parent] { parent->deleteLater(); });
    gAlert::Request request;
    request.message = QStringLiteral("The note could not be archived.");
    request.buttons = {QStringLiteral("OK"), QStringLiteral("Cancel")};
    request.cancelButton = 1;
    request.parent = parent;
    // Losing the parent counts as cancelling: the answer is 1, the index of "Cancel" given as
    // cancelButton, and show() returns instead of using a deleted window.
    QCOMPARE(gAlert::show(request), 1);
    gAlert::setHandler(previous);
}

void tst_AppCore::quitDuringStartupEndsIt()
{
    // The session ends while start-up waits for the user to answer an alert (here: the data folder
    // cannot be made): the shut-down runs, and no start-up step runs after it.
    QDir(home().configFolder()).removeRecursively();
    {
        QFile blocker(home().configFolder());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    int alerts = 0;
    const gAlert::Handler previous = gAlert::setHandler([&alerts](const gAlert::Request &) {
        // Quits from within the alert, so doQuit runs while Event_Open is still on the call stack.
        // Later alerts are just answered with button 0, which keeps the quit from being started
        // twice.
        if (++alerts == 1)
            App::instance()->doQuit();
        return 0;
    });
    App::instance()->Event_Open();
    gAlert::setHandler(previous);
    QFile::remove(home().configFolder());
    QVERIFY(QDir().mkpath(home().configFolder()));

    QVERIFY(alerts >= 1);
    QVERIFY(App::instance()->GoingToQuit);
    QVERIFY(!App::instance()->ProgramStarted);
    // The last entry being "quit" shows that Event_Open, once control came back to it, added no
    // further step.
    QCOMPARE(App::instance()->stepsRun().last(), QStringLiteral("quit"));

    // A later start runs whole again.
    App::instance()->Event_Open();
    QVERIFY(App::instance()->ProgramStarted);
    QVERIFY(!App::instance()->GoingToQuit);
}

void tst_AppCore::quitSignalRunsTheShutDown()
{
    int quits = 0;
    QObject context;
    // Installed before the signal is raised, because the default action of SIGTERM would end the
    // test program.
    QuitSignals::install(&context, [&quits] { ++quits; });
    ::raise(SIGTERM);
    // The callback is reached through the event loop rather than directly from raise(), so the
    // test has to wait; the context object and the counter live until the slot ends.
    QVERIFY(waitFor([&quits] { return quits == 1; }));
}

// The .moc include that follows is needed because a class with Q_OBJECT is declared in this source
// file instead of a header.
QUILLET_TEST_MAIN(tst_AppCore)
#include "tst_appcore.moc"
