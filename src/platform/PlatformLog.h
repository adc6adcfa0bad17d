#pragma once

#include <QLoggingCategory>

// The logging category of the platform adapters.
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)

class QString;

// An information line of the adapters, written as the program's own information lines are.
void platformLogInfo(const QString &text);
