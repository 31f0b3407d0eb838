// Process entry of bench: the program's result is the process exit code.
#include "general.h"

int main(int argc, char *argv[])
{
    return benchMain(argc, argv);
}
