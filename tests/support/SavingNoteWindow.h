#pragma once

#include "StubNoteWindow.h"
#include "notes/stores/cNote.h"

namespace QuilletTest {

// A note window that draws nothing and saves its note whenever the real one would redraw or
// store its place, for tests of what arrives in the notes file.
class SavingNoteWindow final : public StubNoteWindow
{
public:
    void DoRedraw() override { Note->Save(); }
    void DoSavePos() override { Note->Save(); }
};

} // namespace QuilletTest
