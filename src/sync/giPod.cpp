#include "sync/giPod.h"

namespace giPod {

int iPodVolumes()
{
    // No player detection yet: none is ever mounted.
    return 0;
}

} // namespace giPod
