// The rule that enables the menu bar's items.
#include "shell/cMenuEnabling.h"

#include <QStringList>

namespace cMenuEnabling {

// The set is built on the first call and lives until the program ends, so callers may keep the
// reference. A name listed here only adds a condition: enabledItems still wants the item's own
// rule to hold as well.
const QSet<QString> &itemsNeedingConnection()
{
    static const QSet<QString> items = {
        QStringLiteral("menuAbout"),       QStringLiteral("menuPrefs"),      QStringLiteral("miNewNote"),
        QStringLiteral("miPageSetup"),     QStringLiteral("miSearchSearch"), QStringLiteral("miSearchNext"),
        QStringLiteral("miArchivedNotes"), QStringLiteral("miiPodSynch"),    QStringLiteral("miiPhoneSynch"),
        QStringLiteral("miOptions"),       QStringLiteral("miCheck"),        QStringLiteral("miServerConfig"),
        QStringLiteral("miSynchronize"),   QStringLiteral("miSMSGateway"),
    };
    return items;
}

QHash<QString, bool> enabledItems(const State &s)
{
    QHash<QString, bool> on;
    auto set = [&](const QString &name, bool rule) {
        // An item outside the connection set follows its rule alone; one inside it must also be in
        // s.connected. So miOptions with a true rule but no entry in s.connected comes out false,
        // while FileQuit stays true.
        on.insert(name, rule && (!itemsNeedingConnection().contains(name) || s.connected.contains(name)));
    };
    // Here "always" means that the rule is true, not that the item ends up enabled: miCheck and
    // the others in the connection set can still come out off.
    const QStringList always = {
        QStringLiteral("menuAbout"),       QStringLiteral("menuHelp"),
        QStringLiteral("menuPrefs"),       QStringLiteral("FileQuit"),
        QStringLiteral("miNewFile"),       QStringLiteral("miOpenFile"),
        QStringLiteral("miNewNote"),       QStringLiteral("miNewNoteDesktop"),
        QStringLiteral("miPageSetup"),     QStringLiteral("miPrint"),
        QStringLiteral("miSearchSearch"),  QStringLiteral("miSearchNext"),
        QStringLiteral("miArchivedNotes"), QStringLiteral("miiPhoneSynch"),
        QStringLiteral("miShowNotesAll"),  QStringLiteral("miShowNotesNone"),
        QStringLiteral("miShowNotesNew"),  QStringLiteral("miShowNotesAlarm"),
        QStringLiteral("miMarkRead"),      QStringLiteral("miNoteCollapseAll"),
        QStringLiteral("miNoteExpandAll"), QStringLiteral("miNoteResetAll"),
        QStringLiteral("miOptions"),       QStringLiteral("miCheck"),
        QStringLiteral("miServerConfig"),  QStringLiteral("miSMSGateway"),
    };
    for (const QString &name : always)
        set(name, true);
    for (const char *name : {"EditUndo", "miSearch", "miMinimize", "miBringToFront"})
        set(QString::fromLatin1(name), false);

    // The Edit commands, in the rule's order of cases.
    bool cut = false, copy = false, paste = false, clear = false;
    // The order decides: no open window beats a note in front, and a note in front beats the
    // confirmation sheet.
    if (s.windowCount < 1) {
        // nothing open: all four off
    } else if (s.frontIsNote) {
        copy = paste = true;
    } else if (!s.applyValidOpen) {
        // With the sheet open and no note in front, no branch runs, so all four keep their initial
        // false.
        cut = copy = paste = clear = true;
    }
    set(QStringLiteral("EditCut"), cut);
    set(QStringLiteral("EditCopy"), copy);
    set(QStringLiteral("EditPaste"), paste);
    set(QStringLiteral("EditClear"), clear);

    set(QStringLiteral("miiPodSynch"), s.iPodVolumes > 0);

    // Close window: off only when two or more windows are open and a note is in front.
    const QString frontWord = s.frontTitle.section(QLatin1Char(','), 0, 0);
    // The title up to its first comma is compared, so "Note, Monday" matches the word "note". The
    // empty test is needed because an empty title would otherwise equal an empty word and count as
    // a note.
    const bool noteInFront = !s.noteWord.isEmpty() && frontWord.compare(s.noteWord, Qt::CaseInsensitive) == 0;
    set(QStringLiteral("miCloseWindow"), !(s.windowCount >= 2 && noteInFront));

    set(QStringLiteral("miSynchronize"), s.hasAccount && !s.userName.isEmpty());
    return on;
}

} // namespace cMenuEnabling
