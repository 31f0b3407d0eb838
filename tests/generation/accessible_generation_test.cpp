// The three generators as a screen reader drives them, through Qt's accessibility interfaces on the real
// panels: Start / Stop's one action (Toggle) starts and stops the sound as a click does, and each graph
// is described by what it draws once the generator runs.
#include "generation_fixture.h"
#include "ma.h"
#include "mfmp.h"

#include <QCoreApplication>

using namespace generation_test;

namespace {

// Runs the same accessibility checks over three generator panels, then checks exact description
// figures on the function generator alone. Each table row ties a panel file to its handle, its
// running flag, its control ids and a routine that sets up a signal. The fixture opens the panel,
// sets that signal and releases both graph holds before a test body, and closes the panel
// afterwards. Panels stay loaded between tests, so handles are reached through pointers and read
// only once the panel is open.
struct Generator {
    const char *file;
    int *handle;
    int *enable;
    int startStop, state, graph1, graph2, hold1, hold2, close;
    // Commits a signal that has a frequency to report. The two modulation rows fill it with
    // template instances that carry their panel's control ids, so all rows share one pointer type.
    void (*periodic)(int panel);
};

// GoogleTest finds this by argument-dependent lookup and prints the panel file for a failing
// parameter instead of the struct's raw bytes.
void PrintTo(const Generator &g, std::ostream *out) { *out << g.file; }

const Generator generators[] = {
    {"generator.uir", &generator, &generationEnable, GENERATOR_START_STOP, GENERATOR_STARE, GENERATOR_GRAPH_CANAL1,
     GENERATOR_GRAPH_CANAL2, GENERATOR_ASC_ECRAN1, GENERATOR_ASC_ECRAN2, GENERATOR_ON_OFF, SineOnBothChannels},
    {"MA.uir", &ma, &MAEnable, MA_START_STOP, MA_STARE, MA_GRAPH_CANAL1, MA_GRAPH_CANAL2, MA_ASC_CANAL1, MA_ASC_CANAL2,
     MA_ON_OFF,
     ToneModulatingACarrier<MA_FRECVENTA_MODULATOARE, MA_FRECVENTA_PURTATOARE, MA_AMPL_PURT>},
    {"MF_MP.uir", &mfmp, &MFMPEnable, MFMP_START_STOP, MFMP_STARE, MFMP_GRAPH_CANAL1, MFMP_GRAPH_CANAL2,
     MFMP_ASC_CANAL1, MFMP_ASC_CANAL2, MFMP_ON_OFF,
     ToneModulatingACarrier<MFMP_FRECVENTA_MODULATOARE, MFMP_FRECVENTA_PURTATOARE, MFMP_AMPL_PURT,
                            MFMP_AMPL_MOD>},
};

class AccessibleGenerator : public ::testing::TestWithParam<Generator> {
protected:
    void SetUp() override
    {
        OpenPanel(*GetParam().handle, GetParam().file);
        // A fatal assertion inside OpenPanel returns only from OpenPanel, so without this check
        // the setup would go on with a handle that is not valid.
        if (HasFatalFailure())
            return;
        GetParam().periodic(*GetParam().handle);
        // A held graph keeps the buffer drawn before this test's signal.
        SetSwitch(*GetParam().handle, GetParam().hold1, false);
        SetSwitch(*GetParam().handle, GetParam().hold2, false);
    }
    void TearDown() override
    {
        // TearDown runs even after a fatal failure in SetUp, when the handle may still be zero or
        // negative.
        if (*GetParam().handle > 0)
            uitest::click(*GetParam().handle, GetParam().close);
    }

