/*
 * Defines the notifier's constructor, which hands its parent on to QObject.
 */
#include "archive/cArchiveNotifier.h"

cArchiveNotifier::cArchiveNotifier(QObject *parent) : QObject(parent) {}
