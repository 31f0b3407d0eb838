// The MIA panel: its close command follows the generation instruments' close protocol.
#include "mia.h"

#include "general.h"
#include "generator.h"

BENCH_CALLBACK OnOffMIA(int, int, int event, void *, int, int)
{
    if (event == EVENT_COMMIT)
        InchidePanouGenerare(mia, nullptr, &panelMIAIsHided);
    return 0;
}
