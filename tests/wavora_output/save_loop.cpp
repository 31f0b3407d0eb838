// Saves WAV files over one target for ever, each with the pattern of the next seed, so that a test can kill
// it at any point of a save. Writes one byte to stdout once the first save is done.
// Usage: wavora_save_loop <target> <data bytes>
#include "saved_pattern.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    const std::size_t bytes = std::strtoul(argv[2], nullptr, 10);
    for (unsigned seed = 1;; ++seed) {
        if (!holdRecordedPattern(seed, bytes))
            return 3;
        int status = wfSaveBuffer(argv[1], kPatternChannels, kPatternRate, kPatternBits);
        if (status != 0) {
            std::fprintf(stderr, "wavora_save_loop: save %u failed with %d\n", seed, status);
            return 1;
        }
        if (seed == 1 && write(STDOUT_FILENO, "s", 1) != 1)
            return 4;
    }
}
