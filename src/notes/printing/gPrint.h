// Printing a note, and the page setup.
#pragma once

#include <functional>
#include <memory>

class QPrinter;
class cNote;
class cPrint;

// Printing a note: a header (product name, rule, sender, category, dates), the note's text wrapped
// to the page and continued on further pages, and a numbered footer on every page. The page setup
// is kept, Base64-encoded, in the preference PrinterSetupString.
namespace gPrint {

// Offers the page set-up to the menus.
void gPrintConnectPoints();
void gPrintInit();
void gPrintPageSetup();
void gPrintNote(const std::shared_ptr<cNote> &note);
void gPrintNoteHeader(const cNote &note);
void gPrintNoteFooter(const cNote &note);

bool gPrintSetupOK();
cPrint *gPrintTask();

// The two dialogs (tests answer them): each gets the job's printer and answers whether the user
// confirmed. Empty functions restore the system dialogs.
struct Dialogs
{
    std::function<bool(QPrinter &)> pageSetup;
    std::function<bool(QPrinter &)> print;
};
void gPrintSetDialogs(Dialogs dialogs);
Dialogs &gPrintDialogs();

} // namespace gPrint
