// A private desktop for one test program: its own Xvfb, session bus and data folders.
#pragma once

#include <string>

#include "tests/desktop/child_process.h"

constexpr int SCREEN_WIDTH = 1024;
constexpr int SCREEN_HEIGHT = 768;

class DesktopSession {
public:
    DesktopSession() = default;
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;
    ~DesktopSession();

    // Xvfb on a free display at depth 24, a session bus, and a fresh folder holding HOME,
    // XDG_DATA_HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR. False, with `error`, on failure.
    bool Start(std::string* error);
    void Stop();

    const std::string& Display() const { return display; }
    const std::string& BusAddress() const { return busAddress; }
    const std::string& Folder() const { return folder; }
    // The session bus's socket, inside Folder().
    std::string BusSocket() const { return folder + "/bus-socket"; }
    // Where a test's own system bus puts its socket. Programs of the session are pointed at
    // it (DBUS_SYSTEM_BUS_ADDRESS) whether one runs or not, never at the machine's own.
    std::string SystemBusSocket() const { return folder + "/system-bus-socket"; }
    std::string DataHome() const { return folder + "/data"; }
    std::string ConfigHome() const { return folder + "/config"; }
    // $XDG_DATA_HOME/quadrune/hiscores.dat of this session.
    std::string ScoreFile() const { return DataHome() + "/quadrune/hiscores.dat"; }

    // The environment a desktop program of this session gets, with `changes` on top.
    Environment ProgramEnvironment(const std::vector<std::string>& changes = {}) const;

private:
    bool StartX(std::string* error);
    bool StartBus(std::string* error);

    ChildProcess xServer;
    ChildProcess bus;
    std::string folder;
    std::string display;
    std::string busAddress;
};

// Reads one line from `fd` within the wait; "" on timeout or end of file.
std::string ReadLineFrom(int fd, Millis timeout);
