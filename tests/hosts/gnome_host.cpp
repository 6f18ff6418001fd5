// GNOME Shell with the AppIndicator extension, headless on a virtual monitor: this machine's
// GNOME 43 and Debian 13's GNOME 48. A small extension of the test's own opens the shell's
// Eval and Screenshot to the test; input goes through a Clutter virtual pointer and keyboard
// made with Eval.
#include "tests/hosts/gnome_host.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "tests/hosts/debian13_root.h"
#include "tests/hosts/menu_entry.h"
#include "tests/hosts/wayland_tools.h"

namespace {

constexpr int WIDTH = 1024;
constexpr int HEIGHT = 768;
constexpr int TOP_BAR = 32;
constexpr Millis MENU_WAIT = 5000;
constexpr char TEST_EXTENSION[] = "quadrune-test@quadrune.github.io";
constexpr char APP_INDICATOR[] = "ubuntu-appindicators@ubuntu.com";
constexpr char WAYLAND_NAME[] = "wayland-quadrune-test";

// The panel's indicator of the item: the extension names it after the item's bus name; one
// of a game that has ended may linger unmapped.
constexpr char INDICATOR[] =
    "const indicator = Object.entries(Main.panel.statusArea)"
    ".filter(([k, a]) => k.startsWith('appindicator-') && a.mapped).map(([, a]) => a).pop();";

// The test's extension: unsafe mode, which opens Eval and Screenshot, and the shell's modules
// the test's scripts use put on globalThis, since Eval has no imports of its own from GNOME 45
// on. GNOME 43 takes a script with init(); GNOME 48 an ES module.
constexpr char EXTENSION_43[] = R"(function init() {
    return {
        enable() {
            global.context.unsafe_mode = true;
            Object.assign(globalThis, {Main: imports.ui.main, Clutter: imports.gi.Clutter,
                                       GLib: imports.gi.GLib, Shell: imports.gi.Shell});
        },
        disable() {},
    };
}
)";

constexpr char EXTENSION_48[] = R"(import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';
import * as Main from 'resource:///org/gnome/shell/ui/main.js';
import Clutter from 'gi://Clutter';
import GLib from 'gi://GLib';
import Shell from 'gi://Shell';

export default class extends Extension {
    enable() {
        global.context.unsafe_mode = true;
        Object.assign(globalThis, {Main, Clutter, GLib, Shell});
    }

    disable() {}
}
)";

// The portal backend's question whether to add a program's shortcuts, as a window `w`.
constexpr char SHORTCUTS_QUESTION[] =
    "const w = global.get_window_actors().map(a => a.meta_window).find(w => "
    "w.get_title() === 'Add Keyboard Shortcuts');";

// Where its Add button is, from the frame's top right corner, as measured on GNOME 48.
constexpr int ADD_FROM_RIGHT = 40;
constexpr int ADD_FROM_TOP = 22;

// What sets one GNOME apart from another in these tests.
struct GnomeRelease {
    const char* name;
    // Debian 13's GNOME 48 inside the Debian 13 root; else this machine's GNOME 43.
    bool debian13;
};

class GnomeShell : public HostDriver {
public:
    explicit GnomeShell(GnomeRelease of) : release(of) {}
    ~GnomeShell() override { Stop(); }

    std::string Name() const override { return release.name; }

    HostSystem System() const override { return release.debian13 ? HostSystem::Debian13 : HostSystem::Machine; }

    std::string Version() override
    {
        std::string program, extension, error;
        RunCommand(Command({"gnome-shell", "--version"}), EnvironmentWith({}), &program, &error);
        RunCommand(Command({"dpkg-query", "-W", "-f=${Version}", "gnome-shell-extension-appindicator"}),
                   EnvironmentWith({}), &extension, &error);
        program.erase(std::remove(program.begin(), program.end(), '\n'), program.end());
        return program + " with the AppIndicator extension " + extension;
    }

