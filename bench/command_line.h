// The program's command line: --help, --version, --input NAME, --output NAME and --panels DIR; Qt's own
// options (-platform, -style ...) are left to the user-interface run-time.
#pragma once

#include <string>

struct LinieComanda {
    bool porneste = true;  // false: the program ends at once with codIesire (help, version, bad option)
    int codIesire = 0;
    std::string intrare;  // --input: the input device for this run, "" when not given
    std::string iesire;   // --output: likewise
    std::string panouri;  // --panels: the folder of the panel files for this run, "" when not given
};

// Exit code of a command line the program does not accept.
constexpr int EXIT_BAD_COMMAND_LINE = 2;

// Reads the arguments (argv[0] the program); prints the help or the version on stdout, or what is wrong
// and the usage on stderr.
LinieComanda CitesteLiniaDeComanda(int argc, char *argv[]);

// The program's and the loaded Wavora library's versions, as --version prints them:
// "bench 1.2.0 (Wavora library 1.2.0)".
std::string TextVersiune();
