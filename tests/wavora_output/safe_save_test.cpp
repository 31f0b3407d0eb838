// Saving over a file: the target is replaced whole or not at all (kills, failed writes, full and read-only
// file systems included) with the system's reason in errno, keeps its permissions, is reached through
// symbolic links, takes names as long as the folder allows, and bad format arguments write nothing.
#include "output_fixture.h"
#include "save_checks.h"
#include "saved_pattern.h"
#include "scratch_mount.h"

#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// 65536 bytes are 16384 whole frames of 4 bytes, so the frame count a load returns multiplies back
// to the exact size. The size is also far above the 4096-byte limit and well under the 256 KiB
// disk that two tests below set up.
constexpr std::size_t kSavedBytes = 1 << 16;

// A save takes the library's recording block and a load fills its separate playback block, so a
// check made through a load sees what the file holds and not the bytes still held for saving.
class SafeSave : public OutputTest {
protected:
    // Loads the file with the library and tells whether it holds one whole saved pattern.
    static ::testing::AssertionResult holdsWholePattern(const std::string &path, std::size_t bytes = kSavedBytes)
    {
        // A load is refused while the output is closed, so the first check in a test opens it and
        // later checks find it open.
        if (!gbWaveOutOpened && woOpen(kPatternChannels, kPatternRate, kPatternBits) != 0)
            return ::testing::AssertionFailure() << "output did not open";
        int channels = 0, rate = 0, bits = 0, frames = 0;
        int status = wfLoadBuffer(path.c_str(), &channels, &rate, &bits, &frames);
        if (status != 0)
            return ::testing::AssertionFailure() << "load failed with " << status;
        // The file has to be labelled as it was saved and hold every byte: 16384 frames x 4 =
        // 65536. A file cut at a frame boundary could load cleanly and would be caught here.
        if (channels != kPatternChannels || rate != kPatternRate || bits != kPatternBits ||
            std::size_t(frames) * kPatternFrameBytes != bytes)
            return ::testing::AssertionFailure() << "format " << channels << " " << rate << " " << bits << ", "
                                                 << frames << " frames";
        // The seed is taken from the first byte, so a file joined from two saves with different
        // seeds breaks the sequence at the join. Which seed it was is not judged here; callers
        // that care compare glpRawDataOutBuffer[0] afterwards.
        if (!isWholePattern(glpRawDataOutBuffer, gdwBytesToPlay, bytes))
            return ::testing::AssertionFailure() << "the data are not one whole pattern";
        return ::testing::AssertionSuccess() << "seed " << unsigned(glpRawDataOutBuffer[0]);
    }

    // The seed becomes the first byte of the data, modulo 256. A failed ASSERT returns from this
    // helper only: the calling test is marked failed but runs on.
    static void save(const std::string &path, unsigned seed, std::size_t bytes = kSavedBytes)
    {
        ASSERT_TRUE(holdRecordedPattern(seed, bytes));
        ASSERT_EQ(wfSaveBuffer(path.c_str(), kPatternChannels, kPatternRate, kPatternBits), 0);
    }

    // Names in the test's folder other than the ones given: temporaries a save left behind.
    std::vector<std::string> strayFiles(const std::vector<std::string> &expected)
    {
        std::vector<std::string> stray;
        // The walk does not enter subfolders: a subfolder is one entry, and it counts as stray
        // unless its name is given. A given name that is absent is not reported.
        for (const auto &entry : std::filesystem::directory_iterator(folder()))
            if (std::find(expected.begin(), expected.end(), entry.path().filename().string()) == expected.end())
                stray.push_back(entry.path().filename().string());
        return stray;
    }

    // parent_path works on the text of the path alone, so no file named x has to exist.
    std::string folder() { return std::filesystem::path(tempPath("x")).parent_path().string(); }

    static mode_t modeOf(const std::string &path)
    {
        // stat follows symbolic links, so the mode is that of the file behind one. The mask drops
        // the file-type bits: 0100640 becomes 0640.
        struct stat status {};
        EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
        return status.st_mode & 07777;
    }
};

