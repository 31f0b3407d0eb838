// Calibration of the inputs with the oscilloscope on its real panel and the loopback cable: uncalibrated,
// the measurements show FS only; measured against a known RMS voltage, a channel's measured levels show in
// volts, its cursor readouts volts beside FS (the other channel's FS only), and nothing on the panel moves;
// an input too weak to measure is refused with the reason.
#include "calibrare.h"
#include "oscilloscope_fixture.h"
#include "ui_driver.h"

#include <QApplication>
#include <QLabel>
#include <QRegularExpression>
#include <cmath>

namespace {

using namespace acquisition;

// A control that is not a QLabel gives an empty string instead of a null dereference, so a test
// that looks for text in it fails on its own expectation.
QString labelText(int panel, int control)
{
    auto *label = qobject_cast<QLabel *>(uitest::control(panel, control));
    return label ? label->text() : QString();
}

class InputCalibration : public Oscilloscope {
protected:
    void TearDown() override
    {
        // The volts per full scale outlive a test, so both inputs go back to 0.0, the value an
        // unmeasured channel holds; otherwise the next test would start calibrated.
        SeteazaVoltiPeFS(DIRECTIE_INTRARE, 1, 0.0);
        SeteazaVoltiPeFS(DIRECTIE_INTRARE, 2, 0.0);
        if (calibrare > 0)
            HidePanel(calibrare);
        Oscilloscope::TearDown();
    }
};

// Volts always show 4 significant digits, trailing zeros kept, in mV or µV below 1 V and 1 mV.
TEST(VoltsText, FourSignificantDigitsWithAPrefix)
{
    const std::pair<double, const char *> cases[] = {
        {1.0, "1.000 V"},         {0.99994, "999.9 mV"},   {0.99996, "1.000 V"}, {-0.011074, "-11.07 mV"},
        {0.0, "0.000 V"},         {-0.0, "0.000 V"},       {2.5e-5, "25.00 µV"}, {1234.56, "1235 V"},
        {0.0009999, "999.9 µV"},  {12.345678, "12.35 V"},
    };
    for (const auto &[volts, text] : cases)
        EXPECT_EQ(TextSemnificativ(volts, "V"), text) << volts;
}

TEST_F(InputCalibration, UncalibratedMeasurementsShowFullScaleOnly)
{
    // At 44100 frames a second the 4410-frame loop lasts 0.1 s, so 100 periods make 1000 Hz on
    // channel 1 and 9 make 90 Hz on channel 2.
    playSignal(sineLoop(4410, 100, 0.5), sineLoop(4410, 9, 0.5));
    ASSERT_TRUE(awaitFreshOscilloscope());
    EXPECT_TRUE(labelText(osciloscop, OSCILOSCOP_MASURATORI_CANAL1).contains(" FS"));
    EXPECT_FALSE(labelText(osciloscop, OSCILOSCOP_MASURATORI_CANAL1).contains(" V)"));
    EXPECT_FALSE(labelText(osciloscop, OSCILOSCOP_MASURATORI_CANAL2).contains(" V)"));
}

TEST_F(InputCalibration, MeasuredAgainstAKnownVoltageTheChannelShowsVolts)
{
    playSignal(sineLoop(4410, 100, 0.5), sineLoop(4410, 9, 0.5));
    ASSERT_TRUE(awaitFreshOscilloscope());
    std::string reason;
    ASSERT_EQ(MasoaraCalibrareIntrare(1, 1.0, &reason), 0) << reason;
    // 0.5 FS peak is 0.354 FS RMS: 1 V RMS makes full scale about 2.83 V.
    EXPECT_NEAR(VoltiPeFS(DIRECTIE_INTRARE, 1), 2.0 * std::sqrt(2.0), 0.03);
    EXPECT_EQ(VoltiPeFS(DIRECTIE_INTRARE, 2), 0.0);

    ASSERT_TRUE(awaitOscilloscopeDisplays(1));
    const QString shown = labelText(osciloscop, OSCILOSCOP_MASURATORI_CANAL1);
    // Volts to 4 significant digits, in mV below 1 V.
    const QRegularExpressionMatch rms = QRegularExpression(R"(RMS ([0-9]+\.[0-9]+) (m?)V )").match(shown);
    ASSERT_TRUE(rms.hasMatch()) << shown.toStdString();
    EXPECT_EQ(rms.captured(1).size(), 5) << "4 significant digits: " << shown.toStdString();
    const double volts = rms.captured(1).toDouble() * (rms.captured(2) == "m" ? 1e-3 : 1.0);
    EXPECT_NEAR(volts, 1.0, 0.01) << "the known voltage reads back";
    EXPECT_TRUE(shown.contains(QRegularExpression(R"(Vpp [0-9.]+ V  mean -?[0-9.]+ m?V)"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(" FS")) << shown.toStdString();
    const QString other = labelText(osciloscop, OSCILOSCOP_MASURATORI_CANAL2);
    EXPECT_TRUE(other.contains(" FS") && !other.contains(" V")) << other.toStdString();
}

// Calibrated levels in the measurements, and the cursor readouts with volts beside FS, take no more room
// than their panel keeps for them: calibrating both inputs moves neither the graph nor the window (both
// units side by side in the measurements narrowed the graph by a fifth).
TEST_F(InputCalibration, CalibratingBothInputsMovesNothing)
{
    std::vector<double> offset = sineLoop(4410, 100, 0.5);
    for (double &sample : offset)
        sample -= 0.45;  // a mean below zero: the widest texts have a sign
    playSignal(offset, sineLoop(4410, 9, 0.9));
    SetCtrlVal(osciloscop, OSCILOSCOP_ZOOM_CANAL2, 4.0);  // two time axes: the most cursor lines
    uitest::click(osciloscop, OSCILOSCOP_CURSOARE);
    ASSERT_TRUE(awaitFreshOscilloscope());
    QWidget *window = uitest::panelWindow(osciloscop);
    const QRect graph = uitest::graph(osciloscop, OSCILOSCOP_GRAPH)->geometry();
    const QSize size = window->size();

    // 0.8888 V per FS gives the widest volts: "-888.8 mV", "1.777 V".
    ASSERT_EQ(SeteazaVoltiPeFS(DIRECTIE_INTRARE, 1, 0.8888), 0);
    ASSERT_EQ(SeteazaVoltiPeFS(DIRECTIE_INTRARE, 2, 0.8888), 0);
    ASSERT_TRUE(awaitOscilloscopeDisplays(2));
    ASSERT_TRUE(labelText(osciloscop, OSCILOSCOP_MASURATORI_CANAL1).contains(" mV"));
    QApplication::processEvents();
    EXPECT_EQ(uitest::graph(osciloscop, OSCILOSCOP_GRAPH)->geometry(), graph)
        << labelText(osciloscop, OSCILOSCOP_MASURATORI_CANAL1).toStdString();
    EXPECT_EQ(window->size(), size);
}

TEST_F(InputCalibration, EnteredOnThePanelAndTooWeakAnInputIsRefused)
{
    stopSignal();
    ASSERT_TRUE(awaitFreshOscilloscope());
    ASSERT_EQ(CallCalibrare(0, 0, EVENT_COMMIT, nullptr, 0, 0), 0);
    SetCtrlVal(calibrare, CALIBRARE_TENSIUNE_CUNOSCUTA, 1.0);
    testing::internal::CaptureStderr();
    uitest::click(calibrare, CALIBRARE_MASOARA_CANAL2);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed.rfind("bench: cannot calibrate input channel 2: the input is too weak", 0), 0u) << printed;
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1);
    EXPECT_TRUE(labelText(calibrare, CALIBRARE_STARE).startsWith("Input 2 not measured: the input is too weak"));
    EXPECT_EQ(VoltiPeFS(DIRECTIE_INTRARE, 2), 0.0);

    SetCtrlVal(calibrare, CALIBRARE_INTRARE_CANAL2, 10.0);
    SeteazaCalibrare(calibrare, CALIBRARE_INTRARE_CANAL2, EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_EQ(VoltiPeFS(DIRECTIE_INTRARE, 2), 10.0);
    ASSERT_TRUE(awaitOscilloscopeDisplays(1));
    EXPECT_TRUE(labelText(osciloscop, OSCILOSCOP_MASURATORI_CANAL2).contains("Vpp 0.000 V  mean 0.000 V"))
        << labelText(osciloscop, OSCILOSCOP_MASURATORI_CANAL2).toStdString();
}

}  // namespace
