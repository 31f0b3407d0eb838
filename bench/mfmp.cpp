// The FM/PM signal generator: the modulating sine on channel 1, Ac * cos(2 pi fc t + index * modulating)
// on channel 2. Both frequencies are held at whole periods per buffer, the carrier at a whole multiple of
// the modulating frequency, so the looped buffer repeats without a seam.
#include "mfmp.h"

#include <cmath>

#include "Wavora.h"
#include "arrays.h"
#include "calibrare.h"
#include "general.h"
#include "rezolutie.h"
#include "generator.h"
#include "ma.h"
#include "synthesis.h"

namespace {

constexpr double FazaStartFM = 270.0;  // the modulating sine starts as -cos in frequency modulation
constexpr double FazaStartPM = 0.0;
constexpr double FactorUmplereMFMP = 50.0;  // handed to the preparation, which has no use for it

double frecventaModulatoareMFMP = 107.67;
double frecventaPurtatoareMFMP = 1033.59;
double amplitudinePurtatoareMFMP = 1.0;
double amplitudineModulatoareMFMP = 1.0;
double kfkphiMFMP = 100.0;
double indiceModulatieMFMP = 0.148;
int tipModulatieMFMP = 0;  // 0 frequency modulation, non-zero phase modulation
int numarPerioadeModulatoareMFMP = 6;
int numarPerioadePurtatoareMFMP = 0;

// Time axis over the buffer, carrier phase, and phase deviation.
double axaTimp[NumarEsantioaneGenerare];
double fazaPurtatoare[NumarEsantioaneGenerare];
double deviatieFaza[NumarEsantioaneGenerare];

// beta = k * Am, divided by 2 pi fm in frequency modulation; shown on the index indicator.
void CalculeazaIndiceModulatie()
{
    indiceModulatieMFMP = kfkphiMFMP * amplitudineModulatoareMFMP;
    GetCtrlVal(mfmp, MFMP_MF_MP, &tipModulatieMFMP);
    if (tipModulatieMFMP == 0)
        indiceModulatieMFMP = indiceModulatieMFMP / (DoiPiMFMP * frecventaModulatoareMFMP);
    SetCtrlVal(mfmp, MFMP_INDICE_MODULATIE, indiceModulatieMFMP);
}

// The display tick's work: the hold switches are read, and each graph not held shows its buffer while
// the generator runs.
void AfiseazaMFMP()
{
    GetCtrlVal(mfmp, MFMP_ASC_CANAL1, &ascMFMP1);
    GetCtrlVal(mfmp, MFMP_ASC_CANAL2, &ascMFMP2);
    if (MFMPEnable && ascMFMP1 == 0)
        DeseneazaBufferGenerare(mfmp, MFMP_GRAPH_CANAL1, modulatoare, &handleGraphCanalMFMP1);
    if (MFMPEnable && ascMFMP2 == 0)
        DeseneazaBufferGenerare(mfmp, MFMP_GRAPH_CANAL2, semnal_modulat, &handleGraphCanalMFMP2);
}

// The generation tick's work, also done by a start: the buffers are rebuilt from the panel and handed to
// the output; a change of sound shows on the graphs at once.
void GenereazaSemnalMFMP()
{
    PregatireSemnalMFMPGenerare(SEMNAL_SINUS, modulatoare, semnal_modulat, FactorUmplereMFMP);
    if (RedaBuffereleGenerare(numarIteratiiGenerareMFMP, modulatoare, semnal_modulat))
        AfiseazaMFMP();
}

} // namespace

int MFMPEnable = 0;
int numarIteratiiGenerareMFMP = -1;
int handleGraphCanalMFMP1 = -1;
int handleGraphCanalMFMP2 = -1;
int ascMFMP1 = 0;
int ascMFMP2 = 0;

void ArataStareaMFMP()
{
    ArataStareaGenerarii(mfmp, MFMP_START_STOP, MFMP_STARE, MFMP_STARE_IESIRE, MFMPEnable);
}

