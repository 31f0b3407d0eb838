// Calibration of the outputs on the function generator's real panel: uncalibrated, the amplitudes show in
// FS only; with volts per FS set on the calibration panel, each channel's amplitude shows its peak volts
// beside FS, following the amplitude; clearing the value gives FS only again.
#include "calibrare.h"
#include "generation_fixture.h"

using namespace generation_test;

namespace {

class OutputCalibration : public ::testing::Test {
protected:
    void SetUp() override
    {
        OpenPanel(generator, "generator.uir");
        if (HasFatalFailure())
            return;
        ASSERT_EQ(CallCalibrare(0, 0, EVENT_COMMIT, nullptr, 0, 0), 0);
        ASSERT_GT(calibrare, 0);
        for (int control : {CALIBRARE_INTRARE_CANAL1, CALIBRARE_INTRARE_CANAL2, CALIBRARE_IESIRE_CANAL1,
                            CALIBRARE_IESIRE_CANAL2})
            TypeAndCommit(calibrare, control, 0.0);
        TypeAndCommit(generator, GENERATOR_AMPLITUDINE_CANAL1, 1.0);
        TypeAndCommit(generator, GENERATOR_AMPLITUDINE_CANAL2, 1.0);
    }
    void TearDown() override
    {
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
    EXPECT_EQ(uitest::control(calibrare, CALIBRARE_IESIRE_CANAL1)->property("text").toString().toStdString(),
              "not calibrated");
}

TEST_F(OutputCalibration, CalibratedChannelShowsPeakVoltsThatFollowTheAmplitude)
{
    TypeAndCommit(calibrare, CALIBRARE_IESIRE_CANAL1, 2.5);
    EXPECT_EQ(VoltiPeFS(DIRECTIE_IESIRE, 1), 2.5);
    EXPECT_EQ(LabelText(generator, GENERATOR_VOLTI_CANAL1), "2.5 V peak");
    EXPECT_EQ(LabelText(generator, GENERATOR_VOLTI_CANAL2), "") << "channel 2 is not calibrated";

    TypeAndCommit(generator, GENERATOR_AMPLITUDINE_CANAL1, 0.3);
    EXPECT_EQ(LabelText(generator, GENERATOR_VOLTI_CANAL1), "0.75 V peak");

    TypeAndCommit(calibrare, CALIBRARE_IESIRE_CANAL1, 0.0);
    EXPECT_EQ(LabelText(generator, GENERATOR_VOLTI_CANAL1), "");
}

TEST_F(OutputCalibration, SettingsHookHearsEveryChangeAndBadValuesAreRefused)
{
    static int changes = 0;
    changes = 0;
    calibrareSchimbata = [] { ++changes; };
    EXPECT_EQ(SeteazaVoltiPeFS(DIRECTIE_IESIRE, 2, 1.2), 0);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(Value(calibrare, CALIBRARE_IESIRE_CANAL2), 1.2) << "the panel shows a value set from outside";
    EXPECT_EQ(LabelText(generator, GENERATOR_VOLTI_CANAL2), "1.2 V peak");
    EXPECT_EQ(SeteazaVoltiPeFS(DIRECTIE_IESIRE, 3, 1.0), -1);
    EXPECT_EQ(SeteazaVoltiPeFS(DIRECTIE_IESIRE, 1, -1.0), -1);
    EXPECT_EQ(SeteazaVoltiPeFS(DIRECTIE_IESIRE, 1, std::nan("")), -1);
    EXPECT_EQ(SeteazaVoltiPeFS(7, 1, 1.0), -1);
    EXPECT_EQ(changes, 1);
    calibrareSchimbata = nullptr;
    EXPECT_EQ(SeteazaVoltiPeFS(DIRECTIE_IESIRE, 2, 0.0), 0);
}

}  // namespace
