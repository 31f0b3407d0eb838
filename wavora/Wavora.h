/* Wavora: the sound card as a small acquisition and generation interface.
 * Public C header of libWavora.so: status codes and every exported function. */
#ifndef WAVORA_H
#define WAVORA_H

#ifdef __cplusplus
extern "C" {
#endif

#define WAVORA_API __attribute__((visibility("default")))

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
    WaveErrUnknown = -15999
};

/* Devices: open, close, reset and describe the default input and output devices. */
WAVORA_API int wiOpen(int channels, int rate, int bits);
WAVORA_API int woOpen(int channels, int rate, int bits);
WAVORA_API int wiClose(void);
WAVORA_API int woClose(void);
WAVORA_API int wiInitBlaster(void);
WAVORA_API int woInitBlaster(void);
WAVORA_API int wiInfo(char *name, short *driverVersion, int *formats, int *channels);
WAVORA_API int woInfo(char *name, short *driverVersion, int *formats, int *channels, int *support);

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
WAVORA_API int wfSaveBuffer(const char *fileName, int channels, int rate, int bits);
WAVORA_API int wfLoadBuffer(const char *fileName, int *channels, int *rate, int *bits, int *frames);
WAVORA_API int mmPlaySound(const char *fileName, short async);
WAVORA_API int mmPlaySoundEx(const char *fileName, short async, short loop, short useDefault, short interrupt);
WAVORA_API int mmStopSound(void);

#ifdef __cplusplus
}
#endif

#endif
