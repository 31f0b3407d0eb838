// Volts per full scale of each channel, its panel and the measurement against a known voltage (see
// calibrare.h).
#include "calibrare.h"

#include "general.h"
#include "generator.h"
#include "osciloscop.h"
#include "statistics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

// Keeps the volts per full scale of two inputs and two outputs, and this variable holds their
// panel's handle, 0 until it is loaded. The values are read from the settings at first use.
// VoltiPeFS reads them and SeteazaVoltiPeFS changes them, writing the setting and refreshing the
// calibration panel and the generator's volts. A measurement divides a known RMS voltage by the
// level found in the last acquired block and stores the result the same way.
int calibrare = 0;

namespace {

// 0 means not calibrated. Values are finite and never negative, because both reading and setting
// refuse others.
double voltiPeFS[2][2] = {{0.0, 0.0}, {0.0, 0.0}};  // [direction][channel - 1]
bool calibrareCitita = false;

const char *const cheiSetari[2][2] = {{"calibration/input1", "calibration/input2"},
                                      {"calibration/output1", "calibration/output2"}};

// Below this many steps of the samples RMS a measurement would be mostly quantisation.
constexpr double PasiMinimiMasurare = 3.0;

bool CanalValid(int directie, int canal)
{
    return (directie == DIRECTIE_INTRARE || directie == DIRECTIE_IESIRE) && (canal == 1 || canal == 2);
}

const int controaleVolti[2][2] = {{CALIBRARE_INTRARE_CANAL1, CALIBRARE_INTRARE_CANAL2},
                                  {CALIBRARE_IESIRE_CANAL1, CALIBRARE_IESIRE_CANAL2}};

void CitesteOdata()
{
    if (!calibrareCitita)
        CitesteCalibrareaPastrata();
}

// Does nothing until the panel is loaded, so the values can be read and set without it.
void ArataCalibrarea()
{
    if (calibrare <= 0)
        return;
    for (int directie = 0; directie < 2; directie++)
        for (int canal = 1; canal <= 2; canal++)
            SetCtrlVal(calibrare, controaleVolti[directie][canal - 1], VoltiPeFS(directie, canal));
}

// Reports a failure both on stderr and in the panel's status line, and leaves the earlier
// calibration in place.
void Masoara(int canal)
{
    double volti = 0.0;
    GetCtrlVal(calibrare, CALIBRARE_TENSIUNE_CUNOSCUTA, &volti);
    std::string motiv;
    if (MasoaraCalibrareIntrare(canal, volti, &motiv) != 0) {
        std::fprintf(stderr, "bench: cannot calibrate input channel %d: %s\n", canal, motiv.c_str());
        SetCtrlVal(calibrare, CALIBRARE_STARE, ("Input " + std::to_string(canal) + " not measured: " + motiv).c_str());
        return;
    }
    char text[96];
    std::snprintf(text, sizeof text, "Input %d measured: %.4g V per FS", canal, VoltiPeFS(DIRECTIE_INTRARE, canal));
    SetCtrlVal(calibrare, CALIBRARE_STARE, text);
    ArataCalibrarea();
}

}  // namespace

void CitesteCalibrareaPastrata(void)
{
    // Must be set before the work below: with the panel loaded, ArataCalibrarea calls VoltiPeFS,
    // which calls CitesteOdata, and with the flag still false that would start this reading again
    // without end.
    calibrareCitita = true;
    for (int directie = 0; directie < 2; directie++)
        for (int canal = 1; canal <= 2; canal++) {
            char text[64] = "";
            double &volti = voltiPeFS[directie][canal - 1];
            // Cleared first, so a missing or refused setting leaves the channel uncalibrated even
            // when an earlier value was in memory.
            volti = 0.0;
            if (ReadSetting(cheiSetari[directie][canal - 1], text, sizeof text) != 1)
                continue;
            char *capat = nullptr;
            const double citit = std::strtod(text, &capat);
            // The whole text must be a number: empty text, "2.5V", "nan", "inf" and "-1" are
            // refused. The loop then goes on with the other channels.
            if (capat == text || *capat != '\0' || !std::isfinite(citit) || citit < 0.0) {
                std::fprintf(stderr, "bench: the kept calibration %s is not a number of volts (\"%s\"): "
                             "not calibrated\n", cheiSetari[directie][canal - 1], text);
                continue;
            }
            volti = citit;
        }
    ArataCalibrarea();
}

