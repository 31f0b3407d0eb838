// The settings file's cost to a run, headless: the first read of the settings (which a run makes at its
// start) and a save (which every panel's close makes), with three files in turn: the file a session of
// the bench leaves (the reference), the largest file read (256 KiB of short keys), and a file of 100 MB
// and 1.1 million keys such as a bug or a hand could leave, which is refused. Prints the medians of RUNS
// runs (argument, default 9) and the resident memory the first read added, beside the reference's.
#include "general.h"
#include "generator.h"
#include "uitest.h"
#include "ui/userint.h"

#include "../support/resident_memory.h"
#include "../support/timing.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The file a session leaves: the generator shown and closed, the devices chosen.
std::string sessionFile(const std::string &file)
{
    generator = LoadPanel(0, "generator.uir", 1);
    DisplayPanel(generator);
    HidePanel(generator);
    WriteSetting("devices/input", "default");
    WriteSetting("devices/output", "hw:CARD=PCH,DEV=0");
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// `base` followed by short keys up to `size` bytes.
std::string withShortKeys(const std::string &base, size_t size)
{
    std::string text = base + "[filler]\n";
    for (long key = 0; text.size() + 16 < size; ++key)
        text += "k" + std::to_string(key) + "=1\n";
    return text;
}

struct Figures {
    double readMs, saveMs, addedMB;
};

Figures measure(const std::string &file, const std::string &text, int runs)
{
    std::vector<double> reads, saves, added;
    for (int run = 0; run < runs; ++run) {
        fs::remove(file + ".bad");
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        uitest::forgetSettings();
        const double before = benchmemory::residentMB();
        char value[64];
        const auto readStart = benchtiming::Clock::now();
        ReadSetting("devices/input", value, sizeof value);
        reads.push_back(benchtiming::msSince(readStart));
        added.push_back(benchmemory::residentMB() - before);
        const auto saveStart = benchtiming::Clock::now();
        WriteSetting("devices/output", run % 2 ? "default" : "pulse");
        saves.push_back(benchtiming::msSince(saveStart));
    }
    return {benchtiming::median(reads), benchtiming::median(saves), benchtiming::median(added)};
}

}  // namespace

int main(int argc, char *argv[])
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    if (InitUIRunTimeEx(nullptr, argv, nullptr) == 0)
        return 1;
    uitest::setPanelFolder(BENCH_PANELS_DIR);
    const std::string file = uitest::settingsFile();
    fs::create_directories(fs::path(file).parent_path());
    const std::string session = sessionFile(file);
    struct Case {
        const char *name;
        std::string text;
    } cases[] = {
        {"the file a session leaves", session},
        {"the largest read (256 KiB)", withShortKeys(session, 256 * 1024)},
        {"100 MB, 1.1 M keys (refused)", withShortKeys(session, 100 * 1000 * 1000)},
    };
    std::printf("settings file (%d runs, medians)      size        first read   save       memory added\n", runs);
    Figures reference{};
    for (const Case &each : cases) {
        const Figures figures = measure(file, each.text, runs);
        if (&each == &cases[0])
            reference = figures;
        std::printf("%-36s %9zu B  %8.2f ms  %8.2f ms  %6.2f MB", each.name, each.text.size(), figures.readMs,
                    figures.saveMs, figures.addedMB);
        if (&each != &cases[0])
            std::printf("   (%.1fx and %.1fx the reference's times)", figures.readMs / reference.readMs,
                        figures.saveMs / reference.saveMs);
        std::printf("\n");
    }
    fs::remove(file + ".bad");
    return 0;
}
