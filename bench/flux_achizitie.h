// The recording's latest frames, both channels scaled as the acquisition buffers are, kept in one ring
// from the moment a display first asks for them: what a display drawn from more than one block (a spectrum
// longer than a block) takes its frames from. Frames are numbered from the program's start, so a display
// can say which frames it took and take the next ones.
#pragma once

// Frames the ring holds per channel: the longest spectrum and the blocks the input queue may deliver at once.
constexpr int CADRE_FLUX = 131072;

// Makes the ring, so frames are kept from the next block on; 0, or -1 when it cannot be made. Made once.
int RezervaFlux(void);
// Takes in a block of `cadre` frames of each channel (at most CADRE_FLUX) after the latest; `urmeaza` 0 when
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
