// Waybar's tray on sway, headless with the pixman renderer, run as a user of the test's own
// (sway refuses root); the screen read by grim, input by a virtual pointer of the test's own.
#include "tests/hosts/sway_host.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>

#include "tests/hosts/wayland_tools.h"

namespace {

constexpr int WIDTH = 1024;
constexpr int HEIGHT = 768;
constexpr int BAR_HEIGHT = 30;
constexpr Millis POINTER_WAIT = 5000;
constexpr Millis MENU_WAIT = 5000;
// Less than a laid-out question box: its text and a row of buttons.
constexpr int MIN_BOX_HEIGHT = 40;
constexpr int MIN_LABEL_HEIGHT = 6;
// sway hides a resting cursor after this long: the headless output draws it into the screen.
constexpr Millis CURSOR_HIDES = 100;
constexpr Millis CURSOR_HIDDEN = 300;

// Linux input event codes of the buttons.
constexpr int BUTTON_CODES[] = {0x110, 0x112, 0x111};   // left, middle, right

class WaybarOnSway : public HostDriver {
public:
    ~WaybarOnSway() override { Stop(); }

    std::string Name() const override { return "waybar"; }

    std::string Version() override
    {
        std::string waybar, sway, error;
        RunCommand({"waybar", "--version"}, EnvironmentWith({}), &waybar, &error);
        RunCommand({"sway", "--version"}, EnvironmentWith({}), &sway, &error);
        std::string version = waybar + " on " + sway;
        version.erase(std::remove(version.begin(), version.end(), '\n'), version.end());
        return version;
    }

    std::string Start(Millis timeout) override
    {
        std::string error;
        folder = MakeScratchFolder("sway");
        if (folder.empty())
            return "no scratch folder";
        std::error_code ignored;
        for (const char* sub : {"/home", "/run", "/config/waybar", "/data"})
            std::filesystem::create_directories(folder + sub, ignored);
        chmod(folder.c_str(), 0755);
        chmod((folder + "/run").c_str(), 0700);
        std::ofstream(folder + "/sway.config") << "xwayland disable\n"
                                                  "output HEADLESS-1 resolution 1024x768\n"
                                               << "seat * hide_cursor " << CURSOR_HIDES << "\n"
                                               << "exec waybar\n";
        std::ofstream(folder + "/config/waybar/config")
            << "{\"layer\": \"top\", \"position\": \"top\", \"height\": " << BAR_HEIGHT
            << ", \"modules-right\": [\"tray\"], \"tray\": {\"icon-size\": 16, \"spacing\": 4}}\n";
        // The tray module in the bar's own colour, which is none of the game's: what the item
        // draws is all that changes when it comes.
        std::ofstream(folder + "/config/waybar/style.css")
            << "* { border: none; border-radius: 0; }\n"
               "window#waybar, #tray { background: #304050; }\n";
        // The bus runs as the scratch user; the test and the game, as root, may join it too.
        std::ofstream(folder + "/bus.conf")
            << "<busconfig>\n  <include>/usr/share/dbus-1/session.conf</include>\n"
               "  <policy context=\"mandatory\"><allow user=\"*\"/></policy>\n</busconfig>\n";
        if (mkfifo((folder + "/pointer").c_str(), 0600) != 0)
            return "no FIFO for the pointer";
        if (!user.Make(&error) || !user.Own(folder, &error))
            return error;

        busAddress = "unix:path=" + folder + "/run/bus";
        environment = EnvironmentWith({"HOME=" + folder + "/home", "XDG_RUNTIME_DIR=" + folder + "/run",
                                       "XDG_CONFIG_HOME=" + folder + "/config", "XDG_DATA_HOME=" + folder + "/data",
                                       "DBUS_SESSION_BUS_ADDRESS=" + busAddress, "WLR_BACKENDS=headless",
                                       "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman", "XDG_SESSION_TYPE=wayland",
                                       "XDG_CURRENT_DESKTOP=sway", "NO_AT_BRIDGE=1", "DISPLAY", "WAYLAND_DISPLAY",
                                       "SWAYSOCK"});
        if (!bus.Start(user.Wrap({"dbus-daemon", "--config-file=" + folder + "/bus.conf", "--nofork",
                                  "--address=" + busAddress}),
                       environment))
            return "cannot start dbus-daemon";
        if (!compositor.Start(user.Wrap({"sway", "--config", folder + "/sway.config"}), environment))
            return "cannot start sway (scripts/setup.sh test installs it)";
        const long long deadline = NowMs() + timeout;
        if (!WaitForSockets(deadline, &error) || !WaitForTray(deadline, &error) || !StartPointer(&error))
            return error;
        return "";
    }

    void Stop() override
    {
        if (commands >= 0)
            close(commands);
        commands = -1;
        pointer.Stop();
        compositor.Stop();
        bus.Stop();
        if (!folder.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
            folder.clear();
        }
    }

