// The top layer of the test tree.
#pragma once
#include "base.h"
