// Calibration of the sound card's channels: the volts that full scale stands for on each input and each
// output channel, entered on the calibration panel or measured on an input against a known voltage. While a
// channel is not calibrated (0 volts per FS) everything about it shows in FS only, as without calibration.
// The values are kept between runs with the program's settings ("calibration/input1" ... "output2"), read
// at their first use and written at every change.
#pragma once

#include "ui/userint.h"

#include <string>

constexpr int DIRECTIE_INTRARE = 0;  // the input channels (oscilloscope, analyser)
constexpr int DIRECTIE_IESIRE = 1;   // the output channels (generators)

// Panel "calibrare.uir", panel 1.
constexpr int CALIBRARE_INTRARE_CANAL1 = 1;     // numeric: V per FS of input channel 1, 0 not calibrated
constexpr int CALIBRARE_INTRARE_CANAL2 = 2;
constexpr int CALIBRARE_IESIRE_CANAL1 = 3;      // numeric: V per FS of output channel 1, 0 not calibrated
constexpr int CALIBRARE_IESIRE_CANAL2 = 4;
constexpr int CALIBRARE_TENSIUNE_CUNOSCUTA = 5; // numeric: the known RMS voltage applied to an input
constexpr int CALIBRARE_MASOARA_CANAL1 = 6;     // command: MasoaraCalibrareCanal1
constexpr int CALIBRARE_MASOARA_CANAL2 = 7;     // command: MasoaraCalibrareCanal2
constexpr int CALIBRARE_STARE = 8;              // text: the last measurement or why it failed
constexpr int CALIBRARE_ON_OFF = 9;             // command: OnOffCalibrare

extern int calibrare;  // the calibration panel's handle, 0 until first shown

// Volts per FS of a channel (1 or 2) of a direction; 0 when not calibrated.
double VoltiPeFS(int directie, int canal);
// Sets it (0 clears it) and keeps it in the settings; -1 for a channel or direction that does not exist or
// volts not finite or negative.
int SeteazaVoltiPeFS(int directie, int canal, double volti);
// Reads the kept values again (done once by itself at the first use); a kept value that is not a number of
// volts is taken as not calibrated, after one line on stderr.
void CitesteCalibrareaPastrata(void);

// A level in FS as volts for the shown text, to 4 significant digits: " (1.000 V)", " (999.9 mV)",
// " (-11.07 mV)", or "" when the channel is not calibrated.
std::string TextVolti(int directie, int canal, double fs);
// A value to 4 significant digits, trailing zeros kept, in `unitate` with the prefix m or µ below 1 and
// 1/1000 of it: "1.000 V", "0.000 V" for zero.
std::string TextSemnificativ(double valoare, const char *unitate);

// Measures input channel `canal` against `voltiRms`, the known RMS voltage applied to it now: volts per FS
// become voltiRms over the RMS (AC) of the latest block. 0, or -1 (with the reason in `motiv`) when the
// block is too weak to measure or no block has been acquired.
int MasoaraCalibrareIntrare(int canal, double voltiRms, std::string *motiv);

// Shows an amplitude control's value (FS, played on output channel `canal`) as peak volts in a text
// indicator beside it; empty when the channel is not calibrated. Does nothing for a panel not loaded.
void ArataVoltiAmplitudine(int panel, int controlAmplitudine, int controlVolti, int canal);
// The same for both channels of the function generator.
void ArataVoltiGenerator(void);

BENCH_CALLBACK CallCalibrare(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
BENCH_CALLBACK SeteazaCalibrare(int panel, int control, int event, void *callbackData, int eventData1,
                                int eventData2);
BENCH_CALLBACK MasoaraCalibrareCanal1(int panel, int control, int event, void *callbackData, int eventData1,
                                      int eventData2);
BENCH_CALLBACK MasoaraCalibrareCanal2(int panel, int control, int event, void *callbackData, int eventData1,
                                      int eventData2);
BENCH_CALLBACK OnOffCalibrare(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
