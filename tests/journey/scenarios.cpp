// The driver's sessions (see scenarios.h): what a user does with bench and what they should see.
#include "scenarios.h"

#include "panel_access.h"

#include <QPoint>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

// The instruments work on 2048-sample blocks at 44100 samples per second: frequencies come in steps
// of one period per block.
constexpr double kStep = 44100.0 / 2048.0;

const char *const kLaunchers[] = {"GENERAL_GENERATOR", "GENERAL_MA",       "GENERAL_MIA",
                                  "GENERAL_OSCILOSCOP", "GENERAL_ANALIZOR", "GENERAL_MFMP"};
// The launchers that the generator panels dim. The oscilloscope and the analyser are left out
// because the sessions open them beside a running generator.
const char *const kGenerationLaunchers[] = {"GENERAL_MFMP", "GENERAL_MA", "GENERAL_GENERATOR", "GENERAL_MIA"};

// Six significant digits, for messages only: 47 * kStep = 1012.060546875 prints as 1012.06. The
// checks compare the unrounded values.
std::string number(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

Script::Check after(int ms)
{
    // The counter is shared because a Script::Check may be copied, and all copies must count the
    // same pause. -1 means not started. after(300) sets it to 300 / 20 = 15, fails 15 polls and
    // holds on the 16th, which leaves -1 again. The pause must fit within the check's own time
    // limit, 5000 ms by default.
    auto until = std::make_shared<int>(-1);
    return [ms, until](std::string &) {
        // Counted in polls, so a busy event loop only stretches the pause.
        if (*until < 0)
            *until = ms / Script::kPollMs;
        return (*until)-- == 0;
    };
}

// `check` has held on every poll for `ms` milliseconds (a reading that only flickers by is not enough).
Script::Check steadily(Script::Check check, int ms = 400)
{
    // Counts the polls in a row on which `check` held, and one failure sets it back to 0. With the
    // default 400 ms, 20 consecutive polls of 20 ms are needed.
    auto held = std::make_shared<int>(0);
    return [check, ms, held](std::string &detail) {
        *held = check(detail) ? *held + 1 : 0;
        return *held * Script::kPollMs >= ms;
    };
}

// The value a numeric shows lies within `tolerance` of `expected()`, evaluated at each poll.
Script::Check shows(const std::string &control, std::function<double()> expected, double tolerance)
{
    return [=](std::string &detail) {
        double value = 0;
        if (!readValue(control, value)) {
            detail = "no numeric " + control;
            return false;
        }
        const double wanted = expected();
        // Written before the comparison on each poll, so when the check times out the message
        // tells the last value seen.
        detail = control + " shows " + number(value) + ", expected " + number(wanted);
        return std::fabs(value - wanted) <= tolerance;
    };
}

// For values known while the session is being built; the overload above serves those that are only
// known once it runs.
Script::Check shows(const std::string &control, double expected, double tolerance)
{
    return shows(control, [expected] { return expected; }, tolerance);
}

// A text indicator shows a text that begins with `start`.
Script::Check textStarts(const std::string &control, const std::string &start)
{
    return [=](std::string &detail) {
        std::string text;
        if (!readText(control, text)) {
            detail = "no text " + control;
            return false;
        }
        detail = control + " shows \"" + text + "\", expected it to begin \"" + start + "\"";
        // Searching backwards from position 0 can match only at the start of the text, which makes
        // this a prefix test.
        return text.rfind(start, 0) == 0;
    };
}

Script::Check dimmed(const std::string &control)
{
    return [=](std::string &detail) {
        bool isDim = false;
        // The call inside the message also fills `isDim`. For a missing control it stays false, so
        // the check fails instead of passing by accident.
        detail = control + (isDimmed(control, isDim) ? " is not dimmed" : " is missing");
        return isDim;
    };
}

// All four launchers must be in the wanted state on the same poll. The first one that is not is
// named in `detail`, and a missing launcher fails the check whichever state is wanted.
Script::Check launchersDimmed(bool dimmed)
{
    return [dimmed](std::string &detail) {
        for (const char *launcher : kGenerationLaunchers) {
            bool isDim = false;
            if (!isDimmed(launcher, isDim) || isDim != dimmed) {
                detail = std::string(launcher) + (isDim ? " is dimmed" : " is not dimmed");
                return false;
            }
        }
        return true;
    };
}

// The first curve of a graph spans at least `peakToPeak` with `points` points.
Script::Check drawsSignal(const std::string &graph, size_t points, double peakToPeak, size_t curve = 0)
{
    return [=](std::string &detail) {
        const auto curves = graphCurves(graph);
        // `curve` counts from 0 in drawing order; the oscilloscope's channel 2 is read as curve 1.
        if (curves.size() <= curve) {
            detail = graph + " draws " + std::to_string(curves.size()) + " curves";
            return false;
        }
        const auto &samples = curves[curve];
        // The count must match exactly. `points` has to be above 0, since an empty curve would
        // leave no lowest and highest sample to read below.
        if (samples.size() != points) {
            detail = graph + " draws " + std::to_string(samples.size()) + " points";
            return false;
        }
        const auto [low, high] = std::minmax_element(samples.begin(), samples.end(),
                                                     [](QPointF a, QPointF b) { return a.y() < b.y(); });
        detail = graph + " spans " + number(high->y() - low->y());
        return high->y() - low->y() >= peakToPeak;
    };
}

// Serves both directions, appearing and disappearing. The message describes the failing case and
// matters only when the check times out.
Script::Check panelIs(const std::string &prefix, bool shown)
{
    return [=](std::string &detail) {
        detail = "panel " + prefix + (shown ? " is not shown" : " is still shown");
        return panelShown(prefix) == shown;
    };
}

void mainPanelReady(Script &script)
{
    script.check("main panel shown with its six launchers and quit", [](std::string &detail) {
        if (!panelShown("GENERAL")) {
            detail = "panel GENERAL is not shown";
            return false;
        }
        for (const char *control : kLaunchers)
            if (!findControl(control)) {
                detail = std::string("no control ") + control;
                return false;
            }
        // Set ahead of the last test, so it is already in place if only the quit button is
        // missing.
        detail = "no control GENERAL_QUIT";
        return findControl("GENERAL_QUIT") != nullptr;
    });
}

// The click and the check are separate steps because a first launch's click returns only at quit:
// anything placed after it in the same action would not run in time. The lambdas copy their
// strings, as they run after this function has returned.
void openPanel(Script &script, const std::string &launcher, const std::string &prefix)
{
    script.act("click " + launcher, [launcher] { return clickControl(launcher); });
    script.check(prefix + " panel shown", panelIs(prefix, true));
}

// The panel is hidden and its controls can still be found by name, so the check asks whether the
// window is shown, not whether it exists.
void closePanel(Script &script, const std::string &closeCommand, const std::string &prefix)
{
    script.act("click " + closeCommand, [closeCommand] { return clickControl(closeCommand); });
    script.check(prefix + " panel hidden", panelIs(prefix, false));
}

// Has to be the last thing a session adds: from closingSteps() on, steps run even after a failed
// check, which is how a failed session still quits bench.
void pressQuit(Script &script)
{
    script.closingSteps();
    // `script` may be captured by reference because it owns this step and so outlives it. The
    // counts are read when the step runs, not while the session is being built.
    script.act("click GENERAL_QUIT", [&script] {
        report("SUMMARY passed=" + std::to_string(script.passes()) + " failed=" + std::to_string(script.failures()));
        // Quit ends every event loop at once, the nested ones of the first launches included.
        endWithin(10, "quit: bench still runs 10 s after GENERAL_QUIT");
        // The summary and the time limit come before the click, since bench may end without the
        // click ever returning here.
        return clickControl("GENERAL_QUIT");
    });
}

// `frequency` is what the user types and `quantised` what the numeric must show after Return. 1000
// Hz is 46.44 periods per block, rounded up to 47, so 47 * 44100 / 2048 = 1012.060547 Hz is
// expected. With the tolerance of 1e-6, a value cut to 1012.06 would not pass.
void setFunctionGenerator(Script &script, const std::string &channel, int type, const std::string &frequency,
                          double quantised)
{
    const std::string ring = "GENERATOR_TIP_SEMNAL_CANAL" + channel;
    const std::string numeric = "GENERATOR_FRECVENTA_CANAL" + channel;
    script.act("choose item " + std::to_string(type) + " of " + ring, [=] { return chooseItem(ring, type); });
    script.act("type " + frequency + " Hz in " + numeric, [=] { return typeValue(numeric, frequency); });
    script.check(numeric + " shows the frequency rounded up to whole periods", shows(numeric, quantised, 1e-6));
}

// The oscilloscope's channel reads `periods()` periods per block. It counts crossings of the DC level
// over the block's 2047 sample pairs and shows crossings / 2 + 1 periods, so a signal of exactly n whole
// periods reads n when the block starts on a crossing and n + 1 otherwise (the loopback cable hands
// the oscilloscope blocks at any phase of the looped output); either is accepted, nothing else.
Script::Check oscilloscopeReadsPeriods(const std::string &channel, std::function<int()> periods)
{
    const std::string indicator = "OSCILOSCOP_FRECVENTA_CANAL" + channel;
    return steadily([=](std::string &detail) {
        double value = 0;
        if (!readValue(indicator, value)) {
            detail = "no numeric " + indicator;
            return false;
        }
        // Asked anew at each poll, so the expectation follows the generator's numeric if that
        // changes.
        const int n = periods();
        detail = indicator + " shows " + number(value) + " Hz, expected " + std::to_string(n) + " (or " +
                 std::to_string(n + 1) + ") x 44100 / 2048 Hz";
        // For n = 47 this accepts 1012.06 and 1033.59 Hz. The 0.006 leaves room for a readout
        // rounded to two decimals, which is off by up to 0.005, and is far below the 21.53 Hz
        // between neighbouring steps.
        return std::fabs(value - n * kStep) <= 0.006 || std::fabs(value - (n + 1) * kStep) <= 0.006;
    });
}

// The periods per block of the frequency a generator's numeric shows.
std::function<int()> periodsShownBy(const std::string &control)
{
    return [control] {
        double value = 0;
        // Rounded rather than cut, because a shown 1012.06 gives 46.99997 and has to count as 47.
        // The result is -1 when there is no such numeric.
        return readValue(control, value) ? static_cast<int>(std::lround(value / kStep)) : -1;
    };
}

void journey(Script &script)
{
    // The first whole number of periods per block at or above 1000 Hz: 47 periods, 1012.06 Hz.
    const double sine1000 = 44100.0 * 47 / 2048;
    mainPanelReady(script);

    openPanel(script, "GENERAL_GENERATOR", "GENERATOR");
    script.check("generation launchers dimmed while the function generator is shown", launchersDimmed(true));
    setFunctionGenerator(script, "1", 0, "1000", sine1000);
    script.act("click GENERATOR_START_STOP", [] { return clickControl("GENERATOR_START_STOP"); });
    script.check("function generator draws a full-scale sine on channel 1",
                 drawsSignal("GENERATOR_GRAPH_CANAL1", 2048, 1.99));

    // The oscilloscope and the analyser stay open from here to the end, so each generator that
    // follows is seen on instruments that are already running.
    openPanel(script, "GENERAL_OSCILOSCOP", "OSCILOSCOP");
    script.check("oscilloscope channel 1 reads the sine's 47 periods per block",
                 oscilloscopeReadsPeriods("1", [] { return 47; }));
    script.check("oscilloscope draws the sine on channel 1", drawsSignal("OSCILOSCOP_GRAPH", 2048, 1.5));

    openPanel(script, "GENERAL_ANALIZOR", "ANALIZOR");
    // Filled by the check below and read by the click and the readout check after it, which
    // therefore have to stay behind it in this order.
    auto peak = std::make_shared<QPointF>();
    script.check("analyser channel 1 spectrum peaks at bin 47 with A^2/16", [peak](std::string &detail) {
        const auto curves = graphCurves("ANALIZOR_GRAPH_CANAL1");
        if (curves.empty() || curves[0].size() != 1024) {
            detail = "no 1024-bin spectrum on ANALIZOR_GRAPH_CANAL1";
            return false;
        }
        *peak = *std::max_element(curves[0].begin(), curves[0].end(),
                                  [](QPointF a, QPointF b) { return a.y() < b.y(); });
        detail = "peak at bin " + number(peak->x()) + ", value " + number(peak->y());
        // 47 periods per block fall exactly on bin 47. With A = 1 the expected power is 0.0625,
        // and a deviation of less than 10 % (0.00625) is accepted.
        return peak->x() == 47 && std::fabs(peak->y() - 1.0 / 16) < 0.1 / 16;
    });
    // `*peak` is read when the step runs; while the session is being built it is still (0, 0).
    script.act("click the channel 1 spectrum at its peak", [peak] { return clickGraphAt("ANALIZOR_GRAPH_CANAL1", *peak); });
    script.check("cursor 1 reads 47 x 44100 / 2048 Hz", shows("ANALIZOR_CURSOR_FRECVENTA_CANAL1", 47 * kStep, 0.006));
    // The expected value is passed as a function for the same reason: the peak is not known until
    // the session has measured it.
    script.check("cursor 1 reads the peak's power",
                 shows("ANALIZOR_CURSOR_Y_CANAL1", [peak] { return peak->y(); }, 1e-9));

    closePanel(script, "GENERATOR_ON_OFF", "GENERATOR");
    script.check("generation launchers undimmed once the function generator is closed", launchersDimmed(false));
    // With no crossings of the DC level the readout formula gives 0 / 2 + 1 = 1 period, so silence
    // shows as 21.53 Hz and not as 0.
    script.check("oscilloscope reads silence (one period per block) once the generator is closed",
                 steadily(shows("OSCILOSCOP_FRECVENTA_CANAL1", kStep, 0.006)));

    openPanel(script, "GENERAL_MA", "MA");
    script.check("generation launchers dimmed while the AM generator is shown", launchersDimmed(true));
    script.act("click MA_START_STOP", [] { return clickControl("MA_START_STOP"); });
    script.check("AM generator draws the modulated signal", drawsSignal("MA_GRAPH_CANAL2", 2048, 0.5));
    // The expected frequency comes from the AM panel's own numeric, so the check does not depend
    // on the values the panel file starts with.
    script.check("oscilloscope channel 1 reads the AM modulating frequency",
                 oscilloscopeReadsPeriods("1", periodsShownBy("MA_FRECVENTA_MODULATOARE")));
    script.check("oscilloscope channel 2 reads the AM carrier frequency",
                 oscilloscopeReadsPeriods("2", periodsShownBy("MA_FRECVENTA_PURTATOARE")));
    // Curve 1 is channel 2, which carries the modulated signal; channel 1 carries the modulating
    // one.
    script.check("oscilloscope draws the AM signal on channel 2", drawsSignal("OSCILOSCOP_GRAPH", 2048, 0.5, 1));
    closePanel(script, "MA_ON_OFF", "MA");

    openPanel(script, "GENERAL_MFMP", "MFMP");
    script.act("click MFMP_START_STOP", [] { return clickControl("MFMP_START_STOP"); });
    script.check("FM/PM generator draws the modulated signal", drawsSignal("MFMP_GRAPH_CANAL2", 2048, 1.5));
    script.check("oscilloscope channel 1 reads the FM modulating frequency",
                 oscilloscopeReadsPeriods("1", periodsShownBy("MFMP_FRECVENTA_MODULATOARE")));
    script.check("oscilloscope draws the FM signal on channel 2", drawsSignal("OSCILOSCOP_GRAPH", 2048, 1.5, 1));
    closePanel(script, "MFMP_ON_OFF", "MFMP");

    openPanel(script, "GENERAL_MIA", "MIA");
    // Unlike the other generator panels, this one leaves the other three launchers usable, so
    // launchersDimmed(true) would not fit here.
    script.check("only the MIA launcher is dimmed after its first launch", [](std::string &detail) {
        for (const char *launcher : kGenerationLaunchers) {
            bool dimmed = false;
            isDimmed(launcher, dimmed);
            if (dimmed != (std::string(launcher) == "GENERAL_MIA")) {
                detail = std::string(launcher) + (dimmed ? " is dimmed" : " is not dimmed");
                return false;
            }
        }
        return true;
    });
    closePanel(script, "MIA_ON_OFF", "MIA");
    script.check("generation launchers undimmed once the MIA panel is closed", launchersDimmed(false));

    pressQuit(script);
}

// The shortest session: no instrument is launched, so bench has to quit straight from its main
// panel.
void quitAtOnce(Script &script)
{
    mainPanelReady(script);
    pressQuit(script);
}

void unloadablePanel(Script &script)
{
    mainPanelReady(script);
    // The click itself must succeed even though no panel follows; clickControl reports only a
    // control that cannot be clicked.
    script.act("click GENERAL_MA", [] { return clickControl("GENERAL_MA"); });
    script.check("no AM panel appears", panelIs("MA", false), 500);
    // A launch that failed must not leave the launchers blocked, as there is no open panel whose
    // closing would release them.
    script.check("no launcher is dimmed after the failed launch", launchersDimmed(false));
    // Shows that the main panel still launches other instruments after the failure.
    openPanel(script, "GENERAL_OSCILOSCOP", "OSCILOSCOP");
    pressQuit(script);
}

void withoutSignal(Script &script)
{
    mainPanelReady(script);
    openPanel(script, "GENERAL_GENERATOR", "GENERATOR");
    script.act("click GENERATOR_START_STOP", [] { return clickControl("GENERATOR_START_STOP"); });
    openPanel(script, "GENERAL_OSCILOSCOP", "OSCILOSCOP");
    // The device given by WAVORA_DEVICE cannot open: the instruments say so rather than show a flat line.
    const char *chosen = std::getenv("WAVORA_DEVICE");
    // Read in bench's own process, so it is the same setting bench was started with. The messages
    // checked below have to name this device.
    const std::string device = chosen ? chosen : "default";
    // Held for 400 ms, so a message that only flickers by between attempts to open the device does
    // not pass.
    script.check("oscilloscope says its input is not delivering, and why",
                 steadily(textStarts("OSCILOSCOP_STARE_INTRARE", "Input not delivering: " + device + ": cannot open")));
    script.check("oscilloscope's readouts are dimmed", dimmed("OSCILOSCOP_FRECVENTA_CANAL1"));
    script.check("generator does not read as running", textStarts("GENERATOR_STARE", "No output"));
    script.check("generator says its output is not delivering, and why",
                 textStarts("GENERATOR_STARE_IESIRE", "Output not delivering: " + device + ": cannot open"));
    // The main panel's text starts with the device name itself, without the "not delivering" words
    // the instruments put in front.
    script.check("main panel says why the input is not delivering",
                 textStarts("GENERAL_INPUT_DEVICE", device + ": cannot open"));
    pressQuit(script);
}

// The generator heard by the oscilloscope through a sound server (a private PipeWire's "default").
void hearGeneratorThroughServer(Script &script)
{
    // Adds no quit, because serverRestarts continues from here; each caller ends its session with
    // pressQuit.
    mainPanelReady(script);
    openPanel(script, "GENERAL_GENERATOR", "GENERATOR");
    setFunctionGenerator(script, "1", 0, "1000", 44100.0 * 47 / 2048);
    script.check("main panel names ALSA's default, not the loopback cable, as the output in use",
                 textStarts("GENERAL_OUTPUT_DEVICE", "default"));
    script.act("click GENERATOR_START_STOP", [] { return clickControl("GENERATOR_START_STOP"); });
    openPanel(script, "GENERAL_OSCILOSCOP", "OSCILOSCOP");
    // Allowed 10 s, twice the usual limit, for the sound to come back through the server.
    script.check("oscilloscope channel 1 reads the sine's 47 periods per block",
                 oscilloscopeReadsPeriods("1", [] { return 47; }), 10000);
    script.check("oscilloscope draws the sine on channel 1", drawsSignal("OSCILOSCOP_GRAPH", 2048, 1.5));
}

void throughSoundServer(Script &script)
{
    hearGeneratorThroughServer(script);
    pressQuit(script);
}

// Tells the test that started bench that the session has reached `step`: a file of that name in the
// folder BENCH_SESSION_SIGNALS.
std::string signalTest(const std::string &step)
{
    // An unset or empty folder is returned as an error and so fails the step; the waiting test
    // would otherwise never see its signal.
    const char *folder = std::getenv("BENCH_SESSION_SIGNALS");
    if (!folder || !*folder) return "BENCH_SESSION_SIGNALS is not set";
    // The file stays empty: its existence is the whole message. Opening with "w" also succeeds
    // when the file is already there.
    std::FILE *file = std::fopen((std::string(folder) + "/" + step).c_str(), "w");
    if (!file) return "cannot write the signal " + step;
    std::fclose(file);
    return "";
}

// The sound server killed under the running generator and oscilloscope, then started again: both say
// their device is not delivering, and come back by themselves once the server is back.
void serverRestarts(Script &script)
{
    hearGeneratorThroughServer(script);
    // Sent only after the oscilloscope has read the sine, so the server is killed under a session
    // that is really playing.
    script.act("tell the test to kill the server", [] { return signalTest("playing"); });
    // The expected text stops after the device name, so any reason for the loss is accepted.
    script.check("oscilloscope says its input is not delivering",
                 textStarts("OSCILOSCOP_STARE_INTRARE", "Input not delivering: default: "), 15000);
    script.check("generator says it has no output", textStarts("GENERATOR_STARE", "No output"));
    // Sent only after both panels have shown the loss. If the server came back earlier, the
    // messages could vanish before they were checked.
    script.act("tell the test to start the server again", [] { return signalTest("stopped"); });
    // No start button is pressed in between: the generator has to return to "Running" without the
    // user.
    script.check("generator runs again by itself", textStarts("GENERATOR_STARE", "Running"), 20000);
    script.check("oscilloscope reads the sine's 47 periods per block again",
                 oscilloscopeReadsPeriods("1", [] { return 47; }), 10000);
    pressQuit(script);
}

// A picture that cannot be taken or written fails its step, and the session then skips to quit.
void picture(Script &script, const std::string &folder, const std::string &prefix, const std::string &file)
{
    const std::string path = folder + "/" + file;
    script.act("save " + path, [prefix, path] { return savePicture(prefix, path); });
}

void pictures(Script &script, const std::string &folder)
{
    mainPanelReady(script);
    picture(script, folder, "GENERAL", "general.png");

    openPanel(script, "GENERAL_GENERATOR", "GENERATOR");
    setFunctionGenerator(script, "1", 0, "1000", 44100.0 * 47 / 2048);
    // 250 Hz is 11.61 periods per block, rounded up to 12, which is 258.40 Hz. The oscilloscope
    // check and the click on bin 12 further down rely on this 12.
    setFunctionGenerator(script, "2", 1, "250", 44100.0 * 12 / 2048);
    script.act("type 0.8 in GENERATOR_AMPLITUDINE_CANAL2", [] { return typeValue("GENERATOR_AMPLITUDINE_CANAL2", "0.8"); });
    // typeValue leaves the keyboard focus in the numeric; this takes it away again before the
    // picture.
    script.act("leave GENERATOR_AMPLITUDINE_CANAL2", [] { return leaveControl("GENERATOR_AMPLITUDINE_CANAL2"); });
    script.act("click GENERATOR_START_STOP", [] { return clickControl("GENERATOR_START_STOP"); });
    // An amplitude of 0.8 spans at most 1.6 from peak to peak, hence the limit of 1.5.
    script.check("generator draws channel 2", drawsSignal("GENERATOR_GRAPH_CANAL2", 2048, 1.5));

    openPanel(script, "GENERAL_OSCILOSCOP", "OSCILOSCOP");
    script.check("oscilloscope reads channel 2", oscilloscopeReadsPeriods("2", [] { return 12; }));
    // A triggered trace with its measurements and the cursors' readouts: Normal trigger on channel 1's
    // rising crossing of 0, 10 % into the screen, both channels at zoom 4.
    script.act("choose Normal in OSCILOSCOP_MOD_DECLANSARE", [] { return chooseItem("OSCILOSCOP_MOD_DECLANSARE", 2); });
    script.act("choose 10 % in OSCILOSCOP_LOC_DECLANSARE", [] { return chooseItem("OSCILOSCOP_LOC_DECLANSARE", 1); });
    for (const char *zoom : {"OSCILOSCOP_ZOOM_CANAL1", "OSCILOSCOP_ZOOM_CANAL2"}) {
        const std::string name = zoom;
        script.act("type 4 in " + name, [name] { return typeValue(name, "4"); });
        script.act("leave " + name, [name] { return leaveControl(name); });
    }
    // The same button is clicked again after the first pictures, to put the cursors away before
    // the AM screens.
    script.act("click OSCILOSCOP_CURSOARE", [] { return clickControl("OSCILOSCOP_CURSOARE"); });

    openPanel(script, "GENERAL_ANALIZOR", "ANALIZOR");
    // Exactly one curve is expected on each graph, so this also fails if a second curve is drawn
    // beside the live spectrum.
    script.check("analyser draws both spectra", [](std::string &detail) {
        detail = "spectra not drawn";
        return graphCurves("ANALIZOR_GRAPH_CANAL1").size() == 1 && graphCurves("ANALIZOR_GRAPH_CANAL2").size() == 1;
    });
    // The analyser as a measuring instrument: dBFS on both channels, channel 1 averaged linearly.
    script.act("click ANALIZOR_DBFS_CANAL1", [] { return clickControl("ANALIZOR_DBFS_CANAL1"); });
    script.act("click ANALIZOR_DBFS_CANAL2", [] { return clickControl("ANALIZOR_DBFS_CANAL2"); });
    script.act("choose linear averaging on channel 1", [] { return chooseItem("ANALIZOR_MEDIERE_CANAL1", 1); });
    script.check("traces settle", after(300));
    // The curve is read when the step runs, because switching to dBFS has changed its values since
    // it was first drawn. Point 47 is bin 47 of the 2048-point spectrum, so this click has to come
    // before 8192 points are chosen. The size test guards the index, and a shorter curve fails the
    // step.
    script.act("click the channel 1 spectrum at bin 47", [] {
        const auto curves = graphCurves("ANALIZOR_GRAPH_CANAL1");
        return !curves.empty() && curves[0].size() > 47 ? clickGraphAt("ANALIZOR_GRAPH_CANAL1", curves[0][47]) : "short spectrum";
    });
    script.act("click the channel 2 spectrum at bin 12", [] {
        const auto curves = graphCurves("ANALIZOR_GRAPH_CANAL2");
        return !curves.empty() && curves[0].size() > 12 ? clickGraphAt("ANALIZOR_GRAPH_CANAL2", curves[0][12]) : "short spectrum";
    });
    script.check("traces settle", after(600));
    picture(script, folder, "GENERATOR", "generator.png");
    picture(script, folder, "OSCILOSCOP", "osciloscop.png");
    picture(script, folder, "ANALIZOR", "analizor.png");
    // From here on the analyser's spectrograms record what the generators play, at 8192 points.
    script.act("choose 8192 points in ANALIZOR_LUNGIME_FFT", [] { return chooseItem("ANALIZOR_LUNGIME_FFT", 2); });
    script.act("click ANALIZOR_SPECTROGRAMA", [] { return clickControl("ANALIZOR_SPECTROGRAMA"); });
    // Both zooms go back to 1, so the AM and roll pictures are not taken with the magnified
    // screen.
    for (const char *zoom : {"OSCILOSCOP_ZOOM_CANAL1", "OSCILOSCOP_ZOOM_CANAL2"}) {
        const std::string name = zoom;
        script.act("type 1 in " + name, [name] { return typeValue(name, "1"); });
        script.act("leave " + name, [name] { return leaveControl(name); });
    }
    script.act("click OSCILOSCOP_CURSOARE", [] { return clickControl("OSCILOSCOP_CURSOARE"); });
    closePanel(script, "GENERATOR_ON_OFF", "GENERATOR");

    openPanel(script, "GENERAL_MA", "MA");
    script.act("click MA_START_STOP", [] { return clickControl("MA_START_STOP"); });
    script.check("AM generator draws", drawsSignal("MA_GRAPH_CANAL2", 2048, 0.5));
    // Waits until the oscilloscope really shows the new signal, so the picture does not catch
    // remains of the previous generator.
    script.check("oscilloscope reads the AM carrier", oscilloscopeReadsPeriods("2", periodsShownBy("MA_FRECVENTA_PURTATOARE")));
    script.check("traces settle", after(600));
    picture(script, folder, "MA", "MA.png");
    picture(script, folder, "OSCILOSCOP", "osciloscop-am.png");
    // Roll mode at 100 ms/div: the last second of the AM signal, drawn in peak detect, no trigger.
    script.act("choose 100 ms in OSCILOSCOP_BAZA_TIMP", [] { return chooseItem("OSCILOSCOP_BAZA_TIMP", 11); });
    script.act("click OSCILOSCOP_RULARE", [] { return clickControl("OSCILOSCOP_RULARE"); });
    // The screen holds one second at this time base, so 1.5 s of rolling replaces all that was on
    // it.
    script.check("the roll screen fills", after(1500));
    picture(script, folder, "OSCILOSCOP", "osciloscop-roll.png");
    // The second click ends roll mode, and the next step returns the time base to the setting used
    // before.
    script.act("click OSCILOSCOP_RULARE", [] { return clickControl("OSCILOSCOP_RULARE"); });
    script.act("choose By zoom in OSCILOSCOP_BAZA_TIMP", [] { return chooseItem("OSCILOSCOP_BAZA_TIMP", 0); });
    closePanel(script, "MA_ON_OFF", "MA");

    openPanel(script, "GENERAL_MFMP", "MFMP");
    // A deeper modulation than the panel's default shows the carrier's period swing on the graph.
    script.act("type 2000 in MFMP_KFKPHI", [] { return typeValue("MFMP_KFKPHI", "2000"); });
    script.act("leave MFMP_KFKPHI", [] { return leaveControl("MFMP_KFKPHI"); });
    script.act("click MFMP_START_STOP", [] { return clickControl("MFMP_START_STOP"); });
    script.check("FM/PM generator draws", drawsSignal("MFMP_GRAPH_CANAL2", 2048, 1.5));
    script.check("traces settle", after(600));
    picture(script, folder, "MFMP", "MF_MP.png");
    // Done before the waiting below, so the spectrogram is drawn and photographed at the larger
    // size.
    script.act("make the ANALIZOR window 1100 x 1000", [] { return resizeWindow("ANALIZOR", QSize(1100, 1000)); });
    // Two waits of 4 s, as a single after(8000) would run into the 5000 ms limit that check() sets
    // by default.
    for (int wait = 0; wait < 2; wait++)
        script.check("the spectrogram fills", after(4000));
    picture(script, folder, "ANALIZOR", "analizor-spectrograma.png");
    closePanel(script, "MFMP_ON_OFF", "MFMP");

    openPanel(script, "GENERAL_MIA", "MIA");
    picture(script, folder, "MIA", "MIA.png");
    closePanel(script, "MIA_ON_OFF", "MIA");
    pressQuit(script);
}

// Two runs on one settings folder. The first changes the function generator's channel 1 (waveform and
// frequency) and moves its window, then quits; the second finds both as they were left, then Defaults
// brings back the panel file's values.
constexpr int kKeptWaveform = 2;
// 1500 Hz is 69.66 periods per block, rounded up to 70, which gives 1507.32 Hz. It differs from
// kFileFrequency, and the waveform from the file's item 0, so a second run that had kept nothing
// could not pass.
const double kKeptFrequency = std::ceil(1500 / kStep) * kStep;
// The exact step is 1012.060547 Hz; this value has two decimals, so it is compared with a
// tolerance of 0.01 and not 1e-6.
constexpr double kFileFrequency = 1012.06;  // generator.uir's channel 1 frequency
// Shared by the session that moves the window and the one that checks it. They run in separate
// processes and agree only through these constants.
const QPoint kKeptPlace(50, 70);

Script::Check ringShows(const std::string &ring, int index)
{
    return [=](std::string &detail) {
        int shown = -1;
        if (!readIndex(ring, shown)) {
            detail = "no ring " + ring;
            return false;
        }
        detail = ring + " shows item " + std::to_string(shown) + ", expected " + std::to_string(index);
        return shown == index;
    };
}

// First half of the pair; settingsKept has to run afterwards on the same XDG_CONFIG_HOME. The
// frequency check inside setFunctionGenerator makes sure the new value was taken before bench
// quits.
void settingsChanged(Script &script)
{
    mainPanelReady(script);
    openPanel(script, "GENERAL_GENERATOR", "GENERATOR");
    setFunctionGenerator(script, "1", kKeptWaveform, "1500", kKeptFrequency);
    script.act("move the GENERATOR window to (50, 70)", [] { return moveWindow("GENERATOR", kKeptPlace); });
    closePanel(script, "GENERATOR_ON_OFF", "GENERATOR");
    pressQuit(script);
}

void settingsKept(Script &script)
{
    mainPanelReady(script);
    openPanel(script, "GENERAL_GENERATOR", "GENERATOR");
    script.check("GENERATOR_FRECVENTA_CANAL1 shows the last run's frequency",
                 shows("GENERATOR_FRECVENTA_CANAL1", kKeptFrequency, 1e-6));
    script.check("GENERATOR_TIP_SEMNAL_CANAL1 shows the last run's waveform",
                 ringShows("GENERATOR_TIP_SEMNAL_CANAL1", kKeptWaveform));
    script.check("the GENERATOR window stands where it was left", [](std::string &detail) {
        QPoint place;
        if (!windowPlace("GENERATOR", place)) {
            detail = "no GENERATOR window";
            return false;
        }
        detail = "at (" + std::to_string(place.x()) + ", " + std::to_string(place.y()) + ")";
        // The place must match to the pixel.
        return place == kKeptPlace;
    });
    // Comes after all checks of the kept values, because it overwrites them.
    script.act("choose Defaults in the GENERATOR panel's menu", [] { return triggerAction("GENERATOR", "panelDefaults"); });
    script.check("GENERATOR_FRECVENTA_CANAL1 shows the panel file's frequency",
                 shows("GENERATOR_FRECVENTA_CANAL1", kFileFrequency, 0.01));
    script.check("GENERATOR_TIP_SEMNAL_CANAL1 shows the panel file's waveform", ringShows("GENERATOR_TIP_SEMNAL_CANAL1", 0));
    closePanel(script, "GENERATOR_ON_OFF", "GENERATOR");
    pressQuit(script);
}

// Channel 1's curve kept in reference 1 of an instrument beside the settings (`file`), its abscissas times
// `xScale`: the points as the graph draws them (the oscilloscope at zoom 1: time in ms, value in FS; the
// analyser in dBFS: frequency in 2048-point bins, level in dBFS); empty when there is no such file.
std::vector<QPointF> keptReferenceCurve(const std::string &file, double xScale, std::string &detail)
{
    // The session runs inside bench, so this is the settings folder that bench itself was given.
    const char *config = std::getenv("XDG_CONFIG_HOME");
    const std::string path = std::string(config ? config : "") + "/bench/" + file;
    std::ifstream in(path);
    std::string line;
    std::vector<QPointF> points;
    // When the file is missing, this read and those in the loop fail, and the result is an empty
    // list.
    std::getline(in, line);  // the header
    while (std::getline(in, line)) {
        std::istringstream cells(line);
        std::string time, value;
        // The first cell is the abscissa and the second channel 1's value; further cells are
        // ignored. With xScale 1000, a row "0.001,0.5,0.2" becomes the point (1, 0.5). The first
        // row without an abscissa or a second cell ends the curve.
        if (!std::getline(cells, time, ',') || !std::getline(cells, value, ',') || time.empty())
            break;
        points.emplace_back(std::stod(time) * xScale, std::stod(value));
    }
    // Written on success too, since curveIs appends its own findings to this text.
    detail = path + " holds " + std::to_string(points.size()) + " points of channel 1";
    return points;
}

std::vector<QPointF> keptReferenceTrace(std::string &detail)
{
    // The file holds seconds and the graph draws milliseconds, hence the factor 1000.
    return keptReferenceCurve("osciloscop_referinta1.csv", 1000.0, detail);
}

std::vector<QPointF> keptReferenceSpectrum(std::string &detail)
{
    // Turns Hz into 2048-point bins: 1012.06 Hz divided by 21.5332 Hz is bin 47.
    return keptReferenceCurve("analizor_referinta1.csv", 1.0 / kStep, detail);
}

// The graph's curve `curve` is `expected`, point for point within the CSV file's 9 significant digits.
bool curveIs(const std::string &graph, size_t curve, const std::vector<QPointF> &expected, std::string &detail)
{
    const auto curves = graphCurves(graph);
    // An empty `expected` is a failure, so a missing or empty reference file cannot pass as a
    // match.
    if (curves.size() <= curve || expected.empty()) {
        detail += "; " + graph + " draws " + std::to_string(curves.size()) + " curves";
        return false;
    }
    const auto &drawn = curves[curve];
    if (drawn.size() != expected.size()) {
        detail += "; its curve has " + std::to_string(drawn.size()) + " points";
        return false;
    }
    // The tolerance is relative above 1 and absolute below it: 1e-5 at 1000, 1e-8 at 0.5. Nine
    // significant digits round by at most 5 parts in 1e9, so a value that went through the file
    // stays within it. Only the first differing point is reported.
    for (size_t i = 0; i < drawn.size(); i++)
        if (std::fabs(drawn[i].x() - expected[i].x()) > 1e-8 * std::max(1.0, std::fabs(expected[i].x())) ||
            std::fabs(drawn[i].y() - expected[i].y()) > 1e-8 * std::max(1.0, std::fabs(expected[i].y()))) {
            detail += "; point " + std::to_string(i) + " is (" + number(drawn[i].x()) + ", " + number(drawn[i].y()) +
                      "), kept (" + number(expected[i].x()) + ", " + number(expected[i].y()) + ")";
            return false;
        }
    return true;
}

void referenceStored(Script &script)
{
    mainPanelReady(script);
    openPanel(script, "GENERAL_GENERATOR", "GENERATOR");
    script.act("click GENERATOR_START_STOP", [] { return clickControl("GENERATOR_START_STOP"); });
    openPanel(script, "GENERAL_OSCILOSCOP", "OSCILOSCOP");
    script.check("oscilloscope draws the sine on channel 1", drawsSignal("OSCILOSCOP_GRAPH", 2048, 1.5));
    // The trace has to stand still: a live one would already have changed between storing it and
    // comparing it with the file.
    script.act("click OSCILOSCOP_ASC_ECRAN", [] { return clickControl("OSCILOSCOP_ASC_ECRAN"); });
    // Gives a drawing still under way time to finish before the trace is stored.
    script.check("the frozen screen stands", after(300));
    script.act("store the trace in reference 1 (Reference menu)",
               [] { return triggerAction("OSCILOSCOP", "StocheazaReferinta1Osc"); });
    script.check("reference 1 kept beside the settings holds channel 1's frozen trace", [](std::string &detail) {
        // keptReferenceTrace fills `detail` before curveIs runs and adds to it. Curve 0 is channel
        // 1's own trace here, as no reference is shown yet.
        return curveIs("OSCILOSCOP_GRAPH", 0, keptReferenceTrace(detail), detail);
    });
    // Freeze is kept with the settings: the next run starts drawing.
    script.act("click OSCILOSCOP_ASC_ECRAN", [] { return clickControl("OSCILOSCOP_ASC_ECRAN"); });

    openPanel(script, "GENERAL_ANALIZOR", "ANALIZOR");
    // keptReferenceSpectrum yields levels in dBFS, so the graph must draw dBFS for the points to
    // agree.
    script.act("click ANALIZOR_DBFS_CANAL1", [] { return clickControl("ANALIZOR_DBFS_CANAL1"); });
    script.check("the analyser draws channel 1's spectrum", [](std::string &detail) {
        const auto curves = graphCurves("ANALIZOR_GRAPH_CANAL1");
        detail = "no 1024-bin spectrum on ANALIZOR_GRAPH_CANAL1";
        return !curves.empty() && curves[0].size() == 1024;
    });
    script.act("click ANALIZOR_AFIS_CANAL1", [] { return clickControl("ANALIZOR_AFIS_CANAL1"); });
    script.check("the frozen spectrum stands", after(300));
    script.act("store the spectra in reference 1 (Reference menu)",
               [] { return triggerAction("ANALIZOR", "StocheazaReferinta1Analizor"); });
    script.check("analyser reference 1 kept beside the settings holds channel 1's frozen spectrum",
                 [](std::string &detail) {
                     return curveIs("ANALIZOR_GRAPH_CANAL1", 0, keptReferenceSpectrum(detail), detail);
                 });
    // Releases the frozen spectrum again, as was done for the oscilloscope, so the next run does
    // not start with it standing still.
    script.act("click ANALIZOR_AFIS_CANAL1", [] { return clickControl("ANALIZOR_AFIS_CANAL1"); });
    pressQuit(script);
}

// Second half of the pair, on the settings folder referenceStored used. The generator is not
// started, so the stored sine can only come from the kept file and not from a live trace.
void referenceKept(Script &script)
{
    mainPanelReady(script);
    openPanel(script, "GENERAL_OSCILOSCOP", "OSCILOSCOP");
    script.act("show reference 1 (Reference menu)", [] { return triggerAction("OSCILOSCOP", "ArataReferinta1Osc"); });
    script.check("the oscilloscope draws the last run's reference 1 under the live traces", [](std::string &detail) {
        // The reference lies under the live traces, so its channel 1 is now curve 0. The graph
        // must then draw four curves in all, which shows that the live ones are still there.
        return curveIs("OSCILOSCOP_GRAPH", 0, keptReferenceTrace(detail), detail) &&
               graphCurves("OSCILOSCOP_GRAPH").size() == 4;
    });
    openPanel(script, "GENERAL_ANALIZOR", "ANALIZOR");
    script.act("show reference 1 (Reference menu)", [] { return triggerAction("ANALIZOR", "ArataReferinta1Analizor"); });
    script.check("the analyser draws the last run's reference 1 over channel 1's live spectrum (in dBFS)",
                 [](std::string &detail) {
                     // On the analyser the reference is drawn over the live spectrum, so it is
                     // curve 1 and not 0. The dBFS button is not clicked in this session; the run
                     // before switched it on, and a click here would change it.
                     return curveIs("ANALIZOR_GRAPH_CANAL1", 1, keptReferenceSpectrum(detail), detail);
                 });
    pressQuit(script);
}

}  // namespace

