// The AM signal generator: modulating signal (or carrier) on channel 1, the modulated signal on channel 2.
// Both frequencies are held at whole periods per buffer, the carrier at a whole multiple of the
// modulating frequency, so the looped buffer repeats without a seam.
#include "ma.h"

#include "Wavora.h"
#include "arrays.h"
#include "calibrare.h"
#include "general.h"
#include "rezolutie.h"
#include "synthesis.h"

namespace {

constexpr double AmplitudineModulatoareMA = 1.0;

double frecventaModulatoareMA = 107.67;
double frecventaPurtatoareMA = 1033.59;
double amplitudinePurtatoareMA = 0.5;
int formaModulatoareMA = SEMNAL_SINUS;
double factorUmplereMA = 50.0;
double indiceModulatieMA = 0.5;
int purtatoareSuprimataMA = 0;
int numarPerioadeModulatoareMA = 0;
int numarPerioadePurtatoareMA = 0;

// Working buffers of ordinary AM: the constant 1, then 1 + m * modulating signal; and m * modulating.
double unuPlusModulatie[NumarEsantioaneGenerare];
double modulatieScalata[NumarEsantioaneGenerare];

const double *BufferCanal1()
{
    return msaup ? purtatoare : modulatoare;
}

// The display tick's work: the hold switches are read, and each graph not held shows the buffer its
// channel plays while the generator runs. The channel-1 source is the one the last generation step read,
// so graph 1 changes with the sound, not before it.
void AfiseazaMA()
{
    GetCtrlVal(ma, MA_ASC_CANAL1, &ascMA1);
    GetCtrlVal(ma, MA_ASC_CANAL2, &ascMA2);
    if (MAEnable && ascMA1 == 0)
        DeseneazaBufferGenerare(ma, MA_GRAPH_CANAL1, BufferCanal1(), &handleGraphCanalMA1);
    if (MAEnable && ascMA2 == 0)
        DeseneazaBufferGenerare(ma, MA_GRAPH_CANAL2, semnal_modulat, &handleGraphCanalMA2);
}

// The generation tick's work, also done by a start: the buffers are rebuilt from the panel and handed to
// the output; a change of sound shows on the graphs at once.
void GenereazaSemnalMA()
{
    GetCtrlVal(ma, MA_MSAUP, &msaup);
    PregatireSemnalMAGenerare(formaModulatoareMA, modulatoare, semnal_modulat, factorUmplereMA);
    if (RedaBuffereleGenerare(numarIteratiiGenerareMA, BufferCanal1(), semnal_modulat))
        AfiseazaMA();
}

} // namespace

double modulatoare[NumarEsantioaneGenerare];
double semnal_modulat[NumarEsantioaneGenerare];
double purtatoare[NumarEsantioaneGenerare];

int MAEnable = 0;
int numarIteratiiGenerareMA = -1;
int handleGraphCanalMA1 = -1;
int handleGraphCanalMA2 = -1;
int ascMA1 = 0;
int ascMA2 = 0;
int msaup = 0;

void ArataStareaMA()
{
    ArataStareaGenerarii(ma, MA_START_STOP, MA_STARE, MA_STARE_IESIRE, MAEnable);
}

void PregatireSemnalMAGenerare(int forma, double *modulatoareBuffer, double *modulatBuffer, double factorUmplere)
{
    numarPerioadeModulatoareMA = CitesteFrecventaCuantificata(ma, MA_FRECVENTA_MODULATOARE, &frecventaModulatoareMA);
    numarPerioadePurtatoareMA = CitestePurtatoareCuantificata(ma, MA_FRECVENTA_PURTATOARE, &frecventaPurtatoareMA,
                                                              frecventaModulatoareMA, numarPerioadeModulatoareMA);

    const double fm = frecventaModulatoareMA / RataEsantionareGenerare;
    double fazaModulatoare = 0.0;
    switch (forma) {
    case SEMNAL_SINUS:
        SineWave(NumarEsantioaneGenerare, AmplitudineModulatoareMA, fm, &fazaModulatoare, modulatoareBuffer);
        break;
    case SEMNAL_TRIUNGHI:
        TriangleWave(NumarEsantioaneGenerare, AmplitudineModulatoareMA, fm, &fazaModulatoare, modulatoareBuffer);
        break;
    case SEMNAL_DREPTUNGHI:
        SquareWave(NumarEsantioaneGenerare, AmplitudineModulatoareMA, fm, &fazaModulatoare, factorUmplere,
                   modulatoareBuffer);
        break;
    default:
        return;
    }

    double fazaPurtatoare = 0.0;
    SineWave(NumarEsantioaneGenerare, amplitudinePurtatoareMA, frecventaPurtatoareMA / RataEsantionareGenerare,
             &fazaPurtatoare, purtatoare);

    GetCtrlVal(ma, MA_PURTATOARE_SUPRIMATA, &purtatoareSuprimataMA);
    if (purtatoareSuprimataMA) {
        Mul1D(modulatoareBuffer, purtatoare, NumarEsantioaneGenerare, modulatBuffer);
        return;
    }
    // (1 + m * modulating) * carrier, keeping the modulating buffer at its own amplitude.
    Set1D(unuPlusModulatie, NumarEsantioaneGenerare, 1.0);
    LinEv1D(modulatoareBuffer, NumarEsantioaneGenerare, indiceModulatieMA, 0.0, modulatieScalata);
    Add1D(unuPlusModulatie, modulatieScalata, NumarEsantioaneGenerare, unuPlusModulatie);
    Mul1D(unuPlusModulatie, purtatoare, NumarEsantioaneGenerare, modulatBuffer);
}

