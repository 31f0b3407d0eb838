// sndPlaySoundA: plays a PCM WAV file, or a short built-in beep, on a wave-out device of its own, so it
// sounds beside whatever block the program plays (the loopback cable mixes both voices; ALSA's sound
// server mixes the two streams). One sound at a time; the device is released when the sound is stopped,
// replaced, or found finished by a later call.
#include "waveaudio.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {
constexpr UINT kHeaderSize = sizeof(WAVEHDR);
constexpr DWORD kLargestSound = 256u << 20;  // bytes read at most from a file's data chunk
constexpr DWORD kReadPiece = 1u << 16;

struct Sound {
    WAVEFORMATEX format{};
    std::vector<BYTE> bytes;
    HWAVEOUT device = nullptr;
    WAVEHDR header{};
};

std::mutex gPlayerMutex;
// Never destroyed, so a sound still playing at exit is not torn down under the device threads.
std::unique_ptr<Sound> &gSound = *new std::unique_ptr<Sound>;

bool isPlayable(const WAVEFORMATEX &format)
{
    return format.wFormatTag == WAVE_FORMAT_PCM && (format.nChannels == 1 || format.nChannels == 2) &&
           (format.wBitsPerSample == 8 || format.wBitsPerSample == 16) && format.nSamplesPerSec > 0;
}

// Reads the first "fmt " and "data" chunks of the file's RIFF WAVE form; false for anything else.
bool readWav(HMMIO file, Sound *sound)
{
    MMCKINFO riff{};
    riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
    if (mmioDescend(file, &riff, nullptr, MMIO_FINDRIFF) != MMSYSERR_NOERROR) return false;
    MMCKINFO chunk{};
    chunk.ckid = mmioFOURCC('f', 'm', 't', ' ');
    if (mmioDescend(file, &chunk, &riff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR || chunk.cksize < 16) return false;
    const LONG formatBytes = LONG(chunk.cksize < sizeof sound->format ? chunk.cksize : sizeof sound->format);
    if (mmioRead(file, reinterpret_cast<char *>(&sound->format), formatBytes) != formatBytes) return false;
    if (!isPlayable(sound->format) || mmioAscend(file, &chunk, 0) != MMSYSERR_NOERROR) return false;
    // The file's own block align and byte rate are not trusted: they follow from the format.
    sound->format.nBlockAlign = WORD(sound->format.nChannels * sound->format.wBitsPerSample / 8);
    sound->format.nAvgBytesPerSec = sound->format.nSamplesPerSec * sound->format.nBlockAlign;
    sound->format.cbSize = 0;

    chunk = MMCKINFO{};
    chunk.ckid = mmioFOURCC('d', 'a', 't', 'a');
    if (mmioDescend(file, &chunk, &riff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR) return false;
    const DWORD wanted = chunk.cksize < kLargestSound ? chunk.cksize : kLargestSound;
    while (sound->bytes.size() < wanted) {
        const std::size_t have = sound->bytes.size();
        const DWORD piece = DWORD(wanted - have < kReadPiece ? wanted - have : kReadPiece);
        sound->bytes.resize(have + piece);
        LONG got = mmioRead(file, reinterpret_cast<char *>(sound->bytes.data() + have), LONG(piece));
        sound->bytes.resize(have + (got > 0 ? std::size_t(got) : 0));
        if (got < LONG(piece)) break;  // a file shorter than it declares plays what it holds
    }
    sound->bytes.resize(sound->bytes.size() / sound->format.nBlockAlign * sound->format.nBlockAlign);
    return !sound->bytes.empty();
}

bool loadFile(const char *fileName, Sound *sound)
{
    HMMIO file = mmioOpenA(fileName, nullptr, MMIO_READ | MMIO_ALLOCBUF);
    if (!file) return false;
    bool loaded = readWav(file, sound);
    mmioClose(file, 0);
    return loaded;
}

// The default sound: 0.2 s of 880 Hz, 16-bit mono at 22050 frames/s, with 5 ms ramps against clicks.
void makeBeep(Sound *sound)
{
    constexpr int rate = 22050, frames = rate / 5, ramp = rate / 200;
    constexpr double pi = 3.14159265358979323846;
    sound->format = WAVEFORMATEX{WAVE_FORMAT_PCM, 1, rate, rate * 2, 2, 16, 0};
    sound->bytes.resize(frames * 2);
    for (int i = 0; i < frames; ++i) {
        double envelope = std::fmin(1.0, std::fmin(i, frames - 1 - i) / double(ramp));
        auto sample = std::int16_t(std::lround(0.3 * 32767.0 * envelope * std::sin(2.0 * pi * 880.0 * i / rate)));
        sound->bytes[2 * i] = BYTE(sample & 0xFF);
        sound->bytes[2 * i + 1] = BYTE((sample >> 8) & 0xFF);
    }
}

bool isPlaying(const Sound &sound) { return !(waveHdrFlags(&sound.header) & WHDR_DONE); }

void release(std::unique_ptr<Sound> &sound)
{
    if (!sound) return;
    waveOutReset(sound->device);
    waveOutUnprepareHeader(sound->device, &sound->header, kHeaderSize);
    waveOutClose(sound->device);
    sound.reset();
}

bool start(Sound &sound, bool loop)
{
    if (waveOutOpen(&sound.device, WAVE_MAPPER, &sound.format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
        return false;
    }
    sound.header.lpData = reinterpret_cast<char *>(sound.bytes.data());
    sound.header.dwBufferLength = DWORD(sound.bytes.size());
    sound.header.dwFlags = loop ? WHDR_BEGINLOOP | WHDR_ENDLOOP : 0;
    sound.header.dwLoops = loop ? 0xFFFFFFFFu : 1;
    if (waveOutPrepareHeader(sound.device, &sound.header, kHeaderSize) != MMSYSERR_NOERROR ||
        waveOutWrite(sound.device, &sound.header, kHeaderSize) != MMSYSERR_NOERROR) {
        waveOutUnprepareHeader(sound.device, &sound.header, kHeaderSize);
        waveOutClose(sound.device);
        return false;
    }
    return true;
}
}  // namespace

// SND_LOOP plays asynchronously whatever the other flags say, since a looping call would never return.
BOOL sndPlaySoundA(const char *fileName, UINT flags)
{
    std::unique_lock<std::mutex> lock(gPlayerMutex);
    if (gSound && !isPlaying(*gSound)) release(gSound);
    if (!fileName) {
        release(gSound);
        return 1;
    }
    if ((flags & SND_NOSTOP) && gSound) return 0;

    auto sound = std::make_unique<Sound>();
    if (!loadFile(fileName, sound.get())) {
        if (flags & SND_NODEFAULT) return 0;
        sound = std::make_unique<Sound>();
        makeBeep(sound.get());
    }
    release(gSound);
    const bool loop = flags & SND_LOOP;
    if (!start(*sound, loop)) return 0;
    gSound = std::move(sound);
    if ((flags & SND_ASYNC) || loop) return 1;

    // Synchronous: wait for the end, unless another call stops or replaces the sound meanwhile.
    const Sound *mine = gSound.get();
    while (gSound.get() == mine && isPlaying(*mine)) {
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        lock.lock();
    }
    if (gSound.get() == mine) release(gSound);
    return 1;
}
