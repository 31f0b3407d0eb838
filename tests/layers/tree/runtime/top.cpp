// Reaches the program above the run-time: a fault too.
#include "top.h"
#include "../program/user.h"
