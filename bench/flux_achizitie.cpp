// The ring of the recording's latest frames (see flux_achizitie.h).
#include "flux_achizitie.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Empty until a display asks for frames: an instrument that draws one block at a time never needs them.
std::vector<double> inel1;
std::vector<double> inel2;
long long pozitie = 0;
long long inceputContiguu = 0;

// Copies `cadre` frames between the ring and a flat array, the ring's part starting at frame `inceput`, in
// at most two pieces where the ring wraps.
template <typename Copiaza>
void PeInel(long long inceput, int cadre, Copiaza copiaza)
{
    const int start = static_cast<int>(inceput % CADRE_FLUX);
    const int primaParte = std::min(cadre, CADRE_FLUX - start);
    copiaza(start, 0, primaParte);
    if (primaParte < cadre)
        copiaza(0, primaParte, cadre - primaParte);
}

}  // namespace

int RezervaFlux(void)
{
    if (!inel1.empty())
        return 0;
    try {
        inel1.assign(CADRE_FLUX, 0.0);
        inel2.assign(CADRE_FLUX, 0.0);
    } catch (const std::bad_alloc &) {
        inel1.clear();
        inel2.clear();
        return -1;
    }
    inceputContiguu = pozitie;
    return 0;
}

void AdaugaInFlux(const double *canal1, const double *canal2, int cadre, int urmeaza)
{
    cadre = std::clamp(cadre, 0, CADRE_FLUX);
    if (!urmeaza)
        inceputContiguu = pozitie;
    if (!inel1.empty()) {
        PeInel(pozitie, cadre, [&](int inel, int bloc, int numar) {
            std::memcpy(inel1.data() + inel, canal1 + bloc, sizeof(double) * static_cast<size_t>(numar));
            std::memcpy(inel2.data() + inel, canal2 + bloc, sizeof(double) * static_cast<size_t>(numar));
        });
    }
    pozitie += cadre;
    if (inel1.empty())
        inceputContiguu = pozitie;
    inceputContiguu = std::max(inceputContiguu, pozitie - CADRE_FLUX);
}

long long PozitieFlux(void)
{
    return pozitie;
}

long long InceputContiguuFlux(void)
{
    return inceputContiguu;
}

int CitesteFlux(int canal, long long inceput, int cadre, double *destinatie)
{
    if (cadre < 0 || inceput < inceputContiguu || inceput + cadre > pozitie)
        return -1;
    const std::vector<double> &inel = canal == 2 ? inel2 : inel1;
    PeInel(inceput, cadre, [&](int dinInel, int inBloc, int numar) {
        std::memcpy(destinatie + inBloc, inel.data() + dinInel, sizeof(double) * static_cast<size_t>(numar));
    });
    return 0;
}