// Only adds steps to `script`; nothing is done to bench until start() is called. On false,
// `problem` says why, and the driver reports it and ends the process with code 2.
bool buildScenario(const std::string &name, Script &script, std::string &problem)
{
    if (name == "journey")
        journey(script);
    else if (name == "quit")
        quitAtOnce(script);
    else if (name == "no-panel")
        unloadablePanel(script);
    else if (name == "no-signal")
        withoutSignal(script);
    else if (name == "sound-server")
        throughSoundServer(script);
    else if (name == "server-restart")
        serverRestarts(script);
    else if (name == "settings-set")
        settingsChanged(script);
    else if (name == "settings-check")
        settingsKept(script);
    else if (name == "reference-store")
        referenceStored(script);
    else if (name == "reference-check")
        referenceKept(script);
    else if (name == "pictures") {
        const char *folder = std::getenv("BENCH_PICTURES_DIR");
        // The folder is needed while the steps are being built, as each picture's path is put
        // together there. Unset and empty are refused alike, since an empty folder would turn
        // "general.png" into "/general.png".
        if (!folder || !*folder) {
            problem = "the pictures session needs BENCH_PICTURES_DIR";
            return false;
        }
        pictures(script, folder);
    } else {
        // The names are listed by hand, so a new session needs both a branch above and its name
        // here.
        problem = "no session named \"" + name + "\" (journey, quit, no-panel, no-signal, sound-server, server-restart, settings-set, settings-check, reference-store, reference-check, pictures)";
        return false;
    }
    return true;
}
