// The main panel's sound devices on real widgets: a device that cannot be opened shows why in place of
// its name until another opens; the lists hold the loopback cable and the ALSA PCMs of a private
// configuration (a temporary HOME), refreshed each time they open; a choice reopens its direction at
// once, with the oscilloscope and the function generator going on on the new device; the choice is
// remembered, and --input, --output and WAVORA_DEVICE override it for one run, which the panel says.
#include "acquisition_support.h"
#include "private_alsa_home.h"
#include "shell_fixture.h"

#include "dispozitive.h"
#include "generator.h"
#include "osciloscop.h"
#include "Wavora.h"

#include <QComboBox>
#include <QLabel>
#include <algorithm>
#include <cmath>

namespace {

// Starts the bench several times in one process and works its main panel. runBench takes a list of
// steps and optional command-line arguments; the steps pick devices and copy what the panel shows
// into locals, the last one clicks Quit, and the main checks follow once the run is over. Stored
// settings carry a choice from one run to the next, while WAVORA_DEVICE and the devices in use
// belong to the process, so the fixture sets them again. The configuration below declares two null
// PCMs, which record silence and discard playback; the IOIDInput suffix makes the second
// input-only.
const char kAlsaConfiguration[] =
    "pcm.bench_silence { type null hint { show on description \"Bench silence\" } }\n"
    "pcm.bench_mic { type null hint { show on description \"Bench microphone|IOIDInput\" } }\n";
// Registered during static initialisation, so that GoogleTest knows the environment before it runs
// the cases. GoogleTest owns the object and deletes it; the pointer is kept only to give the call
// a place to run.
const auto *const privateHome = ::testing::AddGlobalTestEnvironment(new PrivateAlsaHome(kAlsaConfiguration));

// Hands over the complete text, base PCMs first, so a call without an argument drops an addition
// made earlier.
void writeAlsaConfiguration(const std::string &extra = "")
{
    PrivateAlsaHome::writeAlsaConfiguration(kAlsaConfiguration + extra);
}

QString textOf(int control)
{
    auto *label = qobject_cast<QLabel *>(uitest::control(bench, control));
    return label ? label->text() : QString("(no label)");
}

// For combo box controls only: the cast gives null for any other widget, and the callers use the
// result directly.
QComboBox *ring(int control)
{
    return qobject_cast<QComboBox *>(uitest::control(bench, control));
}

// Opens and closes the list as the user does; returns each item as "label = value".
std::vector<QString> openList(int control)
{
    QComboBox *list = ring(control);
    // Opening the popup is what refills the list, so the items are read after it. Right after
    // start-up they would otherwise be just the chosen device.
    list->showPopup();
    list->hidePopup();
    std::vector<QString> items;
    for (int i = 0; i < list->count(); ++i)
        items.push_back(list->itemText(i) + " = " + list->itemData(i).toString());
    return items;
}

// Opens the list and picks the item of `device`, as a user's click does.
void choose(int control, const QString &device)
{
    openList(control);
    const int index = ring(control)->findData(device);
    // findData gives -1 for a device that is not listed, and setCurrentIndex(-1) would clear the
    // selection. A failed assertion leaves only this function; the calling step goes on.
    ASSERT_GE(index, 0) << device.toStdString() << " is not listed";
    ring(control)->setCurrentIndex(index);
}

std::string chosen(int (*get)(char *, int))
{
    char name[WAVORA_DEVICE_NAME_SIZE];
    return get(name, sizeof name) == 0 ? name : "(error)";
}

// A result other than 1 from ReadSetting comes back as "(none)", which then shows up in the
// failure message.
std::string setting(const char *key)
{
    char value[WAVORA_DEVICE_NAME_SIZE];
    return ReadSetting(key, value, sizeof value) == 1 ? value : "(none)";
}

// Half the peak-to-peak swing of a recorded block: 0 for silence, whatever constant a device records.
double amplitudeOf(const double *samples)
{
    // Needs a full block of LUNGIME_BLOC samples. Values from -0.5 to 0.7 give 0.6, so a constant
    // offset does not count as signal.
    const auto [low, high] = std::minmax_element(samples, samples + LUNGIME_BLOC);
    return (*high - *low) / 2;
}

// The shell with the real panels, each case starting from the loopback cable for both directions.
class DevicePanel : public Shell {
protected:
    void SetUp() override
    {
        Shell::SetUp();
        usePanelsFrom(PROJECT_PANELS);
        wiSetDevice(nullptr);
        woSetDevice(nullptr);
    }
    void TearDown() override
    {
        wiSetDevice(nullptr);
        woSetDevice(nullptr);
        // Some cases unset or change the variable, and others expect it to say loopback, as in the
        // note "output by WAVORA_DEVICE". The final 1 overwrites a value that is already there.
        setenv("WAVORA_DEVICE", "loopback", 1);
        Shell::TearDown();
    }
};

TEST_F(DevicePanel, DeviceThatCannotOpenShowsWhyUntilAnotherOpens)
{
    QString failed, note, recovered;
    std::string printed;
    bool acquiring = false;
    testing::internal::CaptureStderr();
    EXPECT_EQ(runBench({[&] { launch(CallOsc, "CallOsc"); },
                        [&] {
                            uitest::waitUntil([] { return textOf(GENERAL_INPUT_DEVICE).contains("cannot"); });
                            failed = textOf(GENERAL_INPUT_DEVICE);
                            note = textOf(GENERAL_DEVICE_NOTE);
                            // This call also ends the capture, so it has to wait until the label
                            // shows the failure; lines printed later go to the real stderr.
                            printed = testing::internal::GetCapturedStderr();
                            choose(GENERAL_INPUT_LIST, "loopback");
                            acquiring = acquisition::awaitBlocks(2);
                            uitest::waitUntil([] { return textOf(GENERAL_INPUT_DEVICE) == "Loopback cable"; });
                            recovered = textOf(GENERAL_INPUT_DEVICE);
                            uitest::click(bench, GENERAL_QUIT);
                        }},
                       {"--input", "hw:9,0"}),
              0);
    EXPECT_EQ(failed, "hw:9,0: cannot open (No such file or directory)");
    EXPECT_NE(printed.find("hw:9,0"), std::string::npos) << "the line on stderr stays: " << printed;
    // Each direction is settled separately: the option wins for the input, while the output, which
    // has no option here, still follows the variable.
    EXPECT_EQ(note, "Input set by --input, output by WAVORA_DEVICE, for this run.");
    EXPECT_TRUE(acquiring) << "the oscilloscope records from the loopback cable once it is chosen";
    EXPECT_EQ(recovered, "Loopback cable");
    EXPECT_EQ(textOf(GENERAL_OUTPUT_DEVICE), "Loopback cable");
    EXPECT_EQ(textOf(GENERAL_DEVICE_NOTE), "Output set by WAVORA_DEVICE for this run.")
        << "the window's choice replaced the option's";
    // Unlike the option it replaced, a choice made in the window is stored.
    EXPECT_EQ(setting("devices/input"), "loopback");
}

TEST_F(DevicePanel, ListsHoldTheCableAndTheAlsaPcmsOfTheirDirectionRefreshedAtEachOpening)
{
    std::vector<QString> inputs, outputs, again;
    EXPECT_EQ(runBench({[&] {
                            inputs = openList(GENERAL_INPUT_LIST);
                            outputs = openList(GENERAL_OUTPUT_LIST);
                            writeAlsaConfiguration("pcm.bench_new { type null hint { show on description \"New\" } }\n");
                            again = openList(GENERAL_INPUT_LIST);
                        },
                        [] { uitest::click(bench, GENERAL_QUIT); }}),
              0);
    // The private home serves the whole test program, so the extra PCM has to be taken out again
    // for the cases that follow.
    writeAlsaConfiguration();
    const auto has = [](const std::vector<QString> &items, const QString &item) {
        return std::find(items.begin(), items.end(), item) != items.end();
    };
    ASSERT_FALSE(inputs.empty());
    EXPECT_EQ(inputs.front(), "Loopback cable = loopback");
    EXPECT_EQ(outputs.front(), "Loopback cable = loopback");
    // The three escaped bytes are an em dash in UTF-8, set between PCM name and description. The
    // space after them matters: without it the B of "Bench" would be read as another hex digit of
    // the escape.
    EXPECT_TRUE(has(inputs, "bench_silence \xE2\x80\x94 Bench silence = bench_silence"));
    EXPECT_TRUE(has(outputs, "bench_silence \xE2\x80\x94 Bench silence = bench_silence"));
    EXPECT_TRUE(has(inputs, "bench_mic \xE2\x80\x94 Bench microphone = bench_mic"));
    EXPECT_FALSE(has(outputs, "bench_mic \xE2\x80\x94 Bench microphone = bench_mic")) << "an input-only PCM";
    EXPECT_FALSE(has(inputs, "bench_new \xE2\x80\x94 New = bench_new"));
    EXPECT_TRUE(has(again, "bench_new \xE2\x80\x94 New = bench_new")) << "the list is read again as it opens";
    EXPECT_EQ(ring(GENERAL_INPUT_LIST)->currentData().toString(), "loopback") << "the device in use stays chosen";
}

// The lists are read as they open, not at start-up: a later run shows the chosen device as the list
// showed it, and the whole list when it opens.
TEST_F(DevicePanel, StartUpShowsTheChosenDeviceAsTheListShowedItAndReadsTheListWhenItOpens)
{
    // While it is set, the variable overrides the stored choice, and the second run would start on
    // loopback instead of bench_mic.
    unsetenv("WAVORA_DEVICE");
    QString shownAfterChoice;
    EXPECT_EQ(runBench({[&] {
                            choose(GENERAL_INPUT_LIST, "bench_mic");
                            shownAfterChoice = ring(GENERAL_INPUT_LIST)->currentText();
                        },
                        [] { uitest::click(bench, GENERAL_QUIT); }}),
              0);
    ASSERT_EQ(shownAfterChoice, "bench_mic \xE2\x80\x94 Bench microphone");

    QString shownAtStart, outputShownAtStart;
    std::vector<QString> atStart, opened;
    EXPECT_EQ(runBench({[&] {
                            shownAtStart = ring(GENERAL_INPUT_LIST)->currentText();
                            outputShownAtStart = ring(GENERAL_OUTPUT_LIST)->currentText();
                            // Read straight from the widget, because openList would open the popup
                            // and fill the list before its start-up content had been seen.
                            for (int i = 0; i < ring(GENERAL_INPUT_LIST)->count(); ++i)
                                atStart.push_back(ring(GENERAL_INPUT_LIST)->itemText(i));
                            opened = openList(GENERAL_INPUT_LIST);
                        },
                        [] { uitest::click(bench, GENERAL_QUIT); }}),
              0);
    EXPECT_EQ(shownAtStart, shownAfterChoice);
    EXPECT_EQ(outputShownAtStart, "Loopback cable");
    EXPECT_EQ(atStart, std::vector<QString>{shownAfterChoice}) << "only the chosen device before the list opens";
    EXPECT_EQ(opened.front(), "Loopback cable = loopback");
    EXPECT_NE(std::find(opened.begin(), opened.end(), "bench_silence \xE2\x80\x94 Bench silence = bench_silence"),
              opened.end());
    EXPECT_EQ(ring(GENERAL_INPUT_LIST)->currentData().toString(), "bench_mic");
}

TEST_F(DevicePanel, ChoiceIsRememberedAndTheCommandLineOrWavoraDeviceOverrideItForOneRun)
{
    unsetenv("WAVORA_DEVICE");
    EXPECT_EQ(runBench({[] { choose(GENERAL_INPUT_LIST, "bench_silence"); },
                        [] { uitest::click(bench, GENERAL_QUIT); }}),
              0);
    EXPECT_EQ(setting("devices/input"), "bench_silence");

    QString remembered, rememberedNote;
    EXPECT_EQ(runBench({[&] {
                            remembered = ring(GENERAL_INPUT_LIST)->currentData().toString();
                            rememberedNote = textOf(GENERAL_DEVICE_NOTE);
                        },
                        [] { uitest::click(bench, GENERAL_QUIT); }}),
              0);
    EXPECT_EQ(remembered, "bench_silence");
    // A remembered device is the normal case and not an override, so the note stays empty.
    EXPECT_EQ(rememberedNote, "");
    EXPECT_EQ(textOf(GENERAL_INPUT_DEVICE), "bench_silence");

    QString overridden;
    EXPECT_EQ(runBench({[&] { overridden = ring(GENERAL_INPUT_LIST)->currentData().toString(); },
                        [] { uitest::click(bench, GENERAL_QUIT); }},
                       {"--input", "loopback", "--output", "bench_silence"}),
              0);
    EXPECT_EQ(overridden, "loopback");
    EXPECT_EQ(chosen(woGetDevice), "bench_silence");
    EXPECT_EQ(textOf(GENERAL_DEVICE_NOTE), "Input set by --input, output by --output, for this run.");
    EXPECT_EQ(setting("devices/input"), "bench_silence") << "an option is not remembered";

    setenv("WAVORA_DEVICE", "loopback", 1);
    EXPECT_EQ(runBench({[] {}, [] { uitest::click(bench, GENERAL_QUIT); }}), 0);
    EXPECT_EQ(chosen(wiGetDevice), "loopback");
    // One source for both directions gives the short wording; two options, as in the run before,
    // are named one by one. The stored input is bench_silence all along, yet loopback is in use.
    EXPECT_EQ(textOf(GENERAL_DEVICE_NOTE), "Both set by WAVORA_DEVICE for this run.");
    EXPECT_EQ(setting("devices/input"), "bench_silence");
}

// The oscilloscope records the generator's sine through the loopback cable; moving either direction to
// a silent PCM and back is heard at once, while both instruments keep running.
TEST_F(DevicePanel, RunningInstrumentsGoOnOnTheNewDevice)
{
    struct Heard {
        double loopback = 0, inputSilent = 0, backAgain = 0, outputSilent = 0, outputBack = 0;
    } heard;
    std::string outputWhileSilent;
    int enabledWhileSilent = 0;
    // Lets three blocks go by before measuring, so that the buffer is not judged on what was
    // recorded before a switch. If they do not come, the assertion leaves only this lambda, and
    // peak keeps its 0.
    const auto listen = [](double &peak) {
        ASSERT_TRUE(acquisition::awaitBlocks(3));
        peak = amplitudeOf(bufferAchizCanal1);
    };
    EXPECT_EQ(runBench({[&] { launch(CallGen, "CallGen"); },
                        [&] { uitest::click(generator, GENERATOR_START_STOP); },
                        [&] { launch(CallOsc, "CallOsc"); },
                        [&] {
                            uitest::waitUntil([] { return generationEnable != 0; });
                            listen(heard.loopback);
                            choose(GENERAL_INPUT_LIST, "bench_silence");
                            listen(heard.inputSilent);
                            choose(GENERAL_INPUT_LIST, "loopback");
                            listen(heard.backAgain);
                            choose(GENERAL_OUTPUT_LIST, "bench_silence");
                            listen(heard.outputSilent);
                            outputWhileSilent = textOf(GENERAL_OUTPUT_DEVICE).toStdString();
                            // Copied while the output is on the silent PCM, since the check comes
                            // after Quit, when the value would no longer tell about this moment.
                            enabledWhileSilent = generationEnable;
                            choose(GENERAL_OUTPUT_LIST, "loopback");
                            // The sine has to travel from the reopened output through the cable to
                            // the input, so this waits for the signal itself before listen takes
                            // its measurement.
                            uitest::waitUntil([] { return amplitudeOf(bufferAchizCanal1) > 0.5; }, 3000);
                            listen(heard.outputBack);
                            uitest::click(bench, GENERAL_QUIT);
                        }}),
              0);
    EXPECT_GT(heard.loopback, 0.5) << "the generator's channel 1 through the cable";
    // Exact zero is right here: a null PCM records a constant, and a constant has no swing.
    EXPECT_EQ(heard.inputSilent, 0.0) << "recorded from the silent PCM";
    EXPECT_GT(heard.backAgain, 0.5);
    // The input is still the cable in this step, so a small remainder is allowed; 0.05 is a tenth
    // of the level that counts as hearing the sine.
    EXPECT_LT(heard.outputSilent, 0.05) << "the generator plays on the silent PCM: the cable hears nothing";
    EXPECT_EQ(outputWhileSilent, "bench_silence");
    EXPECT_EQ(enabledWhileSilent, 1) << "the generator kept running";
    EXPECT_GT(heard.outputBack, 0.5) << "the generator plays on the cable again";
}

}  // namespace
