// The two-channel oscilloscope on the stereo input: its panel's controls, the acquisition buffers it shares
// with the spectrum analyser, the block acquisition both instruments use, and its timer and close callbacks.
#pragma once

#include "rezolutie.h"
#include "ui/userint.h"

// Panel "osciloscop.uir", panel 1.
constexpr int OSCILOSCOP_MOD_XY = 3;            // switch: 0 Y-T display, nonzero X-Y display
constexpr int OSCILOSCOP_ASC_ECRAN = 4;         // switch: nonzero freezes graph and readouts
constexpr int OSCILOSCOP_ZOOM_CANAL2 = 5;       // numeric: horizontal zoom of channel 2
constexpr int OSCILOSCOP_ZOOM_CANAL1 = 6;       // numeric: horizontal zoom of channel 1
constexpr int OSCILOSCOP_TIMP_DIV_CANAL2 = 7;   // indicator: ms per division of channel 2
constexpr int OSCILOSCOP_TIMP_DIV_CANAL1 = 8;   // indicator: ms per division of channel 1
constexpr int OSCILOSCOP_FRECVENTA_CANAL2 = 9;  // indicator: measured frequency of channel 2, Hz
constexpr int OSCILOSCOP_FRECVENTA_CANAL1 = 10; // indicator: measured frequency of channel 1, Hz
constexpr int OSCILOSCOP_GRAPH = 11;            // graph of both channels
constexpr int OSCILOSCOP_TIMER_ACHIZ = 12;      // timer: CallTimerAchizOsc
constexpr int OSCILOSCOP_TIMER_AFIS = 13;       // timer: CallTimerAfisOsc
constexpr int OSCILOSCOP_ON_OFF = 14;           // command: OnOffOsciloscop
constexpr int OSCILOSCOP_SCALA_CANAL1 = 15;     // ring: vertical scale of channel 1 (see osciloscop_afisare)
constexpr int OSCILOSCOP_SCALA_CANAL2 = 16;     // ring: vertical scale of channel 2
constexpr int OSCILOSCOP_POZITIE_CANAL1 = 17;   // numeric: vertical position of channel 1, divisions
constexpr int OSCILOSCOP_POZITIE_CANAL2 = 18;   // numeric: vertical position of channel 2, divisions
constexpr int OSCILOSCOP_PORNIT_CANAL1 = 19;    // switch: channel 1 drawn
constexpr int OSCILOSCOP_PORNIT_CANAL2 = 20;    // switch: channel 2 drawn
constexpr int OSCILOSCOP_MASURATORI_CANAL1 = 21; // text: measurements of channel 1's drawn trace
constexpr int OSCILOSCOP_MASURATORI_CANAL2 = 22; // text: measurements of channel 2's drawn trace
constexpr int OSCILOSCOP_MOD_DECLANSARE = 23;   // ring: trigger Off, Auto, Normal, Single
constexpr int OSCILOSCOP_SURSA_DECLANSARE = 24; // ring: trigger source channel 1, channel 2
constexpr int OSCILOSCOP_PANTA_DECLANSARE = 25; // ring: trigger slope rising, falling
constexpr int OSCILOSCOP_NIVEL_DECLANSARE = 26; // numeric: trigger level, full scale
constexpr int OSCILOSCOP_LOC_DECLANSARE = 27;   // ring: trigger point at the left edge, 10 % in
constexpr int OSCILOSCOP_REARMARE = 28;         // command: RearmeazaDeclansareOsc
constexpr int OSCILOSCOP_STARE_DECLANSARE = 29; // text: trigger state
constexpr int OSCILOSCOP_CURSOARE = 30;         // switch: measuring cursors shown
constexpr int OSCILOSCOP_CITIRE_CURSOARE = 31;  // text: cursor readouts
constexpr int OSCILOSCOP_STARE_INTRARE = 32;   // text: why the input is not delivering, or empty
constexpr int OSCILOSCOP_BAZA_TIMP = 33;        // ring: time base, by zoom or 50 µs to 1 s per division
constexpr int OSCILOSCOP_RULARE = 34;           // switch: roll mode, at 100 ms per division and slower
constexpr int OSCILOSCOP_REZOLUTIE = 90;       // text: the resolution chosen ("8 bits")

