#pragma once

#include "notes/NoteWindowBase.h"
#include "notes/cNote.h"

namespace QuilletTest {

// A note window that draws nothing and saves its note whenever the real one would redraw or
// store its place, for tests of what arrives in the notes file.
class SavingNoteWindow final : public NoteWindowBase
{
public:
    QString stickytype() const override { return QStringLiteral("Classic"); }
    void DoFirstShow() override { resize(150, 100); }
    void DoRedraw() override { Note->Save(); }
    void DoSavePos() override { Note->Save(); }
    void DoShowNoteOptions(int) override {}
    void DoSmoothResize(int w, int h, const std::function<void()> &done) override
    {
        resize(w, h);
        done();
    }
    void DoNoteCollapse() override {}
    void DoNoteExpand() override {}
    void DoReset() override {}
};

} // namespace QuilletTest
