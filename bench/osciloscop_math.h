// The oscilloscope's math trace: both channels combined sample for sample (sum, either difference,
// product, one channel negated), drawn in its own colour at its own vertical scale and position over the
// channels' time axis, with its own measurements. Off at start.
#pragma once

#include "ui/userint.h"

// Panel "osciloscop.uir", panel 1: the math trace's controls.
constexpr int OSCILOSCOP_MATH_OPERATIE = 61;   // ring: off, ch1 + ch2, ch1 - ch2, ch2 - ch1, ch1 × ch2, -ch1, -ch2
constexpr int OSCILOSCOP_MATH_SCALA = 62;      // ring: vertical scale, as a channel's
constexpr int OSCILOSCOP_MATH_POZITIE = 63;    // numeric: vertical position, divisions
constexpr int OSCILOSCOP_MASURATORI_MATH = 64; // text: measurements of the math trace and its cursor ΔV

// Magenta: apart from channel 1's green, channel 2's yellow and the references' dimmed colours.
constexpr int CULOARE_MATH = 0xFF40FF;

struct SetariMath {
    int pornit;
    int operatie;   // TraceMathOperation
    double scala;   // units per division
    double pozitie; // divisions the trace is raised by
};

// The math trace's settings as the panel shows them.
SetariMath CitesteSetariMath(void);
// The math trace of x1 and x2 (n samples each) into `math`.
void CalculeazaMath(const SetariMath &setari, const double *x1, const double *x2, int n, double *math);
// The unit of the math trace's values: full scale, or full scale squared for the product.
const char *UnitateMath(const SetariMath &setari);
// "channel 1 + channel 2", ... for the graph's description and the CSV header.
const char *NumeMath(const SetariMath &setari);
