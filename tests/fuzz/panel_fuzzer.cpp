// libFuzzer entry for LoadPanel: every input (up to 64 kB) is a panel file that the real loader, on a
// headless application with the program's callbacks, must take or refuse with one line, without
// crashing, overflowing its stack or reading outside its buffers. A panel taken is discarded again.
#include "uitest.h"
#include "ui/userint.h"

#include <QCoreApplication>
#include <QEvent>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr std::size_t largestInput = 64 * 1024;

int gFile = -1;
std::string gPath;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    char name[] = "panel_fuzzer";
    char *argv[] = {name, nullptr};
    if (InitUIRunTimeEx(nullptr, argv, nullptr) == 0) {
        std::fprintf(stderr, "panel_fuzzer: the user interface did not start\n");
        std::abort();
    }
    gFile = memfd_create("panel-fuzz-input", MFD_CLOEXEC);
    if (gFile < 0) {
        std::perror("panel_fuzzer: memfd_create");
        std::abort();
    }
    gPath = "/proc/self/fd/" + std::to_string(gFile);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > largestInput)
        return 0;
    if (ftruncate(gFile, 0) != 0 || pwrite(gFile, data, size, 0) != ssize_t(size))
        std::abort();
    if (LoadPanel(0, gPath.c_str(), 1) > 0)
        uitest::discardPanels();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
