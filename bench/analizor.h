// The two-channel spectrum analyser on the stereo input: its panel's controls, its work buffers and scale
// states, and its timer, scale and close callbacks.
#pragma once

#include "osciloscop.h"
#include "ui/userint.h"

// Panel "analizor.uir", panel 1.
constexpr int ANALIZOR_GRAPH_CANAL2 = 3;            // graph with cursor 1: spectrum of channel 2
constexpr int ANALIZOR_GRAPH_CANAL1 = 4;            // graph with cursor 1: spectrum of channel 1
constexpr int ANALIZOR_AFIS_CANAL1 = 5;             // switch: nonzero freezes channel 1's spectrum
constexpr int ANALIZOR_AFIS_CANAL2 = 6;             // switch: nonzero freezes channel 2's spectrum
constexpr int ANALIZOR_CURSOR_Y_CANAL2 = 7;         // indicator: spectrum value at channel 2's cursor
constexpr int ANALIZOR_CURSOR_FRECVENTA_CANAL2 = 8; // indicator: frequency at channel 2's cursor, Hz
constexpr int ANALIZOR_CURSOR_Y_CANAL1 = 9;         // indicator: spectrum value at channel 1's cursor
constexpr int ANALIZOR_CURSOR_FRECVENTA_CANAL1 = 10; // indicator: frequency at channel 1's cursor, Hz
constexpr int ANALIZOR_LINLOG_CANAL1 = 11;          // command: SetLinLog1
constexpr int ANALIZOR_LINLOG_CANAL2 = 12;          // command: SetLinLog2
constexpr int ANALIZOR_TIMER_ACHIZ = 13;            // timer: CallTimerAchizAnalizor
constexpr int ANALIZOR_TIMER_AFIS = 14;             // timer: CallTimerAfisAnalizor
constexpr int ANALIZOR_ON_OFF = 15;                 // command: OnOffAnalizor
// Measuring settings and readouts, channel 1 then channel 2.
constexpr int ANALIZOR_DBFS_CANAL1 = 16;            // switch: power in dBFS
constexpr int ANALIZOR_DBFS_CANAL2 = 17;
constexpr int ANALIZOR_MEDIERE_CANAL1 = 18;         // ring: averaging off, linear, exponential
constexpr int ANALIZOR_MEDIERE_CANAL2 = 19;
constexpr int ANALIZOR_NUMAR_MEDIERI_CANAL1 = 20;   // numeric: blocks averaged, 2 to 256
constexpr int ANALIZOR_NUMAR_MEDIERI_CANAL2 = 21;
constexpr int ANALIZOR_BLOCURI_MEDIATE_CANAL1 = 22; // indicator: blocks the average holds
constexpr int ANALIZOR_BLOCURI_MEDIATE_CANAL2 = 23;
constexpr int ANALIZOR_RETINERE_VARF_CANAL1 = 24;   // switch: peak hold
constexpr int ANALIZOR_RETINERE_VARF_CANAL2 = 25;
constexpr int ANALIZOR_RESET_CANAL1 = 26;           // command: ReseteazaMediereCanal1
constexpr int ANALIZOR_RESET_CANAL2 = 27;           // command: ReseteazaMediereCanal2
constexpr int ANALIZOR_FRECVENTA_VARF_CANAL1 = 28;  // indicator: peak frequency, Hz (interpolated)
constexpr int ANALIZOR_FRECVENTA_VARF_CANAL2 = 29;
constexpr int ANALIZOR_NIVEL_VARF_CANAL1 = 30;      // indicator: peak level, dBFS (scalloping corrected)
constexpr int ANALIZOR_NIVEL_VARF_CANAL2 = 31;
constexpr int ANALIZOR_THD_CANAL1 = 32;             // indicator: THD, %
constexpr int ANALIZOR_THD_CANAL2 = 33;
constexpr int ANALIZOR_THD_DB_CANAL1 = 34;          // indicator: THD, dB
constexpr int ANALIZOR_THD_DB_CANAL2 = 35;
constexpr int ANALIZOR_THDN_CANAL1 = 36;            // indicator: THD+N, dB
constexpr int ANALIZOR_THDN_CANAL2 = 37;
constexpr int ANALIZOR_SNR_CANAL1 = 38;             // indicator: SNR, dB
constexpr int ANALIZOR_SNR_CANAL2 = 39;
constexpr int ANALIZOR_SINAD_CANAL1 = 40;           // indicator: SINAD, dB
constexpr int ANALIZOR_SINAD_CANAL2 = 41;
constexpr int ANALIZOR_ENOB_CANAL1 = 42;            // indicator: ENOB, bits
constexpr int ANALIZOR_ENOB_CANAL2 = 43;
constexpr int ANALIZOR_FEREASTRA = 44;              // ring: Hann, rectangular, Blackman-Harris, flat-top
constexpr int ANALIZOR_AXA_FRECVENTA = 45;          // ring: linear or logarithmic frequency axis
constexpr int ANALIZOR_SPAN_COMPLET = 46;           // command: SpanCompletAnalizor
constexpr int ANALIZOR_STARE_INTRARE = 47;          // text: why the input is not delivering, or empty
constexpr int ANALIZOR_LUNGIME_FFT = 48;            // ring: FFT length, 2048 (one block) to 65536 points
constexpr int ANALIZOR_REZOLUTIE = 90;              // text: the resolution chosen ("8 bits")
constexpr int ANALIZOR_SPECTROGRAMA = 49;           // switch: each channel's spectrogram shown (analizor_spectrograma)
constexpr int ANALIZOR_SPECTROGRAMA_CANAL1 = 50;    // spectrogram of channel 1
constexpr int ANALIZOR_SPECTROGRAMA_CANAL2 = 51;    // spectrogram of channel 2
constexpr int ANALIZOR_PODEA_SPECTROGRAMA_CANAL1 = 52;   // numeric: dBFS of channel 1's spectrogram's lowest colour
constexpr int ANALIZOR_PLAFON_SPECTROGRAMA_CANAL1 = 53;  // numeric: dBFS of its highest colour
constexpr int ANALIZOR_PODEA_SPECTROGRAMA_CANAL2 = 54;
constexpr int ANALIZOR_PLAFON_SPECTROGRAMA_CANAL2 = 55;
constexpr int ANALIZOR_VEDERE_SPECTROGRAMA_CANAL1 = 56;  // frame: channel 1's spectrogram and its colour range
constexpr int ANALIZOR_VEDERE_SPECTROGRAMA_CANAL2 = 57;

