// The installed bench and Wavora: `cmake --install` of this build into a fresh prefix gives the program,
// its panels, desktop entry and icon, and the library with its soname, header and pkg-config file; a C
// program builds and runs against the installed library alone; the installed bench, started from
// another folder, finds its panels and libWavora and quits cleanly.
#include "bench_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fnmatch.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The global code and data symbols a file defines, demangled, as nm lists them: the exported table of a
// program or shared library (`dynamic`), every object's table in an archive.
std::set<std::string> definedSymbols(const std::string &file, bool dynamic)
{
    std::vector<std::string> args = {"--defined-only", "-C", file};
    if (dynamic)
        args.insert(args.begin(), "-D");
    const ProgramRun listing = runProgram("/usr/bin/nm", args, {}, "/", 60);
    EXPECT_EQ(listing.exitCode, 0) << file << ": " << listing.err;
    std::set<std::string> names;
    for (const std::string &line : linesOf(listing.out)) {
        // "<address> <kind> <name>"; archive member headers and blank lines have no kind.
        const size_t kindAt = line.find(' ');
        if (kindAt == std::string::npos || line.size() < kindAt + 4 || line[kindAt + 2] != ' ')
            continue;
        if (std::string("TDBR").find(line[kindAt + 1]) != std::string::npos)
            names.insert(line.substr(kindAt + 3));
    }
    return names;
}

class InstalledTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An install that cannot start leaves exitCode at -1 and one killed after 120 s gives 137,
        // so the one comparison with 0 catches both.
        const ProgramRun run = runProgram(CMAKE_COMMAND, {"--install", BUILD_DIR, "--prefix", prefix()}, {}, "/", 120);
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
        // The library folder's name depends on the platform, so the usual ones are tried and the
        // last match is kept. fs::exists follows links, so a libWavora.so that points nowhere does
        // not count.
        for (const char *candidate : {"lib", "lib64", "lib/x86_64-linux-gnu"})
            if (fs::exists(fs::path(prefix()) / candidate / "libWavora.so"))
                libdir = fs::path(prefix()) / candidate;
        ASSERT_FALSE(libdir.empty()) << "no libWavora.so under " << prefix() << "/lib*";
    }

    std::string prefix() const { return folder.path() + "/prefix"; }

    Environment pkgConfig() const
    {
        const std::string files = (libdir / "pkgconfig").string();
        return {{"PKG_CONFIG_PATH", files}, {"PKG_CONFIG_LIBDIR", files}};
    }

    // pkg-config's compile and link flags for the installed library, which must point into the prefix.
    std::string clientFlags() const
    {
        ProgramRun flags = runProgram("/usr/bin/pkg-config", {"--cflags", "--libs", "wavora"}, pkgConfig(), "/", 30);
        EXPECT_EQ(flags.exitCode, 0) << flags.err;
        const auto pointsIntoPrefix = [&](const std::string &text) {
            return text.find("-I" + prefix() + "/include") != std::string::npos &&
                   text.find("-L" + libdir.string()) != std::string::npos;
        };
        if (!pointsIntoPrefix(flags.out)) {
            ADD_FAILURE() << "wavora.pc does not point into the prefix it was installed to: " << flags.out;
            // The rest still shows whether the installed files work, with the prefix taken from the file's place.
            flags = runProgram("/usr/bin/pkg-config", {"--define-prefix", "--cflags", "--libs", "wavora"}, pkgConfig(),
                               "/", 30);
            EXPECT_TRUE(pointsIntoPrefix(flags.out)) << flags.out;
        }
        return flags.out;
    }

    // Builds the C client with `flags` (and the sanitizer flags of this build) into `client`.
    void buildClient(const std::string &flags, const std::string &client) const
    {
        std::vector<std::string> args;
        std::istringstream words(flags + " " + CLIENT_FLAGS);
        for (std::string word; words >> word;)
            args.push_back(word);
        args.insert(args.begin(), {CLIENT_SOURCE, "-o", client});
        const ProgramRun build = runProgram(C_COMPILER, args, {}, folder.path(), 120);
        ASSERT_EQ(build.exitCode, 0) << build.out << build.err;
    }

    TempFolder folder;
    fs::path libdir;
};