void PregatireSemnalMFMPGenerare(int forma, double *modulatoareBuffer, double *modulatBuffer,
                                 double /*factorUmplere: no square shape here*/)
{
    numarPerioadeModulatoareMFMP =
        CitesteFrecventaCuantificata(mfmp, MFMP_FRECVENTA_MODULATOARE, &frecventaModulatoareMFMP);
    numarPerioadePurtatoareMFMP =
        CitestePurtatoareCuantificata(mfmp, MFMP_FRECVENTA_PURTATOARE, &frecventaPurtatoareMFMP,
                                      frecventaModulatoareMFMP, numarPerioadeModulatoareMFMP);
    CalculeazaIndiceModulatie();
    if (forma != SEMNAL_SINUS)
        return;

    double faza = tipModulatieMFMP == 0 ? FazaStartFM : FazaStartPM;
    SineWave(NumarEsantioaneGenerare, amplitudineModulatoareMFMP, frecventaModulatoareMFMP / RataEsantionareGenerare,
             &faza, modulatoareBuffer);

    // One sample apart over the buffer's length (nm / fm seconds): the last point lies one sample before
    // the buffer's end, so the next pass continues the carrier's phase without repeating one.
    const double durataBuffer = numarPerioadeModulatoareMFMP / frecventaModulatoareMFMP;
    Ramp(NumarEsantioaneGenerare, 0.0, durataBuffer * (NumarEsantioaneGenerare - 1) / NumarEsantioaneGenerare,
         axaTimp);
    LinEv1D(axaTimp, NumarEsantioaneGenerare, DoiPiMFMP * frecventaPurtatoareMFMP, 0.0, fazaPurtatoare);
    LinEv1D(modulatoareBuffer, NumarEsantioaneGenerare, indiceModulatieMFMP, 0.0, deviatieFaza);
    Add1D(fazaPurtatoare, deviatieFaza, NumarEsantioaneGenerare, modulatBuffer);
    for (int i = 0; i < NumarEsantioaneGenerare; i++)
        modulatBuffer[i] = std::cos(modulatBuffer[i]) * amplitudinePurtatoareMFMP;
}

// The carrier control stays usable once a modulating frequency exists to quantise it against.
BENCH_CALLBACK SeteazaFrecventaModulatoareiMFMP(int, int, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    SetCtrlAttribute(mfmp, MFMP_FRECVENTA_PURTATOARE, ATTR_DIMMED, 0);
    numarPerioadeModulatoareMFMP =
        CitesteFrecventaCuantificata(mfmp, MFMP_FRECVENTA_MODULATOARE, &frecventaModulatoareMFMP);
    CalculeazaIndiceModulatie();
    return 0;
}

BENCH_CALLBACK SeteazaFrecventaPurtatoareiMFMP(int, int, int event, void *, int, int)
{
    if (event == EVENT_COMMIT)
        numarPerioadePurtatoareMFMP =
            CitestePurtatoareCuantificata(mfmp, MFMP_FRECVENTA_PURTATOARE, &frecventaPurtatoareMFMP,
                                          frecventaModulatoareMFMP, numarPerioadeModulatoareMFMP);
    return 0;
}

BENCH_CALLBACK SeteazaAmplPurtMFMP(int, int, int event, void *, int, int)
{
    if (event == EVENT_COMMIT)
        GetCtrlVal(mfmp, MFMP_AMPL_PURT, &amplitudinePurtatoareMFMP);
    return 0;
}

BENCH_CALLBACK SeteazaAmplModMFMP(int, int, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    GetCtrlVal(mfmp, MFMP_AMPL_MOD, &amplitudineModulatoareMFMP);
    CalculeazaIndiceModulatie();
    return 0;
}

BENCH_CALLBACK SeteazaKFKPHI(int, int, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    GetCtrlVal(mfmp, MFMP_KFKPHI, &kfkphiMFMP);
    CalculeazaIndiceModulatie();
    return 0;
}

BENCH_CALLBACK StartStopGenMFMP(int, int, int event, void *, int, int)
{
    if (event == EVENT_COMMIT)
        ComutaGenerarea(&MFMPEnable, mfmp, MFMP_START_STOP, MFMP_STARE, MFMP_STARE_IESIRE, GenereazaSemnalMFMP);
    return 0;
}

BENCH_CALLBACK CallTimeGenMFMP(int, int, int event, void *, int, int)
{
    if (event == EVENT_TIMER_TICK && MFMPEnable)
        GenereazaSemnalMFMP();
    return 0;
}

BENCH_CALLBACK CallTimerAfisGenMFMP(int, int, int event, void *, int, int)
{
    if (event == EVENT_TIMER_TICK) {
        AfiseazaMFMP();
        ArataStareaMFMP();
        ArataRezolutia(mfmp, MFMP_REZOLUTIE, RezolutieAleasa());
        // Amplitudes in volts when calibrated, following the fields and the calibration panel.
        ArataVoltiAmplitudine(mfmp, MFMP_AMPL_PURT, MFMP_VOLTI_PURT, 2);
        ArataVoltiAmplitudine(mfmp, MFMP_AMPL_MOD, MFMP_VOLTI_MOD, 1);
    }
    return 0;
}

BENCH_CALLBACK OnOffMFMP(int, int, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    InchidePanouGenerare(mfmp, &MFMPEnable, &panelMFMPIsHided);
    ArataStareaMFMP();
    return 0;
}
