// The oscilloscope: block acquisition into the shared buffers, frequency measurement from crossings of each
// channel's DC level, and the display tick that has the latest block drawn (osciloscop_afisare).
#include "osciloscop.h"

#include "Wavora.h"
#include "analizor.h"
#include "arrays.h"
#include "flux_achizitie.h"
#include "general.h"
#include "osciloscop_afisare.h"
#include "stare_dispozitive.h"
#include "statistics.h"

#include <iterator>

short bufferAchizBinCanal1[LUNGIME_BLOC];
short bufferAchizBinCanal2[LUNGIME_BLOC];
double bufferAchizCanal1[LUNGIME_BLOC];
double bufferAchizCanal2[LUNGIME_BLOC];
double frecventaAchizCanal1;
double frecventaAchizCanal2;
int achizitieEnable = 0;
double bufferAchizAnteriorCanal1[LUNGIME_BLOC];
double bufferAchizAnteriorCanal2[LUNGIME_BLOC];
int blocAchizContiguu = 0;
double bufferAchizAntepenultimCanal1[LUNGIME_BLOC];
double bufferAchizAntepenultimCanal2[LUNGIME_BLOC];
int blocAnteriorContiguu = 0;
int numarBlocuriAchizitionate = 0;

namespace {

const Rezolutie *rezolutieBloc = &RezolutieDe(BITI_ESANTION);

// 1 from the start of a continuous recording until its first block is taken.
int inregistrareNoua = 1;

// What the display tick last read from the panel, and the period counts it last measured.
int modXY = 0;
int ascundeEcran = 0;
int numarPerioadeCanal1 = 0;
int numarPerioadeCanal2 = 0;

int NumarTreceriNivel(const double *x)
{
    double ac = 0.0;
    double dc = 0.0;
    ACDCEstimator(x, LUNGIME_BLOC, &ac, &dc);
    int treceri = 0;
    for (int i = 0; i < LUNGIME_BLOC - 1; i++)
        if ((x[i] - dc) * (x[i + 1] - dc) < 0.0)
            treceri++;
    return treceri;
}

} // namespace

int AchizitioneazaBloc(void)
{
    if (!PregatesteIntrarea())
        return 0;
    // A recording that starts here follows no block held in the buffers.
    if (wiStartContinuous(LUNGIME_BLOC, BLOCURI_IN_COADA) == 0)
        inregistrareNoua = 1;
    int cadreInregistrate = 0;
    int cadrePierdute = 0;
    wiReadContinuous(&cadreInregistrate, &cadrePierdute, bufferAchizBinCanal1, bufferAchizBinCanal2);
    if (cadreInregistrate == 0)
        return 0;
    PrimesteBlocAchizitionat(inregistrareNoua == 0 && cadrePierdute == 0 ? 1 : 0);
    inregistrareNoua = 0;
    return 1;
}

void PrimesteBlocAchizitionat(int urmeaza)
{
    Copy1D(bufferAchizAnteriorCanal1, LUNGIME_BLOC, bufferAchizAntepenultimCanal1);
    Copy1D(bufferAchizAnteriorCanal2, LUNGIME_BLOC, bufferAchizAntepenultimCanal2);
    Copy1D(bufferAchizCanal1, LUNGIME_BLOC, bufferAchizAnteriorCanal1);
    Copy1D(bufferAchizCanal2, LUNGIME_BLOC, bufferAchizAnteriorCanal2);
    // A change of resolution closes the input at once, so every block taken is in the resolution chosen.
    rezolutieBloc = &RezolutieAleasa();
    wiScale(LUNGIME_BLOC, rezolutieBloc->biti, 1.0, 0.0, bufferAchizBinCanal1, bufferAchizCanal1);
    wiScale(LUNGIME_BLOC, rezolutieBloc->biti, 1.0, 0.0, bufferAchizBinCanal2, bufferAchizCanal2);
    AdaugaInFlux(bufferAchizCanal1, bufferAchizCanal2, LUNGIME_BLOC, urmeaza);
    blocAnteriorContiguu = blocAchizContiguu;
    blocAchizContiguu = urmeaza ? 1 : 0;
    numarBlocuriAchizitionate++;
}

