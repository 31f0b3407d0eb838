// Signals, waits and control readings for the acquisition GUI tests (see acquisition_support.h).
#include "acquisition_support.h"

#include "analizor.h"
#include "flux_achizitie.h"
#include "general.h"
#include "osciloscop.h"
#include "uitest.h"
#include "ui_driver.h"
#include "Wavora.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace acquisition {

namespace {

// The task handle playSignal receives and stopSignal hands back; 0 stands for no signal playing.
int outputTask = 0;
// A raw value no 8-bit sample can give: a block has been recorded once it is gone.
constexpr short rawMark = 1000;
// A frequency no measurement gives: a display tick has run once it is gone.
constexpr double frequencyMark = -1.0;
// A power no spectrum holds: the analyser's display tick has copied a block once it is gone.
constexpr double spectrumMark = -1.0;
// The limit holds for each repetition, not for the whole wait: six blocks may take up to 30 s in
// all, but the first one that times out ends the wait.
constexpr int waitMs = 5000;

// The mark is set again before every wait, so each pass needs something written after the previous
// pass ended. Two events that land within one pass count once, which makes `count` a minimum.
bool awaitRepeated(int count, void (*mark)(), bool (*cleared)())
{
    for (int i = 0; i < count; i++) {
        mark();
        if (!uitest::waitUntil(cleared, waitMs))
            return false;
    }
    return true;
}

}  // namespace

// The divisor is `frames`, not `frames - 1`, so the sample after the last would equal the first
// and a whole number of periods loops without a jump. With 4410 frames and 100 periods, one period
// lasts 44.1 samples.
std::vector<double> sineLoop(int frames, double periods, double amplitude)
{
    std::vector<double> samples(static_cast<size_t>(frames));
    for (int i = 0; i < frames; i++)
        samples[static_cast<size_t>(i)] = amplitude * std::sin(2.0 * M_PI * periods * i / frames);
    return samples;
}

std::vector<double> tones(const std::vector<Tone> &list, int frames)
{
    std::vector<double> block(static_cast<size_t>(frames), 0.0);
    // The phase runs on LUNGIME_BLOC rather than `frames`, so a longer recording keeps the same
    // frequencies and stays continuous across blocks: bin 100 over 4096 frames makes 200 periods.
    for (const Tone &tone : list)
        for (int t = 0; t < frames; t++)
            block[t] += tone.amplitude * std::sin(2 * M_PI * tone.bin * t / LUNGIME_BLOC + 0.4);
    return block;
}

void recordForAnalyser(const std::vector<double> &left, const std::vector<double> &right, bool follows,
                       const std::function<void()> &afterEach)
{
    // Only whole blocks are delivered: of 5000 samples, two blocks of 2048 go through and the last
    // 904 are left out. `right` must be at least as long as the blocks taken from `left`.
    for (size_t start = 0; start + LUNGIME_BLOC <= left.size(); start += LUNGIME_BLOC) {
        std::copy(left.begin() + start, left.begin() + start + LUNGIME_BLOC, bufferAchizCanal1);
        std::copy(right.begin() + start, right.begin() + start + LUNGIME_BLOC, bufferAchizCanal2);
        AdaugaInFlux(bufferAchizCanal1, bufferAchizCanal2, LUNGIME_BLOC, follows || start > 0 ? 1 : 0);
        // These blocks are written straight into the shared buffers, so the count is raised here,
        // before the tick that is to see a new block.
        numarBlocuriAchizitionate++;
        CallTimerAfisAnalizor(analizor, ANALIZOR_TIMER_AFIS, EVENT_TIMER_TICK, nullptr, 0, 0);
        afterEach();
    }
}

std::vector<double> burstAt(double crossing, int frames)
{
    const double omega = 2.0 * M_PI * 1000.0 / RATA_ESANTIONARE;
    // The sine starts earlier than `crossing` by the time it needs to climb from 0 to burstLevel:
    // asin(0.3 / 0.7) is about 0.443 rad, or 3.1 samples at 44100 Hz, so a crossing at 1000 starts
    // the burst near 996.9.
    const double start = crossing - std::asin(burstLevel / 0.7) / omega;
    std::vector<double> x(static_cast<size_t>(frames), 0.0);
    // Rounding up picks the first sample at or after the fractional start; the bounds test clips a
    // burst that reaches past either end of the recording.
    for (int i = static_cast<int>(std::ceil(start)); i < start + 5 * RATA_ESANTIONARE / 1000.0; i++)
        if (i >= 0 && i < frames)
            x[static_cast<size_t>(i)] = 0.7 * std::sin(omega * (i - start));
    return x;
}

void takeBlock(const std::vector<double> &left, const std::vector<double> &right, int block)
{
    // Samples go back to raw 8-bit steps, 127 to full scale, so 0.7 becomes 89. Both recordings
    // must hold at least (block + 1) * LUNGIME_BLOC samples.
    for (int i = 0; i < LUNGIME_BLOC; i++) {
        const size_t at = static_cast<size_t>(block) * LUNGIME_BLOC + static_cast<size_t>(i);
        bufferAchizBinCanal1[i] = static_cast<short>(std::lround(left[at] * 127.0));
        bufferAchizBinCanal2[i] = static_cast<short>(std::lround(right[at] * 127.0));
    }
    // Any block but number 0 is declared to follow the one held, so a recording's blocks must be
    // taken in order from 0.
    PrimesteBlocAchizitionat(block > 0);
}

