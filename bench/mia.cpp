// The MIA panel: its close command follows the generation instruments' close protocol.
#include "mia.h"

#include "general.h"
#include "generator.h"
#include "ma.h"
#include "mfmp.h"

// Closing stops the generation output. The generators are switched off as well: a generator left on
// would start the output again at its next generation tick.
BENCH_CALLBACK OnOffMIA(int, int, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    InchidePanouGenerare(mia, nullptr, &panelMIAIsHided);
    generationEnable = 0;
    MAEnable = 0;
    MFMPEnable = 0;
    ArataStareaGenerator();
    ArataStareaMA();
    ArataStareaMFMP();
    return 0;
}
