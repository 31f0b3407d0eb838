// The program's command line (see command_line.h), read with QCommandLineParser before any display is
// opened, so --help and --version work anywhere. Qt's options are taken out of a copy of the arguments
// first: the run-time gets them all, the parser sees only the program's own.
#include "command_line.h"

#include "Wavora.h"

#include <QCommandLineParser>
#include <QStringList>
#include <cstdio>
#include <set>

namespace {

// Printed on stdout ahead of the help text for --help, and on stderr after the reason when a
// command line is refused.
const char kUsage[] = "Usage: bench [--input NAME] [--output NAME] [--panels DIR] [Qt options]\n"
                      "       bench --help | --version\n";

// The parser's options carry empty descriptions and its own help is not used, so a new option has
// to be described here and in the usage as well as declared to the parser.
const char kHelp[] =
    "Sound-card instrument bench: an oscilloscope, a spectrum analyser and function, AM and FM/PM\n"
    "generators on the sound card's stereo input and output, or on a built-in loopback cable.\n"
    "\n"
    "Options:\n"
    "  -h, --help       show this help and exit\n"
    "  -v, --version    show the program's and the Wavora library's versions and exit\n"
    "  --input NAME     record from device NAME for this run (\"loopback\", or an ALSA PCM\n"
    "                   such as default or plughw:1,0); the main panel's choice is kept\n"
    "  --output NAME    play on device NAME for this run, likewise\n"
    "  --panels DIR     read the panel files from DIR instead of those installed (edited\n"
    "                   copies, say)\n"
    "  Qt's own options are understood too: -platform NAME, -style NAME, -reverse ...\n"
    "\n"
    "Environment:\n"
    "  WAVORA_DEVICE    both devices for this run, when --input / --output do not name them\n"
    "  XDG_CONFIG_HOME  folder of the settings file, bench/bench.ini (default ~/.config)\n"
    "  QT_QPA_PLATFORM  Qt's display platform, e.g. offscreen to run without a display\n"
    "  DISPLAY, WAYLAND_DISPLAY  the display to open\n"
    "\n"
    "Exit status:\n"
    "  0    after Quit, --help or --version\n"
    "  2    the command line is not understood\n"
    "  255  the user interface or the main panel cannot be started\n";

// Qt's options that take a value as the next argument, and those that take none (one or two dashes).
const std::set<QString> kQtOptionsWithValue = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowicon",
    "qwindowtitle", "session", "display", "geometry", "style", "stylesheet", "title", "name", "visual"};
// Matched against the whole argument less its dashes, so "-reverse" is dropped but "-reverse=1"
// stays and the parser refuses it.
const std::set<QString> kQtFlags = {"reverse", "widgetcount", "nograb", "dograb", "sync", "testability"};

// The arguments without Qt's options; -qmljsdebugger=... and -style=... forms included.
QStringList withoutQtOptions(int argc, char *argv[])
{
    // Element 0, the program's name, is kept whatever it looks like, because the parser skips the
    // first entry of its list.
    QStringList kept;
    for (int i = 0; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        QString bare = argument;
        if (i > 0 && bare.startsWith('-')) {
            bare.remove(0, bare.startsWith("--") ? 2 : 1);
            const QString name = bare.section('=', 0, 0);
            // With "-style=fusion" the name is "style" and the one argument goes;
            // "--input=loopback" has a name in neither set and stays.
            if (name == "qmljsdebugger" || kQtFlags.count(bare) || (bare.contains('=') && kQtOptionsWithValue.count(name)))
                continue;
            if (kQtOptionsWithValue.count(bare)) {
                // "bench -platform offscreen --input loopback" leaves "bench --input loopback".
                // When the value is missing at the end, the index just passes argc and the loop
                // stops.
                ++i;  // and its value
                continue;
            }
        }
        kept << argument;
    }
    return kept;
}

LinieComanda refused(const QString &reason)
{
    std::fprintf(stderr, "bench: %s\n%s", reason.toLocal8Bit().constData(), kUsage);
    return {false, EXIT_BAD_COMMAND_LINE, {}, {}, {}};
}

}  // namespace

LinieComanda CitesteLiniaDeComanda(int argc, char *argv[])
{
    QCommandLineParser parser;
    // Makes "-input NAME" mean the same as "--input NAME"; by default Qt would read it as the run
    // of short options i, n, p, u, t.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({"h", "help"}, "");
    const QCommandLineOption version({"v", "version"}, "");
    const QCommandLineOption input("input", "", "NAME");
    const QCommandLineOption output("output", "", "NAME");
    const QCommandLineOption panels("panels", "", "DIR");
    parser.addOptions({help, version, input, output, panels});
    // parse() only reports an unknown option or a missing value, where process() would print and
    // exit by itself; the caller keeps control of the exit.
    if (!parser.parse(withoutQtOptions(argc, argv)))
        return refused(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return refused("unexpected argument '" + parser.positionalArguments().first() + "'");
    // Tested after the errors, so "--help extra" is refused with code 2, but before the empty
    // names, so "--help --input=" still shows the help and gives 0. Help wins over version.
    if (parser.isSet(help)) {
        std::printf("%s\n%s", kUsage, kHelp);
        return {false, 0, {}, {}, {}};
    }
    if (parser.isSet(version)) {
        std::printf("%s\n", TextVersiune().c_str());
        return {false, 0, {}, {}, {}};
    }
    // "--input=" counts as set with an empty value. The result uses "" for an option not given, so
    // letting it through would silently ignore the request.
    for (const QCommandLineOption *device : {&input, &output}) {
        if (parser.isSet(*device) && parser.value(*device).isEmpty())
            return refused("--" + device->names().first() + " needs a device name");
    }
    if (parser.isSet(panels) && parser.value(panels).isEmpty())
        return refused("--panels needs a folder");
    // value() gives an empty string for an option not given, and the last value when one is
    // repeated.
    return {true, 0, parser.value(input).toStdString(), parser.value(output).toStdString(),
            parser.value(panels).toStdString()};
}

std::string TextVersiune()
{
    // The first version is fixed when the program is built, the second is asked of the library at
    // run time, so the two can differ.
    return std::string("bench ") + WAVORA_VERSION_STRING + " (Wavora library " + wvVersionText() + ")";
}
