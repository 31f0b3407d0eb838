// The sound's resolution (see rezolutie.h).
#include "rezolutie.h"

#include "ui/userint.h"

#include <map>
#include <utility>

namespace {

// 8 bits: a step is 1/127 FS, the third decimal resolves it; the floors lie well below what 8 bits
// hold (the quantisation noise of a bin sits near -78 dBFS and 1e-9 FS²). 16 bits: a step is 1/32767 FS,
// 48 dB finer, and so are the floors.
constexpr Rezolutie Opt{8, 127.0, 3, 3, -140.0, 1e-10, "8 bits"};
constexpr Rezolutie Saisprezece{16, 32767.0, 5, 5, -190.0, 1e-15, "16 bits"};

const Rezolutie *aleasa = &Opt;

// What each indicator shows, by panel and control.
std::map<std::pair<int, int>, int> aratate;

}  // namespace

const Rezolutie &RezolutieDe(int biti) { return biti == 16 ? Saisprezece : Opt; }

const Rezolutie &RezolutieAleasa() { return *aleasa; }

int AlegeBitii(int biti)
{
    const Rezolutie *noua = &RezolutieDe(biti);
    if (noua == aleasa)
        return 0;
    aleasa = noua;
    return 1;
}

void ArataRezolutia(int panel, int indicator, const Rezolutie &rezolutie)
{
    if (panel <= 0)
        return;
    int &aratata = aratate[{panel, indicator}];
    if (aratata == rezolutie.biti)
        return;
    aratata = rezolutie.biti;
    SetCtrlVal(panel, indicator, rezolutie.text);
}
