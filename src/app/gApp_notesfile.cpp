// Switching the notes file in use.
#include "app/App.h"
#include "shell/gApp.h"

#include "common/FileIO.h"
#include "common/cPreferences.h"
#include "common/gAlert.h"
#include "common/gPreferences.h"
#include "contacts/stores/gContacts.h"
#include "notes/manager/zOrovGlobals.h"
#include "notes/noteoptions/wNoteOptions.h"
#include "notes/stores/cNotes.h"
#include "shell/ConnectionPoints.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

#include <pugixml.hpp>

#include <memory>

namespace gApp {

namespace {

struct State
{
    NoteFileChooser chooser;
    int runTimeoutMs = 120000; // the longest wait for a server run to stop
    bool switching = false;
};

// As large as a notes file is read at start-up.
constexpr qint64 kMaxNotesFileBytes = 512 * 1024 * 1024;

State &state()
{
    static State s;
    return s;
}

QString startFolder()
{
    const QString current = gPreferences::gPref().LocalPath;
    return current.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) : current;
}

QString chooseWithDialog(bool save, const QString &start)
{
    QFileDialog dialog(nullptr);
    dialog.setDirectory(QFileInfo(start).isDir() ? start : QFileInfo(start).absolutePath());
    if (save) {
        dialog.setWindowTitle(gAppLocalizeGet(QStringLiteral("Create new Quillet file")));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setLabelText(QFileDialog::FileName, gAppLocalizeGet(QStringLiteral("Enter a filename")));
        // An existing file is not emptied: the note manager loads what it holds.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    } else {
        dialog.setWindowTitle(gAppLocalizeGet(QStringLiteral("Open Quillet file")));
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setLabelText(QFileDialog::Accept, gAppLocalizeGet(QStringLiteral("Select")));
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString choose(bool save)
{
    const QString start = startFolder();
    return state().chooser ? state().chooser(save, start) : chooseWithDialog(save, start);
}

// A notes file is XML whose root "root" holds "notes". Files carry no type here, so the content is
// what tells. A damaged one is a notes file too: opening it sets it aside and keeps the notes that
// can be read from it, as at start-up.
bool isNotesFile(const QString &path)
{
    const FileIO::ReadResult read = FileIO::readFileBounded(path, kMaxNotesFileBytes);
    if (!read.ok())
        return false;
    pugi::xml_document document;
    if (!document.load_buffer(read.data.constData(), size_t(read.data.size())))
        return cNotes::recoverWholeNotes(read.data).isNotesFile;
    const pugi::xml_node root = document.document_element();
    return QString::fromUtf8(root.name()).compare(QLatin1String("root"), Qt::CaseInsensitive) == 0 &&
           root.child("notes");
}

// Steps 1-6 of the switch, once the file's lock is held: save and close the notes in use, point the
// preferences at the file, bring the open windows up to date and start the note manager on it.
void switchLocked(const QString &file)
{
    // The note windows close with their dialogs: what was typed into one is kept as at quit.
    wNoteOptions::applyOpen();
    zOrovGlobals::zOrovSave();
    // The senders of the notes just saved are written with them.
    gStoreAlert(gContacts::ContactsSaveLearnt());
    zOrovGlobals::zOrovCloseAll();
    cPreferences &pref = gPreferences::gPref();
    pref.LocalPath = QFileInfo(file).absoluteFilePath();
    pref.CheckServerManual = true;
    pref.CheckServerAuto = false;
    const ConnectionPoints::Points &p = ConnectionPoints::points();
    if (p.preferencesNotesFileChanged)
        p.preferencesNotesFileChanged();
    if (p.serverConfigNotesFileChanged)
        p.serverConfigNotesFileChanged();
    zOrovGlobals::zOrovInit();
}

void finishSwitch(const QString &file, const std::function<void()> &done)
{
    // A notes file another program works on stays its own; the one in use stays open here. Its lock
    // may be watched first (another computer's), so the switch goes on from the answer.
    App::instance()->lockNotesFile(file, [file, done](bool locked) {
        if (locked)
            switchLocked(file);
        state().switching = false;
        if (done)
            done();
    });
}

void switchTo(const QString &file, std::function<void()> done = {})
{
    State &s = state();
    if (s.switching) {
        if (done)
            done();
        return;
    }
    s.switching = true;
    const ConnectionPoints::Points &p = ConnectionPoints::points();
    // A server run must not import into a store being replaced: it is asked to stop first, and the
    // switch goes on when it has ended, or after the longest wait.
    using StopRun = std::function<void(std::function<void()>)>;
    QList<StopRun> running;
    if (p.iServerStopRun && p.iServerCommunicatorRunning && p.iServerCommunicatorRunning())
        running << p.iServerStopRun;
    if (p.gQLSServerStopRun && p.gQLSServerCommunicatorRunning && p.gQLSServerCommunicatorRunning())
        running << p.gQLSServerStopRun;
    if (running.isEmpty()) {
        finishSwitch(file, done);
        return;
    }
    auto finished = std::make_shared<bool>(false);
    auto proceed = [file, finished, ended = std::move(done)] {
        if (*finished)
            return;
        *finished = true;
        gAppGuard(QStringLiteral("gApp/M/gAppSwitchNoteFile"),
                  [&file, &ended] { finishSwitch(file, ended); });
    };
    QTimer::singleShot(s.runTimeoutMs, QCoreApplication::instance(), proceed);
    // Both clients' runs must have ended before the store is replaced.
    auto remaining = std::make_shared<qsizetype>(running.size());
    for (const StopRun &stop : std::as_const(running)) {
        stop([remaining, proceed] {
            if (--*remaining == 0)
                proceed();
        });
    }
}

} // namespace

void gAppSetNoteFileChooser(NoteFileChooser chooser)
{
    state().chooser = std::move(chooser);
}

void gAppSetNoteFileSwitchTimeout(int milliseconds)
{
    state().runTimeoutMs = milliseconds;
}

bool gAppNoteFileSwitching()
{
    return state().switching;
}

void gAppNewNoteFile()
{
    const gAppStepScope step(QStringLiteral("gAppNewNoteFile"));
    const QString file = choose(true);
    if (!file.isEmpty())
        switchTo(file);
}

void gAppOpenNoteFile(std::function<void()> done)
{
    const gAppStepScope step(QStringLiteral("gAppOpenNoteFile"));
    const QString file = choose(false);
    if (file.isEmpty()) {
        if (done)
            done();
        return;
    }
    if (!isNotesFile(file)) {
        gAlert::message(gAlert::Icon::Warning,
                        gAppLocalizeGet(QStringLiteral("This is not a Quillet notes file.")),
                        gAppLocalizeGet(QStringLiteral("Choose a file that Quillet saved its notes in.")));
        if (done)
            done();
        return;
    }
    switchTo(file, std::move(done));
}

} // namespace gApp
