// Programs of Debian 13's desktops, run inside the Debian 13 root that the fixture
// hosts_debian13_package made and installed the game's .deb into.
#pragma once

#include <string>
#include <vector>

// Where a host's programs come from: this machine's own system, or the Debian 13 root, where
// the game played is the project's .deb as apt installed it.
enum class HostSystem { Machine, Debian13 };

// `argv` run inside the root (scripts/debian13-root.sh --run): with this machine's /tmp (the
// tests' X sockets, buses and homes), /dev, /proc and /sys, in the caller's process group, so
// ending the child ends what it started there.
inline std::vector<std::string> InDebian13Root(std::vector<std::string> argv)
{
    argv.insert(argv.begin(), {QUADRUNE_DEBIAN13_ROOT_SCRIPT, "--run"});
    return argv;
}

// `argv` as `system` runs it: as it is on this machine, else inside the root.
inline std::vector<std::string> OnSystem(HostSystem system, std::vector<std::string> argv)
{
    return system == HostSystem::Debian13 ? InDebian13Root(std::move(argv)) : argv;
}

// The game a host of `system` plays: this build tree's program on this machine, the
// installed one inside the root.
inline std::vector<std::string> GameOn(HostSystem system)
{
    return system == HostSystem::Debian13 ? InDebian13Root({"/usr/bin/quadrune"})
                                          : std::vector<std::string>{QUADRUNE_PROGRAM};
}

// "" when the root is there with the game's package installed in it; else why not, in the
// root script's own words when it has them (no root: the fixture could not make it).
std::string Debian13Fault();
