// The waveform-audio service Wavora's logic runs on: movable memory blocks, wave-in and wave-out devices,
// RIFF file access and the sound player, with the records and result codes they exchange.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using LONG = std::int32_t;
using BOOL = int;
using DWORD_PTR = std::uintptr_t;
using MMRESULT = UINT;
using FOURCC = DWORD;

// Platform results.
constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_ERROR = 1;
constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
constexpr MMRESULT MMSYSERR_NOTENABLED = 3;
constexpr MMRESULT MMSYSERR_ALLOCATED = 4;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_NODRIVER = 6;
constexpr MMRESULT MMSYSERR_NOMEM = 7;
constexpr MMRESULT MMSYSERR_NOTSUPPORTED = 8;
constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT WAVERR_BADFORMAT = 32;
constexpr MMRESULT WAVERR_STILLPLAYING = 33;
constexpr MMRESULT WAVERR_UNPREPARED = 34;

// ---------------------------------------------------------------------------------------------------------
// Movable memory. Handles are small non-zero ints, distinct among live blocks; a block's bytes are reached
// only while it is locked. GlobalFree returns 0 on success and the handle on failure; GlobalReAlloc keeps
// the contents up to the smaller size and returns 0 on failure (the block is then left as it was).
using HGLOBAL = int;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GMEM_DDESHARE = 0x2000;

HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes);
void *GlobalLock(HGLOBAL block);
BOOL GlobalUnlock(HGLOBAL block);  // nonzero while the block stays locked, 0 once unlocked or on error
HGLOBAL GlobalReAlloc(HGLOBAL block, std::size_t bytes, UINT flags);
HGLOBAL GlobalFree(HGLOBAL block);
std::size_t GlobalSize(HGLOBAL block);  // 0 for an unknown handle

// ---------------------------------------------------------------------------------------------------------
// Wave devices.
#pragma pack(push, 1)
struct WAVEFORMATEX {  // 18 bytes, as stored in a WAV file's format chunk
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18, "WAVEFORMATEX is the 18-byte format record");
constexpr WORD WAVE_FORMAT_PCM = 1;

// A block header. Device threads write dwBytesRecorded and dwFlags while the block is queued; read them
// with waveHdrBytesRecorded and waveHdrFlags, which see the block's bytes and final count before WHDR_DONE.
struct WAVEHDR {
    char *lpData;
    DWORD dwBufferLength;
    DWORD dwBytesRecorded;
    DWORD_PTR dwUser;
    DWORD dwFlags;
    DWORD dwLoops;
    WAVEHDR *lpNext;  // owned by the platform
    // Owned by the platform. An input block queued with a whole header holds, once done, the frames the
    // started device had no block for just before this block's first frame (0: it follows the previous
    // block without a gap); read it with waveHdrFramesDroppedBefore.
    DWORD_PTR reserved;
};
constexpr DWORD WHDR_DONE = 0x01;
constexpr DWORD WHDR_PREPARED = 0x02;
constexpr DWORD WHDR_BEGINLOOP = 0x04;
constexpr DWORD WHDR_ENDLOOP = 0x08;
constexpr DWORD WHDR_INQUEUE = 0x10;

inline DWORD waveHdrFlags(const WAVEHDR *header) { return __atomic_load_n(&header->dwFlags, __ATOMIC_ACQUIRE); }
inline DWORD waveHdrBytesRecorded(const WAVEHDR *header)
{
    return __atomic_load_n(&header->dwBytesRecorded, __ATOMIC_ACQUIRE);
}
inline DWORD_PTR waveHdrFramesDroppedBefore(const WAVEHDR *header)
{
    return __atomic_load_n(&header->reserved, __ATOMIC_ACQUIRE);
}

// Writes one byte of an output block that may be playing (the device thread reads it meanwhile).
inline void waveBlockStore(BYTE *block, std::size_t index, BYTE value)
{
    __atomic_store_n(block + index, value, __ATOMIC_RELAXED);
}

struct MMTIME {
    UINT wType;
    union {
        DWORD ms;
        DWORD sample;
        DWORD cb;
        DWORD ticks;
        BYTE pad[8];
    } u;
};
constexpr UINT TIME_MS = 0x0001;
constexpr UINT TIME_SAMPLES = 0x0002;
constexpr UINT TIME_BYTES = 0x0004;