// An invalid direction or channel gives 0.0, which callers cannot tell from a channel that is not
// calibrated.
double VoltiPeFS(int directie, int canal)
{
    CitesteOdata();
    return CanalValid(directie, canal) ? voltiPeFS[directie][canal - 1] : 0.0;
}

// Returns -1 and changes nothing for a bad direction, channel or value. Zero is accepted and makes
// the channel uncalibrated.
int SeteazaVoltiPeFS(int directie, int canal, double volti)
{
    if (!CanalValid(directie, canal) || !std::isfinite(volti) || volti < 0.0)
        return -1;
    // The first reading has to happen before the store, otherwise a later one would reload the
    // table over the value just set.
    CitesteOdata();
    voltiPeFS[directie][canal - 1] = volti;
    char text[32];
    // 17 significant digits bring back exactly the same double when the setting is read.
    std::snprintf(text, sizeof text, "%.17g", volti);
    WriteSetting(cheiSetari[directie][canal - 1], text);
    ArataCalibrarea();
    ArataVoltiGenerator();
    return 0;
}

// With 2 V per full scale, 0.5 gives " (1.000 V)"; an uncalibrated channel gives empty text.
// ArataVoltiAmplitudine cuts off the leading space and the brackets by position, so the two must
// change together.
std::string TextVolti(int directie, int canal, double fs)
{
    const double volti = VoltiPeFS(directie, canal);
    if (volti <= 0.0)
        return std::string();
    return " (" + TextSemnificativ(fs * volti, "V") + ")";
}

std::string TextSemnificativ(double valoare, const char *unitate)
{
    // Rounded to 4 significant digits first, so 999.96 mV becomes 1.000 V rather than 1000 mV.
    char rotunjit[32];
    std::snprintf(rotunjit, sizeof rotunjit, "%.3e", valoare);
    const double v = std::strtod(rotunjit, nullptr);
    const double marime = std::fabs(v);
    const char *prefix = "";
    double scara = 1.0;
    // Zero is kept out of both branches so that it shows without a prefix, as "0.000 V".
    if (marime != 0.0 && marime < 1e-3) {
        prefix = "µ";
        scara = 1e6;
    } else if (marime != 0.0 && marime < 1.0) {
        prefix = "m";
        scara = 1e3;
    }
    const double aratat = v * scara;
    const double cifreIntregi = aratat == 0.0 ? 1 : std::floor(std::log10(std::fabs(aratat))) + 1;
    // Decimals fill up to 4 digits: 0.01234 V becomes 12.34 with 2 whole digits, so 2 decimals,
    // "12.34 mV". The clamp holds the ends: 1500 V shows no decimals, and 0.15 µV stops at 3,
    // "0.150 µV".
    const int zecimale = static_cast<int>(std::clamp(4.0 - cifreIntregi, 0.0, 3.0));
    char text[48];
    // Replacing a zero by plain 0.0 drops the sign of a negative zero.
    std::snprintf(text, sizeof text, "%.*f %s%s", zecimale, aratat == 0.0 ? 0.0 : aratat, prefix, unitate);
    return text;
}

