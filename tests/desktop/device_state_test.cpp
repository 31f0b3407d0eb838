// Sound devices that stop, or cannot open, under running instruments on the real panels: the scripted
// backend stops a device as a vanished card or sound server does. The instrument panels and the main
// panel say that the device is not delivering and why, with no readout left looking live and no generator
// reading "Running"; the device is tried again at most once a second while the instrument runs, and at
// once by the main panel's Reconnect.
#include "scripted_backend.h"
#include "shell_fixture.h"

#include "analizor.h"
#include "generator.h"
#include "ma.h"
#include "mfmp.h"
#include "osciloscop.h"
#include "stare_dispozitive.h"
#include "Wavora.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QTest>

namespace {

using scripted::Op;
constexpr WaveDirection In = WaveDirection::In;
constexpr WaveDirection Out = WaveDirection::Out;

// A control that is missing or is not a label gives a text of its own instead of an empty one,
// because the tests take an empty state text to mean that the device is delivering.
QString textOf(int panel, int control)
{
    auto *label = qobject_cast<QLabel *>(uitest::control(panel, control));
    return label ? label->text() : QString("(no label)");
}

// A missing control reads as not dimmed, so a check that expects dimming fails on it.
bool dimmed(int panel, int control)
{
    QWidget *widget = uitest::control(panel, control);
    return widget && !widget->isEnabled();
}

// Serves events until `count` more blocks have been acquired.
bool blocksFlow(int count = 3)
{
    // Counting starts from the number at the call, so blocks acquired earlier do not satisfy the
    // wait. The lambda copies this starting number but reads the global counter afresh at each
    // poll.
    const int from = numarBlocuriAchizitionate;
    return uitest::waitUntil([=] { return numarBlocuriAchizitionate >= from + count; });
}

// The real panels over the scripted device; every case starts with both directions closed and no failure
// remembered.
class DeviceState : public Shell {
protected:
    // The scripted backend goes in before the two reconnects, so that they act on it and not on a
    // real device.
    void SetUp() override
    {
        Shell::SetUp();
        usePanelsFrom(PROJECT_PANELS);
        scripted::install();
        scripted::setPlayCompletes(false);  // a looped block plays until stopped, as on a sound card
        ReconecteazaIntrarea();
        ReconecteazaIesirea();
    }
    // The backend is installed again before the reconnects and removed only after them, so closing
    // what the case left open still goes through the scripted device. The generation flag is a
    // global and would otherwise carry over into the next case.
    void TearDown() override
    {
        scripted::install();
        ReconecteazaIntrarea();
        ReconecteazaIesirea();
        generationEnable = 0;
        scripted::remove();
        Shell::TearDown();
    }
};

TEST_F(DeviceState, AcquisitionPanelsSayTheirInputStoppedAndWhyThenReopenIt)
{
    // The last step records what it sees here, and the checks follow once runBench has returned.
    // The counts start at -1 and dimmedAfter at true, values that fail their checks if the step
    // never gets as far as setting them.
    struct Seen {
        bool flowing = false, marked = false, recovered = false, flowingAgain = false;
        QString panelText, analyserText, mainText, mainTextAfter, analyserTextAfter;
        bool frequencyDimmed = false, measurementsDimmed = false, peakDimmed = false, dimmedAfter = true;
        int blocksWhileStopped = -1, opensToRecover = -1;
    } seen;
    EXPECT_EQ(runBench({[&] { launch(CallOsc, "CallOsc"); },
                        [&] { launch(CallSpec, "CallSpec"); },
                        [&] {
                            // Blocks have to arrive first, so that the failure hits an input that
                            // is really running.
                            seen.flowing = blocksFlow();
                            // The open that started the acquisition is already in this number, so
                            // the later difference counts only the attempts made after the stop.
                            const int opens = scripted::calls(In, Op::Open);
                            ASSERT_TRUE(scripted::failDevice(In, "stopped (Input/output error)"));
                            // Both panels must show the stop before their texts are read. The
                            // oscilloscope's label is empty while all is well, but the main panel
                            // then shows the device name, so there the word itself is looked for.
                            seen.marked = uitest::waitUntil([] {
                                return !textOf(osciloscop, OSCILOSCOP_STARE_INTRARE).isEmpty() &&
                                       textOf(bench, GENERAL_INPUT_DEVICE).contains("stopped");
                            });
                            seen.panelText = textOf(osciloscop, OSCILOSCOP_STARE_INTRARE);
                            seen.mainText = textOf(bench, GENERAL_INPUT_DEVICE);
                            // The dimming is read straight after the texts, before the next
                            // attempt, about a second after the stop, can bring the readouts back.
                            seen.frequencyDimmed = dimmed(osciloscop, OSCILOSCOP_FRECVENTA_CANAL1);
                            seen.measurementsDimmed = dimmed(osciloscop, OSCILOSCOP_MASURATORI_CANAL2);
                            // The analyser has its own state label, so it gets its own wait. The
                            // result of the wait is not kept, because the recorded text is checked
                            // afterwards and shows a timeout as well.
                            uitest::waitUntil([] { return !textOf(analizor, ANALIZOR_STARE_INTRARE).isEmpty(); });
                            seen.analyserText = textOf(analizor, ANALIZOR_STARE_INTRARE);
                            seen.peakDimmed = dimmed(analizor, ANALIZOR_THD_CANAL2);
                            // The count starts only after the stop is visible. The 200 ms cover
                            // about eight ticks of 25 ms yet stay well below the second between
                            // attempts, so a single new block here would mean that a stopped input
                            // still delivers.
                            const int blocks = numarBlocuriAchizitionate;
                            QTest::qWait(200);
                            seen.blocksWhileStopped = numarBlocuriAchizitionate - blocks;
                            // The scripted device works again at its next open, as a card plugged back does.
                            seen.recovered = uitest::waitUntil(
                                [] { return textOf(osciloscop, OSCILOSCOP_STARE_INTRARE).isEmpty(); }, 4000);
                            seen.opensToRecover = scripted::calls(In, Op::Open) - opens;
                            // An empty state label alone does not prove that samples arrive, so
                            // new blocks are waited for as well.
                            seen.flowingAgain = blocksFlow();
                            seen.dimmedAfter = dimmed(osciloscop, OSCILOSCOP_FRECVENTA_CANAL1);
                            uitest::waitUntil([] { return textOf(analizor, ANALIZOR_STARE_INTRARE).isEmpty(); });
                            seen.analyserTextAfter = textOf(analizor, ANALIZOR_STARE_INTRARE);
                            uitest::waitUntil([] { return !textOf(bench, GENERAL_INPUT_DEVICE).contains("stopped"); });
                            seen.mainTextAfter = textOf(bench, GENERAL_INPUT_DEVICE);
                            uitest::click(bench, GENERAL_QUIT);
                        }}),
              0);
    EXPECT_TRUE(seen.flowing);
    ASSERT_TRUE(seen.marked) << seen.panelText.toStdString() << " / " << seen.mainText.toStdString();
    // The text is put together from a fixed prefix, the device name and the reason given to
    // failDevice. The main panel shows the same name and reason without the prefix.
    EXPECT_EQ(seen.panelText, "Input not delivering: loopback: stopped (Input/output error)");
    EXPECT_EQ(seen.mainText, "loopback: stopped (Input/output error)") << "not shown as in use";
    EXPECT_TRUE(seen.frequencyDimmed) << "the last frequency does not read as live";
    EXPECT_TRUE(seen.measurementsDimmed);
    EXPECT_EQ(seen.analyserText, seen.panelText);
    EXPECT_TRUE(seen.peakDimmed);
    EXPECT_EQ(seen.analyserTextAfter, "");
    EXPECT_EQ(seen.blocksWhileStopped, 0);
    EXPECT_TRUE(seen.recovered) << "tried again while the oscilloscope runs";
    EXPECT_EQ(seen.opensToRecover, 1) << "one open, a second after the stop, not one per tick";
    EXPECT_TRUE(seen.flowingAgain);
    EXPECT_FALSE(seen.dimmedAfter);
    EXPECT_EQ(seen.mainTextAfter, "Scripted device");
}

// An input that cannot open is tried about once a second, not on every 25 ms tick, and both acquisition
// panels say why it is not delivering; once it opens again they acquire without being asked.
TEST_F(DeviceState, InputThatCannotOpenIsShownOnBothPanelsAndTriedOnceASecond)
{
    // The refusal is set before the bench starts, so the very first open fails, and it stays in
    // force until it is set back to 0. The test expects this code to be shown as "no such device".
    scripted::refuse(In, Op::Open, MMSYSERR_BADDEVICEID);
    QString oscilloscopeText, analyserText;
    bool analyserDimmed = false, recovered = false;
    int opensInWindow = -1;
    qint64 windowMs = 0;
    EXPECT_EQ(runBench({[&] { launch(CallOsc, "CallOsc"); },
                        [&] { launch(CallSpec, "CallSpec"); },
                        [&] {
                            // Only the analyser, launched second, is waited for. The
                            // oscilloscope's text is read right after and is expected to be there
                            // already.
                            uitest::waitUntil([] { return !textOf(analizor, ANALIZOR_STARE_INTRARE).isEmpty(); });
                            oscilloscopeText = textOf(osciloscop, OSCILOSCOP_STARE_INTRARE);
                            analyserText = textOf(analizor, ANALIZOR_STARE_INTRARE);
                            analyserDimmed = dimmed(analizor, ANALIZOR_FRECVENTA_VARF_CANAL1);
                            const int opens = scripted::calls(In, Op::Open);
                            // The real length of the window is measured because qWait can take
                            // longer than asked on a busy machine, and the limit on the number of
                            // opens is worked out from it.
                            QElapsedTimer window;
                            window.start();
                            QTest::qWait(2500);
                            opensInWindow = scripted::calls(In, Op::Open) - opens;
                            windowMs = window.elapsed();
                            // Nothing is clicked after the refusal is lifted, so the recovery has
                            // to come from the instruments' own attempts. The 4000 ms that follow
                            // leave room for several of them.
                            scripted::refuse(In, Op::Open, 0);
                            recovered = uitest::waitUntil(
                                [] { return textOf(analizor, ANALIZOR_STARE_INTRARE).isEmpty() && blocksFlow(1); },
                                4000);
                            uitest::click(bench, GENERAL_QUIT);
                        }}),
              0);
    EXPECT_EQ(oscilloscopeText, "Input not delivering: loopback: cannot open (no such device)");
    EXPECT_EQ(analyserText, oscilloscopeText);
    EXPECT_TRUE(analyserDimmed);
    EXPECT_GE(opensInWindow, 1) << "it is tried again";
    // The division drops the fraction: a window of 2510 ms gives 2 + 1 = 3 opens, enough for
    // attempts near its start and one and two seconds later. An open on each 25 ms tick would make
    // about a hundred.
    EXPECT_LE(opensInWindow, windowMs / 1000 + 1) << "at most once a second, in " << windowMs << " ms";
    EXPECT_TRUE(recovered);
}

// A generator and the controls its state shows on.
struct Generator {
    const char *name;
    CtrlCallbackPtr launcher;
    // The address is kept, not the value, because the panel handle is assigned only when the panel
    // is loaded, long after this table is built. It must be read through the pointer after the
    // launch.
    int *panel;
    int startStop, state, outputState;
};

// GoogleTest finds this function by the parameter's type and prints the name with it, where it
// would otherwise dump the bytes of the structure.
void PrintTo(const Generator &generator, std::ostream *out) { *out << generator.name; }

// The names also become the last part of the test names, where GoogleTest accepts only letters,
// digits and underscores, hence "FMPM" without a separator.
const Generator kGenerators[] = {
    {"Function", CallGen, &generator, GENERATOR_START_STOP, GENERATOR_STARE, GENERATOR_STARE_IESIRE},
    {"AM", CallMA, &ma, MA_START_STOP, MA_STARE, MA_STARE_IESIRE},
    {"FMPM", CallMFMP, &mfmp, MFMP_START_STOP, MFMP_STARE, MFMP_STARE_IESIRE},
};

class GeneratorOnAStoppedOutput : public DeviceState, public ::testing::WithParamInterface<Generator> {
protected:
    // The base class clears generationEnable. These two globals are the corresponding flags of the
    // other generators and would otherwise stay set for the cases that follow.
    void TearDown() override
    {
        MAEnable = 0;
        MFMPEnable = 0;
        DeviceState::TearDown();
    }
};

// Runs once for each generator in the table. Start is clicked a single time, so the return to
// "Running" after the stop has to come from the program itself.
TEST_P(GeneratorOnAStoppedOutput, DoesNotReadRunningAndResumesWhenTheOutputIsBack)
{
    const Generator &g = GetParam();
    QString stateWhileStopped, reason, mainText, reasonAfter;
    bool running = false, resumed = false;
    int opensToResume = -1, deviceState = 0;
    EXPECT_EQ(runBench({[&] { launch(g.launcher, g.name); },
                        [&] {
                            uitest::click(*g.panel, g.startStop);
                            // The label and the device are both asked, since the label alone could
                            // read "Running" with nothing playing. The state 1 is what the test
                            // expects from an output that plays.
                            running = uitest::waitUntil([&] {
                                return textOf(*g.panel, g.state) == "Running" && woDeviceState(nullptr, 0) == 1;
                            });
                            const int opens = scripted::calls(Out, Op::Open);
                            ASSERT_TRUE(scripted::failDevice(Out, "stopped (No such device)"));
                            // The wait ends on any text other than "Running" and the exact wording
                            // is checked later, so a wrong word is reported as such and not as a
                            // timeout.
                            uitest::waitUntil([&] { return textOf(*g.panel, g.state) != "Running"; });
                            stateWhileStopped = textOf(*g.panel, g.state);
                            reason = textOf(*g.panel, g.outputState);
                            uitest::waitUntil([] { return textOf(bench, GENERAL_OUTPUT_DEVICE).contains("stopped"); });
                            mainText = textOf(bench, GENERAL_OUTPUT_DEVICE);
                            // The limit is well above the one second between attempts, so a resume
                            // at the first attempt fits in it easily.
                            resumed = uitest::waitUntil([&] { return textOf(*g.panel, g.state) == "Running"; }, 4000);
                            opensToResume = scripted::calls(Out, Op::Open) - opens;
                            deviceState = woDeviceState(nullptr, 0);
                            reasonAfter = textOf(*g.panel, g.outputState);
                            uitest::click(bench, GENERAL_QUIT);
                        }}),
              0);
    // The later checks mean nothing if the generator never played, so the test ends here in that
    // case.
    ASSERT_TRUE(running);
    EXPECT_EQ(stateWhileStopped, "No output");
    EXPECT_EQ(reason, "Output not delivering: loopback: stopped (No such device)");
    EXPECT_EQ(mainText, "loopback: stopped (No such device)");
    EXPECT_TRUE(resumed) << "the generator plays again on the device once it opens";
    EXPECT_EQ(opensToResume, 1);
    EXPECT_EQ(deviceState, 1);
    EXPECT_EQ(reasonAfter, "");
}

INSTANTIATE_TEST_SUITE_P(Generators, GeneratorOnAStoppedOutput, ::testing::ValuesIn(kGenerators),
                         [](const auto &info) { return std::string(info.param.name); });

// Reconnect tries a device at once: a failed one without waiting for the next second, a working one closed
// and opened again under the running instruments.
TEST_F(DeviceState, ReconnectTriesBothDevicesAtOnce)
{
    // The two directions fail for different reasons, "device busy" and "no such device", so a text
    // shown for the wrong direction is noticed.
    scripted::refuse(In, Op::Open, MMSYSERR_ALLOCATED);
    scripted::refuse(Out, Op::Open, MMSYSERR_BADDEVICEID);
    QString inputBefore, outputBefore, inputAfter, outputAfter;
    int probesOnClick = -1, inputClosesOnClick = -1, outputClosesOnClick = -1, outputState = 0;
    bool acquiring = false, acquiringAgain = false, playing = false, playingAgain = false;
    // Steps that wait serve the events of the steps after them, so every wait is in the last step.
    EXPECT_EQ(runBench({[&] { launch(CallOsc, "CallOsc"); },
                        [&] { launch(CallGen, "CallGen"); },
                        [&] {
                            uitest::waitUntil([] {
                                return textOf(bench, GENERAL_INPUT_DEVICE).contains("cannot open") &&
                                       !textOf(osciloscop, OSCILOSCOP_STARE_INTRARE).isEmpty();
                            });
                            // An open of the output that fails, as a generator's start makes.
                            woOpen(2, 44100, 8);
                            uitest::waitUntil([] { return textOf(bench, GENERAL_OUTPUT_DEVICE).contains("cannot open"); });
                            inputBefore = textOf(bench, GENERAL_INPUT_DEVICE);
                            outputBefore = textOf(bench, GENERAL_OUTPUT_DEVICE);
                            // Both refusals are lifted just before the click, so the attempts it
                            // makes are the first that can succeed.
                            scripted::refuse(In, Op::Open, 0);
                            scripted::refuse(Out, Op::Open, 0);
                            // The opens of both directions are added up before the click and again
                            // right after it, with no wait in between, so the difference of 2 is
                            // the work of the click and not of a later tick.
                            const int opens = scripted::calls(In, Op::Open) + scripted::calls(Out, Op::Open);
                            uitest::click(bench, GENERAL_RECONNECT);
                            probesOnClick = scripted::calls(In, Op::Open) + scripted::calls(Out, Op::Open) - opens;
                            inputAfter = textOf(bench, GENERAL_INPUT_DEVICE);
                            outputAfter = textOf(bench, GENERAL_OUTPUT_DEVICE);
                            acquiring = blocksFlow();

                            // The generator starts only now, so that the second click on Reconnect
                            // finds both directions open and has to close them first.
                            uitest::click(generator, GENERATOR_START_STOP);
                            playing = uitest::waitUntil([] { return woDeviceState(nullptr, 0) == 1; });
                            // The closes are counted for each direction separately, so two closes
                            // of one cannot pass for one of each.
                            const int inputCloses = scripted::calls(In, Op::Close);
                            const int outputCloses = scripted::calls(Out, Op::Close);
                            uitest::click(bench, GENERAL_RECONNECT);
                            inputClosesOnClick = scripted::calls(In, Op::Close) - inputCloses;
                            outputClosesOnClick = scripted::calls(Out, Op::Close) - outputCloses;
                            acquiringAgain = blocksFlow();
                            // Start is not clicked again after the reconnect, so the generator has
                            // to take up the reopened output by itself, on the device as well as
                            // on its label.
                            playingAgain = uitest::waitUntil([] {
                                return woDeviceState(nullptr, 0) == 1 && textOf(generator, GENERATOR_STARE) == "Running";
                            });
                            outputState = woDeviceState(nullptr, 0);
                            uitest::click(bench, GENERAL_QUIT);
                        }}),
              0);
    EXPECT_EQ(inputBefore, "loopback: cannot open (device busy)");
    EXPECT_EQ(outputBefore, "loopback: cannot open (no such device)");
    EXPECT_EQ(probesOnClick, 2) << "each closed direction is opened (and closed) by the click itself";
    EXPECT_EQ(inputAfter, "Scripted device");
    EXPECT_EQ(outputAfter, "Scripted device");
    EXPECT_TRUE(acquiring) << "the oscilloscope opens its input at its next tick";
    EXPECT_TRUE(playing);
    EXPECT_EQ(inputClosesOnClick, 1);
    EXPECT_EQ(outputClosesOnClick, 1);
    EXPECT_TRUE(acquiringAgain);
    EXPECT_TRUE(playingAgain);
    EXPECT_EQ(outputState, 1);
}

}  // namespace
