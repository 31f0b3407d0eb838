// The two-channel function generator (panel "generator.uir"), and the generation cycle it shares with
// the AM and FM/PM generators: whole-period frequency quantisation, plotting a buffer, the close protocol.
#pragma once

#include "ui/userint.h"

// Panel "generator.uir", panel 1: the controls the program addresses by number.
constexpr int GENERATOR_TIP_SEMNAL_CANAL2 = 2;
constexpr int GENERATOR_TIP_SEMNAL_CANAL1 = 3;
constexpr int GENERATOR_GRAPH_CANAL2 = 4;
constexpr int GENERATOR_AMPLITUDINE_CANAL2 = 5;
constexpr int GENERATOR_GRAPH_CANAL1 = 7;
constexpr int GENERATOR_FRECVENTA_CANAL2 = 8;
constexpr int GENERATOR_FRECVENTA_CANAL1 = 9;
constexpr int GENERATOR_AMPLITUDINE_CANAL1 = 10;
constexpr int GENERATOR_ASC_ECRAN2 = 12;
constexpr int GENERATOR_ASC_ECRAN1 = 13;
// Controls reached only through their callbacks.
constexpr int GENERATOR_TIMER_GEN = 14;
constexpr int GENERATOR_TIMER_AFIS = 15;
constexpr int GENERATOR_START_STOP = 16;
constexpr int GENERATOR_ON_OFF = 17;
// Text indicator: "Running", "No output" or "Stopped".
constexpr int GENERATOR_STARE = 18;
// Text indicators: the WAV file each channel plays as its waveform, or why a file was refused.
constexpr int GENERATOR_FISIER_CANAL1 = 19;
constexpr int GENERATOR_FISIER_CANAL2 = 20;
// Text indicators: each channel's amplitude in volts, when the output is calibrated (else empty).
constexpr int GENERATOR_VOLTI_CANAL1 = 21;
constexpr int GENERATOR_VOLTI_CANAL2 = 22;
// Text indicator: while it runs, why the output is not delivering (else empty).
constexpr int GENERATOR_STARE_IESIRE = 23;
// Text indicator: the resolution chosen ("8 bits").
constexpr int GENERATOR_REZOLUTIE = 90;

// Signal types of the channel selectors (the ring's item index).
constexpr int SEMNAL_SINUS = 0;
constexpr int SEMNAL_TRIUNGHI = 1;
constexpr int SEMNAL_DREPTUNGHI = 2;
constexpr int SEMNAL_ZGOMOT = 3;
constexpr int SEMNAL_FISIER = 4;  // the waveform of a WAV file (forma_wav)

// Every generation buffer: 2048 samples at 44100 samples per second.
constexpr int NumarEsantioaneGenerare = 2048;
constexpr double RataEsantionareGenerare = 44100.0;
// The most whole periods a buffer can hold below the Nyquist limit: 1024 periods are 22050 Hz.
constexpr int PerioadeMaximeGenerare = NumarEsantioaneGenerare / 2;

// Sample rate handed to Wavora by every generator, and the rate Wavora chose (written, never read).
extern double updateRate;
extern double actualRate;

extern int generationEnable;
extern int tipulSemnalGeneratCanal1, tipulSemnalGeneratCanal2;
extern double amplitudineGenerareCanal1, amplitudineGenerareCanal2;
extern double frecventaGenerareCanal1, frecventaGenerareCanal2;
extern double fazaGenerareCanal1, fazaGenerareCanal2;
extern double bufferGenerareCanal1[NumarEsantioaneGenerare];
extern double bufferGenerareCanal2[NumarEsantioaneGenerare];
extern int numarIteratiiGenerare;
extern int handleGraphCanal1, handleGraphCanal2;
extern int ascEcran1, ascEcran2;

