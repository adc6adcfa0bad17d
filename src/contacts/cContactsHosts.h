#pragma once

#include "contacts/stores/gAbbreviations.h"
#include "contacts/stores/gContacts.h"

class QWidget;

// What the contact and abbreviation dialogs need of the window that opened them. The options
// window and the send window implement these; the dialogs know nothing else of them.

// The options window: its contacts list (13 columns, held here as one Contact per row; the key
// column is never shown) and its abbreviations list.
class cContactsOptionsHost
{
public:
    virtual ~cContactsOptionsHost() = default;
    virtual QWidget *hostWindow() = 0;

    virtual gContacts::Contact contactRow(int row) const = 0;
    // Appends a row (its name empty) and returns its index.
    virtual int contactRowAppend() = 0;
    virtual void contactRowSet(int row, const gContacts::Contact &contact) = 0;
    // Selects the row and scrolls so that firstVisibleRow is the top row.
    virtual void contactRowSelect(int row, int firstVisibleRow) = 0;
    // Puts the list into the store (gContacts::ContactsReplaceAll) and saves the contacts file.
    virtual void doContactsSave() = 0;

    virtual gAbbreviations::Abbreviation abbreviationRow(int row) const = 0;
    virtual int abbreviationRowAppend() = 0;
    virtual void abbreviationRowSet(int row, const gAbbreviations::Abbreviation &entry) = 0;
    // Puts the list into the store and saves the abbreviations file.
    virtual void doAbbreviationsSave() = 0;
};

// The send window: told which contact was just added, so it selects it.
class cContactsSendHost
{
public:
    virtual ~cContactsSendHost() = default;
    virtual QWidget *hostWindow() = 0;
    virtual void doUpdateAfterNewContact(const QString &user) = 0;
};
