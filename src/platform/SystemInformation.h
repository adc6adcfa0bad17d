#pragma once

#include <QString>

// What the insert menu offers of the machine: its serial number, name, system and the login name.
// A value the system does not give is empty.
namespace SystemInformation {

QString serialNumber();
QString computerName();
QString osVersion();
QString loginName();

} // namespace SystemInformation
