#pragma once

// The music player module.
namespace giPod {

// The number of mounted volumes that are music players; 0 when none is mounted.
int iPodVolumes();

} // namespace giPod