    std::string Start(Millis timeout) override
    {
        std::string failure;
        if (release.debian13 && !(failure = Debian13Fault()).empty())
            return failure;
        std::string* error = &failure;
        folder = MakeScratchFolder("gnome");
        if (folder.empty())
            return "no scratch folder";
        const std::string extension = folder + "/data/gnome-shell/extensions/" + TEST_EXTENSION;
        std::error_code ignored;
        for (const std::string& sub : {folder + "/home", folder + "/run", folder + "/config", extension})
            std::filesystem::create_directories(sub, ignored);
        std::filesystem::permissions(folder + "/run", std::filesystem::perms::owner_all, ignored);
        std::ofstream(extension + "/metadata.json")
            << "{\"uuid\": \"" << TEST_EXTENSION << "\", \"name\": \"Quadrune test\", "
            << "\"description\": \"Opens Eval and Screenshot to the tests\", \"shell-version\": [\""
            << (release.debian13 ? "48" : "43") << "\"]}\n";
        std::ofstream(extension + "/extension.js") << (release.debian13 ? EXTENSION_48 : EXTENSION_43);

        // The game as a player installs it: the shell ties the game's windows to its entry.
        // Inside the Debian 13 root the package has put it in place.
        failure = release.debian13 ? "" : InstallMenuEntry(folder + "/data");
        if (!failure.empty())
            return failure;
        environment = EnvironmentWith(
            {"HOME=" + folder + "/home", "XDG_RUNTIME_DIR=" + folder + "/run", "XDG_CONFIG_HOME=" + folder + "/config",
             "XDG_DATA_HOME=" + folder + "/data", "DBUS_SESSION_BUS_ADDRESS=unix:path=" + folder + "/run/bus",
             // gnome-shell asks logind on the system bus: a private one answers that nobody is there.
             "DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + folder + "/run/system_bus", "XDG_SESSION_TYPE=wayland",
             "DISPLAY", std::string("WAYLAND_DISPLAY=") + WAYLAND_NAME, "XDG_CURRENT_DESKTOP=GNOME"});
        if (!systemBus.Start({"dbus-daemon", "--session", "--nofork", "--address=unix:path=" + folder + "/run/system_bus"},
                             environment) ||
            !bus.Start({"dbus-daemon", "--session", "--nofork", "--address=unix:path=" + folder + "/run/bus"},
                       environment))
            return "cannot start dbus-daemon";
        if (!WaitForBus(error))
            return failure;
        std::string output;
        const std::string extensions = std::string("['") + APP_INDICATOR + "', '" + TEST_EXTENSION + "']";
        // The extension draws items at 94% opacity unless hovered (icon-opacity 240): at full
        // opacity the screen holds the game's own colours.
        if (!RunCommand(Command({"gsettings", "set", "org.gnome.shell", "enabled-extensions", extensions}), environment,
                        &output, error) ||
            !RunCommand(Command({"gsettings", "set", "org.gnome.shell.extensions.appindicator", "icon-opacity", "255"}),
                        environment, &output, error))
            return failure;
        if (!shell.Start(Command({"gnome-shell", "--headless", "--virtual-monitor", "1024x768", "--wayland", "--no-x11",
                                  std::string("--wayland-display=") + WAYLAND_NAME}),
                         environment))
            return "cannot start gnome-shell (scripts/setup.sh test installs it)";
        return WaitForShell(NowMs() + timeout, error) ? "" : failure;
    }

    void Stop() override
    {
        portal.Stop();
        shortcutsDialog.Stop();
        portalBackend.Stop();
        shell.Stop();
        bus.Stop();
        systemBus.Stop();
        if (!folder.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
            folder.clear();
        }
    }

    std::string BusAddress() const override { return "unix:path=" + folder + "/run/bus"; }
    Environment GameEnvironment() const override { return environment; }
    // Right of the clock: the extension puts items before the system menu.
    ScreenRect TrayArea() const override { return {WIDTH / 2 + 128, 0, WIDTH / 2 - 128, TOP_BAR}; }

    std::string ReadScreen(ScreenImage* image) override
    {
        const std::string path = folder + "/run/screen.png";
        std::string output, error;
        if (!RunCommand({"gdbus", "call", "--session", "-d", "org.gnome.Shell.Screenshot", "-o",
                         "/org/gnome/Shell/Screenshot", "-m", "org.gnome.Shell.Screenshot.Screenshot", "--", "false",
                         "false", path},
                        environment, &output, &error))
            return error;
        return LoadScreenFile(path, image);
    }

    // The extension sends Activate on a double click; its single click opens the menu.
    // The pointer then leaves, so that no hover effect is drawn behind the icon.
    void Click(HostButton button, int x, int y) override
    {
        MoveTo(x, y);
        Press(button, button == HostButton::Left ? 2 : 1);
        PointerAway();
    }

    void Wheel(WheelTurn turn, int x, int y) override
    {
        static const char* const DIRECTIONS[] = {"UP", "DOWN", "LEFT", "RIGHT"};
        MoveTo(x, y);
        Run(std::string("global.quadruneTestPointer.notify_discrete_scroll(GLib.get_monotonic_time(), "
                        "Clutter.ScrollDirection.") +
            DIRECTIONS[static_cast<int>(turn)] + ", Clutter.ScrollSource.WHEEL); 'scrolled'");
        PointerAway();
    }

