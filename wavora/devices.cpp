// Opening, closing, resetting, describing, choosing and listing the input and output devices. Both sides
// follow the same steps on their own globals and platform calls, so each step is written once over a
// side's traits.
#include "wavora_lock.h"
#include "wavora_state.h"
#include "platform/backend.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Keeps one input and one output device in global state and drives them through the waveIn and
// waveOut calls. The exported wi and wo functions pick InputSide or OutputSide, and the templates
// reach the opened flag, handle, raw block and byte count through that type's static accessors. An
// open fills in the handle and format and sets the flag last; a close stops the device, ends the
// waits on it, closes it and only then releases its blocks. Choosing and listing devices goes by a
// direction instead of a side type.
struct InputSide {
    using Device = HWAVEIN;
    static constexpr int kAlreadyOpen = WaveErrInputOpen;
    static constexpr WavoraSide kSide = WavoraSide::Input;
    static int &opened() { return gbWaveInOpened; }
    static Device &device() { return ghWaveInDevice; }
    static HGLOBAL &rawData() { return ghWaveInRawData; }
    static unsigned char *&rawBuffer() { return glpRawDataInBuffer; }
    static HGLOBAL &header() { return ghWaveInHdr; }
    static WAVEHDR *&headerPointer() { return glpWaveInHdr; }
    static DWORD &byteCount() { return gdwBytesRecorded; }
    static WAVEFORMATEX &format() { return gWaveInFmtEx; }
    static MMRESULT open(Device *device, const WAVEFORMATEX *format)
    {
        // CALLBACK_NULL means the platform notifies nobody when a block finishes, so completion
        // has to be found out by other means.
        return waveInOpen(device, WAVE_MAPPER, format, 0, 0, CALLBACK_NULL);
    }
    static MMRESULT reset(Device device) { return waveInReset(device); }
    static MMRESULT close(Device device) { return waveInClose(device); }
    // Blocks beside the current one that the side holds: the continuous recording's ring.
    static int releaseOtherBlocks() { return wavoraReleaseContinuous(); }
    static bool stoppedForGood(Device device, std::string *why) { return waveInStoppedForGood(device, why); }
};

struct OutputSide {
    using Device = HWAVEOUT;
    static constexpr int kAlreadyOpen = WaveErrOutputOpen;
    static constexpr WavoraSide kSide = WavoraSide::Output;
    static int &opened() { return gbWaveOutOpened; }
    static Device &device() { return ghWaveOutDevice; }
    static HGLOBAL &rawData() { return ghWaveOutRawData; }
    static unsigned char *&rawBuffer() { return glpRawDataOutBuffer; }
    static HGLOBAL &header() { return ghWaveOutHdr; }
    static WAVEHDR *&headerPointer() { return glpWaveOutHdr; }
    static DWORD &byteCount() { return gdwBytesToPlay; }
    static WAVEFORMATEX &format() { return gWaveOutFmtEx; }
    static MMRESULT open(Device *device, const WAVEFORMATEX *format)
    {
        return waveOutOpen(device, WAVE_MAPPER, format, 0, 0, CALLBACK_NULL);
    }
    static MMRESULT reset(Device device) { return waveOutReset(device); }
    static MMRESULT close(Device device) { return waveOutClose(device); }
    // Output has no blocks beside the current one; 0 counts as success in closeSide and resetSide.
    static int releaseOtherBlocks() { return 0; }
    static bool stoppedForGood(Device device, std::string *why) { return waveOutStoppedForGood(device, why); }
};

// Runs before anything is allocated or opened, so a refused format leaves the side untouched.
bool validFormat(int channels, int rate, int bits)
{
    if (channels != 1 && channels != 2)
        return false;
    if (!wavoraIsSupportedRate(rate))
        return false;
    return bits == 8 || bits == 16;
}

// Allocates the raw block first and opens the device second, so a side marked open has both. The
// globals for handle, format and flag are written only after the platform call succeeded.
template <typename Side> int openSide(int channels, int rate, int bits)
{
    WavoraCall call;
    // A second open is refused before it can overwrite the handle and raw block in use.
    if (Side::opened())
        return Side::kAlreadyOpen;
    if (!validFormat(channels, rate, bits))
        return WaveErrBadParam;
    // Room for 100 frames: 2 channels at 16 bits give 2 * 2 * 100 = 400 bytes, 1 channel at 8 bits
    // gives 100.
    if (wavoraAllocBlock(std::size_t(channels) * std::size_t(bits / 8) * 100, &Side::rawData(),
                         &Side::rawBuffer()) != 0)
        return WaveErrNoMemory;
    Side::byteCount() = 0;

    WAVEFORMATEX format = wavoraPcmFormat(channels, rate, bits);
    // Opened into a local, so a failed open never leaves a value in the side's global handle.
    typename Side::Device device = nullptr;
    int status = WaveErrHandler(int(Side::open(&device, &format)));
    if (status != 0) {
        // The side stays closed, so it keeps no raw block either.
        wavoraReleaseBlock(&Side::rawData(), &Side::rawBuffer());
        return status;
    }
    Side::device() = device;
    Side::format() = format;
    Side::opened() = 1;
    return 0;
}

