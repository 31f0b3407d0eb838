// The recent history of the acquisition's continuous recording: the scaled samples of the last blocks taken,
// both channels, in a ring as long as the longest stretch a display has asked for. It holds nothing until a
// display asks (a screen longer than the blocks the acquisition buffers keep), so the memory it takes is
// what the slowest view in use needs: twice (see istoric_achizitie.cpp) at most IstoricMaximCadre frames of
// doubles per channel, 15.5 MB in all.
#pragma once

// The most frames it keeps per channel, about 11 s: a 10 s screen (215.3 blocks), the blocks queued on the
// input that a busy user-interface thread takes at once (16) and the block being read.
constexpr int IstoricMaximCadre = 236 * 2048;

// Asks that at least `cadre` frames be kept (rounded up to whole blocks, at least 3, at most
// IstoricMaximCadre). What is already held stays, and a history started here begins with the contiguous
// blocks the acquisition buffers hold; the longest asked for holds until the program ends.
void PastreazaIstoricAchizitie(int cadre);
// Adds the block just scaled into the acquisition buffers; `urmeaza` is 1 when it follows the block added
// before with no frame lost, else the history starts again from it.
void AdaugaBlocInIstoric(const double *canal1, const double *canal2, int urmeaza);
// How many frames the history holds that follow one another up to the latest frame taken.
int CadreContigueInIstoric(void);
// The latest `cadre` frames of that contiguous stretch (fewer when it holds fewer), each channel's as one
// array pointing into the history, valid until the next block is added. Returns how many frames they hold.
int CitesteIstoric(int cadre, const double **canal1, const double **canal2);
