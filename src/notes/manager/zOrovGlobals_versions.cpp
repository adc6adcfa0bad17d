// Another program's versions of the notes file, merged by the store: the desktop follows what the
// merge did (windows opened, redrawn and closed, notes removed there archived here) and the user
// hears of it in one standing message.
#include "common/LogCategories.h"
#include "notes/manager/zOrovGlobals.h"

#include "notes/manager/zOrovGlobals_p.h"

#include "archive/stores/gArchive.h"
#include "common/gAlert.h"
#include "common/gAppBase.h"
#include "notes/stores/cNote.h"
#include "notes/stores/cNotes.h"
#include "notes/window/NoteWindowBase.h"
#include "shell/Shell.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <utility>

namespace zOrovGlobals {

namespace {

// What the message about other versions of a notes file says: what came since it opened, summed
// for as long as it stands.
struct VersionsTold
{
    QString key; // of the standing message
    QString file;
    int versions = 0;
    int removals = 0;
    int added = 0;
    QSet<QString> changed;   // case folded
    QSet<QString> conflicts; // case folded
    int removedThere = 0;
    int notArchived = 0;
    QStringList copies;
    QStringList leftovers;
    QString link; // where the latest link put at the notes file's name led
};

VersionsTold &versionsTold()
{
    static VersionsTold told;
    return told;
}

QString countedText(const char *one, const char *many, qsizetype count)
{
    return count == 1 ? gApp::gAppLocalizeGet(one)
                      : gApp::gAppLocalizeGet(many).replace(QStringLiteral("^n"), QString::number(count));
}

void addUp(VersionsTold &told, const cNotes::OtherVersion &found)
{
    told.versions += found.versions;
    told.removals += found.removed ? 1 : 0;
    told.added += int(found.takenIn.size());
    for (const std::shared_ptr<cNote> &record : found.changed)
        told.changed.insert(record->ID.toCaseFolded());
    for (const QString &id : found.conflicts)
        told.conflicts.insert(id.toCaseFolded());
    told.removedThere += int(found.removedThere.size());
    told.notArchived += int(found.notArchived.size());
    for (const QString &copy : found.copies) {
        QStringList &list = found.leftovers.contains(copy) ? told.leftovers : told.copies;
        if (!list.contains(copy))
            list << copy;
    }
    if (!found.link.isEmpty())
        told.link = found.link;
}

QString headline(const VersionsTold &told)
{
    QString message;
    if (told.versions == 0 && told.removals == 0 && told.leftovers.isEmpty() && !told.link.isEmpty())
        message = gApp::gAppLocalizeGet(
            "Another program put a link at the name of the notes file ^0 while Quillet had it open.");
    else if (told.versions == 0 && told.removals == 0)
        message = countedText("A save of the notes file ^0 was cut off before it was done.",
                              "^n saves of the notes file ^0 were cut off before they were done.",
                              told.leftovers.size());
    else if (told.versions == 0)
        message = countedText("Another program removed the notes file ^0 while Quillet had it open.",
                              "Another program removed the notes file ^0 ^n times while Quillet had it open.",
                              told.removals);
    else
        message = countedText("Another program changed the notes file ^0 while Quillet had it open.",
                              "Another program changed the notes file ^0 ^n times while Quillet had it open.",
                              told.versions + told.removals);
    return gApp::fillIn(message, {told.file});
}

// What became of the notes, in the order the merge does it.
QStringList whatBecameOfTheNotes(const VersionsTold &told)
{
    QStringList said;
    if (!told.link.isEmpty())
        said << gApp::fillIn(gApp::gAppLocalizeGet("Quillet did not follow the link (it led to ^0) and left "
                                                   "that file as it was: your notes replaced the link as "
                                                   "a file of their own."),
                             {told.link});
    if (told.removals > 0)
        said << gApp::gAppLocalizeGet(told.versions == 0
                                          ? "Quillet wrote it again with the notes on your desktop."
                                          : "Where it was removed, Quillet wrote it again with the notes on "
                                            "your desktop.");
    if (told.added > 0)
        said << countedText(
            "The note it held that was not on your desktop was added to your desktop, and the "
            "notes file holds it with yours now.",
            "The ^n notes it held that were not on your desktop were added to your desktop, "
            "and the notes file holds them with yours now.",
            told.added);
    if (!told.changed.isEmpty())
        said << countedText("A note changed there was changed on your desktop too (where it stands on your "
                            "desktop stays yours).",
                            "^n notes changed there were changed on your desktop too (where they stand on "
                            "your desktop stays yours).",
                            told.changed.size());
    if (told.removedThere > 0)
        said << countedText("A note removed there was removed from your desktop too; the archive holds it.",
                            "^n notes removed there were removed from your desktop too; the archive holds "
                            "them.",
                            told.removedThere);
    if (told.notArchived > 0)
        said << countedText(
            "A note removed there stays on your desktop, as the archive could not take it.",
            "^n notes removed there stay on your desktop, as the archive could not take them.",
            told.notArchived);
    if (!told.conflicts.isEmpty())
        said << countedText("A note was changed both there and on your desktop: your desktop and the notes "
                            "file keep your form of it.",
                            "^n notes were changed both there and on your desktop: your desktop and the "
                            "notes file keep your form of them.",
                            told.conflicts.size());
    return said;
}

QStringList whereTheCopiesAre(const VersionsTold &told)
{
    QStringList said;
    if (!told.copies.isEmpty()) {
        // The latest copies are named; past a few, how many there are.
        constexpr qsizetype kNamed = 3;
        const QString named =
            told.copies.mid(std::max<qsizetype>(0, told.copies.size() - kNamed)).join(QStringLiteral(", "));
        const QString kept =
            told.copies.size() == 1
                ? gApp::gAppLocalizeGet("That version was kept, unchanged, as ^0. To look at it, open it "
                                        "with File > Open file...")
            : told.copies.size() <= kNamed
                ? gApp::gAppLocalizeGet("Those versions were kept, unchanged, as ^0. To look at one, "
                                        "open it with File > Open file...")
                : gApp::gAppLocalizeGet("Those versions were kept, unchanged, beside the notes file "
                                        "(^1 copies; the latest: ^0). To look at one, open it with "
                                        "File > Open file...");
        said << gApp::fillIn(kept, {named, QString::number(told.copies.size())});
    } else if (told.versions > 0) {
        said << gApp::gAppLocalizeGet(
            "It held nothing else that your desktop lacks, so no copy of it was kept.");
    }
    if (!told.leftovers.isEmpty())
        said << gApp::fillIn(
            countedText("What the cut-off save was writing differs from the notes file, so it "
                        "was kept as ^0. To look at it, open it with File > Open file...",
                        "What the cut-off saves were writing differs from the notes file, so "
                        "it was kept as ^0. To look at one, open it with File > Open file...",
                        told.leftovers.size()),
            {told.leftovers.join(QStringLiteral(", "))});
    return said;
}

// The user hears what became of a notes file that another program changed while it was open. While
// the message stands, what comes later is added to it; wait: said in a message that waits for its
// answer (at quit, when no loop is left to keep a standing one).
void tellOtherVersion(const cNotes::OtherVersion &found, bool wait)
{
    VersionsTold &told = versionsTold();
    const QString key = QStringLiteral("otherVersion ") + found.file;
    if (told.key != key || !gAlert::stands(key)) {
        told = VersionsTold();
        told.key = key;
        told.file = found.file;
    }
    addUp(told, found);
    const QString message = headline(told);
    const QString explanation = (whatBecameOfTheNotes(told) + whereTheCopiesAre(told)).join(QLatin1Char(' '));
    if (wait) {
        gAlert::dismiss(key);
        told = VersionsTold();
        gAlert::message(gAlert::Icon::Warning, message, explanation);
        return;
    }
    gAlert::standing(key, gAlert::Icon::Warning, message, explanation);
}

// What the writes found of other versions and the user has not heard of yet.
struct OtherVersions
{
    std::optional<cNotes::OtherVersion> pending;
    bool scheduled = false;
};

OtherVersions &otherVersions()
{
    static OtherVersions o;
    return o;
}

void keepToTell(cNotes::OtherVersion found)
{
    std::optional<cNotes::OtherVersion> &pending = otherVersions().pending;
    if (!pending) {
        pending = std::move(found);
        return;
    }
    pending->versions += found.versions;
    pending->removed = pending->removed || found.removed;
    for (const QString &copy : std::as_const(found.copies)) {
        if (!pending->copies.contains(copy))
            pending->copies << copy;
    }
    pending->leftovers += found.leftovers;
    pending->takenIn += found.takenIn;
    pending->changed += found.changed;
    pending->removedThere += found.removedThere;
    pending->notArchived += found.notArchived;
    pending->conflicts += found.conflicts;
    if (!found.link.isEmpty())
        pending->link = found.link;
}

// The windows follow the store: of the notes removed there closed, of those changed there drawn
// anew, of those taken in opened (a part at a time).
void followTheStore(const cNotes::OtherVersion &told, bool quitting)
{
    QSet<const cNote *> gone;
    for (const std::shared_ptr<cNote> &record : told.removedThere)
        gone.insert(record.get());
    QSet<const cNote *> changed;
    for (const std::shared_ptr<cNote> &record : told.changed)
        changed.insert(record.get());
    QSet<const cNote *> shown;
    QList<QPointer<NoteWindowBase>> closing;
    for (const QPointer<NoteWindowBase> &window : zOrovWindows()) {
        if (!window || !window->Note)
            continue;
        shown.insert(window->Note.get());
        if (gone.contains(window->Note.get()))
            closing << window;
        else if (changed.contains(window->Note.get()) && window->Note->Note && !quitting)
            window->DoRedraw();
    }
    for (const QPointer<NoteWindowBase> &window : std::as_const(closing)) {
        detail::windowList().removeAll(window);
        if (window) {
            window->close();
            window->deleteLater();
        }
    }
    // None open during the shut-down (an alert's loop there runs this too).
    QList<std::shared_ptr<cNote>> opened;
    for (const std::shared_ptr<cNote> &record : told.takenIn) {
        if (record->Note && !shown.contains(record.get()) && !quitting)
            opened << record;
    }
    detail::openTakenIn(opened);
    if (!closing.isEmpty() || !changed.isEmpty())
        zOrovUnreadChanged();
}

} // namespace

bool detail::archiveRemovedThere(const cNote &record)
{
    const gArchive::Stored stored = archiveRecord(record);
    if (!stored.stored)
        gApp::gAppLogInfo(lcNotes(), QStringLiteral("zOrovGlobals: a note removed by another program stays "
                                                    "here, as the archive could not take it: ") +
                                         stored.error);
    return stored.stored;
}

void detail::otherVersionTaken(cNotes &notes)
{
    std::optional<cNotes::OtherVersion> found = notes.takeOtherVersion();
    if (!found)
        return;
    keepToTell(std::move(*found));
    // From the event loop: a save is asked for from inside walks and windows' handlers, and a caller
    // that must answer someone first tells nothing before it has answered. At quit the loop has
    // ended, and the save at quit tells what still waits.
    OtherVersions &o = otherVersions();
    if (o.scheduled)
        return;
    o.scheduled = true;
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        gApp::gAppGuard(QStringLiteral("zOrovGlobals/M/OtherVersion"), [] {
            otherVersions().scheduled = false;
            const std::optional<cNotes::OtherVersion> told =
                std::exchange(otherVersions().pending, std::nullopt);
            if (!told)
                return;
            // What is said during the shut-down waits for its answer: no loop is left to keep a
            // standing message.
            const bool quitting = Shell::instance()->GoingToQuit;
            followTheStore(*told, quitting);
            tellOtherVersion(*told, quitting);
        });
    });
}

void detail::tellOtherVersionsAtQuit(cNotes &notes)
{
    // A version another program put there was kept and its notes written with the others: said now,
    // with any that still waits to be told.
    if (std::optional<cNotes::OtherVersion> found = notes.takeOtherVersion())
        keepToTell(std::move(*found));
    if (const std::optional<cNotes::OtherVersion> found =
            std::exchange(otherVersions().pending, std::nullopt))
        tellOtherVersion(*found, true);
}

} // namespace zOrovGlobals
