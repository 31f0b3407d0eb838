// libFuzzer entry for wfLoadBuffer and wfReadChannel: every input is a file that the loaders must take or
// refuse without crashing, reading outside the file or its buffers, or allocating from a size the file
// cannot hold. A loaded file is then started and cleared on the loopback output with sample arrays, so the
// format it declared drives the interleaving into the resized raw block; the channel reader converts the
// last channel of the first frames, whatever layout the file declares.
#include "wavora_state.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

int gFile = -1;
std::string gPath;

void reopenOutput()
{
    woInitBlaster();
    if (woOpen(2, 44100, 8) != 0) {
        std::fprintf(stderr, "load_fuzzer: the loopback output did not open\n");
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setenv("WAVORA_DEVICE", "loopback", 1);
    gFile = memfd_create("wavora-fuzz-input", MFD_CLOEXEC);
    if (gFile < 0) {
        std::perror("load_fuzzer: memfd_create");
        std::abort();
    }
    gPath = "/proc/self/fd/" + std::to_string(gFile);
    reopenOutput();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (ftruncate(gFile, 0) != 0 || pwrite(gFile, data, size, 0) != ssize_t(size))
        std::abort();
    double samples[256];
    WavoraFileFormat format{};
    if (wfReadChannel(gPath.c_str(), 0, samples, 256, nullptr, &format) == 0 && format.channels > 1)
        wfReadChannel(gPath.c_str(), format.channels - 1, samples, 256, nullptr, nullptr);
    int channels = 0, rate = 0, bits = 0, frames = 0;
    if (wfLoadBuffer(gPath.c_str(), &channels, &rate, &bits, &frames) != 0 || frames <= 0)
        return 0;
    std::vector<short> left(std::size_t(frames), 1), right(std::size_t(frames), -1);
    int task = 0;
    if (woStart(frames, 1, left.data(), right.data(), &task) == 0 && woClear(task) == 0)
        return 0;
    // A block the device refused (a format it cannot play) stays current; start over from a closed output.
    reopenOutput();
    return 0;
}
