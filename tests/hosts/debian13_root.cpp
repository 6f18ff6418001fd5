// Whether the Debian 13 root is ready for its hosts: made, and the game's .deb installed.
#include "tests/hosts/debian13_root.h"

#include "tests/desktop/child_process.h"

namespace {

// Asks dpkg inside the root for the package's status and turns every outcome but a full install
// into a reason the caller can print, trimmed so that more text can follow it.
constexpr Millis ASK_WAIT = 30000;

} // namespace

std::string Debian13Fault()
{
    const Finished asked =
        RunToEnd(InDebian13Root({"dpkg-query", "-W", "-f=${Status}", "quadrune"}), EnvironmentWith({}), ASK_WAIT);
    // The exit code alone is not enough: dpkg-query also succeeds for a removed package whose
    // configuration files remain, with the status "deinstall ok config-files".
    if (asked.ended && asked.code == 0 && asked.out == "install ok installed")
        return "";
    std::string why = asked.err;
    while (!why.empty() && (why.back() == '\n' || why.back() == ' '))
        why.pop_back();
    if (!asked.ended)
        return "the Debian 13 root did not answer within " + std::to_string(ASK_WAIT) + " ms";
    if (why.find("no Debian 13 root") != std::string::npos)
        return why + " (the entry hosts_debian13_package makes it; its output says why it could not)";
    return "the game's .deb is not installed in the Debian 13 root (the entry hosts_debian13_package "
           "installs it)" + (why.empty() ? std::string() : ": " + why);
}
