// The layering check must refuse this: the send run reaches its window through its host.
#include "send/wSendNote.h"
