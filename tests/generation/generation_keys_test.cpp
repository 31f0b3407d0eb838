// The generators' keys on their real panels, heard through the loopback cable: Space starts and stops
// the sound as Start / Stop does (and presses the focused switch instead while one has the focus), F
// holds and releases both graphs together, Ctrl+W closes the panel as Close does.
#include "generation_fixture.h"

#include "ma.h"
#include "mfmp.h"

#include <QKeySequence>

using namespace generation_test;

namespace {

// One row per generator panel, and each test runs once for each row. The handle is held by address
// because the panel gets its number only when SetUp opens it, after this table is built.
struct Generator {
    const char *file;
    int *handle;
    int startStop, state, hold1, hold2;
    void (*periodic)(int panel);
};

const Generator generators[] = {
    {"generator.uir", &generator, GENERATOR_START_STOP, GENERATOR_STARE, GENERATOR_ASC_ECRAN1, GENERATOR_ASC_ECRAN2,
     SineOnBothChannels},
    {"MA.uir", &ma, MA_START_STOP, MA_STARE, MA_ASC_CANAL1, MA_ASC_CANAL2,
     ToneModulatingACarrier<MA_FRECVENTA_MODULATOARE, MA_FRECVENTA_PURTATOARE, MA_AMPL_PURT>},
    {"MF_MP.uir", &mfmp, MFMP_START_STOP, MFMP_STARE, MFMP_ASC_CANAL1, MFMP_ASC_CANAL2,
     ToneModulatingACarrier<MFMP_FRECVENTA_MODULATOARE, MFMP_FRECVENTA_PURTATOARE, MFMP_AMPL_PURT,
                            MFMP_AMPL_MOD>},
};

class GeneratorKeys : public ::testing::TestWithParam<Generator> {
protected:
    void SetUp() override
    {
        // A fatal failure inside OpenPanel returns only from that helper, so it has to be asked
        // for here before the handle is used.
        OpenPanel(*GetParam().handle, GetParam().file);
        if (HasFatalFailure())
            return;
        panel = *GetParam().handle;
        GetParam().periodic(panel);
        // The focused-switch test ends with this switch at 1, while the F test needs both at 0 to
        // see its first press turn them on.
        SetSwitch(panel, GetParam().hold1, false);
        SetSwitch(panel, GetParam().hold2, false);
    }
    void TearDown() override
    {
        // Runs even when SetUp failed, with panel still 0, and after the test that has already
        // closed its panel, hence both checks.
        if (uitest::panelWindow(panel) && uitest::panelWindow(panel)->isVisible())
            press("Ctrl+W");
    }
    // With focused left at 0 no control is named and the key goes to the window alone.
    void press(const char *key, int focused = 0)
    {
        uitest::pressWindowKey(panel, QKeySequence(key), focused ? uitest::control(panel, focused) : nullptr);
    }

    int panel = 0;
};

TEST_P(GeneratorKeys, SpaceStartsAndStopsTheSound)
{
    ExpectState(panel, GetParam().startStop, GetParam().state, false);
    press("Space");
    ExpectState(panel, GetParam().startStop, GetParam().state, true);
    EXPECT_FALSE(Silent(Record())) << GetParam().file;
    press("Space");
    ExpectState(panel, GetParam().startStop, GetParam().state, false);
    EXPECT_TRUE(Silent(Record())) << GetParam().file;
}

TEST_P(GeneratorKeys, SpaceOnAFocusedSwitchPressesThatSwitch)
{
    press("Space", GetParam().hold1);
    EXPECT_EQ(Value(panel, GetParam().hold1), 1.0);
    // The sound must still be stopped, which shows that the switch took the key and the window's
    // shortcut did not act as well.
    ExpectState(panel, GetParam().startStop, GetParam().state, false);
}

TEST_P(GeneratorKeys, FHoldsAndReleasesBothGraphs)
{
    press("F");
    EXPECT_EQ(Value(panel, GetParam().hold1), 1.0);
    EXPECT_EQ(Value(panel, GetParam().hold2), 1.0);
    press("F");
    EXPECT_EQ(Value(panel, GetParam().hold1), 0.0);
    EXPECT_EQ(Value(panel, GetParam().hold2), 0.0);
}

TEST_P(GeneratorKeys, CtrlWClosesThePanelAndItsSound)
{
    // Starts the sound first, otherwise the silence at the end would prove nothing about closing.
    press("Space");
    press("Ctrl+W");
    EXPECT_FALSE(uitest::panelWindow(panel)->isVisible());
    EXPECT_TRUE(Silent(Record())) << GetParam().file;
}

INSTANTIATE_TEST_SUITE_P(Generators, GeneratorKeys, ::testing::ValuesIn(generators),
                         [](const ::testing::TestParamInfo<Generator> &info) {
                             // Test names cannot hold a dot, so the extension is cut off:
                             // "MF_MP.uir" becomes "MF_MP".
                             const std::string file = info.param.file;
                             return file.substr(0, file.find('.'));
                         });

}  // namespace
