/* A program of someone else's, built against the installed Wavora with pkg-config: it checks the library's
 * version, describes and lists the wave devices, opens a missing one, and scales a few 8 bits,
 * printing one line for each. */
#include <Wavora.h>

#include <stdio.h>

int main(void)
{
    printf("version %d %s, header %s\n", wvVersion() == WAVORA_VERSION, wvVersionText(), WAVORA_VERSION_STRING);

    char name[WAVORA_INFO_NAME_SIZE] = "";
    short version = 0;
    int formats = 0, channels = 0, support = 0;
    int status = wiInfo(name, &version, &formats, &channels);
    printf("input %d: %s, %d channels\n", status, name, channels);
    status = woInfo(name, &version, &formats, &channels, &support);
    printf("output %d: %s, %d channels\n", status, name, channels);

    WavoraDevice devices[4];
    int count = 0;
    status = woListDevices(devices, 4, &count);
    printf("devices %d: %d, first %s (%s)\n", status, count > 0, devices[0].name, devices[0].description);

    char error[WAVORA_ERROR_TEXT_SIZE] = "";
    wiSetDevice("bench_no_such_pcm");
    status = wiOpen(2, 44100, 8);
    wiOpenError(error, sizeof error);
    printf("open %s: %s\n", wvStatusText(status), error);

    const short raw[3] = {-128, 0, 127};
    double scaled[3] = {0, 0, 0};
    status = wiScale(3, 8, 1.0, 0.0, raw, scaled);
    printf("scale %d: %.6f %.6f %.6f\n", status, scaled[0], scaled[1], scaled[2]);
    return 0;
}
