// The contact, abbreviation and new-sender defaults sheets as other windows open them.
#include "contacts/gContactsSheets.h"

#include "contacts/wAbbreviationMod.h"
#include "contacts/wContactDefaults.h"
#include "contacts/wContactMod.h"

namespace gContactsSheets {

void editAbbreviation(QWidget *opener, cContactsOptionsHost *host, int row)
{
    wAbbreviationMod *editor = wAbbreviationMod::instance();
    editor->selectedRow = row;
    editor->setConnectedTo(host);
    editor->Init();
    editor->showOn(opener);
}

namespace {

template <typename Host>
void showContactEditor(QWidget *opener, Host *host, int row)
{
    wContactMod *editor = wContactMod::instance();
    editor->selectedRow = row;
    editor->setConnectedTo(host);
    editor->Init();
    editor->showOn(opener);
}

} // namespace

void editContact(QWidget *opener, cContactsOptionsHost *host, int row)
{
    showContactEditor(opener, host, row);
}

void editContact(QWidget *opener, cContactsSendHost *host, int row)
{
    showContactEditor(opener, host, row);
}

void editNewSenderDefaults(QWidget *opener)
{
    wContactDefaults::instance()->showOn(opener);
}

bool contactEditorOpenOn(const QWidget *window)
{
    return window && window->findChild<wContactMod *>() != nullptr;
}

} // namespace gContactsSheets