    void PointerAway() override { MoveTo(WIDTH / 2, HEIGHT / 2); }

    // A single click opens the shell's own menu of the item; its entries (separators left
    // out) are the shell's actors, clicked at their centres. The shell fetches the item's
    // menu a moment after it draws the icon, and a single click on an icon whose menu it
    // has not filled yet does nothing: the click waits for the entry.
    std::string ChooseMenuEntry(int x, int y, int position) override
    {
        const long long deadline = NowMs() + MENU_WAIT;
        const std::string entries = std::string(INDICATOR) +
                                    "const items = indicator ? indicator.menu._getMenuItems()"
                                    ".filter(i => i.visible && i.label && i.label.text) : [];";
        std::string box, error;
        do {
            if (!Eval(entries + " String(items.length)", &box, &error))
                return error;
            if (std::atoi(box.c_str()) > position)
                break;
            SleepMs(100);
        } while (NowMs() < deadline);
        MoveTo(x, y);
        Press(HostButton::Left, 1);
        while (NowMs() < deadline) {
            SleepMs(100);
            if (!Eval(entries + " const item = indicator && indicator.menu.isOpen ? items[" +
                          std::to_string(position) +
                          "] : null; if (item) { const [x, y] = item.get_transformed_position(); "
                          "const [w, h] = item.get_transformed_size(); [x, y, w, h].map(Math.round).join(' ') } "
                          "else { 'none' }",
                      &box, &error))
                return error;
            int left = 0, top = 0, w = 0, h = 0;
            if (sscanf(box.c_str(), "%d %d %d %d", &left, &top, &w, &h) == 4) {
                MoveTo(left + w / 2, top + h / 2);
                Press(HostButton::Left, 1);
                return "";
            }
        }
        return "the item's menu did not open, or has no entry " + std::to_string(position);
    }

    // The GTK question box, "No" and "Yes" side by side along its bottom: Yes is clicked.
    // The shell may open its overview around the box's arrival (it shows the box there as a
    // thumbnail): the overview is closed first, the box's frame read once it is gone, and Yes
    // clicked again while the box stays, as a person would when a click lands on the overview.
    std::string AnswerCloseQuestion(Millis timeout) override
    {
        const long long deadline = NowMs() + timeout;
        std::string answer, error;
        bool clicked = false;
        while (NowMs() < deadline) {
            if (!Eval("const o = Main.overview; if (o.visible) o.hide(); "
                      "const w = global.get_window_actors().map(a => a.meta_window).find(w => "
                      "w.get_title() === 'Confirm'); if (!w) { 'gone' } else if (o.visible || "
                      "o.animationInProgress) { 'none' } else { const r = w.get_frame_rect(); "
                      "[r.x, r.y, r.width, r.height].join(' ') }",
                      &answer, &error))
                return error;
            if (answer == "gone" && clicked)
                return "";
            ScreenRect frame;
            if (sscanf(answer.c_str(), "%d %d %d %d", &frame.x, &frame.y, &frame.width, &frame.height) == 4) {
                SleepMs(300);
                MoveTo(frame.x + frame.width * 3 / 4, frame.y + frame.height - 18);
                Press(HostButton::Left, 1);
                clicked = true;
                SleepMs(500);
                continue;
            }
            SleepMs(200);
        }
        return clicked ? "the question stayed open after Yes was clicked" : "no window titled \"Confirm\"";
    }

    // The top bar names the application of the focused window, as the shell's window
    // tracker ties it to a menu entry: without one it shows the program's own name and no
    // icon.
    bool ShowsWindowOwners() const override { return true; }
    std::string CloseQuestionShownAsGame(Millis timeout) override
    {
        const long long deadline = NowMs() + timeout;
        std::string answer, error;
        do {
            if (!Eval("const w = global.get_window_actors().map(a => a.meta_window).find(w => "
                      "w.get_title() === 'Confirm'); const app = w ? Shell.WindowTracker."
                      "get_default().get_window_app(w) : null; app ? app.get_id() + ' ' + app.get_name() : "
                      "(w ? 'no application' : 'no window')",
                      &answer, &error))
                return error;
            if (answer == std::string(MENU_ENTRY_ID) + " " + MENU_ENTRY_NAME)
                return "";
            SleepMs(200);
        } while (NowMs() < deadline);
        return "the shell ties the close question to: " + answer;
    }

