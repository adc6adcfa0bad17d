#pragma once

#include <QHash>
#include <QSet>
#include <QString>

// The one rule that decides which items of the shared menu bar can be chosen, as a function of
// what it looks at, so it can be applied (and tested) apart from the widgets.
namespace cMenuEnabling {

struct State
{
    int windowCount = 0;         // open windows, filter-hidden notes included
    bool frontIsNote = false;    // the front window is a note window
    QString frontTitle;          // the front window's title
    QString noteWord;            // the localised word "Note"
    bool applyValidOpen = false; // the sign-up confirmation sheet is open
    int iPodVolumes = 0;         // connected music players
    bool hasAccount = false;     // an online account is set
    QString userName;            // the online account's user name
    QSet<QString> connected;     // items whose window or service is connected
};

// Items whose command needs a connected window or service, by item name.
const QSet<QString> &itemsNeedingConnection();

// Enabled state of every item the rule sets.
QHash<QString, bool> enabledItems(const State &state);

} // namespace cMenuEnabling
