// Opens an ALSA PCM that hangs in its open, in a process of its own (ALSA reads its configuration once per
// process, and a configuration that hangs holds ALSA for the rest of it), and prints what each step gave
// as "<step> <result> <milliseconds>".
// Usage: alsa_open_probe <pcm> <in|out> <fifo> <reader | writer:<file>>
// Steps: "first" opens the PCM; "again" opens it while the first open still hangs; "loopback" opens and
// closes the loopback cable; then the FIFO is served (opened for reading, or written with the file's
// bytes for every reader) and "later" retries the PCM every 50 ms until it opens or 5 s pass, then closes it.
#include "platform/backend.h"
#include "wave_test_support.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

WaveDirection gDirection = WaveDirection::Out;

// Opens the chosen device in the probe's direction, closing it again when asked; the result and the time.
MMRESULT openOnce(bool closeAfter)
{
    WAVEFORMATEX format = pcmFormat(2, 44100, 8);
    MMRESULT result;
    if (gDirection == WaveDirection::Out) {
        HWAVEOUT device = nullptr;
        result = waveOutOpen(&device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL);
        if (result == MMSYSERR_NOERROR && closeAfter) waveOutClose(device);
    } else {
        HWAVEIN device = nullptr;
        result = waveInOpen(&device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL);
        if (result == MMSYSERR_NOERROR && closeAfter) waveInClose(device);
    }
    return result;
}

void step(const char *name, const std::function<MMRESULT()> &action)
{
    auto start = std::chrono::steady_clock::now();
    MMRESULT result = action();
    long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                       .count();
    std::printf("%s %u %lld\n", name, result, ms);
    std::fflush(stdout);
}

// Serves the FIFO: a reader for a PCM that writes to it, or, for ALSA reading its configuration from it,
// a writer that hands the file's bytes to every reader that opens it from now on (ALSA reads the file
// again whenever it has changed, and every write changes it).
bool serve(const std::string &fifo, const std::string &how)
{
    if (how == "reader") return open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) >= 0;  // kept open
    if (how.rfind("writer:", 0) != 0) return false;
    std::ifstream source(how.substr(7), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(source)), {});
    std::thread([fifo, bytes] {
        for (;;) {
            int descriptor = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
            if (descriptor < 0) return;
            if (write(descriptor, bytes.data(), bytes.size()) != ssize_t(bytes.size())) return;
            close(descriptor);
            // Lets the reader see the end of the file before the next writer opens it.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }).detach();
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 5) return 2;
    const std::string pcm = argv[1];
    gDirection = std::strcmp(argv[2], "in") == 0 ? WaveDirection::In : WaveDirection::Out;
    waveDeviceChoose(gDirection, pcm.c_str());
    step("first", [] { return openOnce(true); });
    step("again", [] { return openOnce(true); });
    waveDeviceChoose(gDirection, kLoopbackDeviceName);
    step("loopback", [] { return openOnce(true); });
    waveDeviceChoose(gDirection, pcm.c_str());
    if (!serve(argv[3], argv[4])) return 3;
    step("later", [] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        MMRESULT result;
        while ((result = openOnce(true)) != MMSYSERR_NOERROR && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return result;
    });
    return 0;
}