// Each round starts a new saver, which counts its seeds from 1 again, kills it and loads what is
// left. The seed is not compared, because the old and the new file are both right; only a mixed,
// short or unreadable file fails.
TEST_F(SafeSave, AChildKilledAtRandomPointsOfItsSavesLeavesTheOldFileOrTheNewOneWhole)
{
    const std::string target = tempPath("target.wav");
    // A whole file must be there before the first kill, since a child killed before its first
    // rename leaves this one in place.
    save(target, 0);
    const std::string bytes = std::to_string(kSavedBytes);
    int killedWithATemporaryLeft = 0;
    for (int round = 0; round < 200; ++round) {
        // Any other result, such as a saver that ended by itself after a failed save, ends the
        // test, because the round would then prove nothing.
        ASSERT_EQ(testsupport::killSaverAtRandom({WAVORA_SAVE_LOOP, target, bytes}, std::chrono::microseconds(4000),
                                                 false),
                  testsupport::KilledSaver::Killed)
            << "round " << round;

        ASSERT_TRUE(holdsWholePattern(target)) << "round " << round;
        // A kill between a save's start and its rename leaves that save's temporary: the old file stays.
        std::vector<std::string> stray = strayFiles({"target.wav"});
        for (const std::string &name : stray) {
            // rfind with position 0 can match only at the start of the name, so this checks the
            // prefix: a leftover has to be recognisable as belonging to its target.
            EXPECT_EQ(name.rfind("target.wav.", 0), 0u) << name;
            // Leftovers are cleared so that the next round counts only its own.
            std::filesystem::remove(folder() + "/" + name);
        }
        killedWithATemporaryLeft += stray.empty() ? 0 : 1;
    }
    // Without this the test could pass with every kill falling between two saves, where nothing is
    // at risk.
    EXPECT_GT(killedWithATemporaryLeft, 0) << "no kill landed inside a save";
}

TEST_F(SafeSave, AWriteFailingHalfwayLeavesTheOldFileAndNoTemporary)
{
    const std::string target = tempPath("full.wav");
    save(target, 7);
    // The lambda's stream closes when it returns, so the snapshot is complete and the file is not
    // held open during the save.
    const std::vector<unsigned char> before = [&] {
        std::ifstream in(target, std::ios::binary);
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
    }();
    // Seed 99 differs from the 7 in the file, so the first byte loaded later tells which save it
    // came from.
    ASSERT_TRUE(holdRecordedPattern(99, kSavedBytes));
    // A file-size limit fails the write halfway, as a full disk would.
    rlimit previous {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    // The default action of SIGXFSZ ends the process. Once it is ignored, the write that passes
    // the limit returns EFBIG instead.
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = previous;
    // Only the soft limit is lowered. The hard limit stays as it was, so the old value can be put
    // back without privileges.
    limited.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    int status = wfSaveBuffer(target.c_str(), kPatternChannels, kPatternRate, kPatternBits);
    // The limit and the handler are restored before any expectation runs, since the limit covers
    // every file the process writes, a test report included.
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(status, WaveErrFileWrite);
    // errno still has to be the one the save left, so no call that may change it belongs between
    // the save and this check.
    EXPECT_EQ(errno, EFBIG) << std::strerror(errno);
    std::ifstream in(target, std::ios::binary);
    EXPECT_EQ(std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {}), before);
    EXPECT_TRUE(holdsWholePattern(target));
    // Seed 7 means the old data; 99 would mean that the failed save had reached the target.
    EXPECT_EQ(glpRawDataOutBuffer[0], 7) << "the old file's data";
    EXPECT_TRUE(strayFiles({"full.wav"}).empty());
}

TEST_F(SafeSave, TheReplacedFileKeepsItsPermissionsAndANewOneFollowsTheUmask)
{
    const std::string target = tempPath("kept.wav");
    save(target, 1);
    // The mode is set by hand, so the second save can only match it by carrying it over from the
    // file it replaces.
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    save(target, 2);
    EXPECT_EQ(modeOf(target), 0640u);
    EXPECT_TRUE(holdsWholePattern(target));
    EXPECT_EQ(glpRawDataOutBuffer[0], 2);

    // 0666 with the bits of 027 removed is 0640. The umask belongs to the whole process and is put
    // back straight after the save; a failed ASSERT inside save() does not skip that.
    mode_t previous = umask(027);
    save(tempPath("new.wav"), 3);
    umask(previous);
    EXPECT_EQ(modeOf(tempPath("new.wav")), 0640u);
    EXPECT_TRUE(strayFiles({"kept.wav", "new.wav"}).empty());
}

