// Programs of Debian 13's desktops, run inside the Debian 13 root that the fixture
// hosts_debian13_package made and installed the game's .deb into.
#pragma once

#include <string>
#include <vector>

// `argv` run inside the root (scripts/debian13-root.sh --run): with this machine's /tmp (the
// tests' X sockets, buses and homes), /dev, /proc and /sys, in the caller's process group, so
// ending the child ends what it started there.
inline std::vector<std::string> InDebian13Root(std::vector<std::string> argv)
{
    argv.insert(argv.begin(), {QUADRUNE_DEBIAN13_ROOT_SCRIPT, "--run"});
    return argv;
}