TEST_F(InstalledTree, HoldsTheProgramItsPanelsDesktopEntryIconAndTheLibraryFiles)
{
    const fs::path root = prefix();
    // These must stay relative: joining root with an absolute path would drop root and look at the
    // system's own files.
    const fs::path expected[] = {
        "bin/bench",
        "include/Wavora.h",
        "share/applications/bench.desktop",
        "share/icons/hicolor/scalable/apps/bench.svg",
        "share/bench/panels/general.uir",
        "share/bench/panels/osciloscop.uir",
        "share/bench/panels/analizor.uir",
        "share/bench/panels/generator.uir",
        "share/bench/panels/MA.uir",
        "share/bench/panels/MF_MP.uir",
        "share/bench/panels/MIA.uir",
        "share/man/man1/bench.1",
    };
    // EXPECT lets the loop go on, so one run names every file that is absent.
    for (const fs::path &file : expected)
        EXPECT_TRUE(fs::is_regular_file(root / file)) << file;
    EXPECT_TRUE(fs::is_regular_file(libdir / "pkgconfig" / "wavora.pc"));
    const auto permissions = fs::status(root / "bin/bench").permissions();
    EXPECT_NE(permissions & fs::perms::owner_exec, fs::perms::none);

    // The menu entry starts the installed program and shows the installed icon.
    std::ifstream entry(root / "share/applications/bench.desktop");
    // Whole lines are compared, so "Exec=bench" with anything after it does not match. An entry
    // that cannot be opened gives no lines, and all four wanted ones are reported.
    std::vector<std::string> lines;
    for (std::string line; std::getline(entry, line);)
        lines.push_back(line);
    for (const char *wanted : {"[Desktop Entry]", "Type=Application", "Exec=bench", "Icon=bench"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), wanted), lines.end()) << wanted;
}

// Help > User guide opens the installed README: it is there with the changelog and the licence, and every
// picture and document it links to is installed beside it.
TEST_F(InstalledTree, HoldsTheUserGuideWithEverythingItLinksTo)
{
    const fs::path doc = fs::path(prefix()) / "share/doc/bench";
    for (const char *file : {"README.md", "CHANGELOG.md", "LICENSE"})
        EXPECT_TRUE(fs::is_regular_file(doc / file)) << file;
    std::ifstream guide(doc / "README.md");
    std::stringstream text;
    text << guide.rdbuf();
    const std::regex link(R"(\]\(((docs/|CHANGELOG|LICENSE)[^)#]*))");
    int links = 0;
    const std::string contents = text.str();
    for (auto match = std::sregex_iterator(contents.begin(), contents.end(), link); match != std::sregex_iterator();
         ++match, ++links)
        EXPECT_TRUE(fs::is_regular_file(doc / (*match)[1].str())) << (*match)[1].str();
    EXPECT_GE(links, 8) << "the pictures of the main panel and of each instrument";
}

