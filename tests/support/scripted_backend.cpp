// The scripted wave backend: refusals, call counts and control words, over an immediate device.
#include "scripted_backend.h"

#include "platform/wave_stream.h"

#include <array>
#include <cstring>

namespace scripted {
namespace {
// Serves as a wave device whose answers a test sets beforehand. The wave layer calls the functions
// in kScriptedBackend; apart from scriptedServes they pass through record(), which counts the call
// and returns the scripted result, and only a zero result lets any further effect happen.
// Everything a test sets or reads back is in gScript, except the output volume, which the wave
// layer keeps. install() must come before the other settings, because it replaces the whole
// script.
constexpr std::size_t kOps = std::size_t(Op::Count);

struct Script {
    // Indexed by sideIndex() and then by Op. The zero start value equals MMSYSERR_NOERROR, so
    // nothing is refused until refuse() is called.
    std::array<std::array<MMRESULT, kOps>, 2> refusals{};
    std::array<std::array<int, kOps>, 2> counts{};
    // Kept by operation alone, since only the output controls send words.
    std::array<std::vector<DWORD>, kOps> words;
    std::vector<BYTE> pattern{0x80};
    bool recordCompletes = true;
    bool playCompletes = true;
    DWORD support = WAVECAPS_PITCH | WAVECAPS_PLAYBACKRATE | WAVECAPS_VOLUME;
    WORD channels = 2;
    std::array<WaveStream *, 2> opened{};  // the stream last opened on each side, while open
};
Script gScript;

std::size_t sideIndex(WaveDirection side) { return side == WaveDirection::In ? 0 : 1; }

// Counts before it looks up the answer, which is why refused calls show up in calls().
MMRESULT record(WaveDirection side, Op op)
{
    ++gScript.counts[sideIndex(side)][std::size_t(op)];
    return gScript.refusals[sideIndex(side)][std::size_t(op)];
}
MMRESULT record(WaveStream *stream, Op op) { return record(waveStreamDirection(stream), op); }

MMRESULT recordWord(WaveStream *stream, Op op, DWORD word)
{
    gScript.words[std::size_t(op)].push_back(word);
    return record(stream, op);
}

// Fills every queued block of a started input with the pattern.
void fillQueued(WaveStream *stream)
{
    if (!gScript.recordCompletes || gScript.pattern.empty()) return;
    const DWORD align = waveStreamFormat(stream).nBlockAlign;
    // Sized in whole frames: 1024 at a time, so 2048 bytes when a frame takes 2.
    std::vector<BYTE> frames(std::size_t(align) * 1024);
    std::size_t next = 0;
    for (;;) {
        // `next` runs on from one chunk to the next, so the pattern has no seam. With 3 pattern
        // bytes and 2048-byte chunks, the second chunk starts at pattern[2], as 2048 % 3 is 2.
        // Each call of fillQueued starts again at pattern[0].
        for (BYTE &byte : frames) byte = gScript.pattern[next++ % gScript.pattern.size()];
        DWORD count = DWORD(frames.size() / align);
        // Fewer frames taken than offered means that no queued block has room left; this is the
        // loop's only way out.
        if (waveStreamCapture(stream, frames.data(), count) < count) return;
    }
}

bool scriptedServes(const char *) { return true; }

MMRESULT scriptedCaps(WaveDirection side, const char *, WaveDeviceCaps *caps)
{
    if (MMRESULT result = record(side, Op::Caps)) return result;
    std::strcpy(caps->name, "Scripted device");
    caps->driverVersion = 0x0100;
    caps->formats = 0xFFF;
    caps->channels = gScript.channels;
    caps->support = side == WaveDirection::Out ? gScript.support : 0;
    return MMSYSERR_NOERROR;
}

MMRESULT scriptedOpen(WaveStream *stream)
{
    MMRESULT result = record(stream, Op::Open);
    // Only an accepted open is remembered, so failDevice() never gets a stream whose open was
    // refused.
    if (result == MMSYSERR_NOERROR) gScript.opened[sideIndex(waveStreamDirection(stream))] = stream;
    return result;
}

MMRESULT scriptedClose(WaveStream *stream)
{
    MMRESULT result = record(stream, Op::Close);
    WaveStream *&opened = gScript.opened[sideIndex(waveStreamDirection(stream))];
    // A refused close leaves the stream open and still within reach of failDevice(). The
    // comparison keeps a newer stream on the same side from being forgotten when an older one
    // closes.
    if (result == MMSYSERR_NOERROR && opened == stream) opened = nullptr;
    return result;
}
MMRESULT scriptedPrepare(WaveStream *stream, WAVEHDR *) { return record(stream, Op::Prepare); }
MMRESULT scriptedUnprepare(WaveStream *stream, WAVEHDR *) { return record(stream, Op::Unprepare); }

MMRESULT scriptedQueued(WaveStream *stream, WAVEHDR *)
{
    if (MMRESULT result = record(stream, Op::Queue)) return result;
    if (waveStreamDirection(stream) == WaveDirection::In) {
        // Nothing here checks that the input is started; that is left to waveStreamCapture.
        fillQueued(stream);
    } else if (gScript.playCompletes) {
        waveStreamFinishAll(stream);
    }
    return MMSYSERR_NOERROR;
}

MMRESULT scriptedStart(WaveStream *stream)
{
    if (MMRESULT result = record(stream, Op::Start)) return result;
    // Fills the blocks queued before the start. An output needs nothing here, as its blocks are
    // finished when written.
    if (waveStreamDirection(stream) == WaveDirection::In) fillQueued(stream);
    return MMSYSERR_NOERROR;
}

MMRESULT scriptedStop(WaveStream *stream) { return record(stream, Op::Stop); }
MMRESULT scriptedReset(WaveStream *stream) { return record(stream, Op::Reset); }
MMRESULT scriptedGetPosition(WaveStream *stream) { return record(stream, Op::GetPosition); }
MMRESULT scriptedSetPitch(WaveStream *stream, DWORD word) { return recordWord(stream, Op::SetPitch, word); }
MMRESULT scriptedSetRate(WaveStream *stream, DWORD word) { return recordWord(stream, Op::SetPlaybackRate, word); }
MMRESULT scriptedSetVolume(WaveStream *stream, DWORD word) { return recordWord(stream, Op::SetVolume, word); }
MMRESULT scriptedGetVolume(WaveStream *stream) { return record(stream, Op::GetVolume); }

// The entries are matched by position, so their order must follow the members of WaveBackend.
const WaveBackend kScriptedBackend = {
    "scripted",          scriptedServes,    scriptedCaps,      nullptr,            scriptedOpen,       scriptedClose,
    scriptedPrepare,     scriptedUnprepare, scriptedQueued,    scriptedStart,      scriptedStop,
    scriptedReset,       scriptedGetPosition, scriptedSetPitch, scriptedSetRate,   scriptedSetVolume,
    scriptedGetVolume,
};
}  // namespace

void install()
{
    // Also forgets the opened streams: one opened before this call can no longer be reached by
    // failDevice().
    gScript = Script{};
    waveSetOutputVolume(0xFFFFFFFFu);
    waveDeviceUseBackend(&kScriptedBackend);
}

void remove()
{
    // The volume outlives the backend, so it is put back to full for the next test. gScript is
    // left as it is, and counts and words can still be read.
    waveSetOutputVolume(0xFFFFFFFFu);
    waveDeviceUseBackend(nullptr);
}

// After refuse(WaveDirection::Out, Op::Open, r) with r not zero, refusals[1][1] holds r: each
// output open is counted, returns r and leaves `opened` unchanged.
void refuse(WaveDirection side, Op op, MMRESULT result) { gScript.refusals[sideIndex(side)][std::size_t(op)] = result; }
int calls(WaveDirection side, Op op) { return gScript.counts[sideIndex(side)][std::size_t(op)]; }
std::vector<DWORD> words(Op op) { return gScript.words[std::size_t(op)]; }
// With an empty pattern fillQueued() returns early, so recorded blocks stay queued.
void setRecordPattern(const std::vector<BYTE> &pattern) { gScript.pattern = pattern; }
void setRecordCompletes(bool atOnce) { gScript.recordCompletes = atOnce; }
void setPlayCompletes(bool atOnce) { gScript.playCompletes = atOnce; }
void setSupport(DWORD supportBits) { gScript.support = supportBits; }
void setChannels(WORD channels) { gScript.channels = channels; }
void setVolumeWord(DWORD volume) { waveSetOutputVolume(volume); }

bool failDevice(WaveDirection side, const char *reason)
{
    // The entry is not cleared here; an accepted close of the failed stream does that.
    WaveStream *stream = gScript.opened[sideIndex(side)];
    if (stream == nullptr) return false;
    waveStreamFail(stream, reason != nullptr ? reason : "");
    return true;
}

}  // namespace scripted