// The opened flag is tested first, so the platform is not asked about the handle of a closed side.
// A closed side yields 0, the same as a running one.
template <typename Side> int stoppedStatus()
{
    return Side::opened() && Side::stoppedForGood(Side::device(), nullptr) ? WaveErrDeviceStopped : 0;
}

// Closing a side that is not open succeeds and does nothing. If the reset or the close fails, the
// handle, flag and blocks stay as they were, so the call can be repeated.
template <typename Side> int closeSide()
{
    WavoraCall call;
    if (!Side::opened())
        return 0;
    // The reset makes the device hand back its queued blocks; the platform refuses to close a
    // device that still has some.
    int status = WaveErrHandler(int(Side::reset(Side::device())));
    if (status != 0)
        return status;
    // Calls of other threads waiting on the device return before it goes.
    wavoraEndWaits(Side::kSide);
    status = WaveErrHandler(int(Side::close(Side::device())));
    if (status != 0)
        return status;
    // The handle is gone once the platform closed it, whatever happens to the raw block below.
    Side::device() = nullptr;
    Side::opened() = 0;
    Side::byteCount() = 0;
    // Both releases run before either result is looked at, so a failure in the first does not keep
    // the raw block. The first error is the one returned.
    status = Side::releaseOtherBlocks();
    int raw = wavoraReleaseBlock(&Side::rawData(), &Side::rawBuffer());
    return status != 0 ? status : raw;
}

// Goes by the raw block and the handle rather than the opened flag, and unlike closeSide it also
// releases the header. With no device to reset it goes straight to the header.
template <typename Side> int resetSide()
{
    WavoraCall call;
    if (Side::rawData() != 0 && Side::device() != nullptr) {
        // A device that refused the reset may still be filling or playing the blocks, so nothing it may
        // use is released under it; the side stays as it was and the reset can be tried again.
        int status = WaveErrHandler(int(Side::reset(Side::device())));
        if (status != 0)
            return status;
        wavoraEndWaits(Side::kSide);
        Side::close(Side::device());
        Side::device() = nullptr;
        Side::opened() = 0;
        Side::byteCount() = 0;
        if (wavoraReleaseBlock(&Side::rawData(), &Side::rawBuffer()) != 0 || Side::releaseOtherBlocks() != 0)
            return WaveErrNoMemory;
    }
    // After the reset above the device no longer owns the header, so it can go.
    return wavoraReleaseBlock(&Side::header(), &Side::headerPointer());
}

// describe writes up to this many bytes, terminator included, into a caller's buffer whose size it
// is not told.
static_assert(sizeof(WAVEINCAPSA::szPname) == WAVORA_INFO_NAME_SIZE &&
                  sizeof(WAVEOUTCAPSA::szPname) == WAVORA_INFO_NAME_SIZE,
              "the header promises the name size of the capability records");

// Writes the capability fields both sides share; null outputs are skipped.
template <typename Caps> void describe(const Caps &caps, char *name, short *driverVersion, int *formats,
                                       int *channels)
{
    if (name != nullptr) {
        // The length stops one short of the field, so the terminator fits even when the name fills
        // the whole field without one.
        std::size_t length = strnlen(caps.szPname, sizeof caps.szPname - 1);
        std::memcpy(name, caps.szPname, length);
        name[length] = '\0';
    }
    // Keeps the low 16 bits: 0x00010203 is stored as 0x0203.
    wavoraStore(driverVersion, short(caps.vDriverVersion & 0xFFFFu));
    wavoraStore(formats, int(caps.dwFormats));
    wavoraStore(channels, int(caps.wChannels));
}

}  // namespace

int wiOpen(int channels, int rate, int bits) { return openSide<InputSide>(channels, rate, bits); }
int woOpen(int channels, int rate, int bits) { return openSide<OutputSide>(channels, rate, bits); }
int wiClose(void) { return closeSide<InputSide>(); }
int woClose(void) { return closeSide<OutputSide>(); }
int wiInitBlaster(void) { return resetSide<InputSide>(); }
int woInitBlaster(void) { return resetSide<OutputSide>(); }

int wavoraInputStopped() { return stoppedStatus<InputSide>(); }
int wavoraOutputStopped() { return stoppedStatus<OutputSide>(); }

