// Choosing, listing and naming the device of each side, the failure text of an open, the library's
// version and its status texts. ALSA reads a private configuration (a temporary HOME's .asoundrc).
#include "private_alsa_home.h"
#include "wavora_fixture.h"

#include <set>
#include <string>
#include <vector>

namespace {

// Runs each device case once per side by passing a table of function pointers as the test
// parameter, so input and output must behave alike. The fixture's helpers read back the choice,
// the last open error and the device list through that table, and its teardown clears the choice.
// The PCMs defined here are what the listing and choosing cases look for by name. Registration
// happens during static initialisation, ahead of the test run, and GoogleTest owns the
// environment, so it must not be deleted. The library's version and status texts are checked
// apart, by plain tests.
const auto *const privateHome = ::testing::AddGlobalTestEnvironment(new PrivateAlsaHome(
    "pcm.bench_both { type null hint { show on description \"Bench test device\" } }\n"
    "pcm.bench_mic { type null hint { show on description \"Bench test microphone\nFront|IOIDInput\" } }\n"
    "pcm.bench_speaker { type null hint { show on description \"Bench test speaker|IOIDOutput\" } }\n"
    "pcm.!default { type null hint { show on description \"Bench default\" } }\n"));

// The operations of one side, so each case runs on both.
struct Side {
    const char *name;
    int (*open)(int, int, int);
    int (*setDevice)(const char *);
    int (*getDevice)(char *, int);
    int (*list)(WavoraDevice *, int, int *);
    int (*openError)(char *, int);
    const char *ownPcm;    // listed for this side only
    const char *otherPcm;  // listed for the other side only
    // Must name a card the test machine lacks, since the failed open is expected to report a
    // missing file.
    const char *missingPcm;
    // Derived from the name, so renaming the "input" entry would send the cases to the wrong
    // side's functions.
    bool input() const { return std::string(name) == "input"; }
};
// GoogleTest finds this by argument lookup; without it a failing case would print the struct as
// raw bytes.
void PrintTo(const Side &side, std::ostream *out) { *out << side.name; }
// The order matters: ChoosingOneSideLeavesTheOtherAlone takes index 0 as input and index 1 as
// output.
const Side kSides[] = {
    {"input", wiOpen, wiSetDevice, wiGetDevice, wiListDevices, wiOpenError, "bench_mic", "bench_speaker", "hw:9,0"},
    {"output", woOpen, woSetDevice, woGetDevice, woListDevices, woOpenError, "bench_speaker", "bench_mic", "hw:9,1"},
};

class DeviceChoice : public WavoraTest, public ::testing::WithParamInterface<Side> {
protected:
    void TearDown() override
    {
        // Puts the side back on the WAVORA_DEVICE choice, so the next case does not begin on a
        // name left by this one. The other side needs no clearing because no case sets its device.
        GetParam().setDevice(nullptr);
        WavoraTest::TearDown();
    }
    std::string chosen() const
    {
        char name[WAVORA_DEVICE_NAME_SIZE];
        // The helpers use EXPECT because ASSERT returns without a value and compiles only in void
        // functions.
        EXPECT_EQ(GetParam().getDevice(name, sizeof name), 0);
        return name;
    }
    std::string openError() const
    {
        char text[WAVORA_ERROR_TEXT_SIZE];
        EXPECT_EQ(GetParam().openError(text, sizeof text), 0);
        return text;
    }
    std::vector<WavoraDevice> listed() const
    {
        int count = 0;
        EXPECT_EQ(GetParam().list(nullptr, 0, &count), 0);
        // The spare entry keeps the array non-empty even for a count of zero, and leaves room for
        // the second call to reveal a surplus device: with 4 counted it offers 5 places and must
        // still be told 4.
        std::vector<WavoraDevice> devices(std::size_t(count) + 1);
        int again = 0;
        EXPECT_EQ(GetParam().list(devices.data(), int(devices.size()), &again), 0);
        EXPECT_EQ(again, count);
        devices.resize(std::size_t(count));
        return devices;
    }
};

TEST_P(DeviceChoice, StartsOnWavoraDeviceAndFollowsTheChoiceUntilItIsCleared)
{
    const Side &side = GetParam();
    EXPECT_EQ(chosen(), "loopback");  // the tests run with WAVORA_DEVICE=loopback
    ASSERT_EQ(side.setDevice("bench_both"), 0);
    EXPECT_EQ(chosen(), "bench_both");
    ASSERT_EQ(side.setDevice(""), 0);
    EXPECT_EQ(chosen(), "loopback");
    // Choosing only stores the name, so the card need not exist. A fresh choice here also proves
    // that null does the clearing, not the empty string before it.
    ASSERT_EQ(side.setDevice("plughw:0,0"), 0);
    ASSERT_EQ(side.setDevice(nullptr), 0);
    EXPECT_EQ(chosen(), "loopback");
}

TEST_P(DeviceChoice, ChoosingOneSideLeavesTheOtherAlone)
{
    const Side &side = GetParam();
    const Side &other = side.input() ? kSides[1] : kSides[0];
    ASSERT_EQ(side.setDevice("bench_both"), 0);
    char name[WAVORA_DEVICE_NAME_SIZE];
    ASSERT_EQ(other.getDevice(name, sizeof name), 0);
    EXPECT_STREQ(name, "loopback");
}

TEST_P(DeviceChoice, RefusesNamesTooLongAndBuffersTooSmallToHoldAnything)
{
    const Side &side = GetParam();
    // The size includes the terminator, so the longest accepted name is one character shorter and
    // exactly fills the buffer in chosen().
    const std::string longest(WAVORA_DEVICE_NAME_SIZE - 1, 'x');
    EXPECT_EQ(side.setDevice(longest.c_str()), 0);
    EXPECT_EQ(chosen(), longest);
    const std::string tooLong(WAVORA_DEVICE_NAME_SIZE, 'x');
    EXPECT_EQ(side.setDevice(tooLong.c_str()), WaveErrBadParam);
    EXPECT_EQ(chosen(), longest) << "a refused name changes nothing";

    // Filled beforehand so that a call that writes nothing cannot pass; 4 bytes then take three x
    // and the terminator.
    char small[4] = "abc";
    EXPECT_EQ(side.getDevice(small, 4), 0);
    EXPECT_STREQ(small, "xxx") << "cut to the buffer, terminated";
    EXPECT_EQ(side.getDevice(small, 0), WaveErrBadParam);
    EXPECT_EQ(side.getDevice(nullptr, 4), WaveErrBadParam);
    EXPECT_EQ(side.openError(small, 0), WaveErrBadParam);
    int count = 0;
    // The count is required, the capacity may not be negative, and a null array is accepted only
    // with capacity 0, which is the counting call listed() makes first.
    EXPECT_EQ(side.list(nullptr, 0, nullptr), WaveErrBadParam);
    EXPECT_EQ(side.list(nullptr, -1, &count), WaveErrBadParam);
    EXPECT_EQ(side.list(nullptr, 2, &count), WaveErrBadParam);
}

TEST_P(DeviceChoice, ListsTheCableFirstThenTheSidesAlsaPcmsWithDefaultFirst)
{
    const Side &side = GetParam();
    const std::vector<WavoraDevice> devices = listed();
    // The cable, the default, bench_both and the side's own PCM make four; the system's ALSA setup
    // may add more.
    ASSERT_GE(devices.size(), 4u);
    EXPECT_STREQ(devices[0].name, "loopback");
    EXPECT_STREQ(devices[0].description, "Loopback cable");
    EXPECT_STREQ(devices[1].name, "default");
    EXPECT_STREQ(devices[1].description, "Bench default");
    std::set<std::string> names;
    for (const WavoraDevice &device : devices) {
        EXPECT_TRUE(names.insert(device.name).second) << device.name << " listed twice";
        // Only the input side lists this PCM, so the check is passed over for output. Its hint has
        // a line break, which becomes a comma, and the IOID suffix is not part of the description.
        if (std::string(device.name) == "bench_mic") {
            EXPECT_STREQ(device.description, "Bench test microphone,Front") << "lines joined";
        }
    }
    // A hint without an IOID counts for both directions, while IOIDInput or IOIDOutput limits a
    // PCM to one.
    EXPECT_EQ(names.count("bench_both"), 1u);
    EXPECT_EQ(names.count(side.ownPcm), 1u);
    EXPECT_EQ(names.count(side.otherPcm), 0u) << "a PCM of the other direction only";

    int count = 0;
    // With room for one entry the call still succeeds and reports the full total, so a caller must
    // not walk the array by count alone.
    WavoraDevice first[1];
    ASSERT_EQ(side.list(first, 1, &count), 0);
    EXPECT_EQ(count, int(devices.size())) << "the count says how many there are";
    EXPECT_STREQ(first[0].name, "loopback");
}

TEST_P(DeviceChoice, FailedOpenSaysWhichDeviceAndWhyUntilAnotherIsChosen)
{
    const Side &side = GetParam();
    EXPECT_EQ(side.open(2, 44100, 8), 0);
    EXPECT_EQ(openError(), "");
    resetBothSides();

    // Each side its own missing card: stderr tells of each failure once per process.
    ASSERT_EQ(side.setDevice(side.missingPcm), 0);
    // Capturing has to start before the open and end before the checks; the captured text no
    // longer reaches the terminal, hence its place in the failure message.
    testing::internal::CaptureStderr();
    EXPECT_NE(side.open(2, 44100, 8), 0);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find(side.missingPcm), std::string::npos) << "the line on stderr stays: " << printed;
    const std::string error = openError();
    EXPECT_EQ(error, side.missingPcm + std::string(": cannot open (No such file or directory)"));
    char other[WAVORA_ERROR_TEXT_SIZE];
    ASSERT_EQ((side.input() ? woOpenError : wiOpenError)(other, sizeof other), 0);
    EXPECT_STREQ(other, "") << "the other side's open did not fail";