    std::string BusAddress() const override { return busAddress; }
    Environment GameEnvironment() const override { return environment; }
    ScreenRect TrayArea() const override { return {0, 0, WIDTH, BAR_HEIGHT}; }

    std::string ReadScreen(ScreenImage* image) override
    {
        const std::string path = folder + "/run/screen.ppm";
        std::string output, error;
        if (!RunCommand(user.Wrap({"grim", "-t", "ppm", path}), environment, &output, &error))
            return error;
        return LoadScreenFile(path, image);
    }

    void Click(HostButton button, int x, int y) override
    {
        Send("move " + std::to_string(x) + " " + std::to_string(y));
        Press(button);
        PointerAway();
    }

    void Wheel(WheelTurn turn, int x, int y) override
    {
        static const char* const NAMES[] = {"up", "down", "left", "right"};
        Send("move " + std::to_string(x) + " " + std::to_string(y));
        Send(std::string("wheel ") + NAMES[static_cast<int>(turn)]);
        PointerAway();
    }

    // Below the bar, away from anything: the cursor the output draws stays off the tray.
    void PointerAway() override { Send("move " + std::to_string(WIDTH / 2) + " " + std::to_string(HEIGHT / 2)); }

    // A right click opens Waybar's GTK menu of the item's DBusMenu. The menu is found as
    // what changed below the bar, grown up over the bar in its own background; its entries
    // are the bands of rows where their labels are drawn.
    std::string ChooseMenuEntry(int x, int y, int position) override
    {
        ScreenImage before, open;
        std::string fault = ReadScreen(&before);
        if (!fault.empty())
            return fault;
        Send("move " + std::to_string(x) + " " + std::to_string(y));
        Press(HostButton::Right);
        ScreenRect menu;
        const long long deadline = NowMs() + MENU_WAIT;
        while (menu.width < 20 && NowMs() < deadline) {
            SleepMs(CURSOR_HIDDEN);
            if (!(fault = ReadScreen(&open)).empty())
                return fault;
            menu = ChangedArea(before, open, BAR_HEIGHT);
        }
        if (menu.width < 20 || menu.height < 10)
            return "no menu showed after a right click on the item";
        const std::vector<int> entries = EntryCentres(open, menu);
        if (position >= static_cast<int>(entries.size()))
            return "the menu shows " + std::to_string(entries.size()) + " entries, none at " + std::to_string(position);
        Send("move " + std::to_string(menu.x + menu.width / 2) + " " + std::to_string(entries[position]));
        Press(HostButton::Left);
        PointerAway();
        return "";
    }

    // The GTK question box, "No" and "Yes" side by side along its bottom: Yes is clicked.
    std::string AnswerCloseQuestion(Millis timeout) override
    {
        ScreenRect box;
        const std::string fault = WaitForWindow("Confirm", timeout, &box);
        if (!fault.empty())
            return fault;
        SleepMs(CURSOR_HIDDEN);
        Send("move " + std::to_string(box.x + box.width * 3 / 4) + " " + std::to_string(box.y + box.height - 18));
        Press(HostButton::Left);
        return "";
    }

private:
    bool WaitForSockets(long long deadline, std::string* error)
    {
        while (NowMs() < deadline && compositor.Running()) {
            std::error_code ignored;
            for (const auto& entry : std::filesystem::directory_iterator(folder + "/run", ignored)) {
                const std::string name = entry.path().filename().string();
                if (name.rfind("sway-ipc.", 0) == 0)
                    swaySocket = entry.path().string();
                if (name.rfind("wayland-", 0) == 0 && name.find(".lock") == std::string::npos)
                    waylandDisplay = name;
            }
            if (!swaySocket.empty() && !waylandDisplay.empty()) {
                for (std::string& e : environment)
                    if (e.rfind("WAYLAND_DISPLAY=", 0) == 0)
                        e.clear();
                environment.push_back("WAYLAND_DISPLAY=" + waylandDisplay);
                environment.erase(std::remove(environment.begin(), environment.end(), ""), environment.end());
                return true;
            }
            SleepMs(100);
        }
        *error = "sway did not start:" + LastLines(compositor);
        return false;
    }

    // Waybar hosts items once it has registered as a host with its own watcher.
    bool WaitForTray(long long deadline, std::string* error)
    {
        std::string output, ignored;
        while (NowMs() < deadline) {
            if (RunCommand({"gdbus", "call", "--address", busAddress, "-d", "org.kde.StatusNotifierWatcher", "-o",
                            "/StatusNotifierWatcher", "-m", "org.freedesktop.DBus.Properties.Get",
                            "org.kde.StatusNotifierWatcher", "IsStatusNotifierHostRegistered"},
                           environment, &output, &ignored) &&
                output.find("true") != std::string::npos)
                return true;
            SleepMs(200);
        }
        *error = "waybar's tray never registered as a host:" + LastLines(compositor);
        return false;
    }

