// Switching the notes file in use.
#include "app/gApp.h"

namespace gApp {

void gAppNewNoteFile() {}
void gAppOpenNoteFile() {}

} // namespace gApp
