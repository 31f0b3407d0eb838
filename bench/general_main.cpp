// Process entry of bench: the program's result is the process exit code. SIGPIPE is ignored, so a
// standard stream whose reader has gone (a closed pipe) makes writes fail instead of killing bench.
#include "general.h"

#include <csignal>

int main(int argc, char *argv[])
{
    std::signal(SIGPIPE, SIG_IGN);
    return benchMain(argc, argv);
}