    // The portal's GNOME backend, then the portal, as programs of the session.
    std::string StartShortcutsPortal(Millis timeout) override
    {
        if (!portalBackend.Start(Command({"/usr/libexec/xdg-desktop-portal-gnome"}), environment))
            return "cannot start xdg-desktop-portal-gnome";
        // The portal asks its backend once, at its start.
        std::string fault = WaitForBusName(BusAddress(), "org.freedesktop.impl.portal.desktop.gnome", timeout);
        if (!fault.empty())
            return fault + ": " + LastLines(portalBackend);
        // The dialog that asks the player is Settings' own.
        if (!shortcutsDialog.Start(Command({"/usr/libexec/gnome-control-center-global-shortcuts-provider"}), environment))
            return "cannot start gnome-control-center-global-shortcuts-provider";
        fault = WaitForBusName(BusAddress(), "org.gnome.Settings.GlobalShortcutsProvider", timeout);
        if (!fault.empty())
            return fault + ": " + LastLines(shortcutsDialog);
        if (!portal.Start(Command({"/usr/libexec/xdg-desktop-portal"}), environment))
            return "cannot start xdg-desktop-portal";
        fault = WaitForShortcutsPortal(BusAddress(), timeout);
        return fault.empty() ? "" : fault + ": " + LastLines(portal);
    }

    bool AsksBeforeBinding() const override { return true; }

    std::string WaitForShortcutsQuestion(Millis timeout) override
    {
        const long long deadline = NowMs() + timeout;
        std::string answer, error;
        do {
            if (!Eval(std::string(SHORTCUTS_QUESTION) + " w ? 'shown' : 'none'", &answer, &error))
                return error;
            if (answer == "shown")
                return "";
            SleepMs(200);
        } while (NowMs() < deadline);
        Eval("global.get_window_actors().map(a => a.meta_window).map(w => w.get_title() + ' (' + "
             "w.get_wm_class() + ')').join(', ')",
             &answer, &error);
        return "no question whether to add the shortcuts; the windows: " + answer + "; the backend's last lines: " +
               LastLines(portalBackend);
    }

    // Add is the header bar's right end, Cancel its left: Add is clicked, again while the
    // question stays, as a person would when the first click comes before the box takes it.
    std::string AddShortcuts(Millis timeout) override
    {
        const long long deadline = NowMs() + timeout;
        std::string answer, error;
        bool clicked = false;
        while (NowMs() < deadline) {
            if (!Eval(std::string(SHORTCUTS_QUESTION) +
                          " if (!w) { 'gone' } else { const r = w.get_frame_rect(); [r.x, r.y, r.width].join(' ') }",
                      &answer, &error))
                return error;
            if (answer == "gone")
                return clicked ? "" : "the question went before Add was clicked";
            ScreenRect frame;
            if (sscanf(answer.c_str(), "%d %d %d", &frame.x, &frame.y, &frame.width) == 3) {
                MoveTo(frame.x + frame.width - ADD_FROM_RIGHT, frame.y + ADD_FROM_TOP);
                Press(HostButton::Left, 1);
                clicked = true;
            }
            SleepMs(500);
        }
        return clicked ? "the question stayed open after Add was clicked" : "no question to answer: " + answer;
    }

    // GNOME's settings daemon keeps them in GSettings, one relocatable schema per app id.
    std::string HeldShortcuts(Millis, std::string* fault) override
    {
        std::string output;
        const std::string schema = "org.gnome.settings-daemon.global-shortcuts.application:"
                                   "/org/gnome/settings-daemon/global-shortcuts/" +
                                   std::string(APP_ID) + "/";
        if (!RunCommand(Command({"gsettings", "get", schema, "shortcuts"}), environment, &output, fault))
            return "";
        return output;
    }

    // A Clutter virtual keyboard, made with the pointer: keys by keyval, which Clutter maps
    // to the keymap's keys.
    void TypeCombination(const std::vector<unsigned long>& keysyms) override
    {
        std::string script = "const k = global.quadruneTestKeyboard; const now = () => GLib.get_monotonic_time();";
        for (unsigned long keysym : keysyms)
            script += " k.notify_keyval(now(), " + std::to_string(keysym) + ", Clutter.KeyState.PRESSED);";
        for (auto it = keysyms.rbegin(); it != keysyms.rend(); ++it)
            script += " k.notify_keyval(now(), " + std::to_string(*it) + ", Clutter.KeyState.RELEASED);";
        Run(script + " 'typed'");
    }

private:
    // `argv` as it runs where the shell is.
    std::vector<std::string> Command(const std::vector<std::string>& argv) const { return OnSystem(System(), argv); }

