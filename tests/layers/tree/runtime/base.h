// The bottom layer of the check's test tree.
#pragma once