    bool StartPointer(std::string* error)
    {
        const std::string fifo = folder + "/pointer";
        if (!pointer.Start(user.Wrap({QUADRUNE_POINTER_TOOL, fifo, std::to_string(WIDTH), std::to_string(HEIGHT)}),
                           environment)) {
            *error = "cannot start the pointer tool";
            return false;
        }
        // The FIFO opens for writing once the tool has opened it for reading.
        const long long deadline = NowMs() + POINTER_WAIT;
        while (commands < 0 && NowMs() < deadline && pointer.Running()) {
            commands = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (commands < 0)
                SleepMs(50);
        }
        if (commands < 0 || pointer.WaitForLine("ready", POINTER_WAIT).empty()) {
            *error = "the pointer tool did not start:" + LastLines(pointer);
            return false;
        }
        return true;
    }

    // One command to the pointer tool, done when it says so. A failure shows in the
    // cases' readings of the screen; the tool's words are printed.
    void Send(const std::string& command)
    {
        const size_t from = pointer.Lines().size();
        const std::string line = command + "\n";
        if (commands < 0 || write(commands, line.data(), line.size()) != static_cast<ssize_t>(line.size()) ||
            pointer.WaitForLine("done", POINTER_WAIT, from).empty())
            std::cerr << "the pointer tool did not do \"" << command << "\":" << LastLines(pointer) << "\n";
    }

    void Press(HostButton button)
    {
        const std::string code = std::to_string(BUTTON_CODES[static_cast<int>(button)]);
        Send("press " + code);
        Send("release " + code);
    }

    // The vertical centres of the menu's labels, top to bottom: its entries, separators left out.
    static std::vector<int> EntryCentres(const ScreenImage& image, ScreenRect menu)
    {
        // The menu's background: its most common colour.
        std::map<uint32_t, int> counts;
        for (int y = menu.y; y < menu.y + menu.height; y++)
            for (int x = menu.x; x < menu.x + menu.width; x++)
                counts[image.At(x, y)]++;
        uint32_t background = 0;
        int most = 0;
        for (const auto& [colour, count] : counts)
            if (count > most) {
                most = count;
                background = colour;
            }
        const int edge = menu.x + 2;
        while (menu.y > 0 && image.At(edge, menu.y - 1) == background) {
            menu.y--;
            menu.height++;
        }
        std::vector<int> centres;
        int bandTop = -1;
        for (int y = menu.y; y <= menu.y + menu.height; y++) {
            bool drawn = false;
            for (int x = menu.x + 2; y < menu.y + menu.height && x < menu.x + menu.width - 2 && !drawn; x++)
                drawn = image.At(x, y) != background;
            if (drawn && bandTop < 0)
                bandTop = y;
            // Separators and the menu's edges are a line or two; labels are taller.
            if (!drawn && bandTop >= 0) {
                if (y - bandTop >= MIN_LABEL_HEIGHT)
                    centres.push_back((bandTop + y - 1) / 2);
                bandTop = -1;
            }
        }
        return centres;
    }

    // The frame of sway's window of that title.
    std::string WaitForWindow(const std::string& title, Millis timeout, ScreenRect* frame)
    {
        Environment withSocket = environment;
        withSocket.push_back("SWAYSOCK=" + swaySocket);
        static const std::regex RECT("\"x\": (-?\\d+),\\s*\"y\": (-?\\d+),\\s*\"width\": (\\d+),\\s*\"height\": (\\d+)");
        const long long deadline = NowMs() + timeout;
        std::string tree, error;
        while (NowMs() < deadline) {
            if (!RunCommand(user.Wrap({"swaymsg", "-t", "get_tree"}), withSocket, &tree, &error))
                return error;
            // Each node lists its rect before its name.
            const size_t at = tree.find("\"name\": \"" + title + "\"");
            const size_t rectAt = at == std::string::npos ? at : tree.rfind("\"rect\": {", at);
            std::smatch match;
            const std::string rect = rectAt == std::string::npos ? "" : tree.substr(rectAt, 200);
            // A new window is first mapped small, then laid out.
            if (std::regex_search(rect, match, RECT) && std::stoi(match[4]) >= MIN_BOX_HEIGHT) {
                *frame = {std::stoi(match[1]), std::stoi(match[2]), std::stoi(match[3]), std::stoi(match[4])};
                return "";
            }
            SleepMs(200);
        }
        return "no window titled \"" + title + "\"";
    }

    ScratchUser user;
    std::string folder;
    std::string busAddress;
    Environment environment;
    std::string swaySocket, waylandDisplay;
    ChildProcess bus, compositor, pointer;
    int commands = -1;
};

} // namespace

std::unique_ptr<HostDriver> MakeWaybarOnSway()
{
    return std::make_unique<WaybarOnSway>();
}
