/*
 * Leaves the window as it is, with no hint set.
 */
#include "platform/WindowHints.h"

namespace WindowHints {

void setSkipTaskbar(QWidget *) {}

} // namespace WindowHints
