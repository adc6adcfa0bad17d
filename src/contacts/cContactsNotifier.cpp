/*
 * Hands the parent to QObject, which deletes the notifier along with it.
 */
#include "contacts/cContactsNotifier.h"

cContactsNotifier::cContactsNotifier(QObject *parent) : QObject(parent) {}