int wiInfo(char *name, short *driverVersion, int *formats, int *channels)
{
    WAVEINCAPSA caps{};
    // Asks the mapper, not the side's handle, so this works whether or not the input is open.
    int status = WaveErrHandler(int(waveInGetDevCapsA(WAVE_MAPPER, &caps, sizeof caps)));
    if (status != 0)
        return status;
    describe(caps, name, driverVersion, formats, channels);
    return 0;
}

int woInfo(char *name, short *driverVersion, int *formats, int *channels, int *support)
{
    WAVEOUTCAPSA caps{};
    int status = WaveErrHandler(int(waveOutGetDevCapsA(WAVE_MAPPER, &caps, sizeof caps)));
    if (status != 0)
        return status;
    describe(caps, name, driverVersion, formats, channels);
    // Only the output record has this field, so it is stored here and not in describe.
    wavoraStore(support, int(caps.dwSupport));
    return 0;
}

// ---------------------------------------------------------------------------------------------------------
// Choosing and listing the device of each side.

namespace {

WaveDirection directionOf(bool input) { return input ? WaveDirection::In : WaveDirection::Out; }

// Copies as much of `text` as fits in `size` bytes with the terminator.
int copyText(const std::string &text, char *buffer, int size)
{
    if (buffer == nullptr || size < 1)
        return WaveErrBadParam;
    // The check above guarantees size is at least 1, so the subtraction cannot wrap. With size 5,
    // "default" becomes "defa" plus the terminator, and the cut is not reported as an error.
    const std::size_t length = std::min(text.size(), std::size_t(size) - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return 0;
}

// Returns 0 for a closed side, 1 for an open one that still works and WaveErrDeviceStopped for one
// that has stopped for good.
template <typename Side> int deviceState(char *reason, int size)
{
    WavoraCall call;
    // A size of 0 asks for the state alone, and reason may then be null.
    if (size < 0 || (size > 0 && reason == nullptr))
        return WaveErrBadParam;
    std::string why;
    int state = 0;
    if (Side::opened())
        state = Side::stoppedForGood(Side::device(), &why) ? WaveErrDeviceStopped : 1;
    // copyText would reject a size of 0, so it is skipped then; for other sizes the check above
    // has already ruled out its error.
    if (size > 0)
        copyText(why, reason, size);
    return state;
}

int setDevice(bool input, const char *name)
{
    // strnlen reads no further than the limit, even in an unterminated name. The longest name
    // accepted is one character short of WAVORA_DEVICE_NAME_SIZE; null skips the check and is
    // passed on.
    if (name != nullptr && strnlen(name, WAVORA_DEVICE_NAME_SIZE) >= WAVORA_DEVICE_NAME_SIZE)
        return WaveErrBadParam;
    waveDeviceChoose(directionOf(input), name);
    return 0;
}

int listDevices(bool input, WavoraDevice *devices, int capacity, int *count)
{
    // Capacity 0 with null devices is valid and fetches just the count, so a caller can size its
    // array first.
    if (count == nullptr || capacity < 0 || (capacity > 0 && devices == nullptr))
        return WaveErrBadParam;
    const std::vector<WaveDeviceEntry> found = waveDeviceList(directionOf(input));
    // Stops at the smaller of the two sizes: with 5 devices found and capacity 3, three entries
    // are filled and count still becomes 5.
    for (std::size_t i = 0; i < found.size() && i < std::size_t(capacity); ++i) {
        copyText(found[i].name, devices[i].name, WAVORA_DEVICE_NAME_SIZE);
        copyText(found[i].description, devices[i].description, WAVORA_DEVICE_DESCRIPTION_SIZE);
    }
    *count = int(found.size());
    return 0;
}

}  // namespace

int wiSetDevice(const char *name) { return setDevice(true, name); }
int woSetDevice(const char *name) { return setDevice(false, name); }
int wiGetDevice(char *name, int size) { return copyText(waveDeviceName(WaveDirection::In), name, size); }
int woGetDevice(char *name, int size) { return copyText(waveDeviceName(WaveDirection::Out), name, size); }
int wiListDevices(WavoraDevice *devices, int capacity, int *count) { return listDevices(true, devices, capacity, count); }
int woListDevices(WavoraDevice *devices, int capacity, int *count) { return listDevices(false, devices, capacity, count); }
int wiOpenError(char *text, int size) { return copyText(waveDeviceOpenError(WaveDirection::In), text, size); }
int woOpenError(char *text, int size) { return copyText(waveDeviceOpenError(WaveDirection::Out), text, size); }
int wiDeviceState(char *reason, int size) { return deviceState<InputSide>(reason, size); }
int woDeviceState(char *reason, int size) { return deviceState<OutputSide>(reason, size); }