struct WAVEINCAPSA {
    WORD wMid;
    WORD wPid;
    UINT vDriverVersion;
    char szPname[32];
    DWORD dwFormats;
    WORD wChannels;
    WORD wReserved1;
};
struct WAVEOUTCAPSA {
    WORD wMid;
    WORD wPid;
    UINT vDriverVersion;
    char szPname[32];
    DWORD dwFormats;
    WORD wChannels;
    WORD wReserved1;
    DWORD dwSupport;
};
static_assert(sizeof(WAVEINCAPSA) == 48 && sizeof(WAVEOUTCAPSA) == 52, "capability records");

// Format bits of the capability records: rate 1 = 11025, 2 = 22050, 4 = 44100; M/S mono/stereo; 08/16 bits.
constexpr DWORD WAVE_FORMAT_1M08 = 0x001, WAVE_FORMAT_1S08 = 0x002, WAVE_FORMAT_1M16 = 0x004,
                WAVE_FORMAT_1S16 = 0x008, WAVE_FORMAT_2M08 = 0x010, WAVE_FORMAT_2S08 = 0x020,
                WAVE_FORMAT_2M16 = 0x040, WAVE_FORMAT_2S16 = 0x080, WAVE_FORMAT_4M08 = 0x100,
                WAVE_FORMAT_4S08 = 0x200, WAVE_FORMAT_4M16 = 0x400, WAVE_FORMAT_4S16 = 0x800;
// Support bits of WAVEOUTCAPSA.
constexpr DWORD WAVECAPS_PITCH = 0x0001;
constexpr DWORD WAVECAPS_PLAYBACKRATE = 0x0002;
constexpr DWORD WAVECAPS_VOLUME = 0x0004;
constexpr DWORD WAVECAPS_LRVOLUME = 0x0008;

constexpr UINT WAVE_MAPPER = 0xFFFFFFFFu;  // the default device
constexpr DWORD CALLBACK_NULL = 0;

struct WaveInDevice;
struct WaveOutDevice;
using HWAVEIN = WaveInDevice *;
using HWAVEOUT = WaveOutDevice *;

MMRESULT waveInOpen(HWAVEIN *device, UINT deviceId, const WAVEFORMATEX *format, DWORD_PTR callback,
                    DWORD_PTR instance, DWORD openFlags);
MMRESULT waveInPrepareHeader(HWAVEIN device, WAVEHDR *header, UINT headerSize);
MMRESULT waveInUnprepareHeader(HWAVEIN device, WAVEHDR *header, UINT headerSize);  // not prepared: 0
MMRESULT waveInAddBuffer(HWAVEIN device, WAVEHDR *header, UINT headerSize);
MMRESULT waveInStart(HWAVEIN device);
MMRESULT waveInStop(HWAVEIN device);   // hands back the block being filled, done, with what it holds
MMRESULT waveInReset(HWAVEIN device);  // stops and hands back every queued block, marked done
MMRESULT waveInClose(HWAVEIN device);  // WAVERR_STILLPLAYING while blocks are queued
// The done notification: sleeps until the device marks the queued block done (or hands it back), or until
// timeoutMs pass; MMSYSERR_NOERROR either way (read the flags after). A block not queued returns at once.
MMRESULT waveInWaitForDone(HWAVEIN device, const WAVEHDR *header, DWORD timeoutMs);
MMRESULT waveInGetDevCapsA(UINT deviceId, WAVEINCAPSA *caps, UINT capsSize);
// True once the open device has stopped for good (its backend gave up on it), with `why` (may be null) set to
// the device's name and the reason ("default: stopped (Input/output error)"); blocks queued on it are then
// handed back done at once. False for a working device or a handle that is not open.
bool waveInStoppedForGood(HWAVEIN device, std::string *why);

MMRESULT waveOutOpen(HWAVEOUT *device, UINT deviceId, const WAVEFORMATEX *format, DWORD_PTR callback,
                     DWORD_PTR instance, DWORD openFlags);