TEST_F(InstalledTree, LibraryIsReachedThroughItsSoname)
{
    ASSERT_TRUE(fs::is_symlink(libdir / "libWavora.so"));
    // read_symlink gives the text stored in the link, so this also demands a relative link, which
    // still works when the prefix is moved.
    EXPECT_EQ(fs::read_symlink(libdir / "libWavora.so"), "libWavora.so.1");
    ASSERT_TRUE(fs::exists(libdir / "libWavora.so.1"));
    // canonical follows the whole chain of links and throws on a missing path, hence the ASSERT
    // before it.
    EXPECT_TRUE(fs::is_regular_file(fs::canonical(libdir / "libWavora.so.1")));

    const ProgramRun library = runProgram("/usr/bin/readelf", {"-d", (libdir / "libWavora.so").string()}, {}, "/", 30);
    EXPECT_NE(library.out.find("Library soname: [libWavora.so.1]"), std::string::npos) << library.out;
    const ProgramRun program = runProgram("/usr/bin/readelf", {"-d", prefix() + "/bin/bench"}, {}, "/", 30);
    EXPECT_NE(program.out.find("Shared library: [libWavora.so.1]"), std::string::npos) << program.out;
    // The loader replaces $ORIGIN with the program's own folder. With the library in prefix/lib64
    // the expected text is $ORIGIN/../lib64, and the brackets in the search make it the entire run
    // path, not one entry of several.
    const std::string runpath = "$ORIGIN/../" + fs::relative(libdir, prefix()).string();
    EXPECT_NE(program.out.find("[" + runpath + "]"), std::string::npos) << "bench should find " << runpath << "\n"
                                                                         << program.out;

    // The loader resolves it to the installed copy, not to the build tree's.
    const ProgramRun loader = runProgram("/usr/bin/ldd", {prefix() + "/bin/bench"}, {{"LD_LIBRARY_PATH", std::nullopt}},
                                         "/", 30);
    const std::string resolved = "libWavora.so.1 => ";
    const size_t at = loader.out.find(resolved);
    ASSERT_NE(at, std::string::npos) << loader.out;
    const size_t start = at + resolved.size();
    // An ldd line reads "name => path (address)", so the path lies between the arrow and the next
    // " (". For "not found" the text cut out is no existing path, and the check below fails.
    const fs::path found = loader.out.substr(start, loader.out.find(" (", start) - start);
    // equivalent compares the files themselves, so a path spelled through bin/../ still matches.
    // exists goes first because equivalent can throw on a missing file.
    EXPECT_TRUE(fs::exists(found) && fs::equivalent(found, libdir / "libWavora.so.1")) << loader.out;
}