// Rounds *frecventa (Hz) up to a whole number of periods per buffer, so the looped buffer has no seam,
// and down to 1024 periods (22050 Hz) where rounding up would pass the Nyquist limit; returns that
// number of periods.
int CuantificaFrecventa(double *frecventa);
// Rounds the carrier *purtatoare (Hz) up to a whole multiple of the modulating frequency, which holds
// `perioadeModulatoare` periods per buffer, or down to the last multiple at or below 22050 Hz where
// rounding up would pass it; returns the carrier's periods per buffer.
int CuantificaPurtatoare(double *purtatoare, double modulatoare, int perioadeModulatoare);

// Read a frequency control, quantise it as above, store it and write the quantised value back;
// both return the periods per buffer.
int CitesteFrecventaCuantificata(int panel, int control, double *frecventa);
int CitestePurtatoareCuantificata(int panel, int control, double *purtatoare, double modulatoare,
                                  int perioadeModulatoare);

// Shows the function generator's state on its panel (see ArataStareaGenerarii).
void ArataStareaGenerator();

// Fills one channel's buffer with a signal of the given type; the phase (degrees) is used as a start
// only. An unknown type leaves the buffer as it was.
void PregatireSemnalGenerare(int tip, double amplitudine, double frecventa, double faza, double *buffer);

// Replaces the plot *handle on a graph with a red line through the buffer's samples.
void DeseneazaBufferGenerare(int panel, int graph, const double *buffer, int *handle);
// Hands a pair of buffers to the output. A closed output is opened and starts looping them; a running
// one has its looping block rewritten in place, so the change sounds within the block being played,
// without a stop and without a gap. Returns 1 when the sound changed (a start, or buffers other than
// the ones playing), 0 otherwise (unchanged, or the output is not delivering: a call a second later or
// more tries it again, see stare_dispozitive.h).
int RedaBuffereleGenerare(int numarIteratii, const double *canal1, const double *canal2);
// Stops the continuous output and closes the output device; harmless when nothing plays.
void OpresteIesireaGenerare();
// Shows a generator's state: its start/stop button checked and its state indicator reading "Running"
// while it runs, or "No output" while it runs on an output that is not delivering (why in
// `indicatorIesire`), unchecked and "Stopped" otherwise, all described so to screen readers. Does nothing
// for a panel not loaded.
void ArataStareaGenerarii(int panel, int butonStartStop, int indicatorStare, int indicatorIesire, int enable);
// The start/stop command: a start sets *enable and runs `genereaza` at once, so the sound begins without
// waiting for the next generation tick; a stop clears it and stops the output. The panel shows the new
// state.
void ComutaGenerarea(int *enable, int panel, int butonStartStop, int indicatorStare, int indicatorIesire,
                     void (*genereaza)());
// Closes a generation panel: stops the output, clears *enable (when given), undims the generation
// launchers of the main panel, hides the panel and sets *panelIsHided.
void InchidePanouGenerare(int panel, int *enable, int *panelIsHided);

BENCH_CALLBACK StartStopGen(int panel, int control, int event, void *callbackData, int eventData1,
                            int eventData2);
BENCH_CALLBACK SeteazaAmplitudineGenCanal1(int panel, int control, int event, void *callbackData,
                                           int eventData1, int eventData2);
BENCH_CALLBACK SeteazaAmplitudineGenCanal2(int panel, int control, int event, void *callbackData,
                                           int eventData1, int eventData2);
BENCH_CALLBACK SeteazaFrecventaGenCanal1(int panel, int control, int event, void *callbackData,
                                         int eventData1, int eventData2);
BENCH_CALLBACK SeteazaFrecventaGenCanal2(int panel, int control, int event, void *callbackData,
                                         int eventData1, int eventData2);
BENCH_CALLBACK CallTimeGen(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
BENCH_CALLBACK CallTimerAfisGen(int panel, int control, int event, void *callbackData, int eventData1,
                                int eventData2);
BENCH_CALLBACK OnOffGenerator(int panel, int control, int event, void *callbackData, int eventData1,
                              int eventData2);
