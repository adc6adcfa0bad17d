#include "net/cBonjourEvents.h"
