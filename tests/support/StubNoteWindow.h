#pragma once

#include "notes/window/NoteWindowBase.h"

#include <functional>

namespace QuilletTest {

// A note window that draws nothing and does nothing of its own when the manager asks; it opens at
// 150 x 100 and resizes at once. Tests derive from it and override what they watch.
class StubNoteWindow : public NoteWindowBase
{
public:
    QString stickytype() const override { return QStringLiteral("Classic"); }
    void DoFirstShow() override { resize(150, 100); }
    void DoRedraw() override {}
    void DoSavePos() override {}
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
