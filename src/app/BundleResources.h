#pragma once

// Moved to src/common; this name stays for code that still includes it from here.
#include "common/BundleResources.h"
