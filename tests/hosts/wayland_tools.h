// What the Wayland hosts share: commands run to their end, scratch folders, a scratch user
// for compositors that refuse root, screenshots read from PNG and PPM files.
#pragma once

#include <string>
#include <vector>

#include "tests/hosts/host_driver.h"
#include "tests/desktop/child_process.h"

struct _GDBusConnection;

// Output (standard output and error) of a command run to its end; false, with `error`, when
// it fails or outlasts the wait.
bool RunCommand(const std::vector<std::string>& argv, const Environment& environment, std::string* output,
                std::string* error, Millis timeout = 10000);

// The scratch folder of one host, removed with it.
std::string MakeScratchFolder(const std::string& name);

// A user of the test's own for programs that refuse root (sway): made when the test runs as
// root and removed at its end; otherwise the test's own user.
class ScratchUser {
public:
    ScratchUser() = default;
    ScratchUser(const ScratchUser&) = delete;
    ScratchUser& operator=(const ScratchUser&) = delete;
    ~ScratchUser();
    bool Make(std::string* error);
    // argv run as that user.
    std::vector<std::string> Wrap(const std::vector<std::string>& argv) const;
    bool Own(const std::string& path, std::string* error) const;

private:
    std::string name;
};

// A PNG or binary PPM file read into an image, and its pixels' alpha (255 where the file
// has none) when `alpha` is given; "" or why not.
std::string LoadScreenFile(const std::string& path, ScreenImage* image, std::vector<uint8_t>* alpha = nullptr);

// The last lines of a process's standard error, for failure messages.
std::string LastLines(ChildProcess& process, size_t count = 8);

// The box of the pixels that differ between two images of the same size below row `fromY`;
// empty (width 0) when none do.
ScreenRect ChangedArea(const ScreenImage& before, const ScreenImage& after, int fromY = 0);

// A connection of the test's own to the session bus at `address`; null, with `fault`, when it
// cannot connect. CloseBus ends it.
_GDBusConnection* ConnectToBus(const std::string& address, std::string* fault);
void CloseBus(_GDBusConnection* bus);
// Waits until `name` has an owner on the bus at `address`: "" once it has, else why not.
std::string WaitForBusName(const std::string& address, const std::string& name, Millis timeout);
// Waits until the GlobalShortcuts portal on the bus at `address` answers its version, never
// asking the bus to start it (the test's bus would start this machine's own): "" once it
// does, else why not.
std::string WaitForShortcutsPortal(const std::string& address, Millis timeout);
