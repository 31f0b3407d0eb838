/* A program of someone else's, built against the installed Wavora with pkg-config: it describes the
 * wave devices and scales a few 8-bit samples, printing one line for each. */
#include <Wavora.h>

#include <stdio.h>

int main(void)
{
    char name[64] = "";
    short version = 0;
    int formats = 0, channels = 0, support = 0;
    int status = wiInfo(name, &version, &formats, &channels);
    printf("input %d: %s, %d channels\n", status, name, channels);
    status = woInfo(name, &version, &formats, &channels, &support);
    printf("output %d: %s, %d channels\n", status, name, channels);

    const short raw[3] = {-128, 0, 127};
    double scaled[3] = {0, 0, 0};
    status = wiScale(3, 8, 1.0, 0.0, raw, scaled);
    printf("scale %d: %.6f %.6f %.6f\n", status, scaled[0], scaled[1], scaled[2]);
    return 0;
}
