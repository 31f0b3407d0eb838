// Status codes shared by the signal primitives: 0 means success, the negative codes name the failure.
#pragma once

constexpr int OutOfMemoryErr = -20001;   // a working array could not be allocated
constexpr int CountBelowOneErr = -20003; // the element count is below 1
constexpr int CountBelowTwoErr = -20006; // the element count is below 2
constexpr int NotPowerOfTwoErr = -20009; // the element count is not a power of two
constexpr int UnknownWindowErr = -20101;     // the window number names no window
constexpr int AverageLengthErr = -20102;     // the number of blocks to average is outside 2..256
constexpr int UnknownMathOperationErr = -20103; // the math operation number names no operation
constexpr int NoPeakErr = -20104;            // the spectrum searched holds no peak there
