// The program's command line: --help and --version, as GNU programs answer them.
#include <cstdio>
#include <cstring>

#include "linux/linux_shell.h"

namespace {

// Printed as it stands on stdout for --help and on stderr after a bad argument; fputs adds no
// newline, so the text ends with its own.
constexpr char USAGE[] =
    "Usage: quadrune [--help | --version]\n"
    "Play a falling-block game in the panel's notification-area icon.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Without arguments the game starts; it ends from its icon's menu or with Esc.\n";

}   // namespace

// Gives an exit status, or GO_ON when there are no arguments. Each path through the loop body
// returns, so the first argument alone decides: "--version --bad" prints the version and gives 0.
int TakeCommandLine(int argc, char** argv)
{
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(USAGE, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("quadrune %s\n", QUADRUNE_VERSION);
            return 0;
        }
        std::fprintf(stderr, "quadrune: unrecognised argument '%s'\n%s", argv[i], USAGE);
        return 2;
    }
    return GO_ON;
}
