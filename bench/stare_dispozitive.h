// The sound devices as the instruments use them: whether each direction delivers, and why not (its device
// stopped for good, or cannot be opened). A device that stopped is closed so that it can be opened again;
// while an instrument runs, a direction that is not delivering is tried again at most once a second, and
// the main panel's Reconnect command tries both at once.
#pragma once

#include <string>

// Acquisition instruments, on each acquisition tick: 1 when the input is open and working, opened now when
// it was closed and may be tried; 0 when it is not delivering (MotivIntrare says why).
int PregatesteIntrarea();
// Generation instruments, before handing buffers to the output: 1 when they may be (open and working, or
// closed and may be tried: woGenerateWaveform opens it). A device found stopped is closed first, its
// generation with it.
int PregatesteIesirea();
// Generation instruments, with the status of each woGenerateWaveform: a failure waits a second.
void NoteazaGenerarea(int status);

// Why a direction is not delivering ("default: stopped (Input/output error)", "hw:9,0: cannot open (No
// such file or directory)"), or "" while it delivers or has not been tried.
std::string MotivIntrare();
std::string MotivIesire();

// A direction chosen again or anew: its device is closed (what runs there reopens it at its next tick)
// and its last failure forgotten, so it is tried at once.
void ReconecteazaIntrarea();
void ReconecteazaIesirea();
// The main panel's Reconnect: both directions as above; one that was not open (no instrument uses it, or
// its last open failed) is opened and closed again at once, so that what the panels show is up to date.
void ReconecteazaDispozitivele();

// Shows on an instrument panel whether its device delivers: `indicator` gets "" or "<what> not
// delivering: <why>" (what: "Input", "Output"), and the readouts listed are dimmed while it does not, so
// that the last values are not read as live. Returns 1 while it delivers.
int ArataLivrarea(int panel, int indicator, const char *ce, const std::string &motiv, const int *citiri,
                  int numarCitiri);
