// The contact, abbreviation and new-sender defaults sheets as other windows open them.
#pragma once

class QWidget;
class cContactsOptionsHost;
class cContactsSendHost;

// Each opener fills the one sheet for the host (the row it edits; -1: a new entry) and shows it on
// the opener's window, so the windows that open these sheets need not know their classes.
namespace gContactsSheets {

void editAbbreviation(QWidget *opener, cContactsOptionsHost *host, int row);
void editContact(QWidget *opener, cContactsOptionsHost *host, int row);
void editContact(QWidget *opener, cContactsSendHost *host, int row);
void editNewSenderDefaults(QWidget *opener);
// Whether a contact editor is open on the window.
bool contactEditorOpenOn(const QWidget *window);

} // namespace gContactsSheets
