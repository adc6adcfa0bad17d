// The contact, abbreviation and new-sender defaults sheets as other windows open them.
#include "contacts/gContactsSheets.h"

#include "contacts/wAbbreviationMod.h"
#include "contacts/wContactDefaults.h"
#include "contacts/wContactMod.h"

namespace gContactsSheets {

namespace {

// Both editors are filled for their row and host before they show.
template <typename Editor, typename Host> void showEditor(QWidget *opener, Host *host, int row)
{
    Editor *editor = Editor::instance();
    editor->selectedRow = row;
    editor->setConnectedTo(host);
    editor->Init();
    editor->showOn(opener);
}

} // namespace

void editAbbreviation(QWidget *opener, cContactsOptionsHost *host, int row)
{
    showEditor<wAbbreviationMod>(opener, host, row);
}

void editContact(QWidget *opener, cContactsOptionsHost *host, int row)
{
    showEditor<wContactMod>(opener, host, row);
}

void editContact(QWidget *opener, cContactsSendHost *host, int row)
{
    showEditor<wContactMod>(opener, host, row);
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