    // Eight bytes hold seven characters and the terminator, so input's text is cut to "hw:9,0:".
    char cut[8];
    ASSERT_EQ(side.openError(cut, sizeof cut), 0);
    EXPECT_EQ(std::string(cut), error.substr(0, 7));

    EXPECT_EQ(side.setDevice(std::string(WAVORA_DEVICE_NAME_SIZE, 'x').c_str()), WaveErrBadParam);
    EXPECT_EQ(openError(), error) << "a refused choice changes nothing";
    ASSERT_EQ(side.setDevice("loopback"), 0);
    EXPECT_EQ(openError(), "") << "choosing another device forgets the failure of the one before";
    ASSERT_EQ(side.open(2, 44100, 8), 0);
    EXPECT_EQ(openError(), "");
}

TEST_P(DeviceChoice, DescribesTheChosenDevice)
{
    const Side &side = GetParam();
    char name[WAVORA_INFO_NAME_SIZE];
    short version = 0;
    int formats = 0, channels = 0, support = 0;
    // Hides the one difference between the two calls, the extra support argument on the output
    // side.
    const auto describe = [&] {
        return side.input() ? wiInfo(name, &version, &formats, &channels)
                                   : woInfo(name, &version, &formats, &channels, &support);
    };
    ASSERT_EQ(describe(), 0);
    EXPECT_STREQ(name, "Loopback cable");
    ASSERT_EQ(side.setDevice("bench_both"), 0);
    ASSERT_EQ(describe(), 0);
    // An ALSA device is described by its PCM name, not by the "Bench test device" text of its
    // hint.
    EXPECT_STREQ(name, "bench_both");
}

