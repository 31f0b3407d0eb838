// Shared by the GUI tests of the oscilloscope and the spectrum analyser: known signals played into the
// loopback cable, waits for the instruments' next block and next display tick, and what their controls show.
#pragma once

#include "osciloscop.h"

#include <QString>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

// Failure messages show what a control shows.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace acquisition {

// `frames` samples holding `periods` whole periods of a sine of amplitude `amplitude`.
std::vector<double> sineLoop(int frames, double periods, double amplitude);
// `frames` samples (a block of 2048 unless told) of tones given by their frequency in bins of a block
// (cycles per 2048 frames), each starting at phase 0.4 rad.
struct Tone {
    double bin;
    double amplitude;
};
std::vector<double> tones(const std::vector<Tone> &list, int frames = 2048);
// Hands a recording to the analyser one block at a time, as the input delivers them, with a display tick
// after each and then `afterEach`; the first block follows no frame held (frames were lost before it)
// unless `follows`.
void recordForAnalyser(const std::vector<double> &left, const std::vector<double> &right, bool follows,
                       const std::function<void()> &afterEach);
// One oscilloscope display tick now, on the latest block: what it draws comes from the buffers as they are.
void displayNow();
// Chooses an oscilloscope time base item as the user does, on the ring itself (0: by zoom).
void chooseTimeBase(int item);
// Loops the two channels on the output, in `bits` bits, until stopSignal (or the next playSignal).
void playSignal(const std::vector<double> &left, const std::vector<double> &right, int bits = BITI_ESANTION);
// Stops and closes the output: the input hears silence.
void stopSignal();

// Marks the shared raw buffer; recordedSinceMark tells whether a block has been recorded into it since.
void markRawBuffer();
bool recordedSinceMark();
// Serve events until `count` blocks have been recorded into the shared buffers after the call (by either
// instrument). False on a time-out.
bool awaitBlocks(int count);
// Serve events until `count` display ticks of the instrument have run after the call.
bool awaitOscilloscopeDisplays(int count);
bool awaitAnalyserDisplays(int count);
// Two fresh blocks, then a display tick: what is shown comes from a block recorded after the call.
bool awaitFreshOscilloscope();
bool awaitFreshAnalyser();

// The main panel, loaded once, so the close commands' launcher undimming can be seen.
int mainPanel();
// The real instrument panels, each loaded once for the whole test binary.
int oscilloscopePanel();
int analyserPanel();

// Hides an instrument's panel, silences the output and closes the input, as each test leaves them.
void endInstrumentTest(int panel);

// The text a control shows (a numeric's value with its units, a text indicator's text) and whether a switch
// is on.
QString shownText(int panel, int control);
bool switchIsOn(int panel, int control);

// A CSV file the instruments save: its header line and its rows of numbers.
struct CsvTable {
    std::string header;
    std::vector<std::vector<double>> rows;
};
CsvTable readCsv(const std::string &path);
// A file's whole text ("" when it cannot be read); a path for the test's own file `name` in the temporary
// folder, apart from other processes'; and the path of a file the program keeps beside its settings.
std::string fileText(const std::string &path);
std::string scratchPath(const std::string &name);
std::string besideSettings(const std::string &name);

// The level a burst's first rising crossing is placed at.
constexpr double burstLevel = 0.3;
// `frames` samples of silence holding a burst of a 1 kHz sine of 0.7 FS, 5 periods long, whose first
// rising crossing of burstLevel lies `crossing` samples in.
std::vector<double> burstAt(double crossing, int frames);
// Block `block` of a recording put in the raw buffers (both channels) and taken as the acquisition takes a
// block; the first follows nothing held.
void takeBlock(const std::vector<double> &recording, int block);
// The same with its own recording for each channel.
void takeBlock(const std::vector<double> &left, const std::vector<double> &right, int block);

// Periods of a drawn trace, counted as the oscilloscope counts them.
int periodsOf(const std::vector<double> &trace);

}  // namespace acquisition