// The carrier control stays usable once a modulating frequency exists to quantise it against.
BENCH_CALLBACK SeteazaFrecventaModulatoareiMA(int, int, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    SetCtrlAttribute(ma, MA_FRECVENTA_PURTATOARE, ATTR_DIMMED, 0);
    numarPerioadeModulatoareMA = CitesteFrecventaCuantificata(ma, MA_FRECVENTA_MODULATOARE, &frecventaModulatoareMA);
    return 0;
}

BENCH_CALLBACK SeteazaFrecventaPurtatoareiMA(int, int, int event, void *, int, int)
{
    if (event == EVENT_COMMIT)
        numarPerioadePurtatoareMA = CitestePurtatoareCuantificata(
            ma, MA_FRECVENTA_PURTATOARE, &frecventaPurtatoareMA, frecventaModulatoareMA, numarPerioadeModulatoareMA);
    return 0;
}

BENCH_CALLBACK SeteazaAmplPurtMA(int, int, int event, void *, int, int)
{
    if (event == EVENT_COMMIT)
        GetCtrlVal(ma, MA_AMPL_PURT, &amplitudinePurtatoareMA);
    return 0;
}

BENCH_CALLBACK SeteazaIndiceModulatieMA(int, int, int event, void *, int, int)
{
    if (event == EVENT_COMMIT)
        GetCtrlVal(ma, MA_INDICE_MODULATIE, &indiceModulatieMA);
    return 0;
}

BENCH_CALLBACK SeteazaFactorUmplereMA(int, int, int event, void *, int, int)
{
    if (event == EVENT_COMMIT)
        GetCtrlVal(ma, MA_FACTOR_UMPLERE, &factorUmplereMA);
    return 0;
}

BENCH_CALLBACK SeteazaFormaModulatoareiMA(int, int, int event, void *, int, int)
{
    if (event == EVENT_COMMIT)
        GetCtrlVal(ma, MA_FORMA_MODULATOARE, &formaModulatoareMA);
    return 0;
}

BENCH_CALLBACK StartStopGenMA(int, int, int event, void *, int, int)
{
    if (event == EVENT_COMMIT)
        ComutaGenerarea(&MAEnable, ma, MA_START_STOP, MA_STARE, MA_STARE_IESIRE, GenereazaSemnalMA);
    return 0;
}

BENCH_CALLBACK CallTimeGenMA(int, int, int event, void *, int, int)
{
    if (event == EVENT_TIMER_TICK && MAEnable)
        GenereazaSemnalMA();
    return 0;
}

BENCH_CALLBACK CallTimerAfisGenMA(int, int, int event, void *, int, int)
{
    if (event == EVENT_TIMER_TICK) {
        AfiseazaMA();
        ArataStareaMA();
        ArataRezolutia(ma, MA_REZOLUTIE, RezolutieAleasa());
        // Amplitudes in volts when calibrated, following the fields and the calibration panel.
        ArataVoltiAmplitudine(ma, MA_AMPL_PURT, MA_VOLTI_PURT, 2);
    }
    return 0;
}

BENCH_CALLBACK OnOffMA(int, int, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    InchidePanouGenerare(ma, &MAEnable, &panelMAIsHided);
    ArataStareaMA();
    return 0;
}