// Works on the block already in the acquisition buffer and starts no acquisition itself. motiv
// must not be null, since each refusal writes to it.
int MasoaraCalibrareIntrare(int canal, double voltiRms, std::string *motiv)
{
    if (canal != 1 && canal != 2) {
        *motiv = "no such channel";
        return -1;
    }
    if (!std::isfinite(voltiRms) || voltiRms <= 0.0) {
        *motiv = "enter the known voltage first";
        return -1;
    }
    double ac = 0.0;
    double dc = 0.0;
    ACDCEstimator(canal == 1 ? bufferAchizCanal1 : bufferAchizCanal2, LUNGIME_BLOC, &ac, &dc);
    // Written as a negated comparison so that a NaN level is refused too. If full scale were 32768
    // steps, the limit would be 3 / 32768, about 0.00009 FS RMS.
    if (!(ac >= PasiMinimiMasurare / RezolutieBlocAchizitionat().capatScala)) {
        char text[128];
        std::snprintf(text, sizeof text,
                      "the input is too weak (%.4f FS RMS); open the oscilloscope and apply the known voltage",
                      ac);
        *motiv = text;
        return -1;
    }
    // A known 1 V RMS that reads 0.25 FS RMS gives 4 V per full scale. The check above keeps the
    // divisor away from zero, and the DC part is left out.
    return SeteazaVoltiPeFS(DIRECTIE_INTRARE, canal, voltiRms / ac);
}

void ArataVoltiAmplitudine(int panel, int controlAmplitudine, int controlVolti, int canal)
{
    if (panel <= 0)
        return;
    double amplitudine = 0.0;
    GetCtrlVal(panel, controlAmplitudine, &amplitudine);
    // " (1.000 V)" has 10 characters, so the 7 from position 2 are "1.000 V", shown as "1.000 V
    // peak". Empty text is tested first, because cutting it would throw.
    const std::string volti = TextVolti(DIRECTIE_IESIRE, canal, amplitudine);
    // Without the brackets: the indicator stands beside the amplitude field.
    SetCtrlVal(panel, controlVolti, volti.empty() ? "" : (volti.substr(2, volti.size() - 3) + " peak").c_str());
}

void ArataVoltiGenerator(void)
{
    ArataVoltiAmplitudine(generator, GENERATOR_AMPLITUDINE_CANAL1, GENERATOR_VOLTI_CANAL1, 1);
    ArataVoltiAmplitudine(generator, GENERATOR_AMPLITUDINE_CANAL2, GENERATOR_VOLTI_CANAL2, 2);
}

BENCH_CALLBACK CallCalibrare(int, int, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    // The panel is loaded once, at the first command. A failed load puts the handle back to 0, so
    // the next command tries again.
    if (calibrare <= 0) {
        calibrare = LoadPanel(0, "calibrare.uir", 1);
        if (calibrare <= 0) {
            calibrare = 0;
            return -1;
        }
    }
    ArataCalibrarea();
    DisplayPanel(calibrare);
    return 0;
}

BENCH_CALLBACK SeteazaCalibrare(int, int, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    for (int directie = 0; directie < 2; directie++)
        for (int canal = 1; canal <= 2; canal++) {
            double volti = 0.0;
            GetCtrlVal(calibrare, controaleVolti[directie][canal - 1], &volti);
            if (volti != VoltiPeFS(directie, canal))
                SeteazaVoltiPeFS(directie, canal, volti);
        }
    return 0;
}

BENCH_CALLBACK MasoaraCalibrareCanal1(int, int, int event, void *, int, int)
{
    if (event == EVENT_COMMIT)
        Masoara(1);
    return 0;
}

BENCH_CALLBACK MasoaraCalibrareCanal2(int, int, int event, void *, int, int)
{
    if (event == EVENT_COMMIT)
        Masoara(2);
    return 0;
}

// The panel is hidden, not discarded, so its handle stays valid and CallCalibrare can show it
// again without loading.
BENCH_CALLBACK OnOffCalibrare(int, int, int event, void *, int, int)
{
    if (event == EVENT_COMMIT)
        HidePanel(calibrare);
    return 0;
}
