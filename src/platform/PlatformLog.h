#pragma once

#include <QLoggingCategory>

// The logging category of the platform adapters.
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)
