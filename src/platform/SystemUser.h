#pragma once

#include <QString>

// The user this program runs for, as the system names them.
namespace SystemUser {

// The account's full name up to its first comma, else the login name; empty when neither is known.
QString fullName();

} // namespace SystemUser