const Rezolutie &RezolutieBlocAchizitionat(void) { return *rezolutieBloc; }

void AfiseazaBloculNou(void)
{
    if (osciloscop > 0 && ResetTimer(osciloscop, OSCILOSCOP_TIMER_AFIS) == 1)
        CallTimerAfisOsc(osciloscop, OSCILOSCOP_TIMER_AFIS, EVENT_TIMER_TICK, nullptr, 0, 0);
    if (analizor > 0 && ResetTimer(analizor, ANALIZOR_TIMER_AFIS) == 1)
        CallTimerAfisAnalizor(analizor, ANALIZOR_TIMER_AFIS, EVENT_TIMER_TICK, nullptr, 0, 0);
}

void InchideInstrumentAchizitie(int panel, int launcher, int *panelIsHided)
{
    wiStopRecord(IDTaskAchizitie);
    wiClose();
    SetCtrlAttribute(bench, launcher, ATTR_DIMMED, 0);
    HidePanel(panel);
    *panelIsHided = 1;
}

void CalculNumarPerioadeAchizitionate(const double *canal1, const double *canal2, int *numarPerioadeCanal1,
                                      int *numarPerioadeCanal2)
{
    *numarPerioadeCanal1 = NumarTreceriNivel(canal1) / 2 + 1;
    *numarPerioadeCanal2 = NumarTreceriNivel(canal2) / 2 + 1;
}

BENCH_CALLBACK CallTimerAchizOsc(int, int, int event, void *, int, int)
{
    if (event != EVENT_TIMER_TICK)
        return 0;
    const int blocNou = AchizitioneazaBloc();
    achizitieEnable = 1;
    // Each block is drawn as soon as it is taken, once, rather than at the display timer's next tick.
    if (blocNou)
        AfiseazaBloculNou();
    return 0;
}

BENCH_CALLBACK CallTimerAfisOsc(int, int, int event, void *, int, int)
{
    if (event != EVENT_TIMER_TICK)
        return 0;
    ArataRezolutia(osciloscop, OSCILOSCOP_REZOLUTIE, RezolutieAleasa());
    // An input that is not delivering leaves the last trace up, its readouts dimmed and the reason shown.
    static const int citiri[] = {OSCILOSCOP_FRECVENTA_CANAL1, OSCILOSCOP_FRECVENTA_CANAL2,
                                 OSCILOSCOP_MASURATORI_CANAL1, OSCILOSCOP_MASURATORI_CANAL2,
                                 OSCILOSCOP_CITIRE_CURSOARE, OSCILOSCOP_STARE_DECLANSARE};
    if (!ArataLivrarea(osciloscop, OSCILOSCOP_STARE_INTRARE, "Input", MotivIntrare(), citiri, std::size(citiri)))
        return 0;
    GetCtrlVal(osciloscop, OSCILOSCOP_ASC_ECRAN, &ascundeEcran);
    GetCtrlVal(osciloscop, OSCILOSCOP_MOD_XY, &modXY);

    // Measured on every tick, frozen or not, so the globals always describe the latest block.
    CalculNumarPerioadeAchizitionate(bufferAchizCanal1, bufferAchizCanal2, &numarPerioadeCanal1,
                                     &numarPerioadeCanal2);
    frecventaAchizCanal1 = RATA_ESANTIONARE * numarPerioadeCanal1 / LUNGIME_BLOC;
    frecventaAchizCanal2 = RATA_ESANTIONARE * numarPerioadeCanal2 / LUNGIME_BLOC;

    if (ascundeEcran != 0)
        return 0;
    if (modXY == 0)
        AfiseazaBlocYT(frecventaAchizCanal1, frecventaAchizCanal2);
    else
        AfiseazaBlocXY();
    return 0;
}

BENCH_CALLBACK OnOffOsciloscop(int, int, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    InchideInstrumentAchizitie(osciloscop, GENERAL_OSCILOSCOP, &panelOsciloscopIsHided);
    achizitieEnable = 0;
    return 0;
}
