// The note manager's list guards: the debug check of a change during a walk.
#include "notes/stores/NoteLock.h"

#include <QtGlobal>

void NoteLock::assertNoWalk() const
{
    Q_ASSERT_X(m_walks == 0, m_name, "a guarded note list changed while a walk over it was running");
}
