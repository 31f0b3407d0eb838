// The program may use the run-time freely.
#pragma once
#include "../runtime/top.h"
