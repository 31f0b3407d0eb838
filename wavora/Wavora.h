/* Wavora: the sound card as a small acquisition and generation interface.
 * Public C header of libWavora.so: status codes and every exported function. */
#ifndef WAVORA_H
#define WAVORA_H

#ifdef __cplusplus
extern "C" {
#endif

#define WAVORA_API __attribute__((visibility("default")))

/* The version of this header; wvVersion() gives that of the library loaded. A new minor version only adds
 * functions; programs built against an older header keep working. */
#define WAVORA_VERSION_MAJOR 1
#define WAVORA_VERSION_MINOR 2
#define WAVORA_VERSION_PATCH 0
#define WAVORA_VERSION_STRING "1.2.0"
#define WAVORA_VERSION (WAVORA_VERSION_MAJOR * 10000 + WAVORA_VERSION_MINOR * 100 + WAVORA_VERSION_PATCH)

/* Bytes wiInfo and woInfo may write into their name buffer, terminator included. */
#define WAVORA_INFO_NAME_SIZE 32
/* Bytes of a device name and of a description as wiListDevices gives them, terminators included; a
 * device name this long or longer is refused by wiSetDevice. */
#define WAVORA_DEVICE_NAME_SIZE 256
#define WAVORA_DEVICE_DESCRIPTION_SIZE 256
/* Bytes enough for the text wiOpenError and woOpenError give. */
#define WAVORA_ERROR_TEXT_SIZE 512

/* Status codes: 0 is success, every failure one of these. */
enum {
    WaveErrBadParam = -15000,
    WaveErrBadFormat = -15001,
    WaveErrBadDeviceId = -15002,
    WaveErrAllocated = -15003,
    WaveErrNoDriver = -15004,
    WaveErrNoMemory = -15005,
    WaveErrInvalidHandle = -15006,
    WaveErrStillPlaying = -15007,
    WaveErrInputOpen = -15008,
    WaveErrOutputOpen = -15009,
    WaveErrInputClosed = -15010,
    WaveErrOutputClosed = -15011,
    WaveErrBadTask = -15014,
    WaveErrNoFrames = -15015,
    WaveErrSoundFailed = -15016,
    WaveErrNothingRecorded = -15017,
    WaveErrFileCreate = -15018,
    WaveErrChunkCreate = -15019,
    WaveErrFileWrite = -15020,
    WaveErrChunk = -15021,
    WaveErrFileClose = -15022,
    WaveErrFileOpen = -15023,
    WaveErrFileRead = -15024,
    WaveErrNotPcm = -15025,
    WaveErrNoRawBuffer = -15026,
    WaveErrNoFramesOut = -15027,
    WaveErrNotSupported = -15028,
    WaveErrNoPitch = -15029,
    WaveErrNoPlayRate = -15030,
    WaveErrNoVolume = -15031,
    WaveErrDeviceStopped = -15032,
    WaveErrUnknown = -15999
};

/* Threads. Any function may be called from any thread. The calls that touch the devices or the library's
 * blocks are serialised by one lock inside the library, so each runs as if it were alone; the WAV file
 * readers and writers that need no device (wfSaveFrames, wfReadFrames, wfReadChannel), the conversions
 * (wiToBuffers, wiScale, woScale, woFromBuffers), the device choice and lists, wiInfo, woInfo, the version
 * and status texts and the system sounds take no part in it. The calls that wait (wiRecord,
 * wiRecordWaveform and wiWaitContinuous on the input, woPlay on the output) give the lock up while they
 * sleep, so other threads' calls go on meanwhile:
 * - A stop, close or reset of the side from another thread (wiStopContinuous, wiClear, wiStop,
 *   wiStopRecord, wiClose, wiInitBlaster; woClear, woStopWaveform, woClose, woInitBlaster and the output
 *   controls, which close the output) ends the wait at once: the waiting call returns WaveErrInputClosed
 *   or WaveErrOutputClosed when its side is closed, else WaveErrBadTask (what it waited for has ended),
 *   with no frames; the side is then as the stop or close left it.
 * - Readers of the continuous recording (wiWaitContinuous, wiReadContinuous, wiRecord while it runs) may
 *   read from several threads at once: each block goes to one of them, in turn.
 * - A call that would start or move a block on the side another thread waits on is refused with
 *   WaveErrStillPlaying and changes nothing: wiStart, wiRestart, wiStartContinuous, wiRecord of a block
 *   of its own, wiRecordWaveform (which would close the input); woStart, woStop, woRestart, woPlay (and
 *   wfLoadBuffer, woGenerateWaveform, as while any block plays).
 * Every other call works as from one thread. */

/* The version of the library loaded (WAVORA_VERSION's form) and its text ("1.2.0"). */
WAVORA_API int wvVersion(void);
WAVORA_API const char *wvVersionText(void);
/* The English text of a status code ("device in use"), for messages; "unknown status" for a code that is
 * not Wavora's. The text is static: never released by the caller. */
WAVORA_API const char *wvStatusText(int status);

/* Devices: open, close, reset and describe the input and output devices. Each side opens the device
 * chosen for it: the one given to wiSetDevice / woSetDevice; else the WAVORA_DEVICE environment variable
 * ("loopback" or an ALSA PCM name), for both sides; else "default" when it opens (a sound card, or a
 * sound server such as PipeWire behind it); else "loopback", the built-in loopback cable, whose input
 * hears what its output plays. */
WAVORA_API int wiOpen(int channels, int rate, int bits);
WAVORA_API int woOpen(int channels, int rate, int bits);
WAVORA_API int wiClose(void);
WAVORA_API int woClose(void);
WAVORA_API int wiInitBlaster(void);
WAVORA_API int woInitBlaster(void);
WAVORA_API int wiInfo(char *name, short *driverVersion, int *formats, int *channels);
WAVORA_API int woInfo(char *name, short *driverVersion, int *formats, int *channels, int *support);

/* Chooses the device of a side by name (as wiListDevices gives it); NULL or "" goes back to the choice
 * above. It takes effect at the side's next open: an open side keeps its device until closed. The side's
 * last open failure (wiOpenError) is forgotten, since it told of the device chosen before. Returns
 * WaveErrBadParam for a name of WAVORA_DEVICE_NAME_SIZE bytes or more; the name is not checked until the
 * open. */
WAVORA_API int wiSetDevice(const char *name);
WAVORA_API int woSetDevice(const char *name);
/* The name of the device the side's next open uses, in at most `size` bytes with the terminator
 * (WAVORA_DEVICE_NAME_SIZE is enough). WaveErrBadParam for a null buffer or a size below 1. */
WAVORA_API int wiGetDevice(char *name, int size);
WAVORA_API int woGetDevice(char *name, int size);

/* One device a side can use: the name wiSetDevice takes and a description to show. */
typedef struct WavoraDevice {
    char name[WAVORA_DEVICE_NAME_SIZE];
    char description[WAVORA_DEVICE_DESCRIPTION_SIZE];
} WavoraDevice;
/* Lists the devices of a side: the loopback cable first ("loopback", "Loopback cable"), then the ALSA
 * PCMs the system names for that side, "default" first. Writes up to `capacity` entries and the number of
 * devices there are into *count (which may be more than capacity: call again with room for them all).
 * Devices may be NULL when capacity is 0. WaveErrBadParam for a null count or a negative capacity. */
WAVORA_API int wiListDevices(WavoraDevice *devices, int capacity, int *count);
WAVORA_API int woListDevices(WavoraDevice *devices, int capacity, int *count);

/* Why the side's last open failed, e.g. "hw:9,0: cannot open (No such file or directory)", or "" when it
 * succeeded or no open was tried; in at most `size` bytes with the terminator (WAVORA_ERROR_TEXT_SIZE is
 * enough). Opens for system sounds count as the output side's. WaveErrBadParam for a null buffer or a
 * size below 1. */
WAVORA_API int wiOpenError(char *text, int size);
WAVORA_API int woOpenError(char *text, int size);

/* The state of a side's device: 0 while the side is closed; 1 while it is open and working (a device that
 * stalls and is being recovered counts as working); WaveErrDeviceStopped once its device has stopped for
 * good (unplugged, its sound server gone). `reason` gets "" or why, e.g. "default: stopped (Input/output
 * error)", in at most `size` bytes with the terminator (WAVORA_ERROR_TEXT_SIZE is enough); it may be NULL
 * when size is 0, and WaveErrBadParam is returned for a null buffer with a size above 0 or a negative
 * size. A stopped device hands every block back at once, so the operations that would wait for it or
 * start something on it (wiStart, wiRestart, wiCheck, wiRecord, wiStartContinuous, wiReadContinuous,
 * wiWaitContinuous, wiStartRecord, wiCheckRecord, wiRecordWaveform, woStart, woXfer, woRestart, woCheck,
 * woPlay, woGenerateWaveform) return WaveErrDeviceStopped at once, while those that stop and release
 * (wiClear, wiStop, wiStopContinuous, wiStopRecord, woClear, woStop, woStopWaveform) still work. woCheck and woStop still write the position reached. Closing the side
 * (wiClose, woClose) ends the state; its next open tries the device again. */
WAVORA_API int wiDeviceState(char *reason, int size);
WAVORA_API int woDeviceState(char *reason, int size);

/* Block recording and sample scaling. */
WAVORA_API int wiStart(int frames, int *task);
WAVORA_API int wiRestart(int task, int frames);
WAVORA_API int wiCheck(int task, int *framesRecorded, short *done);
WAVORA_API int wiXfer(int task, int *framesRecorded, short *left, short *right);
WAVORA_API int wiStop(int task, int *framesRecorded);
WAVORA_API int wiClear(int task);
WAVORA_API int wiRecord(int frames, int *framesRecorded, short *left, short *right);
WAVORA_API int wiToBuffers(const unsigned char *raw, short *left, short *right, int frames, int channels,
                           int bits);
WAVORA_API int wiScale(int count, int bits, double gain, double offset, const short *input, double *output);

/* Continuous recording on the open input device: `blocks` blocks (2 to 64) of `frames` frames each stay
 * queued on the device, and each is queued again as soon as it is taken, so blocks taken in time follow one
 * another with not one frame lost or repeated between them.
 * - wiStartContinuous starts it (a block left current by wiStart is released first). Errors: input closed
 *   -15010; already running -15007 (harmless: the recording goes on); a bad frame or block count -15000;
 *   no memory -15005; a platform refusal its mapped code, nothing left running. While it runs, wiStart is
 *   refused (-15007) and wiRecord is served from it (see wiRecord below).
 * - wiReadContinuous never waits: when the next block is recorded it writes its frames to framesRecorded,
 *   its samples split per channel into left and right (as wiXfer does; a null array is skipped) and into the
 *   raw block (so wfSaveBuffer stores it, gdwBytesRecorded its bytes), queues it again and returns 0; when
 *   none is ready it writes 0 frames and touches no array. framesDropped receives the frames lost between
 *   the previous block taken and this one: 0 while the caller keeps up. A caller that falls behind by more
 *   than the queue finds every block filled and the device dropping what arrives: the oldest blocks then
 *   make way for the newest one, and their frames and those the device dropped are counted.
 * - wiWaitContinuous does the same, sleeping until the next block is done or timeoutMs (0 or more) pass;
 *   after a time-out it writes 0 frames and returns 0.
 * - wiStopContinuous hands every block back and releases them; the device stays open. Harmless (0) when
 *   not running. wiClose and wiInitBlaster stop it too. A reader waiting in another thread then returns
 *   -15014 (stopped) or -15010 (closed) at once (see Threads above).
 * The reads return -15010 when the input is closed, -15014 when the recording is not running and -15032
 * (WaveErrDeviceStopped) at once, waiting for nothing, once the device has stopped for good.
 * wiRecord while it runs takes its next block, waiting for it; frames must equal the recording's block
 * length (else -15000); consecutive calls made in time return contiguous blocks. */
WAVORA_API int wiStartContinuous(int frames, int blocks);
WAVORA_API int wiReadContinuous(int *framesRecorded, int *framesDropped, short *left, short *right);
WAVORA_API int wiWaitContinuous(int timeoutMs, int *framesRecorded, int *framesDropped, short *left, short *right);
WAVORA_API int wiStopContinuous(void);

/* Background recording at the supported rate nearest a requested one. */
WAVORA_API int wiStartRecord(int channels, int frames, double requestedRate, int bits, double *actualRate,
                             int *task);
WAVORA_API int wiCheckRecord(int task, int *framesRecorded, short *done);
WAVORA_API int wiReadRecord(int task, int channels, int bits, int frames, double *left, double *right);
WAVORA_API int wiStopRecord(int task);
WAVORA_API int wiRecordWaveform(int channels, int frames, double requestedRate, int bits, double *actualRate,
                                int *framesRecorded, double *left, double *right);

/* Block playback. */
WAVORA_API int woScale(int count, int bits, const double *input, short *output);
WAVORA_API int woFromBuffers(const short *left, const short *right, unsigned char *raw, int frames, int channels,
                             int bits);
WAVORA_API int woStart(int frames, int loops, const short *left, const short *right, int *task);
WAVORA_API int woXfer(int task, int frames, const short *left, const short *right);
WAVORA_API int woStop(int task, int *position);
WAVORA_API int woRestart(int task);
WAVORA_API int woCheck(int task, int *position, short *done);
WAVORA_API int woClear(int task);
WAVORA_API int woPlay(int frames, int loops, const short *left, const short *right);

/* Continuous output: one prepared block looped by the device until stopped. */
WAVORA_API int woGenerateWaveform(int channels, int frames, double requestedRate, int bits, int loops,
                                  double *actualRate, const double *left, const double *right, int *task);
WAVORA_API int woStopWaveform(int channels, int task);

/* Output controls. */
WAVORA_API int woSetPitch(double pitch);
WAVORA_API int woSetPlayRate(double rate);
WAVORA_API int woSetVolume(double left, double right);
WAVORA_API int woGetVolume(double *left, double *right);

/* WAV files and system sounds. */
/* wfSaveBuffer and wfSaveFrames replace the file whole or not at all; when they fail with WaveErrFileCreate,
 * WaveErrChunkCreate, WaveErrFileWrite, WaveErrChunk or WaveErrFileClose, errno holds the system's reason. */
WAVORA_API int wfSaveBuffer(const char *fileName, int channels, int rate, int bits);
WAVORA_API int wfLoadBuffer(const char *fileName, int *channels, int *rate, int *bits, int *frames);
/* Saves frames the caller holds as a PCM WAV file laid out as wfSaveBuffer's: `bytes` bytes of interleaved
 * frames, unsigned 8-bit or signed 16-bit little-endian, left first; needs no device. WaveErrNoFrames for no
 * data, WaveErrBadParam for a format wfSaveBuffer refuses or a byte count that is not whole frames. */
WAVORA_API int wfSaveFrames(const char *fileName, int channels, int rate, int bits, const void *data,
                            unsigned int bytes);
/* Reads a PCM WAV file as wfLoadBuffer does, but into the caller's memory and without any device: writes the
 * file's channels, rate, bits and whole frames, and copies its first whole frames, at most `capacity` bytes,
 * into `data` (which may be NULL when capacity is 0), as the file holds them; *bytesRead gets their count.
 * The outputs are written only on success; the codes are wfLoadBuffer's. */
WAVORA_API int wfReadFrames(const char *fileName, int *channels, int *rate, int *bits, int *frames, void *data,
                            unsigned int capacity, unsigned int *bytesRead);
/* A WAV file's format as wfReadChannel finds it in the file's format chunk. */
typedef struct WavoraFileFormat {
    int formatTag;  /* the chunk's tag: 1 integer PCM, 3 floating point, 0xFFFE extensible; others compressed */
    int sampleTag;  /* how the samples are coded: the tag, or an extensible file's sub-format (0 if unknown) */
    int channels;
    int rate;
    int bits;       /* bits per sample as the file gives them (an extensible file's container size) */
    int validBits;  /* the bits that carry the signal: `bits`, or fewer where an extensible file says so */
    int blockAlign; /* bytes per frame */
} WavoraFileFormat;
/* Reads one channel (0 for the first) of a WAV file into the caller's doubles in full scale, in one pass over
 * the file and without any device: integer PCM of 1 to 32 bits (8-bit unsigned with 128 for 0; signed
 * integers divided by their container's largest value, 127, 32767, 8388607 or 2147483647) and 32- or 64-bit
 * floating point as stored (a sample that is not a finite number reads as 0.0), in the plain or the
 * extensible layout. Writes the file's whole frames to *frames and the first `capacity` of them, or all when
 * fewer, to samples (which may be NULL when capacity is 0). *format, which may be NULL, is written as soon as
 * the format chunk is read, also when the file is then refused, so a caller can say why; *frames only on
 * success. WaveErrNotPcm for samples it cannot read (compressed, or of another size), WaveErrBadParam for a
 * negative channel or capacity, a channel the file does not have, or no samples array; the other codes are
 * wfLoadBuffer's. */
WAVORA_API int wfReadChannel(const char *fileName, int channel, double *samples, int capacity, int *frames,
                             WavoraFileFormat *format);
WAVORA_API int mmPlaySound(const char *fileName, short async);
WAVORA_API int mmPlaySoundEx(const char *fileName, short async, short loop, short useDefault, short interrupt);
WAVORA_API int mmStopSound(void);

#ifdef __cplusplus
}
#endif

#endif
