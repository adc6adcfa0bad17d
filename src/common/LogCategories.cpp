/*
 * Defines the logging categories that the header declares; each quoted name is what logging filter
 * rules match.
 */
#include "common/LogCategories.h"

Q_LOGGING_CATEGORY(lcApp, "quillet.app")
Q_LOGGING_CATEGORY(lcNotes, "quillet.notes")
Q_LOGGING_CATEGORY(lcNet, "quillet.net")
Q_LOGGING_CATEGORY(lcSend, "quillet.send")
Q_LOGGING_CATEGORY(lcSync, "quillet.sync")
Q_LOGGING_CATEGORY(lcUpgrade, "quillet.upgrade")
Q_LOGGING_CATEGORY(lcAccount, "quillet.account")