void takeBlock(const std::vector<double> &recording, int block) { takeBlock(recording, recording, block); }

void displayNow() { CallTimerAfisOsc(osciloscop, OSCILOSCOP_TIMER_AFIS, EVENT_TIMER_TICK, nullptr, 0, 0); }

void chooseTimeBase(int item)
{
    auto *ring = qobject_cast<QComboBox *>(uitest::control(osciloscop, OSCILOSCOP_BAZA_TIMP));
    ASSERT_NE(ring, nullptr);
    ring->setCurrentIndex(item);
}

void playSignal(const std::vector<double> &left, const std::vector<double> &right, int bits)
{
    // Stopping first releases the old task before its handle is overwritten below.
    stopSignal();
    double rate = 0.0;
    woGenerateWaveform(2, static_cast<int>(left.size()), RATA_ESANTIONARE, bits, -1, &rate, left.data(),
                       right.data(), &outputTask);
}

void stopSignal()
{
    woStopWaveform(2, outputTask);
    woClose();
    outputTask = 0;
}

void markRawBuffer()
{
    bufferAchizBinCanal1[0] = rawMark;
}

bool recordedSinceMark()
{
    return bufferAchizBinCanal1[0] != rawMark;
}

bool awaitBlocks(int count)
{
    // Blocks the device recorded before the call may still wait in the input queue: stopping the recording
    // drops them, and the instruments' next tick starts it afresh.
    wiStopContinuous();
    return awaitRepeated(count, markRawBuffer, recordedSinceMark);
}

bool awaitOscilloscopeDisplays(int count)
{
    return awaitRepeated(
        count, [] { frecventaAchizCanal1 = frequencyMark; }, [] { return frecventaAchizCanal1 != frequencyMark; });
}

bool awaitAnalyserDisplays(int count)
{
    return awaitRepeated(
        count, [] { bufferAchizSpectruCanal1[0] = spectrumMark; },
        [] { return bufferAchizSpectruCanal1[0] != spectrumMark; });
}

bool awaitFreshOscilloscope()
{
    // The display is marked only once both blocks are in, so a tick that drew older data cannot
    // satisfy the wait. The second block also has a predecessor from the same recording.
    return awaitBlocks(2) && awaitOscilloscopeDisplays(1);
}

bool awaitFreshAnalyser()
{
    return awaitBlocks(2) && awaitAnalyserDisplays(1);
}

namespace {

int loadedOnce(int &panel, const char *file)
{
    // `panel` is the program's own global handle, so the loaded panel is shared with the code
    // under test. A handle of 0 or less counts as not loaded, and the next call tries again.
    if (panel <= 0)
        panel = LoadPanel(0, file, 1);
    return panel;
}

}  // namespace

int mainPanel()
{
    return loadedOnce(bench, "general.uir");
}

int oscilloscopePanel()
{
    return loadedOnce(osciloscop, "osciloscop.uir");
}

int analyserPanel()
{
    return loadedOnce(analizor, "analizor.uir");
}

void endInstrumentTest(int panel)
{
    HidePanel(panel);
    stopSignal();
    wiClose();
}

QString shownText(int panel, int control)
{
    QWidget *widget = uitest::control(panel, control);
    if (auto *label = qobject_cast<QLabel *>(widget))
        return label->text();
    auto *spinBox = qobject_cast<QAbstractSpinBox *>(widget);
    return spinBox ? spinBox->text() : QString();
}

bool switchIsOn(int panel, int control)
{
    auto *button = qobject_cast<QAbstractButton *>(uitest::control(panel, control));
    // A missing control, or one that is not a button, reads as off.
    return button && button->isChecked();
}

std::string fileText(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string scratchPath(const std::string &name)
{
    return ::testing::TempDir() + "acquisition_" + std::to_string(getpid()) + "_" + name;
}

std::string besideSettings(const std::string &name)
{
    const char *config = std::getenv("XDG_CONFIG_HOME");
    return std::string(config ? config : "") + "/bench/" + name;
}

int periodsOf(const std::vector<double> &trace)
{
    std::vector<double> block(LUNGIME_BLOC, 0.0);
    // A short trace is padded with silence to the full block the counter is given, and a longer
    // one is cut to its first LUNGIME_BLOC points.
    std::copy(trace.begin(), trace.begin() + std::min<size_t>(trace.size(), LUNGIME_BLOC), block.begin());
    int periods = 0;
    int unused = 0;
    // The counter works on two channels at once, so the same block serves as both and the second
    // count is dropped.
    CalculNumarPerioadeAchizitionate(block.data(), block.data(), &periods, &unused);
    return periods;
}

CsvTable readCsv(const std::string &path)
{
    CsvTable table;
    std::ifstream in(path);
    std::getline(in, table.header);
    for (std::string line; std::getline(in, line);) {
        std::vector<double> row;
        std::stringstream fields(line);
        for (std::string field; std::getline(fields, field, ',');)
            row.push_back(std::stod(field));
        table.rows.push_back(row);
    }
    return table;
}

}  // namespace acquisition
