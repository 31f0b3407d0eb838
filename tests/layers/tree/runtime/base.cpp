// Reaches a layer above its own: the fault the check must find.
#include "base.h"
#include "top.h"
