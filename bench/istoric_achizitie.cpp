// The recording's recent history (see istoric_achizitie.h): one ring per channel, written a block at a time.
// Each ring is stored twice over, every block written at its place and one ring's length further on, so the
// latest frames always lie in one piece and a read copies nothing.
#include "istoric_achizitie.h"

#include "osciloscop.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<double> inelCanal1;
std::vector<double> inelCanal2;
int capacitate = 0;
// Where the next frame goes (0 to capacitate - 1), and how many frames before it follow one another.
int pozitieScriere = 0;
int cadreContigue = 0;

void ScrieBloc(std::vector<double> &inel, const double *bloc)
{
    std::copy_n(bloc, LUNGIME_BLOC, inel.begin() + pozitieScriere);
    std::copy_n(bloc, LUNGIME_BLOC, inel.begin() + pozitieScriere + capacitate);
}

// The latest `cadre` frames of a ring, in one piece: they end one ring's length past the writing place.
const double *Ultimele(const std::vector<double> &inel, int cadre)
{
    return inel.data() + pozitieScriere + capacitate - cadre;
}

}  // namespace

void PastreazaIstoricAchizitie(int cadre)
{
    const int blocuri = (std::min(cadre, IstoricMaximCadre) + LUNGIME_BLOC - 1) / LUNGIME_BLOC;
    const int noua = std::max(blocuri, 3) * LUNGIME_BLOC;
    if (noua <= capacitate)
        return;
    const bool incepe = capacitate == 0;
    // The frames held move to the start of the larger rings, oldest first, and to their second copies.
    std::vector<double> nou1(2 * static_cast<size_t>(noua));
    std::vector<double> nou2(2 * static_cast<size_t>(noua));
    if (cadreContigue > 0) {
        std::copy_n(Ultimele(inelCanal1, cadreContigue), cadreContigue, nou1.begin());
        std::copy_n(Ultimele(inelCanal2, cadreContigue), cadreContigue, nou2.begin());
        std::copy_n(nou1.begin(), cadreContigue, nou1.begin() + noua);
        std::copy_n(nou2.begin(), cadreContigue, nou2.begin() + noua);
    }
    inelCanal1.swap(nou1);
    inelCanal2.swap(nou2);
    capacitate = noua;
    pozitieScriere = cadreContigue % capacitate;
    // A history started now begins with the blocks the acquisition buffers hold that follow one another.
    if (incepe && numarBlocuriAchizitionate > 0) {
        if (blocAchizContiguu && blocAnteriorContiguu && numarBlocuriAchizitionate > 2)
            AdaugaBlocInIstoric(bufferAchizAntepenultimCanal1, bufferAchizAntepenultimCanal2, 0);
        if (blocAchizContiguu && numarBlocuriAchizitionate > 1)
            AdaugaBlocInIstoric(bufferAchizAnteriorCanal1, bufferAchizAnteriorCanal2, cadreContigue > 0);
        AdaugaBlocInIstoric(bufferAchizCanal1, bufferAchizCanal2, cadreContigue > 0);
    }
}

void AdaugaBlocInIstoric(const double *canal1, const double *canal2, int urmeaza)
{
    if (capacitate == 0)
        return;
    // The ring is a whole number of blocks long, so a block never wraps.
    ScrieBloc(inelCanal1, canal1);
    ScrieBloc(inelCanal2, canal2);
    pozitieScriere = (pozitieScriere + LUNGIME_BLOC) % capacitate;
    cadreContigue = urmeaza ? std::min(cadreContigue + LUNGIME_BLOC, capacitate) : LUNGIME_BLOC;
}

int CadreContigueInIstoric(void) { return cadreContigue; }

int CitesteIstoric(int cadre, const double **canal1, const double **canal2)
{
    cadre = std::max(0, std::min(cadre, cadreContigue));
    *canal1 = capacitate ? Ultimele(inelCanal1, cadre) : nullptr;
    *canal2 = capacitate ? Ultimele(inelCanal2, cadre) : nullptr;
    return cadre;
}
