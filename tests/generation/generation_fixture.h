// Shared ground of the generation GUI tests (the GUI test main starts the run-time headless and reads
// panels from the source tree): opening panels, a user's hands on the real widgets (type and commit,
// click, toggle, pick), and the loopback cable's input, recorded to hear what the instruments play.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QLabel>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QString>
#include <QTest>
#include <cmath>
#include <string>
#include <vector>

#include "Wavora.h"
#include "general.h"
#include "generator.h"
#include "spectrum.h"
#include "uitest.h"
#include "ui_driver.h"
#include "ui/userint.h"

namespace generation_test {

constexpr int N = NumarEsantioaneGenerare;
constexpr double Step = 44100.0 / 2048.0;  // one period per buffer, in Hz
constexpr double Tolerance = 1e-9;         // for buffers against waveforms computed here

// Panels stay loaded from test to test, as in the program; they are discarded after the last test,
// while the run-time still stands.
class DiscardPanelsAtEnd : public ::testing::Environment {
public:
    void TearDown() override { uitest::discardPanels(); }
};
inline ::testing::Environment *const discardPanelsAtEnd = ::testing::AddGlobalTestEnvironment(new DiscardPanelsAtEnd);

// Loads a panel file the first time (into its handle global) and shows it, as a launch does.
inline void OpenPanel(int &handle, const char *file)
{
    if (handle <= 0)
        handle = LoadPanel(0, file, 1);
    ASSERT_GT(handle, 0) << file;
    DisplayPanel(handle);
}

template <typename Widget>
Widget *ControlWidget(int panel, int control)
{
    auto *widget = qobject_cast<Widget *>(uitest::control(panel, control));
    EXPECT_NE(widget, nullptr) << "control " << control;
    return widget;
}

// Types a value into a numeric control and presses Enter, as a user commits it. The control first holds
// the value itself: a commit of unedited text keeps the exact value the text stands for, so typing 107.67
// over 107.666 (also shown as "107.67") would keep 107.666, and a test would depend on what the test
// before it left in the field.
inline void TypeAndCommit(int panel, int control, double value)
{
    SetCtrlVal(panel, control, value);
    uitest::typeAndEnter(panel, control, QString::number(value, 'g', 15));
}

// Clicks a switch's box when it is not already in the wanted position.
inline void SetSwitch(int panel, int control, bool on)
{
    auto *box = ControlWidget<QAbstractButton>(panel, control);
    if (box && box->isChecked() != on)
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(6, box->height() / 2));
    EXPECT_EQ(box && box->isChecked(), on) << "switch " << control;
}

// Picks a ring's item, as a user's selection does.
inline void PickItem(int panel, int control, int index)
{
    if (auto *ring = ControlWidget<QComboBox>(panel, control))
        ring->setCurrentIndex(index);
}

// Signals with a frequency to hear and to tell, set whatever an earlier test of the process left chosen
// (noise, a carrier of 0 Hz, a period longer than the buffer or an amplitude of 0 has none): a 1 kHz sine
// of full amplitude on both of the function generator's channels, or a 107.67 Hz tone modulating a
// 1033.59 Hz carrier, each of the generator's amplitudes at full scale.
inline void SineOnBothChannels(int panel)
{
    for (int channel : {GENERATOR_TIP_SEMNAL_CANAL1, GENERATOR_TIP_SEMNAL_CANAL2})
        PickItem(panel, channel, SEMNAL_SINUS);
    for (int frequency : {GENERATOR_FRECVENTA_CANAL1, GENERATOR_FRECVENTA_CANAL2})
        TypeAndCommit(panel, frequency, 1000.0);
    for (int amplitude : {GENERATOR_AMPLITUDINE_CANAL1, GENERATOR_AMPLITUDINE_CANAL2})
        TypeAndCommit(panel, amplitude, 1.0);
}

template <int Modulating, int Carrier, int... Amplitudes>
void ToneModulatingACarrier(int panel)
{
    TypeAndCommit(panel, Modulating, 107.67);
    TypeAndCommit(panel, Carrier, 1033.59);
    for (int amplitude : {Amplitudes...})
        TypeAndCommit(panel, amplitude, 1.0);
}

inline double Value(int panel, int control)
{
    double value = -12345.0;
    EXPECT_EQ(GetCtrlVal(panel, control, &value), 0) << "control " << control;
    return value;
}

inline bool Dimmed(int panel, int control)
{
    QWidget *widget = uitest::control(panel, control);
    return widget && !widget->isEnabled();
}

inline void Tick(CtrlCallbackPtr tick, int panel, int control)
{
    tick(panel, control, EVENT_TIMER_TICK, nullptr, 0, 0);
}

// Both channels of one 2048-frame block, as raw 8 bits less 128.
struct Block {
    std::vector<short> left, right;
};

// Records one block from the loopback input.
inline Block Record()
{
    Block block{std::vector<short>(N, -999), std::vector<short>(N, -999)};
    wiOpen(2, 44100, 8);
    int frames = 0;
    EXPECT_EQ(wiRecord(N, &frames, block.left.data(), block.right.data()), 0);
    EXPECT_EQ(frames, N);
    wiClose();
    return block;
}

