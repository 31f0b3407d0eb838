// The math trace's settings and arithmetic (see osciloscop_math.h); the screen draws it (osciloscop_afisare).
#include "osciloscop_math.h"

#include "general.h"
#include "osciloscop_afisare.h"
#include "trace_math.h"


namespace {

// Reads the math controls into one settings record, from which the trace, its unit and its name
// all follow. The names are indexed by operation, so their order must match the menu and the codes
// TraceMath takes.
const char *const numeOperatii[MATH_OPERATIONS] = {"channel 1 + channel 2", "channel 1 - channel 2",
                                                   "channel 2 - channel 1", "channel 1 × channel 2",
                                                   "-channel 1",            "-channel 2"};

}  // namespace

SetariMath CitesteSetariMath(void)
{
    // With math off the operation stays MATH_SUM.
    SetariMath setari{0, MATH_SUM, 0.0, 0.0};
    int scala = 0;
    int operatie = 0;
    GetCtrlVal(osciloscop, OSCILOSCOP_MATH_OPERATIE, &operatie);
    GetCtrlVal(osciloscop, OSCILOSCOP_MATH_SCALA, &scala);
    GetCtrlVal(osciloscop, OSCILOSCOP_MATH_POZITIE, &setari.pozitie);
    // Item 0 is "Math off"; the others list the operations in their order.
    setari.pornit = operatie >= 1 && operatie <= MATH_OPERATIONS;
    // Menu item 4 becomes operation 3, "channel 1 × channel 2".
    if (setari.pornit)
        setari.operatie = operatie - 1;
    setari.scala = ScalaVerticala(scala);
    return setari;
}

void CalculeazaMath(const SetariMath &setari, const double *x1, const double *x2, int n, double *math)
{
    // `math` needs room for `n` values.
    TraceMath(setari.operatie, x1, x2, n, math);
}

// Multiplying two full-scale values squares the unit; sums, differences and inversions keep it.
const char *UnitateMath(const SetariMath &setari) { return setari.operatie == MATH_PRODUCT ? "FS²" : "FS"; }

// The index is unchecked: `operatie` must stay below MATH_OPERATIONS, as CitesteSetariMath
// ensures.
const char *NumeMath(const SetariMath &setari) { return numeOperatii[setari.operatie]; }

