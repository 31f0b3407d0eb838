// The recording's latest frames, both channels scaled as the acquisition buffers are, kept in one ring
// from the moment a display first asks for them: what a display drawn from more than one block (a spectrum
// longer than a block) takes its frames from. Frames are numbered from the program's start, so a display
// can say which frames it took and take the next ones.
#pragma once

// Frames the analyser asks the ring to hold per channel: the longest spectrum and the blocks the input queue
// may deliver at once.
constexpr int CADRE_FLUX = 131072;
// The most frames the ring holds per channel, about 11 s: the oscilloscope's 10 s screen (215.3 blocks), the
// blocks the input queue may deliver at once (16) and the block being read.
constexpr int CADRE_FLUX_MAXIM = 236 * 2048;

// Makes the ring, or makes it longer, so that it holds at least `cadre` frames (at most CADRE_FLUX_MAXIM),
// kept from the next block on; the frames already held stay. 0, or -1 when it cannot be made. The longest
// asked for holds until the program ends.
int PastreazaFlux(int cadre);
// The ring for the analyser's spectra: PastreazaFlux(CADRE_FLUX).
int RezervaFlux(void);
// Takes in a block of `cadre` frames of each channel (at most the ring's length) after the latest; `urmeaza` 0 when
// frames were lost before it (or the recording started afresh), so no run of frames reaches across it.
// Counts its frames whether or not the ring is made.
void AdaugaInFlux(const double *canal1, const double *canal2, int cadre, int urmeaza);
// The number the next frame will get: frames taken in since the program started.
long long PozitieFlux(void);
// The number of the oldest frame held from which every frame up to the latest one is held, none lost
// between them; PozitieFlux() when none is held.
long long InceputContiguuFlux(void);
// Copies frames inceput .. inceput + cadre - 1 of channel `canal` (1 or 2) into `destinatie`; 0, or -1
// (destinatie untouched) when they are not all held as one run.
int CitesteFlux(int canal, long long inceput, int cadre, double *destinatie);
