// The analyser's figures of the function generator's full-scale whole-period sine on the loopback cable,
// at 8 and at 16 bits, against what the samples played hold: the generator's buffer converted as Wavora
// converts it (truncated toward zero), transformed here by a plain DFT. SINAD reads within 1 dB of what
// those samples allow, THD as they hold it (below 0.01 % at 16 bits), and the spectrum's noise floor is
// theirs, 20 log10(32767 / 127) dB lower at 16 bits than at 8.
#include "resolution_fixture.h"

#include <complex>
#include <cstdio>

namespace {

using namespace acquisition;
using namespace resolution;

constexpr int N = LUNGIME_BLOC;

// |X(k)|^2 / N^2 of n samples, X the plain DFT.
double binPower(const std::vector<double> &x, int k)
{
    std::complex<double> sum = 0.0;
    for (int i = 0; i < N; i++)
        sum += x[i] * std::polar(1.0, -2.0 * M_PI * k * i / N);
    return std::norm(sum) / (double(N) * N);
}

// The bins a floor is the mean of: all those drawn but DC's and the tone's main lobes.
bool inFloor(int bin, int tone) { return bin > 2 && std::abs(bin - tone) > 2; }

double meanInDecibels(const std::vector<double> &power, int tone)
{
    double sum = 0.0;
    int count = 0;
    for (int k = 0; k < NUMAR_BINURI_AFISATE; k++)
        if (inFloor(k, tone)) {
            sum += power[k];
            count++;
        }
    return 10.0 * std::log10(sum / count);
}

struct Figures {
    double sinadShown, sinadAllowed;
    double thdShown, thdHeld;  // %
    double floorShown, floorHeld;  // dB of full scale squared
};

class ResolutionFigures : public Resolution {
protected:
    static Figures fullScaleSine(int bits)
    {
        Figures figures{};
        chooseBits(bits);
        show(analizor, panelAnalizorIsHided);
        startGenerator();
        EXPECT_TRUE(uitest::waitUntil([bits] { return hearsGeneratorAt(bits); }));
        EXPECT_TRUE(awaitFreshAnalyser());
        EXPECT_TRUE(hearsGeneratorAt(bits)) << "the analyser shows the generator's samples";
        const double largest = RezolutieDe(bits).capatScala;
        const int tone = static_cast<int>(std::lround(frecventaGenerareCanal1 * N / RATA_ESANTIONARE));

        // What the samples played hold: whole periods, so every harmonic stands on its own bin.
        const std::vector<short> samples = played(bufferGenerareCanal1, bits);
        std::vector<double> x(N);
        double total = 0.0, mean = 0.0;
        for (int i = 0; i < N; i++) {
            x[i] = samples[i] / largest;
            total += x[i] * x[i] / N;
            mean += x[i] / N;
        }
        const double fundamental = 2.0 * binPower(x, tone);
        figures.sinadAllowed = 10.0 * std::log10(fundamental / (total - mean * mean - fundamental));
        double harmonics = 0.0;
        for (int h = 2; h <= 9 && h * tone < N / 2; h++)
            harmonics += 2.0 * binPower(x, h * tone);
        figures.thdHeld = 100.0 * std::sqrt(harmonics / fundamental);

        // The spectrum of the block heard, windowed as the analyser windows it.
        std::vector<double> windowed(N), held(NUMAR_BINURI_AFISATE);
        for (int i = 0; i < N; i++)
            windowed[i] = bufferAchizBinCanal1[i] / largest * (0.5 - 0.5 * std::cos(2.0 * M_PI * i / N));
        for (int k = 0; k < NUMAR_BINURI_AFISATE; k++)
            held[k] = binPower(windowed, k);
        figures.floorHeld = meanInDecibels(held, tone);
        int dbfs = 1;
        const double *shown = SpectruAfisat(1, &dbfs);
        EXPECT_EQ(dbfs, 0) << "the analyser starts in full scale squared";
        if (shown)
            figures.floorShown = meanInDecibels(std::vector<double>(shown, shown + NUMAR_BINURI_AFISATE), tone);
        GetCtrlVal(analizor, ANALIZOR_SINAD_CANAL1, &figures.sinadShown);
        GetCtrlVal(analizor, ANALIZOR_THD_CANAL1, &figures.thdShown);
        std::printf("%d bits: SINAD %.2f dB (the samples allow %.2f dB), THD %.5f %% (they hold %.5f %%), "
                    "floor %.2f dB FS² (theirs %.2f dB)\n",
                    bits, figures.sinadShown, figures.sinadAllowed, figures.thdShown, figures.thdHeld,
                    figures.floorShown, figures.floorHeld);
        uitest::click(generator, GENERATOR_START_STOP);
        return figures;
    }
};

class ResolutionFiguresAt : public ResolutionFigures, public ::testing::WithParamInterface<int> {};

TEST_P(ResolutionFiguresAt, FullScaleSineReadsWhatItsTruncatedSamplesAllow)
{
    const Figures figures = fullScaleSine(GetParam());
    EXPECT_NEAR(figures.sinadShown, figures.sinadAllowed, 1.0);
    // Within 5 %, and a step of the readout's last decimal.
    EXPECT_NEAR(figures.thdShown, figures.thdHeld,
                0.05 * figures.thdHeld + std::pow(10.0, -RezolutieDe(GetParam()).zecimaleProcent));
    if (GetParam() == 16) {
        EXPECT_LT(figures.thdShown, 0.01);
    }
    EXPECT_NEAR(figures.floorShown, figures.floorHeld, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Bits, ResolutionFiguresAt, ::testing::Values(8, 16),
                         [](const ::testing::TestParamInfo<int> &info) { return std::to_string(info.param) + "bits"; });

TEST_F(ResolutionFigures, NoiseFloorDropsAsTheStepShrinks)
{
    const Figures eight = fullScaleSine(8);
    const Figures sixteen = fullScaleSine(16);
    const double stepRatio = 20.0 * std::log10(32767.0 / 127.0);
    EXPECT_NEAR(eight.floorShown - sixteen.floorShown, stepRatio, 1.0);
    EXPECT_GT(sixteen.sinadShown - eight.sinadShown, stepRatio - 1.0);
}

}  // namespace