// The suffix becomes part of the test name, so each side's name must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(BothSides, DeviceChoice, ::testing::ValuesIn(kSides),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(LibraryInfo, VersionOfTheLibraryIsTheHeaders)
{
    // Compares the library as built with the header this test was compiled against, which catches
    // a mismatched pair.
    EXPECT_EQ(wvVersion(), WAVORA_VERSION);
    EXPECT_STREQ(wvVersionText(), WAVORA_VERSION_STRING);
    // Version 1.2.3 would give 10203, so minor and patch must stay below 100 to keep the parts
    // apart.
    EXPECT_EQ(WAVORA_VERSION, WAVORA_VERSION_MAJOR * 10000 + WAVORA_VERSION_MINOR * 100 + WAVORA_VERSION_PATCH);
    EXPECT_EQ(std::to_string(WAVORA_VERSION_MAJOR) + "." + std::to_string(WAVORA_VERSION_MINOR) + "." +
                  std::to_string(WAVORA_VERSION_PATCH),
              WAVORA_VERSION_STRING);
}

TEST(LibraryInfo, EveryStatusCodeHasATextOfItsOwn)
{
    std::set<std::string> texts;
    int codes = 0;
    // Scanning down from zero in one sweep also covers the numbers between 0 and -15000, where a
    // stray text would upset the count.
    for (int status = -15032; status <= 0; ++status) {
        const std::string text = wvStatusText(status);
        ASSERT_FALSE(text.empty()) << status;
        if (text == "unknown status")
            continue;
        ++codes;
        EXPECT_TRUE(texts.insert(text).second) << status << " shares its text: " << text;
    }
    // The insert succeeds only if none of the codes counted above has this text.
    EXPECT_TRUE(texts.insert(wvStatusText(WaveErrUnknown)).second);
    EXPECT_EQ(codes, 32) << "success and the 31 codes from -15000 to -15032 (-15012, -15013 are not codes)";
    EXPECT_STREQ(wvStatusText(0), "success");
    EXPECT_STREQ(wvStatusText(WaveErrAllocated), "sound device in use");
    for (int notOurs : {1, -1, -15012, -15013, -15033, -16000, -15998})
        EXPECT_STREQ(wvStatusText(notOurs), "unknown status") << notOurs;
}

}  // namespace
