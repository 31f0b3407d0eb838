// SetSpectrogramRows, RefreshSpectrogram and SetSpectrogramRange: the operations on spectrogram controls.
#include "benchspectrogram.h"
#include "panel_registry.h"

namespace {

// Sets `spectrogram` and returns 0, or returns a negative code that callers pass on before using
// the pointer.
int findSpectrogram(int panel, int control, BenchSpectrogram *&spectrogram)
{
    if (!findPanel(panel))
        return UIEInvalidPanel;
    spectrogram = qobject_cast<BenchSpectrogram *>(findControl(panel, control));
    if (spectrogram)
        return 0;
    // The cast gives null both for a missing control and for one of another class, so a second
    // lookup tells the two apart.
    return findControl(panel, control) ? UIEWrongControlKind : UIEInvalidControl;
}

}  // namespace

int SetSpectrogramRows(int panel, int control, const SpectrogramRows *rows)
{
    BenchSpectrogram *spectrogram = nullptr;
    if (const int status = findSpectrogram(panel, control, spectrogram))
        return status;
    spectrogram->setRows(rows);
    return 0;
}

int RefreshSpectrogram(int panel, int control)
{
    BenchSpectrogram *spectrogram = nullptr;
    if (const int status = findSpectrogram(panel, control, spectrogram))
        return status;
    spectrogram->refresh();
    return 0;
}

int SetSpectrogramRange(int panel, int control, double floorDb, double ceilingDb)
{
    BenchSpectrogram *spectrogram = nullptr;
    if (const int status = findSpectrogram(panel, control, spectrogram))
        return status;
    // Written as a negation so that a NaN bound is refused along with equal or reversed ones: -60
    // and -60 gives UIEBadArgument, and the old range stays.
    if (!(floorDb < ceilingDb))
        return UIEBadArgument;
    spectrogram->setColourRange(floorDb, ceilingDb);
    return 0;
}