// Starts recording `frames` frames from the loopback input while the test goes on (the cable fills the
// block on its own clock); returns the block's task for EndRecording.
inline int BeginRecording(int frames)
{
    wiOpen(2, 44100, 8);
    int task = 0;
    EXPECT_EQ(wiStart(frames, &task), 0);
    return task;
}

// Waits, serving events, until the block started by BeginRecording is full, and returns it.
inline Block EndRecording(int task, int frames)
{
    Block block{std::vector<short>(frames, -999), std::vector<short>(frames, -999)};
    short done = 0;
    int recorded = 0;
    EXPECT_TRUE(uitest::waitUntil([&] { return wiCheck(task, &recorded, &done) == 0 && done; }, 10000));
    EXPECT_EQ(wiXfer(task, &recorded, block.left.data(), block.right.data()), 0);
    EXPECT_EQ(recorded, frames);
    wiClear(task);
    wiClose();
    return block;
}

// The power spectrum the analyser shows for a recorded channel of N frames: the samples as fractions of
// full scale, the Hann window, |X(k)|^2 / N^2; bins 0 to N / 2.
inline std::vector<double> PowerSpectrum(const std::vector<short> &raw)
{
    std::vector<double> x(N);
    wiScale(N, 8, 1.0, 0.0, raw.data(), x.data());
    HanWin(x.data(), N);
    Spectrum(x.data(), N);
    x.resize(N / 2 + 1);
    return x;
}

// What Wavora plays for a buffer at 8 bits: trunc(x * 127) + 128, here less 128.
inline std::vector<short> Bytes(const double *buffer)
{
    std::vector<short> bytes(N);
    for (int i = 0; i < N; i++)
        bytes[i] = static_cast<short>(std::trunc(buffer[i] * 127.0));
    return bytes;
}

// True when the recorded block is the looped pair (left, right) started at some offset.
inline bool HearsLoop(const Block &heard, const double *left, const double *right)
{
    const std::vector<short> l = Bytes(left), r = Bytes(right);
    for (int offset = 0; offset < N; offset++) {
        bool match = true;
        for (int i = 0; i < N && match; i++)
            match = heard.left[i] == l[(i + offset) % N] && heard.right[i] == r[(i + offset) % N];
        if (match)
            return true;
    }
    return false;
}

inline bool Silent(const Block &heard)
{
    for (int i = 0; i < N; i++)
        if (heard.left[i] != 0 || heard.right[i] != 0)
            return false;
    return true;
}

// The state a generator panel shows: its start/stop button pressed, its state indicator's text, and
// what a screen reader is told of both.
struct ShownState {
    bool pressed;
    std::string text;
    bool toldCheckable, toldPressed;
    std::string buttonDescription, indicatorDescription;
};

inline std::string AccessibleDescription(QWidget *widget)
{
    QAccessibleInterface *told = widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
    return told ? told->text(QAccessible::Description).toStdString() : "";
}

inline ShownState StateShown(int panel, int startStop, int indicator)
{
    ShownState shown{false, "", false, false, "", ""};
    if (auto *button = ControlWidget<QAbstractButton>(panel, startStop)) {
        shown.pressed = button->isChecked();
        if (QAccessibleInterface *told = QAccessible::queryAccessibleInterface(button)) {
            shown.toldCheckable = told->state().checkable;
            shown.toldPressed = told->state().checked;
        }
        shown.buttonDescription = AccessibleDescription(button);
    }
    if (auto *label = ControlWidget<QLabel>(panel, indicator)) {
        shown.text = label->text().toStdString();
        shown.indicatorDescription = AccessibleDescription(label);
    }
    return shown;
}

inline void ExpectState(int panel, int startStop, int indicator, bool running)
{
    const ShownState shown = StateShown(panel, startStop, indicator);
    const std::string state = running ? "Running" : "Stopped";
    EXPECT_EQ(shown.pressed, running);
    EXPECT_EQ(shown.text, state);
    EXPECT_TRUE(shown.toldCheckable);
    EXPECT_EQ(shown.toldPressed, running);
    EXPECT_EQ(shown.buttonDescription, state);
    EXPECT_EQ(shown.indicatorDescription, state);
}

// The text a text indicator shows.
inline std::string LabelText(int panel, int control)
{
    auto *label = ControlWidget<QLabel>(panel, control);
    return label ? label->text().toStdString() : "";
}

inline std::vector<double> Copy(const double *buffer)
{
    return std::vector<double>(buffer, buffer + N);
}

// The y values of the single plot a graph shows (empty when it shows none or several), checking that it
// is drawn red against the sample index.
inline std::vector<double> Shown(int panel, int graph)
{
    const std::vector<BenchGraph::DrawnPlot> plots = uitest::graphPlots(panel, graph);
    EXPECT_EQ(plots.size(), 1u) << "graph " << graph;
    if (plots.size() != 1)
        return {};
    EXPECT_EQ(plots[0].colour, VAL_RED);
    EXPECT_EQ(plots[0].x.size(), static_cast<size_t>(N));
    if (!plots[0].x.empty()) {
        EXPECT_EQ(plots[0].x.back(), N - 1.0);
    }
    return plots[0].y;
}

} // namespace generation_test