// Every acquisition: one block of 2048 stereo frames at 44100 frames per second, in the resolution chosen
// (rezolutie.h): 8 bits, BITI_ESANTION, until another is chosen.
constexpr int LUNGIME_BLOC = 2048;
constexpr double RATA_ESANTIONARE = 44100.0;
constexpr int BITI_ESANTION = 8;

// Raw block of each input channel, channel 1 the left input: each 8-bit sample less 128 (-128 to 127), or
// each 16-bit sample as it is (-32768 to 32767).
extern short bufferAchizBinCanal1[LUNGIME_BLOC];
extern short bufferAchizBinCanal2[LUNGIME_BLOC];
// The latest block scaled to fractions of full scale: raw / 127, or raw / 32767 at 16 bits.
extern double bufferAchizCanal1[LUNGIME_BLOC];
extern double bufferAchizCanal2[LUNGIME_BLOC];
// The resolution of the latest block: what its raw values and the figures drawn from it mean.
const Rezolutie &RezolutieBlocAchizitionat(void);
// Last measured frequency of each channel, Hz.
extern double frecventaAchizCanal1;
extern double frecventaAchizCanal2;
// 1 while the oscilloscope acquires: set by its acquisition ticks, cleared when it closes.
extern int achizitieEnable;

// Blocks kept queued on the input device by the continuous recording: 16 blocks, about 743 ms, absorb a
// user-interface thread that is busy for a while (a loaded or slow machine stalls it for hundreds of
// milliseconds) without a frame being lost; once it is back, each 25 ms tick takes one of those waiting.
constexpr int BLOCURI_IN_COADA = 16;
// The block before the latest one, scaled as bufferAchizCanal1/2 are: what a drawing needs from before the
// latest block's first sample (a trigger's pre-trigger samples, say) while blocAchizContiguu is 1.
extern double bufferAchizAnteriorCanal1[LUNGIME_BLOC];
extern double bufferAchizAnteriorCanal2[LUNGIME_BLOC];
// 1 when the latest block follows the previous one (bufferAchizAnterior...) with no frame lost between
// them; 0 after the recording (re)started or when the input dropped frames between the two blocks.
extern int blocAchizContiguu;
// The block before the previous one, and 1 when the previous block follows it with no frame lost: a
// triggered screen drawn from the blocks after its crossing may start there when the display tick came
// after two blocks.
extern double bufferAchizAntepenultimCanal1[LUNGIME_BLOC];
extern double bufferAchizAntepenultimCanal2[LUNGIME_BLOC];
extern int blocAnteriorContiguu;
// Blocks taken since the program started: a display tick sees a new block when this has changed.
extern int numarBlocuriAchizitionate;

// The acquisition tick of both instruments; never waits for the device. Opens the input device and starts
// its continuous recording (both refused harmlessly once done), then takes the next block if the device
// has recorded it (PrimesteBlocAchizitionat). Returns 1 when a block was taken, 0 when none was ready.
int AchizitioneazaBloc(void);
// Has each shown acquisition display (oscilloscope, analyser) draw the block just taken, at once, and starts
// its display timer's interval again: that timer then ticks only when blocks stop coming in.
void AfiseazaBloculNou(void);
// Takes the block recorded into the raw buffers: the blocks held move back one place (the latest into the
// previous-block buffers, the previous one before it), the new one is scaled into the scaled buffers and
// counted. `urmeaza` is 1 when it follows the latest block held with no frame lost. The raw buffers hold
// samples of the resolution chosen, the one the input device is opened in.
void PrimesteBlocAchizitionat(int urmeaza);

// Stops any recording, closes the input device, undims the instrument's launcher on the main panel, hides
// the instrument's panel and marks it hidden: the close of both acquisition instruments.
void InchideInstrumentAchizitie(int panel, int launcher, int *panelIsHided);

// Counts the periods of each channel's 2048 samples: the strict crossings of its DC estimate, halved, plus 1.
void CalculNumarPerioadeAchizitionate(const double *canal1, const double *canal2, int *numarPerioadeCanal1,
                                      int *numarPerioadeCanal2);

BENCH_CALLBACK CallTimerAchizOsc(int panel, int control, int event, void *callbackData, int eventData1,
                                 int eventData2);
BENCH_CALLBACK CallTimerAfisOsc(int panel, int control, int event, void *callbackData, int eventData1,
                                int eventData2);
BENCH_CALLBACK OnOffOsciloscop(int panel, int control, int event, void *callbackData, int eventData1,
                               int eventData2);