    void MoveTo(int x, int y)
    {
        Run("global.quadruneTestPointer.notify_absolute_motion(GLib.get_monotonic_time(), " +
            std::to_string(x) + ", " + std::to_string(y) + "); 'moved'");
    }

    // Clutter numbers the buttons 1 primary, 2 middle, 3 secondary.
    void Press(HostButton button, int count)
    {
        const std::string number = std::to_string(static_cast<int>(button) == 0 ? 1 : static_cast<int>(button) == 1 ? 2 : 3);
        std::string script = "const C = Clutter; const p = global.quadruneTestPointer; "
                             "const now = () => GLib.get_monotonic_time();";
        for (int i = 0; i < count; i++)
            script += " p.notify_button(now(), " + number + ", C.ButtonState.PRESSED); p.notify_button(now(), " +
                      number + ", C.ButtonState.RELEASED);";
        Run(script + " 'clicked'");
    }

    // Input for which the cases read the screen: a failure shows there, its reason here.
    void Run(const std::string& script)
    {
        std::string error;
        if (!Eval(script, nullptr, &error))
            std::cerr << "gnome-shell: " << error << "\n";
    }

    // Runs JavaScript in the shell; `result` gets its value as a string.
    bool Eval(const std::string& script, std::string* result, std::string* error)
    {
        std::string output;
        if (!RunCommand({"gdbus", "call", "--session", "-d", "org.gnome.Shell", "-o", "/org/gnome/Shell", "-m",
                         "org.gnome.Shell.Eval", "--", script},
                        environment, &output, error))
            return false;
        // (true, '"value"') for a string value; (false, 'message') on failure.
        if (output.rfind("(true, ", 0) != 0) {
            *error = "Eval failed: " + output;
            return false;
        }
        if (result != nullptr) {
            const size_t first = output.find('"');
            const size_t last = output.rfind('"');
            *result = first != std::string::npos && last > first ? output.substr(first + 1, last - first - 1) : "";
        }
        return true;
    }

    bool WaitForBus(std::string* error)
    {
        const long long deadline = NowMs() + 10000;
        while (NowMs() < deadline) {
            if (std::filesystem::exists(folder + "/run/bus") && std::filesystem::exists(folder + "/run/system_bus"))
                return true;
            SleepMs(50);
        }
        *error = "the private buses did not start";
        return false;
    }

    // Ready once the shell has started up with the test's extension on; the overview it
    // opens at start is closed, and the test's pointer is made.
    bool WaitForShell(long long deadline, std::string* error)
    {
        std::string answer, ignored;
        while (NowMs() < deadline) {
            if (!shell.Running())
                break;
            // Up, and the extension hosting items on the watcher it owns.
            std::string output;
            if (Eval("Main.layoutManager._startingUp ? 'starting' : 'up'", &answer, &ignored) &&
                answer == "up" &&
                RunCommand({"gdbus", "call", "--session", "-d", "org.kde.StatusNotifierWatcher", "-o",
                            "/StatusNotifierWatcher", "-m", "org.freedesktop.DBus.Properties.Get",
                            "org.kde.StatusNotifierWatcher", "IsStatusNotifierHostRegistered"},
                           environment, &output, &ignored) &&
                output.find("true") != std::string::npos)
                return Eval("Main.overview.hide(); const seat = Clutter.get_default_backend().get_default_seat(); "
                            "global.quadruneTestPointer = seat.create_virtual_device("
                            "Clutter.InputDeviceType.POINTER_DEVICE); global.quadruneTestKeyboard = "
                            "seat.create_virtual_device(Clutter.InputDeviceType.KEYBOARD_DEVICE); 'ready'",
                            nullptr, error);
            SleepMs(250);
        }
        std::vector<std::string> lines = shell.Lines();
        *error = "gnome-shell did not come up:";
        for (size_t i = lines.size() > 10 ? lines.size() - 10 : 0; i < lines.size(); i++)
            *error += "\n  " + lines[i];
        return false;
    }

    GnomeRelease release;
    std::string folder;
    Environment environment;
    ChildProcess systemBus, bus, shell, portalBackend, shortcutsDialog, portal;
};

} // namespace

std::unique_ptr<HostDriver> MakeGnomeShell()
{
    return std::make_unique<GnomeShell>(GnomeRelease{"gnome-shell", false});
}

std::unique_ptr<HostDriver> MakeDebian13GnomeShell()
{
    return std::make_unique<GnomeShell>(GnomeRelease{"debian13-gnome-shell", true});
}
