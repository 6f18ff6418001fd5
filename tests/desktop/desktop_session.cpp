// The private desktop of a test program: Xvfb, a session bus and temporary data folders.
#include "tests/desktop/desktop_session.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace {

constexpr Millis SERVER_START_WAIT = 20000;

std::string MakeTempFolder()
{
    std::string pattern = std::filesystem::temp_directory_path().string() + "/quadrune-linux.XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        return "";
    return pattern;
}

} // namespace

std::string ReadLineFrom(int fd, Millis timeout)
{
    const long long end = NowMs() + timeout;
    std::string line;
    for (;;) {
        const long long left = end - NowMs();
        if (left <= 0)
            return "";
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0)
            continue;
        char c;
        ssize_t got = read(fd, &c, 1);
        if (got <= 0)
            return "";
        if (c == '\n')
            return line;
        line += c;
    }
}

DesktopSession::~DesktopSession()
{
    Stop();
}

bool DesktopSession::Start(std::string* error)
{
    folder = MakeTempFolder();
    if (folder.empty()) {
        *error = "no temporary folder";
        return false;
    }
    for (const char* sub : {"/home", "/data", "/config", "/runtime", "/bus-services"})
        std::filesystem::create_directories(folder + sub);
    std::filesystem::permissions(folder + "/runtime", std::filesystem::perms::owner_all);
    return StartX(error) && StartBus(error);
}

// -displayfd lets the server pick a free display itself: no race with other sessions.
bool DesktopSession::StartX(std::string* error)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    const std::string screen = std::to_string(SCREEN_WIDTH) + "x" + std::to_string(SCREEN_HEIGHT) + "x24";
    bool started = xServer.Start({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen,
                                  "-nolisten", "tcp", "-noreset"},
                                 EnvironmentWith({}), fds[1]);
    close(fds[1]);
    std::string number = started ? ReadLineFrom(fds[0], SERVER_START_WAIT) : "";
    close(fds[0]);
    if (number.empty()) {
        *error = "Xvfb did not start";
        return false;
    }
    display = ":" + number;
    return true;
}

// No activatable services: nothing but the test and the game is on this bus. Its socket
// lives in the session's own folder: the session bus's default, a socket straight in /tmp,
// is what cleaners of /tmp remove under a running test.
bool DesktopSession::StartBus(std::string* error)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    bool started = bus.Start({"dbus-daemon", "--session", "--nofork", "--nopidfile",
                              "--address=unix:path=" + BusSocket(),
                              "--print-address=" + std::to_string(fds[1])},
                             EnvironmentWith({"XDG_DATA_DIRS=" + folder + "/bus-services",
                                              "XDG_DATA_HOME=" + folder + "/bus-services",
                                              "HOME=" + folder + "/home"}),
                             fds[1]);
    close(fds[1]);
    busAddress = started ? ReadLineFrom(fds[0], SERVER_START_WAIT) : "";
    close(fds[0]);
    if (busAddress.empty()) {
        *error = "dbus-daemon did not start";
        return false;
    }
    return true;
}

void DesktopSession::Stop()
{
    bus.Stop();
    xServer.Stop();
    if (!folder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        folder.clear();
    }
}

Environment DesktopSession::ProgramEnvironment(const std::vector<std::string>& changes) const
{
    std::vector<std::string> all = {
        "DISPLAY=" + display,
        "DBUS_SESSION_BUS_ADDRESS=" + busAddress,
        "DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + SystemBusSocket(),
        "HOME=" + folder + "/home",
        "XDG_DATA_HOME=" + DataHome(),
        "XDG_CONFIG_HOME=" + ConfigHome(),
        "XDG_RUNTIME_DIR=" + folder + "/runtime",
        "XDG_SESSION_TYPE=x11",
        "WAYLAND_DISPLAY",
        "GDK_BACKEND=x11",
        "NO_AT_BRIDGE=1",
        "GSETTINGS_BACKEND=memory",
        // The sanitizer build of the program: only the desktop libraries' own caches are
        // excused from the leak check at exit.
        "LSAN_OPTIONS=suppressions=" QUADRUNE_LSAN_SUPPRESSIONS,
    };
    all.insert(all.end(), changes.begin(), changes.end());
    return EnvironmentWith(all);
}
