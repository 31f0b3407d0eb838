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
int capacitate = 0;
long long pozitie = 0;
long long inceputContiguu = 0;

// Copies `cadre` frames between the ring and a flat array, the ring's part starting at frame `inceput`, in
// at most two pieces where the ring wraps.
template <typename Copiaza>
void PeInel(long long inceput, int cadre, Copiaza copiaza)
{
    const int start = static_cast<int>(inceput % capacitate);
    const int primaParte = std::min(cadre, capacitate - start);
    copiaza(start, 0, primaParte);
    if (primaParte < cadre)
        copiaza(0, primaParte, cadre - primaParte);
}

}  // namespace

int PastreazaFlux(int cadre)
{
    const int noua = std::min(cadre, CADRE_FLUX_MAXIM);
    if (noua <= capacitate)
        return 0;
    std::vector<double> nou1;
    std::vector<double> nou2;
    try {
        nou1.assign(static_cast<size_t>(noua), 0.0);
        nou2.assign(static_cast<size_t>(noua), 0.0);
    } catch (const std::bad_alloc &) {
        return -1;
    }
    // The frames held move to their places in the longer ring.
    const long long primul = capacitate ? inceputContiguu : pozitie;
    const int held = static_cast<int>(pozitie - primul);
    const int vechea = capacitate;
    std::vector<double> vechi1 = std::move(inel1);
    std::vector<double> vechi2 = std::move(inel2);
    inel1.swap(nou1);
    inel2.swap(nou2);
    for (int i = 0; i < held; i++) {
        const size_t din = static_cast<size_t>((primul + i) % vechea);
        const size_t in = static_cast<size_t>((primul + i) % noua);
        inel1[in] = vechi1[din];
        inel2[in] = vechi2[din];
    }
    capacitate = noua;
    inceputContiguu = primul;
    return 0;
}

int RezervaFlux(void)
{
    return PastreazaFlux(CADRE_FLUX);
}

void AdaugaInFlux(const double *canal1, const double *canal2, int cadre, int urmeaza)
{
    cadre = std::clamp(cadre, 0, CADRE_FLUX_MAXIM);
    if (!urmeaza)
        inceputContiguu = pozitie;
    if (capacitate > 0) {
        // A block longer than the ring leaves its latest frames in it.
        const int sarite = std::max(cadre - capacitate, 0);
        PeInel(pozitie + sarite, cadre - sarite, [&](int inel, int bloc, int numar) {
            std::memcpy(inel1.data() + inel, canal1 + sarite + bloc, sizeof(double) * static_cast<size_t>(numar));
            std::memcpy(inel2.data() + inel, canal2 + sarite + bloc, sizeof(double) * static_cast<size_t>(numar));
        });
    }
    pozitie += cadre;
    if (capacitate == 0)
        inceputContiguu = pozitie;
    inceputContiguu = std::max(inceputContiguu, pozitie - capacitate);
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
    if (cadre == 0)
        return 0;
    const std::vector<double> &inel = canal == 2 ? inel2 : inel1;
    PeInel(inceput, cadre, [&](int dinInel, int inBloc, int numar) {
        std::memcpy(destinatie + inBloc, inel.data() + dinInel, sizeof(double) * static_cast<size_t>(numar));
    });
    return 0;
}
