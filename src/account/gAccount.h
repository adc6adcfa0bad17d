#pragma once

// The server settings window and the account dialogs in the running program: fills the
// application's connection points ("Server...", "Signup...", the welcome window's sign-up, the
// notes-file switch and the scheduler's sign-up follow-up).
namespace gAccount {

void gAccountConnectPoints();

} // namespace gAccount