TEST_F(InstalledTree, CProgramBuildsWithPkgConfigAndRunsAgainstTheInstalledLibrary)
{
    std::string flags;
    ASSERT_NO_FATAL_FAILURE(flags = clientFlags());
    const std::string client = folder.path() + "/wavora_client";
    ASSERT_NO_FATAL_FAILURE(buildClient(flags, client));

    const ProgramRun run = runProgram(client, {}, {{"LD_LIBRARY_PATH", libdir.string()}, {"WAVORA_DEVICE", "loopback"}},
                                      folder.path(), 30);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("input 0: "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("output 0: "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(", 2 channels"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("scale 0: -1.007874 0.000000 1.000000"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("version 1 " WAVORA_VERSION_TEXT ", header " WAVORA_VERSION_TEXT), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("devices 0: 1, first loopback (Loopback cable)"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("open no such sound device: bench_no_such_pcm: cannot open (No such file or directory)"),
              std::string::npos)
        << run.out;
}

// A prefix the loader does not search (as ~/.local): a client built with pkg-config's flags alone does not
// start without LD_LIBRARY_PATH; built with the library's folder recorded (-Wl,-rpath and pkg-config's libdir,
// as the README says), it starts without it.
TEST_F(InstalledTree, CProgramOutsideTheLoadersPathsStartsWithTheLibraryFolderRecordedInIt)
{
    std::string flags;
    ASSERT_NO_FATAL_FAILURE(flags = clientFlags());
    const ProgramRun variable =
        runProgram("/usr/bin/pkg-config", {"--variable=libdir", "wavora"}, pkgConfig(), "/", 30);
    ASSERT_EQ(variable.exitCode, 0) << variable.err;
    std::string recorded = variable.out;
    recorded.erase(recorded.find_last_not_of(" \n") + 1);
    ASSERT_TRUE(fs::equivalent(recorded, libdir)) << recorded;

    const Environment noSearchPath = {{"LD_LIBRARY_PATH", std::nullopt}, {"WAVORA_DEVICE", "loopback"}};
    const std::string plain = folder.path() + "/plain_client";
    ASSERT_NO_FATAL_FAILURE(buildClient(flags, plain));
    const ProgramRun unfound = runProgram(plain, {}, noSearchPath, folder.path(), 30);
    EXPECT_NE(unfound.exitCode, 0);
    EXPECT_NE(unfound.err.find("libWavora.so.1: cannot open shared object file"), std::string::npos) << unfound.err;

    const std::string withPath = folder.path() + "/rpath_client";
    ASSERT_NO_FATAL_FAILURE(buildClient(flags + " -Wl,-rpath," + recorded, withPath));
    const ProgramRun run = runProgram(withPath, {}, noSearchPath, folder.path(), 30);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("version 1 " WAVORA_VERSION_TEXT), std::string::npos) << run.out;
}

// The installed manual renders, names the program's version and tells of every option --help shows.
TEST_F(InstalledTree, ManPageRendersAndCoversTheOptions)
{
    // With -l man reads the given file instead of searching its own pages. The fixed width keeps
    // line breaks the same on every terminal, since a break inside "--input NAME" would defeat the
    // search below.
    const ProgramRun page = runProgram("/usr/bin/man", {"-l", prefix() + "/share/man/man1/bench.1"},
                                       {{"MANWIDTH", "100"}, {"MANPAGER", "cat"}, {"PAGER", "cat"}}, "/", 30);
    ASSERT_EQ(page.exitCode, 0) << page.err;
    EXPECT_EQ(page.err, "");
    for (const char *part : {"NAME", "SYNOPSIS", "OPTIONS", "ENVIRONMENT", "EXIT STATUS", "bench " WAVORA_VERSION_TEXT,
                             "--help", "--version", "--input NAME", "--output NAME", "WAVORA_DEVICE",
                             "XDG_CONFIG_HOME", "bench/bench.ini", "Defaults"})
        EXPECT_NE(page.out.find(part), std::string::npos) << part << " missing from\n" << page.out;
}

// Static linking needs the libraries Wavora itself uses.
TEST_F(InstalledTree, PkgConfigNamesWhatStaticLinkingNeeds)
{
    const ProgramRun flags = runProgram("/usr/bin/pkg-config", {"--static", "--libs", "wavora"}, pkgConfig(), "/", 30);
    ASSERT_EQ(flags.exitCode, 0) << flags.err;
    for (const char *library : {"-lWavora", "-lasound", "-lstdc++", "-lm", "-pthread"})
        EXPECT_NE(flags.out.find(library), std::string::npos) << library << " missing: " << flags.out;
    const ProgramRun version = runProgram("/usr/bin/pkg-config", {"--modversion", "wavora"}, pkgConfig(), "/", 30);
    EXPECT_EQ(version.out, WAVORA_VERSION_TEXT "\n");
}

// Only Wavora's own C functions are exported, and the library carries no search path.
TEST_F(InstalledTree, LibraryExportsItsOwnFunctionsOnlyAndHasNoRunpath)
{
    // --defined-only leaves out imported symbols, which have no address and would upset the
    // reading of three words per line below.
    const ProgramRun symbols =
        runProgram("/usr/bin/nm", {"-D", "--defined-only", (libdir / "libWavora.so").string()}, {}, "/", 30);
    ASSERT_EQ(symbols.exitCode, 0) << symbols.err;
    std::istringstream lines(symbols.out);
    int exported = 0;
    for (std::string address, kind, name; lines >> address >> kind >> name;) {
        const std::string prefix = name.substr(0, 2);
        EXPECT_TRUE(prefix == "wi" || prefix == "wo" || prefix == "wf" || prefix == "mm" || prefix == "wv")
            << name << " is exported";
        ++exported;
    }
    // Without a lower bound, an empty symbol list would pass the loop above unnoticed.
    EXPECT_GT(exported, 50);
    // T marks a global symbol in the code section, so this asks for an exported function and not
    // just the name.
    EXPECT_NE(symbols.out.find(" T wvStatusText"), std::string::npos) << symbols.out;
    EXPECT_NE(symbols.out.find(" T wiListDevices"), std::string::npos) << symbols.out;
    const ProgramRun dynamic = runProgram("/usr/bin/readelf", {"-d", (libdir / "libWavora.so").string()}, {}, "/", 30);
    EXPECT_EQ(dynamic.out.find("RUNPATH"), std::string::npos) << dynamic.out;
    // "RPATH" is not contained in "RUNPATH", so the older tag needs a search of its own.
    EXPECT_EQ(dynamic.out.find("RPATH"), std::string::npos) << dynamic.out;
}

// Test support lives in libraries of the tests' own: the installed program and library, and the product's
// static libraries they are built from, define none of its symbols, nor anything in its namespaces.
TEST_F(InstalledTree, ProgramAndLibrariesCarryNoTestSupport)
{
    std::set<std::string> support;
    std::istringstream supportFiles(TEST_SUPPORT_LIBRARIES);
    for (std::string file; std::getline(supportFiles, file, ':');) {
        const std::set<std::string> defined = definedSymbols(file, false);
        EXPECT_FALSE(defined.empty()) << file;
        support.insert(defined.begin(), defined.end());
    }
    support.erase("main");  // the GUI tests' entry, as every program has one
    ASSERT_EQ(support.count("uitest::control(int, int)"), 1u) << "the run-time's test support is not among the files read";

    const std::string installed[] = {prefix() + "/bin/bench", (libdir / "libWavora.so").string()};
    const std::string built[] = {BENCHUI_LIBRARY, ANALYSIS_LIBRARY};
    std::map<std::string, std::set<std::string>> product;
    for (const std::string &file : installed)
        product[file] = definedSymbols(file, true);
    for (const std::string &file : built)
        product[file] = definedSymbols(file, false);
    EXPECT_EQ(product[installed[0]].count("CallOsc"), 1u) << "bench exports its callbacks";
    EXPECT_EQ(product[installed[1]].count("wiOpen"), 1u);
    EXPECT_EQ(product[built[0]].count("LoadPanel(int, char const*, int)"), 1u);

    for (const auto &[file, defined] : product) {
        for (const std::string &name : defined) {
            EXPECT_EQ(support.count(name), 0u) << file << " defines test support's " << name;
            for (const char *space : {"uitest::", "testing::"})
                EXPECT_NE(name.rfind(space, 0), 0u) << file << " defines " << name;
        }
    }
}

// The installed library exports exactly the families its version script names global: every exported
// symbol matches one of its patterns, and every pattern matches an exported function.
TEST_F(InstalledTree, LibraryExportsWhatItsVersionScriptNames)
{
    std::ifstream script(WAVORA_MAP);
    ASSERT_TRUE(script) << WAVORA_MAP;
    std::vector<std::string> patterns;
    bool global = false;
    for (std::string word; script >> word;) {
        if (word == "global:" || word == "local:")
            global = word == "global:";
        else if (global && word.size() > 1 && word.back() == ';')
            patterns.push_back(word.substr(0, word.size() - 1));
    }
    ASSERT_FALSE(patterns.empty()) << "no global patterns in " << WAVORA_MAP;

    const std::set<std::string> exported = definedSymbols((libdir / "libWavora.so").string(), true);
    ASSERT_FALSE(exported.empty());
    const auto matches = [](const std::string &pattern, const std::string &name) {
        return fnmatch(pattern.c_str(), name.c_str(), 0) == 0;
    };
    for (const std::string &name : exported)
        EXPECT_TRUE(std::any_of(patterns.begin(), patterns.end(), [&](const std::string &p) { return matches(p, name); }))
            << name << " is exported, but " << WAVORA_MAP << " names no such family";
    for (const std::string &pattern : patterns)
        EXPECT_TRUE(std::any_of(exported.begin(), exported.end(), [&](const std::string &n) { return matches(pattern, n); }))
            << pattern << " matches nothing the library exports";
}

TEST_F(InstalledTree, BenchStartedFromAnotherFolderFindsItsPanelsAndQuits)
{
    // The working folder is empty, so panels looked up relative to it would not be found; with
    // LD_LIBRARY_PATH removed, the library has to come through the program's run path.
    const TempFolder elsewhere;
    const ProgramRun run = runBenchSession(prefix() + "/bin/bench", JOURNEY_DRIVER, "quit",
                                           {{"LD_LIBRARY_PATH", std::nullopt}}, elsewhere.path());
    EXPECT_TRUE(sessionPassed(run));
    EXPECT_EQ(run.err, "");
}

}  // namespace
