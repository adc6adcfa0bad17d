#pragma once

#include <QString>

#include <functional>

class QDialog;

// The welcome and information windows' shared services: the one modal show of start-up's two
// dialogs (replaceable, so tests drive the real dialogs without blocking), the maker's site, the
// check of a download address, and the connection of the windows to the application shell.
namespace gInfo {

// Shows the dialog modally and returns its result. Tests replace the show with a handler that
// drives the dialog and closes it.
int showModal(QDialog *dialog);
using ModalHandler = std::function<int(QDialog *)>;
ModalHandler setModalHandler(ModalHandler handler); // returns the previous one

// The maker's web site (the "Website..." address) and the text the windows show for it.
QString website();
QString websiteText();

// A download address that may be opened: it parses strictly as http or https, names a host and
// carries no user information. Surrounding blanks and line breaks are not part of it.
bool downloadLinkAcceptable(const QString &link);

// Fills the shell's points for the about box and the new-version notice.
void gInfoConnectPoints();

} // namespace gInfo
