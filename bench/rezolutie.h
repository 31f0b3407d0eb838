// The sound's resolution: 8 or 16 bits a sample, chosen on the main panel for both directions. Both devices
// open in it, and every figure tied to the size of a sample's step follows it: the smallest level an
// instrument resolves, the decimals a level in full scale is shown with, the analyser's floors.
#pragma once

// What goes with a resolution.
struct Rezolutie {
    int biti;            // bits per sample
    double capatScala;   // the largest sample value, 1.0 FS: 127 or 32767
    int zecimaleFS;      // decimals of a level shown in FS: a step of the samples is one of the last
    int zecimaleProcent; // decimals of a distortion shown in percent of the tone
    double podeaDbfs;    // the analyser's dBFS floor: nothing is drawn or measured below it
    double podeaFS2;     // the analyser's floor on its logarithmic axis of full scale squared
    const char *text;    // as an instrument panel shows it
};

// The resolution of `biti` bits: 16 for 16, else 8.
const Rezolutie &RezolutieDe(int biti);
// The resolution chosen: 8 bits until a choice; devices open in it.
const Rezolutie &RezolutieAleasa();
// Chooses the resolution of the devices' next opens; returns 1 when it changed, 0 when it already was that.
// Bits other than 16 choose 8.
int AlegeBitii(int biti);

// Shows a resolution on an instrument panel's indicator; writes it only when the panel shows another.
void ArataRezolutia(int panel, int indicator, const Rezolutie &rezolutie);