// The dBFS scale: 0 dB is the peak bin of a full-scale sine centred on a bin; nothing shows below the floor of
// the block's resolution (-140 dB at 8 bits, rezolutie.h).
constexpr double PLAFON_AXA_DBFS = 20.0;
// Colour of the peak-hold trace.
constexpr int CULOARE_RETINERE_VARF = 0xFF8C00;

// Bins drawn per channel at the FFT length of one block: 0 Hz up to 1023 x 44100 / 2048 Hz.
constexpr int NUMAR_BINURI_AFISATE = 1024;
// The FFT lengths the ring offers: 2048 << index for index 0 to 5. A spectrum longer than a block is taken
// from that many consecutive frames of the recording, successive spectra half a length apart (50 % overlap).
constexpr int NUMAR_LUNGIMI_FFT = 6;
constexpr int LUNGIME_FFT_MAXIMA = LUNGIME_BLOC << (NUMAR_LUNGIMI_FFT - 1);

// Work buffer of each channel: the windowed copy of the latest block (or of the frames of a longer
// spectrum), then its power spectrum.
extern double bufferAchizSpectruCanal1[LUNGIME_FFT_MAXIMA];
extern double bufferAchizSpectruCanal2[LUNGIME_FFT_MAXIMA];
// Last value read from each channel's freeze switch.
extern int afisCanal1;
extern int afisCanal2;
// Scale of each channel's graph: 0 logarithmic, 1 linear.
extern int linLogCanal1;
extern int linLogCanal2;
// Handle of the spectrum plot on each graph; -1 before the first plot.
extern int handleGraphAnalizorCanal1;
extern int handleGraphAnalizorCanal2;

// The spectrum a channel (1 or 2) shows now, BinuriAfisate(canal) bins, and its units: *dbfs 1 for dBFS,
// 0 for full scale². Null before the channel's first plot.
const double *SpectruAfisat(int canal, int *dbfs);
// The FFT length the ring chooses now, in points.
int LungimeFftAnalizor(void);
// Of the spectrum a channel shows: its FFT length, its bins (half the length, 0 Hz up to a bin below
// 22.05 kHz), the Hz one bin spans (44100 / length), and the number of its first frame in the recording
// (flux_achizitie.h; -1 for a spectrum of the latest block alone, at one block's length). The graphs plot
// bin k at x = k x 2048 / length, so their x unit stays a 2048-point bin (21.53 Hz) at every length.
int LungimeSpectruAfisat(int canal);
int BinuriAfisate(int canal);
double HzPeBinAfisat(int canal);
long long PrimulCadruAfisat(int canal);
// The power of a full-scale sine's peak bin under the window chosen now (0 dBFS: levels in dBFS are
// powers over it).
double ReferintaDbfs(void);

BENCH_CALLBACK CallTimerAchizAnalizor(int panel, int control, int event, void *callbackData, int eventData1,
                                      int eventData2);
BENCH_CALLBACK CallTimerAfisAnalizor(int panel, int control, int event, void *callbackData, int eventData1,
                                     int eventData2);
BENCH_CALLBACK SetLinLog1(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
BENCH_CALLBACK SetLinLog2(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// Restart a channel's average and peak hold.
BENCH_CALLBACK ReseteazaMediereCanal1(int panel, int control, int event, void *callbackData, int eventData1,
                                      int eventData2);
BENCH_CALLBACK ReseteazaMediereCanal2(int panel, int control, int event, void *callbackData, int eventData1,
                                      int eventData2);
// Undoes the zoom and pan of both graphs.
BENCH_CALLBACK SpanCompletAnalizor(int panel, int control, int event, void *callbackData, int eventData1,
                                   int eventData2);
BENCH_CALLBACK OnOffAnalizor(int panel, int control, int event, void *callbackData, int eventData1,
                             int eventData2);
