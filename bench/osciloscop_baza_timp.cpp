// The oscilloscope's time base (see osciloscop_baza_timp.h).
#include "osciloscop_baza_timp.h"

#include "general.h"
#include "osciloscop.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr int DIVIZIUNI = 10;
// Milliseconds per division of the ring's items after "By zoom".
constexpr double PASI_MS[] = {0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10, 20, 50, 100, 200, 500, 1000};
constexpr int NUMAR_PASI = static_cast<int>(std::size(PASI_MS));
// Roll mode needs screens of at least this many ms per division.
constexpr double RULARE_DE_LA_MS = 100.0;

int PasAles()
{
    int item = 0;
    GetCtrlVal(osciloscop, OSCILOSCOP_BAZA_TIMP, &item);
    return item >= 1 && item <= NUMAR_PASI ? item : 0;
}

double ZoomPas(int item)
{
    return EsantioaneLaZoom(1.0) / (PASI_MS[item - 1] / 1000.0 * RATA_ESANTIONARE * DIVIZIUNI);
}

int RulareDisponibila(int item) { return item && PASI_MS[item - 1] >= RULARE_DE_LA_MS ? 1 : 0; }

double MsPeDiviziuneLaZoom(double zoom) { return EsantioaneLaZoom(zoom) / RATA_ESANTIONARE * 1000.0 / DIVIZIUNI; }

void AlegePas(int item)
{
    SetCtrlVal(osciloscop, OSCILOSCOP_BAZA_TIMP, item);
    SeteazaBazaTimpOsc(osciloscop, OSCILOSCOP_BAZA_TIMP, EVENT_COMMIT, nullptr, 0, 0);
}

// The step beside what is shown now: the next one slower (`directie` 1) or faster (-1) than it; from each
// channel's zoom, the first step beyond channel 1's time per division.
int PasAlaturat(int directie)
{
    const int item = PasAles();
    if (item != 0)
        return std::clamp(item + directie, 1, NUMAR_PASI);
    double zoom = 1.0;
    GetCtrlVal(osciloscop, OSCILOSCOP_ZOOM_CANAL1, &zoom);
    const double acum = MsPeDiviziuneLaZoom(std::max(zoom, 1.0));
    if (directie > 0) {
        for (int pas = 1; pas <= NUMAR_PASI; pas++)
            if (PASI_MS[pas - 1] > acum)
                return pas;
        return NUMAR_PASI;
    }
    for (int pas = NUMAR_PASI; pas >= 1; pas--)
        if (PASI_MS[pas - 1] < acum)
            return pas;
    return 1;
}

}  // namespace

double EsantioaneLaZoom(double zoom) { return LUNGIME_BLOC / zoom; }

double ZoomBazaTimp(void)
{
    const int item = PasAles();
    return item ? ZoomPas(item) : 0.0;
}

int RulareActiva(void)
{
    const int item = PasAles();
    int rulare = 0;
    GetCtrlVal(osciloscop, OSCILOSCOP_RULARE, &rulare);
    return RulareDisponibila(item) && rulare ? 1 : 0;
}

BENCH_CALLBACK SeteazaBazaTimpOsc(int, int, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    const int item = PasAles();
    for (int control : {OSCILOSCOP_ZOOM_CANAL1, OSCILOSCOP_ZOOM_CANAL2}) {
        SetCtrlAttribute(osciloscop, control, ATTR_DIMMED, item != 0);
        double zoom = 1.0;
        GetCtrlVal(osciloscop, control, &zoom);
        // Back to each channel's zoom, a zoom below 1 (a step's) gives the whole block again.
        if (item != 0)
            SetCtrlVal(osciloscop, control, ZoomPas(item));
        else if (zoom < 1.0)
            SetCtrlVal(osciloscop, control, 1.0);
    }
    SetCtrlAttribute(osciloscop, OSCILOSCOP_RULARE, ATTR_DIMMED, !RulareDisponibila(item));
    return 0;
}

BENCH_CALLBACK SeteazaZoomOsc(int, int control, int event, void *, int, int)
{
    if (event != EVENT_COMMIT || PasAles() != 0)
        return 0;
    double zoom = 1.0;
    GetCtrlVal(osciloscop, control, &zoom);
    if (zoom < 1.0)
        SetCtrlVal(osciloscop, control, 1.0);
    return 0;
}

BENCH_CALLBACK BazaTimpMaiRapidaOsc(int, int, int event, void *, int, int)
{
    if (event == EVENT_COMMIT)
        AlegePas(PasAlaturat(-1));
    return 0;
}

BENCH_CALLBACK BazaTimpMaiLentaOsc(int, int, int event, void *, int, int)
{
    if (event == EVENT_COMMIT)
        AlegePas(PasAlaturat(1));
    return 0;
}