MMRESULT waveOutPrepareHeader(HWAVEOUT device, WAVEHDR *header, UINT headerSize);
MMRESULT waveOutUnprepareHeader(HWAVEOUT device, WAVEHDR *header, UINT headerSize);
MMRESULT waveOutWrite(HWAVEOUT device, WAVEHDR *header, UINT headerSize);  // both loop flags: dwLoops plays
MMRESULT waveOutPause(HWAVEOUT device);
MMRESULT waveOutRestart(HWAVEOUT device);
MMRESULT waveOutReset(HWAVEOUT device);  // stops at once and hands back every queued block, marked done
MMRESULT waveOutClose(HWAVEOUT device);  // WAVERR_STILLPLAYING while blocks are queued
MMRESULT waveOutGetPosition(HWAVEOUT device, MMTIME *time, UINT timeSize);  // frames heard since open/reset
MMRESULT waveOutGetDevCapsA(UINT deviceId, WAVEOUTCAPSA *caps, UINT capsSize);
bool waveOutStoppedForGood(HWAVEOUT device, std::string *why);  // as waveInStoppedForGood
MMRESULT waveOutSetPitch(HWAVEOUT device, DWORD pitch);            // 16.16; MMSYSERR_NOTSUPPORTED on ALSA and loopback
MMRESULT waveOutSetPlaybackRate(HWAVEOUT device, DWORD rate);      // 16.16 fixed point
MMRESULT waveOutSetVolume(HWAVEOUT device, DWORD volume);          // left low 16 bits, right high
MMRESULT waveOutGetVolume(HWAVEOUT device, DWORD *volume);

// ---------------------------------------------------------------------------------------------------------
// RIFF files over ordinary files.
struct MmioFile;
using HMMIO = MmioFile *;
struct MMIOINFO;  // never passed: Wavora gives null

struct MMCKINFO {
    FOURCC ckid;
    DWORD cksize;
    FOURCC fccType;
    DWORD dwDataOffset;
    DWORD dwFlags;
};

constexpr DWORD MMIO_READ = 0x00000000;
constexpr DWORD MMIO_WRITE = 0x00000001;
constexpr DWORD MMIO_READWRITE = 0x00000002;
constexpr DWORD MMIO_CREATE = 0x00001000;
constexpr DWORD MMIO_ALLOCBUF = 0x00010000;
constexpr UINT MMIO_FINDCHUNK = 0x0010;
constexpr UINT MMIO_FINDRIFF = 0x0020;
constexpr UINT MMIO_FINDLIST = 0x0040;
constexpr UINT MMIO_CREATERIFF = 0x0020;
constexpr UINT MMIO_CREATELIST = 0x0040;
constexpr DWORD MMIO_DIRTY = 0x10000000;  // set by mmioCreateChunk: the size is written on ascent
constexpr UINT MMIO_DISCARDNEW = 0x0100;   // mmioClose: a created file is dropped, its target left as it was

// mmio results (MMRESULT) besides 0.
constexpr MMRESULT MMIOERR_CANNOTOPEN = 259;
constexpr MMRESULT MMIOERR_CANNOTREAD = 261;
constexpr MMRESULT MMIOERR_CANNOTWRITE = 262;
constexpr MMRESULT MMIOERR_CANNOTSEEK = 263;
constexpr MMRESULT MMIOERR_CHUNKNOTFOUND = 265;

constexpr FOURCC mmioFOURCC(char a, char b, char c, char d)
{
    return DWORD(BYTE(a)) | (DWORD(BYTE(b)) << 8) | (DWORD(BYTE(c)) << 16) | (DWORD(BYTE(d)) << 24);
}

// MMIO_CREATE writes a temporary file beside the target (symbolic links followed to the file they name);
// mmioClose puts it in the target's place whole, keeping the old file's permissions, or with
// MMIO_DISCARDNEW removes it. Until then, and whenever the close fails, the target stays as it was.
HMMIO mmioOpenA(const char *fileName, MMIOINFO *info, DWORD openFlags);  // null on failure
MMRESULT mmioCreateChunk(HMMIO file, MMCKINFO *chunk, UINT flags);
MMRESULT mmioDescend(HMMIO file, MMCKINFO *chunk, const MMCKINFO *parent, UINT flags);
MMRESULT mmioAscend(HMMIO file, MMCKINFO *chunk, UINT flags);
LONG mmioRead(HMMIO file, char *bytes, LONG count);         // count read, -1 on error
LONG mmioWrite(HMMIO file, const char *bytes, LONG count);  // count written, -1 on error
MMRESULT mmioClose(HMMIO file, UINT flags);
// The length in bytes of the file the handle has open (not of whatever its name names by now); false on
// error.
bool mmioFileLength(HMMIO file, std::uint64_t *length);

// ---------------------------------------------------------------------------------------------------------
// The sound player: plays a WAV file on the output as a voice of its own.
constexpr UINT SND_SYNC = 0x0000;
constexpr UINT SND_ASYNC = 0x0001;
constexpr UINT SND_NODEFAULT = 0x0002;
constexpr UINT SND_LOOP = 0x0008;
constexpr UINT SND_NOSTOP = 0x0010;

BOOL sndPlaySoundA(const char *fileName, UINT flags);  // nonzero on success; a null name stops the sound
