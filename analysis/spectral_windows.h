// The analyser's spectral windows: periodic cosine-sum windows (Hann, rectangular, 4-term
// Blackman-Harris, flat-top) applied in place, their coherent gain, equivalent noise bandwidth and
// leakage width, and their response at a fractional bin offset (the scalloping loss). Applying a window keeps
// its weights for the window and length applied last, one table for each thread.
#pragma once

#include "analysis_status.h"

constexpr int WINDOW_HANN = 0;
constexpr int WINDOW_RECTANGULAR = 1;
constexpr int WINDOW_BLACKMAN_HARRIS = 2;
constexpr int WINDOW_FLAT_TOP = 3;
constexpr int WINDOW_COUNT = 4;

struct WindowFigures {
    double coherentGain;    // mean of the window: a centred sine of amplitude A shows (A * gain)^2 / 4
    double noiseBandwidth;  // equivalent noise bandwidth in bins: n * sum w^2 / (sum w)^2
    int mainLobeBins;       // bins either side of the centre of a tone centred on a bin (DC) that it reaches
    int lobeBins;           // bins either side of a tone's peak bin counted as the tone's (its leakage)
};

// Multiplies x[i] by the window's w[i] = sum_m (-1)^m a_m cos(2 pi m i / n); Hann is HanWin itself.
// CountBelowOneErr when n < 1, UnknownWindowErr for an unknown window (x untouched on an error).
int ApplyWindow(double *x, int n, int window);
int GetWindowFigures(int window, WindowFigures *figures);
// |W(offset)| / |W(0)|: the magnitude of the window's transform `offset` bins from its centre, for a
// block of n samples (1 at 0; the scalloping of a tone that far from a bin centre).
int WindowResponse(int window, int n, double offset, double *response);
