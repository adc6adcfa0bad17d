// Signals of the archive module, for the users of its connection.
#include "archive/stores/cArchiveNotifier.h"

cArchiveNotifier::cArchiveNotifier(QObject *parent) : QObject(parent) {}