TEST_F(SafeSave, ASymbolicLinkStaysAndTheFileItNamesIsReplaced)
{
    const std::string real = tempPath("real.wav");
    save(real, 1);
    // The link gets a folder of its own, so a temporary made beside the link can be told from one
    // made beside the real file.
    std::filesystem::create_directory(folder() + "/links");
    const std::string link = folder() + "/links/link.wav";
    // A relative link is resolved from the folder it stands in, so ../real.wav leads from links
    // back to the test's folder.
    std::filesystem::create_symlink("../real.wav", link);
    save(link, 2);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    // The link's own text is compared, so a link that was rewritten to an absolute path would fail
    // too.
    EXPECT_EQ(std::filesystem::read_symlink(link), "../real.wav");
    EXPECT_TRUE(holdsWholePattern(real));
    EXPECT_EQ(glpRawDataOutBuffer[0], 2);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder() + "/links"), {}), 1)
        << "the link alone: the temporary was beside the real file";

    // A link to a file not there yet creates that file.
    const std::string dangling = folder() + "/dangling.wav";
    // The link names a file that does not exist yet, so the save has to resolve the path without
    // finding anything at its end.
    std::filesystem::create_symlink(folder() + "/created.wav", dangling);
    save(dangling, 3);
    EXPECT_TRUE(std::filesystem::is_symlink(dangling));
    EXPECT_TRUE(holdsWholePattern(folder() + "/created.wav"));
    EXPECT_TRUE(strayFiles({"real.wav", "links", "dangling.wav", "created.wav"}).empty());
}

TEST_F(SafeSave, TargetsThatCannotBeWrittenAreRefusedAndKept)
{
    const std::string target = tempPath("readonly.wav");
    save(target, 1);
    // Seed 2 is held for all the refused saves below, so finding seed 1 in the target afterwards
    // shows that none of them wrote it.
    ASSERT_TRUE(holdRecordedPattern(2, kSavedBytes));
    EXPECT_EQ(wfSaveBuffer(tempPath("").c_str(), kPatternChannels, kPatternRate, kPatternBits),
              WaveErrFileCreate)
        << "a folder";
    // Nothing reads this pipe, so a plain blocking open for writing would hang here. The refusal
    // has to come without waiting for a reader.
    ASSERT_EQ(mkfifo(tempPath("fifo.wav").c_str(), 0600), 0);
    EXPECT_EQ(wfSaveBuffer(tempPath("fifo.wav").c_str(), kPatternChannels, kPatternRate, kPatternBits),
              WaveErrFileCreate);
    std::filesystem::create_symlink("loop.wav", tempPath("loop.wav"));
    EXPECT_EQ(wfSaveBuffer(tempPath("loop.wav").c_str(), kPatternChannels, kPatternRate, kPatternBits),
              WaveErrFileCreate)
        << "a link to itself";
    // Root is not held back by permission bits, so the read-only case means something only for
    // other users.
    if (geteuid() != 0) {
        ASSERT_EQ(chmod(target.c_str(), 0444), 0);
        // Renaming over a file needs write permission on the folder, not on the file. The refusal
        // therefore has to come from a look at the target's own mode.
        EXPECT_EQ(wfSaveBuffer(target.c_str(), kPatternChannels, kPatternRate, kPatternBits), WaveErrFileCreate);
        EXPECT_TRUE(holdsWholePattern(target));
        EXPECT_EQ(glpRawDataOutBuffer[0], 1);
    }
    EXPECT_TRUE(strayFiles({"readonly.wav", "fifo.wav", "loop.wav"}).empty());
}

// What a failed save leaves in errno, for targets that cannot be created.
struct RefusedTarget {
    // It also becomes part of the test's name, where gtest takes only letters, digits and
    // underscores.
    const char *name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    std::string (*make)(const std::string &folder);  // makes the target's surroundings, returns its path
    int reason;
};

// gtest finds this by argument-dependent lookup; without it a failure would print the struct's raw
// bytes, pointers included.
void PrintTo(const RefusedTarget &value, std::ostream *out) { *out << value.name; }

class RefusedTargets : public SafeSave, public ::testing::WithParamInterface<RefusedTarget> {};

