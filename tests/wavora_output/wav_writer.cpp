// Writes WAV files with wfSaveBuffer for readers outside the library to check. For each file it records a
// block on the loopback input while a known signal loops, saves it as <name>.wav, stores the recorded bytes
// as <name>.raw, and prints "<name> <channels> <rate> <bits> <frames>".
#include "wavora_state.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

bool writeOne(const std::string &folder, const char *name, int channels, int rate, int bits, int frames)
{
    std::vector<double> left(400), right(400);
    for (int i = 0; i < 400; ++i) {
        left[i] = 0.9 * std::sin(2 * M_PI * i / 400.0);
        right[i] = 0.5 * std::cos(2 * M_PI * 7 * i / 400.0);
    }
    double actual = 0;
    int task = 0, recorded = 0;
    std::vector<short> leftRaw(static_cast<std::size_t>(frames)), rightRaw(static_cast<std::size_t>(frames));
    bool ok = woGenerateWaveform(channels, 400, rate, bits, -1, &actual, left.data(), right.data(), &task) == 0 &&
              wiOpen(channels, rate, bits) == 0 && wiRecord(frames, &recorded, leftRaw.data(), rightRaw.data()) == 0;
    woStopWaveform(channels, task);
    const std::string base = folder + "/" + name;
    ok = ok && wfSaveBuffer((base + ".wav").c_str(), channels, rate, bits) == 0;
    if (ok) {
        std::ofstream raw(base + ".raw", std::ios::binary);
        raw.write(reinterpret_cast<const char *>(glpRawDataInBuffer), std::streamsize(gdwBytesRecorded));
        ok = bool(raw);
    }
    wiClose();
    if (!ok) {
        std::fprintf(stderr, "wav_writer: %s was not written\n", name);
        return false;
    }
    std::printf("%s %d %d %d %d\n", name, channels, rate, bits, recorded);
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    bool ok = writeOne(argv[1], "stereo8", 2, 44100, 8, 2048);
    ok = writeOne(argv[1], "mono8_odd", 1, 8000, 8, 8001) && ok;
    ok = writeOne(argv[1], "stereo16", 2, 22050, 16, 1500) && ok;
    ok = writeOne(argv[1], "mono16", 1, 11025, 16, 777) && ok;
    return ok ? 0 : 1;
}