    // Runs the button's first action, the one AT-SPI offers, which must be Toggle, and serves the events
    // that follow it.
    static void ToggleThroughAccessibility(int panel, int control)
    {
        QAccessibleInterface *button = QAccessible::queryAccessibleInterface(uitest::control(panel, control));
        ASSERT_NE(button, nullptr);
        QAccessibleActionInterface *actions = button->actionInterface();
        ASSERT_NE(actions, nullptr);
        // Must come before first(), which may not be called on an empty list.
        ASSERT_FALSE(actions->actionNames().isEmpty());
        ASSERT_EQ(actions->actionNames().first(), QAccessibleActionInterface::toggleAction());
        actions->doAction(QAccessibleActionInterface::toggleAction());
        QCoreApplication::processEvents();
    }
};

TEST_P(AccessibleGenerator, StartStopsToggleActionStartsAndStopsTheSoundAsAClickDoes)
{
    const Generator g = GetParam();
    const int panel = *g.handle;
    // The action flips the state, so the test means something only when it begins from Stopped.
    ExpectState(panel, g.startStop, g.state, false);

    ToggleThroughAccessibility(panel, g.startStop);
    EXPECT_EQ(*g.enable, 1);
    ExpectState(panel, g.startStop, g.state, true);
    // Silent needs all 2048 frames to be zero on both channels, so a single non-zero sample is
    // enough to pass here.
    EXPECT_FALSE(Silent(Record())) << "the toggle started no sound";

    ToggleThroughAccessibility(panel, g.startStop);
    EXPECT_EQ(*g.enable, 0);
    ExpectState(panel, g.startStop, g.state, false);
    EXPECT_TRUE(Silent(Record()));
}

TEST_P(AccessibleGenerator, EachGraphIsDescribedByWhatItDraws)
{
    const Generator g = GetParam();
    const int panel = *g.handle;
    uitest::click(panel, g.startStop);
    ASSERT_EQ(*g.enable, 1);
    for (int graph : {g.graph1, g.graph2}) {
        const std::string told = AccessibleDescription(uitest::control(panel, graph));
        // rfind with position 0 can match only at the start, which makes this a prefix test. One
        // buffer lasts 2048 / 44100 s = 46.4 ms.
        EXPECT_EQ(told.rfind("One buffer (46.4 ms): ", 0), 0u) << told;
        // Only the wording is checked, because the figures differ between generators; the function
        // generator's test below pins exact numbers.
        EXPECT_NE(told.find(" Hz, "), std::string::npos) << told;
        EXPECT_NE(told.find(" FS peak to peak, RMS "), std::string::npos) << told;
    }
    uitest::click(panel, g.startStop);
}

INSTANTIATE_TEST_SUITE_P(Generators, AccessibleGenerator, ::testing::ValuesIn(generators),
                         [](const ::testing::TestParamInfo<Generator> &info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so the extension goes: "MA.uir" becomes "MA".
                             const std::string file = info.param.file;
                             return file == "MF_MP.uir" ? std::string("MF_MP") : file.substr(0, file.find('.'));
                         });

// The function generator's graph tells the frequency and levels of the buffer it draws.
TEST(AccessibleFunctionGenerator, GraphDescriptionGivesTheBuffersFrequencyAndLevels)
{
    OpenPanel(generator, "generator.uir");
    for (int hold : {GENERATOR_ASC_ECRAN1, GENERATOR_ASC_ECRAN2})
        SetSwitch(generator, hold, false);
    PickItem(generator, GENERATOR_TIP_SEMNAL_CANAL1, SEMNAL_SINUS);
    // The buffer loops, so it holds whole periods: 1000 / 21.533 = 46.44 goes up to 47 periods,
    // which is 1012.06 Hz. In the same way 441 Hz is 20.48 periods, goes up to 21 and is told as
    // 452.20 Hz.
    TypeAndCommit(generator, GENERATOR_FRECVENTA_CANAL1, 1000.0);
    TypeAndCommit(generator, GENERATOR_AMPLITUDINE_CANAL1, 0.5);
    PickItem(generator, GENERATOR_TIP_SEMNAL_CANAL2, SEMNAL_DREPTUNGHI);
    TypeAndCommit(generator, GENERATOR_FRECVENTA_CANAL2, 441.0);
    TypeAndCommit(generator, GENERATOR_AMPLITUDINE_CANAL2, 0.25);
    uitest::click(generator, GENERATOR_START_STOP);
    // A sine of amplitude 0.5 spans 1.000 peak to peak, and its RMS is 0.5 / sqrt(2) = 0.354.
    EXPECT_EQ(AccessibleDescription(uitest::control(generator, GENERATOR_GRAPH_CANAL1)),
              "One buffer (46.4 ms): 1012.06 Hz, 1.000 FS peak to peak, RMS 0.354 FS");
    // A square wave stays at plus or minus 0.25, so its RMS equals its amplitude and its span is
    // 0.500.
    EXPECT_EQ(AccessibleDescription(uitest::control(generator, GENERATOR_GRAPH_CANAL2)),
              "One buffer (46.4 ms): 452.20 Hz, 0.500 FS peak to peak, RMS 0.250 FS");
    uitest::click(generator, GENERATOR_ON_OFF);
}

}  // namespace
