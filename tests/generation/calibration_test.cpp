// Calibration of the outputs on the generators' real panels: uncalibrated, the amplitudes show in FS only;
// with volts per FS set on the calibration panel, each amplitude shows the peak volts of the channel it
// plays on beside FS, following the amplitude; clearing the value gives FS only again.
#include "calibrare.h"

#include <cstdlib>
#include "generation_fixture.h"
#include "ma.h"
#include "mfmp.h"

using namespace generation_test;

namespace {

// Checks that a volts-per-FS factor, entered on the calibration panel or set by a call, reaches
// the amplitude labels of the generator panels and the kept settings. The factors are shared by
// the whole process and outlive a panel's closing, so the fixture zeroes all four before each of
// its tests, and tests that set them by call clear them again. Zero stands for not calibrated. The
// last test works without the fixture and refreshes the modulation panels' labels by calling their
// timer callbacks itself.
class OutputCalibration : public ::testing::Test {
protected:
    void SetUp() override
    {
        OpenPanel(generator, "generator.uir");
        if (HasFatalFailure())
            return;
        // Calls the callback directly with a commit event, as a button would; it has to leave a
        // valid handle in calibrare for the steps below.
        ASSERT_EQ(CallCalibrare(0, 0, EVENT_COMMIT, nullptr, 0, 0), 0);
        ASSERT_GT(calibrare, 0);
        for (int control : {CALIBRARE_INTRARE_CANAL1, CALIBRARE_INTRARE_CANAL2, CALIBRARE_IESIRE_CANAL1,
                            CALIBRARE_IESIRE_CANAL2})
            TypeAndCommit(calibrare, control, 0.0);
        // At amplitude 1.0 the peak volts equal the factor itself, so 2.5 V per FS must read
        // "2.500 V peak".
        TypeAndCommit(generator, GENERATOR_AMPLITUDINE_CANAL1, 1.0);
        TypeAndCommit(generator, GENERATOR_AMPLITUDINE_CANAL2, 1.0);
    }
    void TearDown() override
    {
        // Either panel may be missing if SetUp stopped early, so each handle is tested by itself.
        if (calibrare > 0)
            uitest::click(calibrare, CALIBRARE_ON_OFF);
        if (generator > 0)
            uitest::click(generator, GENERATOR_ON_OFF);
    }
};

TEST_F(OutputCalibration, UncalibratedAmplitudesShowInFullScaleOnly)
{
    EXPECT_EQ(VoltiPeFS(DIRECTIE_IESIRE, 1), 0.0);
    EXPECT_EQ(LabelText(generator, GENERATOR_VOLTI_CANAL1), "");
    EXPECT_EQ(LabelText(generator, GENERATOR_VOLTI_CANAL2), "");
    // The field shows words in place of a zero; reading the text property gets what is displayed
    // without knowing the widget's class.
    EXPECT_EQ(uitest::control(calibrare, CALIBRARE_IESIRE_CANAL1)->property("text").toString().toStdString(),
              "not calibrated");
}

TEST_F(OutputCalibration, CalibratedChannelShowsPeakVoltsThatFollowTheAmplitude)
{
    TypeAndCommit(calibrare, CALIBRARE_IESIRE_CANAL1, 2.5);
    EXPECT_EQ(VoltiPeFS(DIRECTIE_IESIRE, 1), 2.5);
    EXPECT_EQ(LabelText(generator, GENERATOR_VOLTI_CANAL1), "2.500 V peak");
    EXPECT_EQ(LabelText(generator, GENERATOR_VOLTI_CANAL2), "") << "channel 2 is not calibrated";

    // 0.3 x 2.5 = 0.75 V, which the label gives in millivolts.
    TypeAndCommit(generator, GENERATOR_AMPLITUDINE_CANAL1, 0.3);
    EXPECT_EQ(LabelText(generator, GENERATOR_VOLTI_CANAL1), "750.0 mV peak");

    TypeAndCommit(calibrare, CALIBRARE_IESIRE_CANAL1, 0.0);
    EXPECT_EQ(LabelText(generator, GENERATOR_VOLTI_CANAL1), "");
}

TEST_F(OutputCalibration, ValuesAreKeptInTheSettingsAndBadOnesRefused)
{
    EXPECT_EQ(SeteazaVoltiPeFS(DIRECTIE_IESIRE, 2, 1.2), 0);
    char kept[64] = "";
    ASSERT_EQ(ReadSetting("calibration/output2", kept, sizeof kept), 1);
    // Compared without a tolerance: the kept text must carry enough digits to give back the very
    // same double.
    EXPECT_EQ(std::strtod(kept, nullptr), 1.2);
    EXPECT_EQ(Value(calibrare, CALIBRARE_IESIRE_CANAL2), 1.2) << "the panel shows a value set from outside";
    EXPECT_EQ(LabelText(generator, GENERATOR_VOLTI_CANAL2), "1.200 V peak");
    // Refused in turn: a channel other than 1 or 2, a negative factor, NaN and an unknown
    // direction. NaN needs its own case because every ordered comparison with it is false, so a
    // plain test for negative values lets it through.
    EXPECT_EQ(SeteazaVoltiPeFS(DIRECTIE_IESIRE, 3, 1.0), -1);
    EXPECT_EQ(SeteazaVoltiPeFS(DIRECTIE_IESIRE, 1, -1.0), -1);
    EXPECT_EQ(SeteazaVoltiPeFS(DIRECTIE_IESIRE, 1, std::nan("")), -1);
    EXPECT_EQ(SeteazaVoltiPeFS(7, 1, 1.0), -1);

    // What the next run reads: the kept values, and a corrupt one as not calibrated, with one line.
    ASSERT_EQ(WriteSetting("calibration/input1", "3.5"), 0);
    // Written past the setter, so the values in force stay as they were until
    // CitesteCalibrareaPastrata reads the settings again.
    ASSERT_EQ(WriteSetting("calibration/input2", "volts"), 0);
    testing::internal::CaptureStderr();
    CitesteCalibrareaPastrata();
    const std::string printed = testing::internal::GetCapturedStderr();
    // The whole captured text is compared, so the three readable values must print nothing.
    EXPECT_EQ(printed, "bench: the kept calibration calibration/input2 is not a number of volts (\"volts\"): not "
                       "calibrated\n");
    EXPECT_EQ(VoltiPeFS(DIRECTIE_INTRARE, 1), 3.5);
    EXPECT_EQ(VoltiPeFS(DIRECTIE_INTRARE, 2), 0.0);
    EXPECT_EQ(VoltiPeFS(DIRECTIE_IESIRE, 2), 1.2);
    EXPECT_EQ(Value(calibrare, CALIBRARE_INTRARE_CANAL1), 3.5);
    // Nothing in TearDown clears the factors, and the next test expects an empty label before it
    // calibrates channel 2.
    for (int channel : {1, 2}) {
        EXPECT_EQ(SeteazaVoltiPeFS(DIRECTIE_INTRARE, channel, 0.0), 0);
        EXPECT_EQ(SeteazaVoltiPeFS(DIRECTIE_IESIRE, channel, 0.0), 0);
    }
}

TEST(ModulationCalibration, CarrierAndModulatingAmplitudesShowVoltsOfTheirChannels)
{
    OpenPanel(ma, "MA.uir");
    if (HasFatalFailure())
        return;
    SetCtrlVal(ma, MA_AMPL_PURT, 0.4);
    // The label is brought up to date by the tick, so each change of amplitude or factor below is
    // followed by one before the label is read.
    CallTimerAfisGenMA(ma, 0, EVENT_TIMER_TICK, nullptr, 0, 0);
    EXPECT_EQ(LabelText(ma, MA_VOLTI_PURT), "");
    ASSERT_EQ(SeteazaVoltiPeFS(DIRECTIE_IESIRE, 2, 2.0), 0);
    CallTimerAfisGenMA(ma, 0, EVENT_TIMER_TICK, nullptr, 0, 0);
    // 0.4 x 2.0 = 0.8 V.
    EXPECT_EQ(LabelText(ma, MA_VOLTI_PURT), "800.0 mV peak") << "the AM signal plays on channel 2";
    SetCtrlVal(ma, MA_AMPL_PURT, 0.5);
    uitest::click(ma, MA_ON_OFF);

    OpenPanel(mfmp, "MF_MP.uir");
    if (HasFatalFailure())
        return;
    // Channel 2 still has 2.0 V per FS from above, so the carrier gives 0.5 x 2.0 = 1 V and the
    // modulating sine 0.25 x 4.0 = 1 V. With the channels swapped the labels would read 2 V and
    // 0.5 V.
    SetCtrlVal(mfmp, MFMP_AMPL_PURT, 0.5);
    SetCtrlVal(mfmp, MFMP_AMPL_MOD, 0.25);
    ASSERT_EQ(SeteazaVoltiPeFS(DIRECTIE_IESIRE, 1, 4.0), 0);
    CallTimerAfisGenMFMP(mfmp, 0, EVENT_TIMER_TICK, nullptr, 0, 0);
    EXPECT_EQ(LabelText(mfmp, MFMP_VOLTI_PURT), "1.000 V peak");
    EXPECT_EQ(LabelText(mfmp, MFMP_VOLTI_MOD), "1.000 V peak") << "the modulating sine plays on channel 1";
    ASSERT_EQ(SeteazaVoltiPeFS(DIRECTIE_IESIRE, 1, 0.0), 0);
    ASSERT_EQ(SeteazaVoltiPeFS(DIRECTIE_IESIRE, 2, 0.0), 0);
    CallTimerAfisGenMFMP(mfmp, 0, EVENT_TIMER_TICK, nullptr, 0, 0);
    EXPECT_EQ(LabelText(mfmp, MFMP_VOLTI_PURT), "");
    EXPECT_EQ(LabelText(mfmp, MFMP_VOLTI_MOD), "");
    // Panels stay loaded, so the amplitudes go back to full scale for whichever test opens this
    // one next.
    SetCtrlVal(mfmp, MFMP_AMPL_PURT, 1.0);
    SetCtrlVal(mfmp, MFMP_AMPL_MOD, 1.0);
    uitest::click(mfmp, MFMP_ON_OFF);
}

}  // namespace