TEST_P(RefusedTargets, SayWhyInErrnoAndLeaveNothing)
{
    const std::string made = GetParam().make(folder());
    ASSERT_TRUE(holdRecordedPattern(4, 100));
    // errno is cleared before each call, so a value left by the set-up or by the first save cannot
    // pass for this one's reason.
    errno = 0;
    EXPECT_EQ(wfSaveBuffer(made.c_str(), kPatternChannels, kPatternRate, kPatternBits), WaveErrFileCreate);
    EXPECT_EQ(errno, GetParam().reason) << std::strerror(errno);
    // Eight bytes are four whole 8-bit stereo frames, a valid call, so only the target can be the
    // cause of the refusal.
    const std::vector<unsigned char> frames(8, 0x80);
    errno = 0;
    EXPECT_EQ(wfSaveFrames(made.c_str(), 2, 44100, 8, frames.data(), unsigned(frames.size())), WaveErrFileCreate);
    EXPECT_EQ(errno, GetParam().reason) << std::strerror(errno);
    // Two of the cases create an entry called made; for the others it is simply absent.
    EXPECT_TRUE(strayFiles({"made"}).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Targets, RefusedTargets,
    ::testing::Values(
        RefusedTarget{"MissingFolder", [](const std::string &f) { return f + "/no/such/folder.wav"; }, ENOENT},
        RefusedTarget{"AFolder",
                      [](const std::string &f) {
                          // The target exists but is a folder, so the save must report EISDIR.
                          std::filesystem::create_directory(f + "/made");
                          return f + "/made";
                      },
                      EISDIR},
        RefusedTarget{"ALinkToItself",
                      [](const std::string &f) {
                          // The link's text is its own name, so following it never ends and the
                          // system gives ELOOP.
                          std::filesystem::create_symlink("made", f + "/made");
                          return f + "/made";
                      },
                      ELOOP},
        RefusedTarget{"ANameLongerThanTheFolderTakes",
                      [](const std::string &f) { return f + "/" + std::string(NAME_MAX + 1, 'n'); }, ENAMETOOLONG}),
    [](const ::testing::TestParamInfo<RefusedTarget> &info) { return std::string(info.param.name); });

TEST_F(SafeSave, NamesUpToTheLongestTheFolderTakesAreSaved)
{
    // The temporary cannot be the name plus six characters here: it is cut short, whole characters kept.
    std::string accented;
    // Each character takes two bytes. With a NAME_MAX of 255 the loop stops at 250 bytes, and .wav
    // makes 254.
    while (accented.size() + 2 <= NAME_MAX - 4)
        accented += "\xc3\xa9";
    // With a NAME_MAX of 255 the names are 250, 255 and 254 bytes long. Six more characters would
    // make even the shortest 256, one too many.
    const std::vector<std::string> names = {std::string(246, 'n') + ".wav", std::string(NAME_MAX - 4, 'm') + ".wav",
                                            accented + ".wav"};
    unsigned seed = 10;
    for (const std::string &name : names) {
        save(tempPath(name), seed);
        EXPECT_TRUE(holdsWholePattern(tempPath(name))) << name.size() << " bytes";
        EXPECT_EQ(glpRawDataOutBuffer[0], seed);
        // The first save creates the file and this one replaces it, so both paths meet the long
        // name. The seeds differ by one to show that the second save took effect.
        save(tempPath(name), seed + 1);
        EXPECT_TRUE(holdsWholePattern(tempPath(name))) << "saved over, " << name.size() << " bytes";
        EXPECT_EQ(glpRawDataOutBuffer[0], seed + 1);
        seed += 2;
    }
    EXPECT_TRUE(strayFiles(names).empty());
}

TEST_F(SafeSave, AFullOrReadOnlyFileSystemKeepsTheOldFileAndSaysWhy)
{
    // 256 KiB hold the first file of about 64 KiB with room to spare; fill() then takes the rest.
    testsupport::ScratchMount disk(256 * 1024);
    if (!disk.problem().empty())
        GTEST_SKIP() << disk.problem();
    const std::string target = disk.path("kept.wav");
    // The old file must be written before the disk is filled, or there would be nothing to keep.
    save(target, 3);
    const auto contents = [](const std::string &path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
    };
    const std::vector<unsigned char> before = contents(target);
    ASSERT_TRUE(disk.fill());
    ASSERT_TRUE(holdRecordedPattern(4, kSavedBytes));
    errno = 0;
    // With the disk already full the save fails earlier than under the 4096-byte limit, and
    // reports a different code for it.
    EXPECT_EQ(wfSaveBuffer(target.c_str(), kPatternChannels, kPatternRate, kPatternBits), WaveErrChunkCreate);
    EXPECT_EQ(errno, ENOSPC) << std::strerror(errno);
    EXPECT_EQ(contents(target), before);

    // The disk is still full at this point, but the expected reason is EROFS: the temporary cannot
    // even be created.
    ASSERT_TRUE(disk.makeReadOnly());
    errno = 0;
    EXPECT_EQ(wfSaveBuffer(target.c_str(), kPatternChannels, kPatternRate, kPatternBits), WaveErrFileCreate);
    EXPECT_EQ(errno, EROFS) << std::strerror(errno);
    EXPECT_EQ(contents(target), before);
    std::vector<std::string> left;
    // strayFiles() looks only into the test's own folder, so the mounted one is listed here.
    for (const auto &entry : std::filesystem::directory_iterator(disk.path("")))
        left.push_back(entry.path().filename().string());
    // Directory order is unspecified, so the names are sorted before they are compared.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".filler", "kept.wav"})) << "no temporary left";
}

struct FormatCase {
    const char *name;
    int channels, rate, bits;
};

void PrintTo(const FormatCase &value, std::ostream *out) { *out << value.name; }

class UnreadableFormats : public SafeSave, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(UnreadableFormats, AreRefusedAndWriteNothing)
{
    const FormatCase &f = GetParam();
    const std::string kept = tempPath("kept.wav"), absent = tempPath("absent.wav");
    save(kept, 5);
    // 100 bytes make a valid recording, so the refusals below can come only from the format
    // arguments.
    ASSERT_TRUE(holdRecordedPattern(6, 100));
    EXPECT_EQ(wfSaveBuffer(absent.c_str(), f.channels, f.rate, f.bits), WaveErrBadParam);
    // Both kinds of target are tried: nothing may be created at the absent one, and the existing
    // one must keep seed 5 and its full length.
    EXPECT_EQ(wfSaveBuffer(kept.c_str(), f.channels, f.rate, f.bits), WaveErrBadParam);
    EXPECT_FALSE(std::filesystem::exists(absent));
    EXPECT_TRUE(holdsWholePattern(kept));
    EXPECT_EQ(glpRawDataOutBuffer[0], 5);
    EXPECT_TRUE(strayFiles({"kept.wav"}).empty());
}

// AllLargest would overflow an int if channels and bits were multiplied before being checked.
// 384001 is one above the highest rate that the next test saves.
INSTANTIATE_TEST_SUITE_P(Formats, UnreadableFormats,
                         ::testing::Values(FormatCase{"AllZero", 0, 0, 0},
                                           FormatCase{"AllLargest", INT_MAX, INT_MAX, INT_MAX},
                                           FormatCase{"NoChannels", 0, 44100, 8},
                                           FormatCase{"ThreeChannels", 3, 44100, 8},
                                           FormatCase{"NegativeChannels", -2, 44100, 8},
                                           FormatCase{"TwelveBits", 2, 44100, 12},
                                           FormatCase{"ThirtyTwoBits", 2, 44100, 32},
                                           FormatCase{"RateZero", 2, 0, 8},
                                           FormatCase{"RateNegative", 2, -44100, 8},
                                           FormatCase{"RateAboveTheHighest", 2, 384001, 16}),
                         [](const ::testing::TestParamInfo<FormatCase> &info) { return std::string(info.param.name); });

TEST_F(SafeSave, TheWholeRangeOfRatesIsAccepted)
{
    // The lowest and the highest rate and a common one. 400 bytes labelled as 8-bit mono are 400
    // frames.
    for (int rate : {1, 48000, 384000}) {
        ASSERT_TRUE(holdRecordedPattern(8, 400));
        const std::string path = tempPath("rate" + std::to_string(rate) + ".wav");
        ASSERT_EQ(wfSaveBuffer(path.c_str(), 1, rate, 8), 0) << rate;
        ASSERT_EQ(woInitBlaster(), 0);
        // The output is opened at 8000, a rate not in the list, so a right rate after the load
        // must have come from the file.
        ASSERT_EQ(woOpen(1, 8000, 8), 0);
        int channels = 0, loadedRate = 0, bits = 0, frames = 0;
        ASSERT_EQ(wfLoadBuffer(path.c_str(), &channels, &loadedRate, &bits, &frames), 0) << rate;
        EXPECT_EQ(loadedRate, rate);
        // One channel of one byte per sample makes the bytes per second equal to the rate.
        EXPECT_EQ(gWaveOutFmtEx.nAvgBytesPerSec, DWORD(rate));
        EXPECT_EQ(frames, 400);
    }
}

}  // namespace
