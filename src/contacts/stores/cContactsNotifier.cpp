// Tells the windows that show contacts that the store changed.
#include "contacts/stores/cContactsNotifier.h"

cContactsNotifier::cContactsNotifier(QObject *parent) : QObject(parent) {}
