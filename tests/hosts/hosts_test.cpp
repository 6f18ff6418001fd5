// The game in real panels: one table of hosts x cases, each case reading the icon from the
// host's own drawing on the screen and giving input as a person would.
#include <X11/keysym.h>
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/hosts/host_driver.h"
#include "tests/hosts/host_screen.h"
#include "tests/hosts/wayland_tools.h"

namespace {

// Bounded waits, generous for a loaded machine; never asserted as durations.
constexpr Millis HOST_START_WAIT = 90000;
constexpr Millis GAME_START_WAIT = 30000;
constexpr Millis AT_ONCE = 3000;
constexpr Millis NEXT_PIECE_WAIT = 20000;
constexpr Millis EXIT_WAIT = 15000;
constexpr Millis SCREEN_POLL = 15;
constexpr Millis SETTLE = 500;
// The game follows the pointer at most every 51 ms; the host shows the step soon after.
constexpr Millis FOLLOW_SHOWS = 250;
// Longer than GTK's default double-click time of 400 ms.
constexpr Millis DOUBLE_CLICK_PASSES = 600;
constexpr Millis EMPTY_TRAY_WAIT = 10000;
constexpr Millis PORTAL_WAIT = 20000;
// From the game's start to its shortcuts bound, or to the desktop's question about them.
constexpr Millis BIND_WAIT = 20000;
// A question that has not come by now will not.
constexpr Millis NO_QUESTION_WAIT = 5000;
// Plasma says the screen is locked about a second after it is asked to lock.
constexpr Millis LOCK_WAIT = 10000;
// The game's notice once the desktop holds its shortcuts, with the trigger of each.
constexpr char BOUND_NOTICE[] = "quadrune: Wayland session: the desktop's shortcuts play the game";

// One host for all cases of its run: a host's start costs seconds, a game's start less.
struct RunningHost {
    std::string name;
    std::unique_ptr<HostDriver> driver;
    std::string startFault;
    ScreenImage emptyTray;   // the screen with the host ready and no game
};
RunningHost running;

void StopRunningHost()
{
    if (running.driver != nullptr)
        running.driver->Stop();
    running = RunningHost{};
}

// The screen once two readings a moment apart agree: a host paints for a while after it
// says it is ready.
std::string SettledScreen(HostDriver* driver, ScreenImage* image)
{
    driver->PointerAway();
    ScreenImage previous;
    std::string fault = driver->ReadScreen(&previous);
    const long long end = NowMs() + EMPTY_TRAY_WAIT;
    while (fault.empty() && NowMs() < end) {
        SleepMs(SETTLE);
        fault = driver->ReadScreen(image);
        if (fault.empty() && image->pixels == previous.pixels)
            return "";
        previous = *image;
    }
    return fault.empty() ? "the screen never held still" : fault;
}

// The screen as a PPM picture, for looking at a failure.
void SaveScreen(const ScreenImage& image, const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return;
    std::fprintf(file, "P6\n%d %d\n255\n", image.width, image.height);
    for (uint32_t pixel : image.pixels) {
        const unsigned char rgb[3] = {static_cast<unsigned char>(pixel >> 16), static_cast<unsigned char>(pixel >> 8),
                                      static_cast<unsigned char>(pixel)};
        std::fwrite(rgb, 1, 3, file);
    }
    std::fclose(file);
}

class HostsTest : public ::testing::TestWithParam<std::string> {
protected:
    static void TearDownTestSuite() { StopRunningHost(); }

    void SetUp() override
    {
        if (running.name != GetParam())
            StartHost();
        ASSERT_EQ(running.startFault, "") << GetParam() << " could not start";
        host = running.driver.get();
    }

    static void StartHost()
    {
        const std::string name = GetParam();
        StopRunningHost();
        running.name = name;
        running.driver = MakeHostDriver(name);
        if (running.driver == nullptr) {
            running.startFault = "no driver for " + name;
            return;
        }
        const long long start = NowMs();
        running.startFault = running.driver->Start(HOST_START_WAIT);
        std::cout << "host " << name << " " << running.driver->Version() << ": ready in " << NowMs() - start
                  << " ms\n";
        if (running.startFault.empty())
            running.startFault = SettledScreen(running.driver.get(), &running.emptyTray);
    }

    void TearDown() override
    {
        if (host != nullptr && HasFailure()) {
            std::string path = std::string("hosts-") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".ppm";
            std::replace(path.begin(), path.end(), '/', '-');
            SaveScreen(Screen(), path);
            std::cout << "the screen at the end: " << path << "\n";
            std::cout << "the game " << (game.Running() ? "still runs" : "has ended") << "; its last lines:"
                      << Tail(game.Lines()) << "\n";
        }
        game.Stop();
        // A menu or box left open would take the next case's input.
        if (host != nullptr && (HasFailure() || endsHost))
            StopRunningHost();
    }

    HostDriver* host = nullptr;
    // Set by a case that leaves the desktop changed (a portal started, the screen locked):
    // the next case starts on a fresh host.
    bool endsHost = false;
    ChildProcess game;
    // The portal's Activated signals on the host's bus, as dbus-monitor prints them.
    ChildProcess activations;
    ScreenImage before;
    ScreenRect icon{};

    ScreenImage Screen()
    {
        ScreenImage image;
        const std::string fault = host->ReadScreen(&image);
        EXPECT_EQ(fault, "") << "reading the screen";
        return image;
    }

    // Starts the game once the tray shows no game: the last case's icon gone, no hover.
    void LaunchGame()
    {
        host->PointerAway();
        const long long end = NowMs() + EMPTY_TRAY_WAIT;
        do {
            before = Screen();
            if (!AreaChanged(running.emptyTray, before, host->TrayArea()))
                break;
            SleepMs(SCREEN_POLL * 4);
        } while (NowMs() < end);
        // Some hosts keep a trace of an item that has gone (a slot, a moved handle): the
        // case then starts on a fresh host.
        if (AreaChanged(running.emptyTray, before, host->TrayArea())) {
            StartHost();
            ASSERT_EQ(running.startFault, "") << GetParam() << " could not start again";
            host = running.driver.get();
            before = running.emptyTray;
        }
        ASSERT_TRUE(game.Start(GameOn(host->System()), host->GameEnvironment())) << "cannot start the game";
    }

    // Every distinct screen from the first on which the tray shows something new up to the
    // one that shows the icon, whose place is then known; false when none does in the wait.
    bool WaitForDrawings(std::vector<ScreenImage>* drawings)
    {
        const long long end = NowMs() + GAME_START_WAIT;
        while (NowMs() < end && game.Running()) {
            ScreenImage now = Screen();
            const bool changed = AreaChanged(before, now, host->TrayArea());
            const bool found = changed && FindIcon(before, now, host->TrayArea(), &icon);
            if (changed && (drawings->empty() || drawings->back().pixels != now.pixels))
                drawings->push_back(std::move(now));
            if (found)
                return true;
            SleepMs(SCREEN_POLL);
        }
        return false;
    }

    // The icon on a screen where the game's picture is shown, once it is.
    bool WaitForIcon(ScreenImage* now)
    {
        const long long end = NowMs() + GAME_START_WAIT;
        do {
            *now = Screen();
            if (FindIcon(before, *now, host->TrayArea(), &icon))
                return true;
            SleepMs(SCREEN_POLL);
        } while (NowMs() < end && game.Running());
        return false;
    }

    // The icon's cells once `accept` takes them; the last ones read either way.
    bool WaitForCells(const std::function<bool(const TrayPicture&)>& accept, Millis timeout, TrayPicture* cells)
    {
        const long long end = NowMs() + timeout;
        do {
            *cells = CellsOf(Screen(), icon);
            if (accept(*cells))
                return true;
            SleepMs(SCREEN_POLL);
        } while (NowMs() < end);
        return false;
    }

    // The game started and its picture on the screen, where the icon is known.
    void LaunchAndShowGame()
    {
        ASSERT_NO_FATAL_FAILURE(LaunchGame());
        ScreenImage shown;
        ASSERT_TRUE(WaitForIcon(&shown)) << "the host showed no game picture; the game's last lines: "
                                         << Tail(game.Lines());
        TrayPicture cells;
        ASSERT_TRUE(WaitForCells(ShowsGame, GAME_START_WAIT, &cells)) << CellsText(cells);
    }

    int IconCentreX() const { return icon.x + icon.width / 2; }
    int IconCentreY() const { return icon.y + icon.height / 2; }

    // On X11 the game hears the wheel's button too, as any pointer event, and steps the
    // piece one column toward the pointer's band: a notch's own step shows only where that
    // step has nothing left to do. The pointer is nudged on the icon until the piece stands
    // still; false when it does not within the wait. A piece still partly above the well
    // shows no true left edge, so it counts only once all four cells are in.
    bool PieceAtPointer(TrayPicture* cells)
    {
        int last = -2;
        int still = 0;
        const long long end = NowMs() + NEXT_PIECE_WAIT;
        while (NowMs() < end) {
            host->NudgePointer(IconCentreX(), IconCentreY());
            SleepMs(FOLLOW_SHOWS);
            *cells = CellsOf(Screen(), icon);
            const int left = PieceShape(*cells).size() == 4 ? PieceLeft(*cells) : -1;
            still = left >= 0 && left == last ? still + 1 : 0;
            last = left;
            if (still >= 2)
                return true;
        }
        return false;
    }

    // Listens on the host's bus, before the game starts, for what the portal tells it.
    void WatchActivations()
    {
        const std::string rule = "type='signal',interface='org.freedesktop.portal.GlobalShortcuts',member='Activated'";
        ASSERT_TRUE(activations.Start({"sh", "-c", "exec dbus-monitor --address \"$0\" \"$1\" >&2", host->BusAddress(), rule},
                                      EnvironmentWith({})))
            << "cannot start dbus-monitor";
        // Its own name lost: it listens as a monitor from now on.
        ASSERT_NE(activations.WaitForLine("member=NameLost", AT_ONCE), "") << "dbus-monitor did not start";
    }

    // Types a combination the portal has bound; false when the portal does not report it in
    // the wait, so that a failure tells the desktop's part from the game's.
    bool TypeShortcut(const std::vector<unsigned long>& keys)
    {
        const size_t seen = activations.CountLines("member=Activated");
        host->TypeCombination(keys);
        const long long end = NowMs() + AT_ONCE;
        while (activations.CountLines("member=Activated") == seen && NowMs() < end)
            SleepMs(SCREEN_POLL);
        return activations.CountLines("member=Activated") > seen;
    }

    // The game's notice that its shortcuts are bound, within the wait; "" when it gives
    // none, or says that none of its shortcuts is bound.
    std::string WaitForBoundNotice(Millis timeout) { return game.WaitForLine(BOUND_NOTICE, timeout); }

    // One combination of Ctrl+Alt+Super with an arrow moves the piece one column, to the
    // left unless it is at the left wall; `step` the step seen, `expected` the one asked.
    void MoveByShortcut(int* step, int* expected, TrayPicture* was, TrayPicture* now)
    {
        bool measured = false;
        // A new piece coming in mid-step spoils the reading: try again with the next one.
        for (int attempt = 0; attempt < 3 && !measured; attempt++) {
            ASSERT_TRUE(WaitForCells([](const TrayPicture& c) { return PieceShape(c).size() == 4; },
                                     NEXT_PIECE_WAIT, was))
                << "no whole piece in the well:\n" << CellsText(*was);
            const int left = PieceLeft(*was), bottom = PieceBottom(*was);
            *expected = left > 0 ? -1 : 1;
            const unsigned long arrow = left > 0 ? XK_Left : XK_Right;
            ASSERT_TRUE(TypeShortcut({XK_Control_L, XK_Alt_L, XK_Super_L, arrow})) << "the portal never reported the arrow";
            WaitForCells([&](const TrayPicture& c) { return PieceLeft(c) != left; }, AT_ONCE, now);
            // A second step, had the combination made one, shows by now.
            SleepMs(SETTLE);
            *now = CellsOf(Screen(), icon);
            *step = PieceLeft(*now) - left;
            measured = PieceShape(*now).size() == 4 && PieceBottom(*now) >= bottom;
        }
        ASSERT_TRUE(measured) << "a new piece came in at every try";
    }

    static std::string Tail(const std::vector<std::string>& lines)
    {
        std::string text;
        for (size_t i = lines.size() > 40 ? lines.size() - 40 : 0; i < lines.size(); i++)
            text += "\n  " + lines[i];
        return text;
    }
};

// The parent of process `pid`, 0 when /proc does not tell.
pid_t ParentOf(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // "pid (name) state ppid ...": the name may hold spaces and parentheses.
    const size_t close = line.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream rest(line.substr(close + 1));
    char state = 0;
    pid_t parent = 0;
    rest >> state >> parent;
    return parent;
}

// The bus name of the game's item: "org.kde.StatusNotifierItem-<pid>-1" of the game's
// process, which is `game` itself or, inside the root, a child of the sandbox `game` runs.
std::string GameItemName(GDBusConnection* connection, pid_t game)
{
    constexpr char PREFIX[] = "org.kde.StatusNotifierItem-";
    GVariant* reply = g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "ListNames", nullptr,
                                                  G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    if (reply == nullptr)
        return "";
    std::string found;
    GVariantIter* names = nullptr;
    const char* name = nullptr;
    g_variant_get(reply, "(as)", &names);
    while (found.empty() && g_variant_iter_next(names, "&s", &name)) {
        const std::string candidate(name);
        if (candidate.rfind(PREFIX, 0) != 0)
            continue;
        for (pid_t pid = std::atoi(candidate.c_str() + sizeof PREFIX - 1); pid > 1; pid = ParentOf(pid))
            if (pid == game) {
                found = candidate;
                break;
            }
    }
    g_variant_iter_free(names);
    g_variant_unref(reply);
    return found;
}

// The item's menu entries' labels, read from its DBusMenu at the top level.
std::vector<std::string> MenuLabels(const std::string& busAddress, pid_t game)
{
    std::vector<std::string> labels;
    std::string ignored;
    GDBusConnection* connection = ConnectToBus(busAddress, &ignored);
    if (connection == nullptr)
        return labels;
    const std::string item = GameItemName(connection, game);
    const char* const noProperties[] = {nullptr};
    GVariant* reply = item.empty() ? nullptr
                                   : g_dbus_connection_call_sync(connection, item.c_str(), "/MenuBar",
                                                                 "com.canonical.dbusmenu", "GetLayout",
                                                                 g_variant_new("(ii^as)", 0, 1, noProperties), nullptr,
                                                                 G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    if (reply != nullptr) {
        GVariant* layout = g_variant_get_child_value(reply, 1);
        GVariant* children = g_variant_get_child_value(layout, 2);
        for (gsize i = 0; i < g_variant_n_children(children); i++) {
            GVariant* boxed = g_variant_get_child_value(children, i);
            GVariant* child = g_variant_get_variant(boxed);
            GVariant* properties = g_variant_get_child_value(child, 1);
            const char* label = nullptr;
            if (g_variant_lookup(properties, "label", "&s", &label))
                labels.emplace_back(label);
            g_variant_unref(properties);
            g_variant_unref(child);
            g_variant_unref(boxed);
        }
        g_variant_unref(children);
        g_variant_unref(layout);
        g_variant_unref(reply);
    }
    CloseBus(connection);
    return labels;
}

// The picture the item gives now as its IconPixmap (its first size), as the host would draw
// it: what the game shows where the screen cannot tell, as under a lock screen. "" or why not.
std::string ItemPicture(const std::string& busAddress, pid_t game, TrayPicture* cells)
{
    std::string fault;
    GDBusConnection* connection = ConnectToBus(busAddress, &fault);
    if (connection == nullptr)
        return fault;
    const std::string item = GameItemName(connection, game);
    GError* error = nullptr;
    GVariant* reply = item.empty() ? nullptr
                                   : g_dbus_connection_call_sync(
                                         connection, item.c_str(), "/StatusNotifierItem", "org.freedesktop.DBus.Properties",
                                         "Get", g_variant_new("(ss)", "org.kde.StatusNotifierItem", "IconPixmap"),
                                         G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    fault = item.empty() ? "the game has no item on the bus" : "";
    if (reply == nullptr && fault.empty())
        fault = std::string("IconPixmap: ") + error->message;
    g_clear_error(&error);
    if (reply != nullptr) {
        GVariant* value = nullptr;
        g_variant_get(reply, "(v)", &value);
        GVariant* first = g_variant_is_of_type(value, G_VARIANT_TYPE("a(iiay)")) && g_variant_n_children(value) > 0
                              ? g_variant_get_child_value(value, 0)
                              : nullptr;
        fault = first == nullptr ? "IconPixmap holds no picture" : "";
        if (first != nullptr) {
            ScreenImage image;
            GVariant* bytes = nullptr;
            g_variant_get(first, "(ii@ay)", &image.width, &image.height, &bytes);
            gsize size = 0;
            const auto* argb = static_cast<const uint8_t*>(g_variant_get_fixed_array(bytes, &size, 1));
            // ARGB32 in network byte order, row by row.
            if (image.width < 16 || image.height < 16 ||
                size != static_cast<gsize>(image.width) * static_cast<gsize>(image.height) * 4)
                fault = "IconPixmap's first picture is " + std::to_string(image.width) + " x " +
                        std::to_string(image.height) + " in " + std::to_string(size) + " bytes";
            for (gsize i = 0; fault.empty() && i + 3 < size; i += 4)
                image.pixels.push_back(static_cast<uint32_t>(argb[i + 1]) << 16 |
                                       static_cast<uint32_t>(argb[i + 2]) << 8 | argb[i + 3]);
            if (fault.empty())
                *cells = CellsOf(image, ScreenRect{0, 0, image.width, image.height});
            g_variant_unref(bytes);
            g_variant_unref(first);
        }
        g_variant_unref(value);
        g_variant_unref(reply);
    }
    CloseBus(connection);
    return fault;
}

// Locks the screen as a player's "Lock" does, by the session's screen saver; "" or why not.
std::string LockScreen(const std::string& busAddress)
{
    std::string fault;
    GDBusConnection* connection = ConnectToBus(busAddress, &fault);
    if (connection == nullptr)
        return fault;
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(connection, "org.freedesktop.ScreenSaver", "/ScreenSaver",
                                                  "org.freedesktop.ScreenSaver", "Lock", nullptr, nullptr,
                                                  G_DBUS_CALL_FLAGS_NO_AUTO_START, 10000, nullptr, &error);
    if (reply == nullptr)
        fault = std::string("org.freedesktop.ScreenSaver.Lock: ") + error->message;
    g_clear_error(&error);
    if (reply != nullptr)
        g_variant_unref(reply);
    CloseBus(connection);
    return fault;
}

} // namespace

// The first thing the host draws where the game's icon sits is the game's picture: never
// an empty slot that differs from the panel, nor a placeholder, except the one a host
// draws for every new item before it asks the item anything (its driver says which). What a panel draws beside
// it first is the panel's own: MATE's applet handle as the applet gets its first item, with
// a stray pixel of it inside the icon's square, so a drawing counts once it covers a
// quarter of the square.
TEST_P(HostsTest, FirstPictureIsTheGame)
{
    ASSERT_NO_FATAL_FAILURE(LaunchGame());
    std::vector<ScreenImage> drawings;
    if (!WaitForDrawings(&drawings)) {
        if (!drawings.empty())
            SaveScreen(drawings.front(), "hosts-first-drawing-" + GetParam() + ".ppm");
        FAIL() << "the host showed no game picture (no side panel of the game's silver); its first drawing: "
                  "hosts-first-drawing-" << GetParam() << ".ppm";
    }
    for (const ScreenImage& drawing : drawings) {
        if (ChangedShare(before, drawing, icon) < 0.25)
            continue;
        const TrayPicture cells = CellsOf(drawing, icon);
        if (!ShowsGame(cells))
            SaveScreen(drawing, "hosts-first-drawing-" + GetParam() + ".ppm");
        const std::string placeholder = host->PlaceholderBeforeItem();
        if (!ShowsGame(cells) && !placeholder.empty()) {
            // Drawn before the host asked the game anything: the game's picture is what
            // follows, at once.
            std::cout << GetParam() << " drew a placeholder first (hosts-first-drawing-" << GetParam()
                      << ".ppm): " << placeholder << "\n";
            TrayPicture shown;
            EXPECT_TRUE(WaitForCells(ShowsGame, AT_ONCE, &shown))
                << "after the host's placeholder, no game picture:\n" << CellsText(shown);
            return;
        }
        EXPECT_TRUE(ShowsGame(cells)) << "first drawing at (" << icon.x << ", " << icon.y << "), " << icon.width
                                      << " px (hosts-first-drawing-" << GetParam() << ".ppm):\n" << CellsText(cells);
        return;
    }
    FAIL() << "the game's picture was found, yet no drawing covered a quarter of its square";
}

// At the size the host draws its icons, every cell is one solid block of the game's
// own colour: nothing scaled in between, no blended edges.
TEST_P(HostsTest, EveryCellIsASolidBlock)
{
    ASSERT_NO_FATAL_FAILURE(LaunchAndShowGame());
    std::cout << "host " << GetParam() << " draws the icon at " << icon.width << " px, at (" << icon.x << ", "
              << icon.y << ")\n";
    RecordProperty("icon_size", icon.width);
    // Two equal readings in a row: a frame caught while the host repaints is no verdict.
    ScreenImage previous = Screen();
    for (int i = 0; i < 20; i++) {
        ScreenImage now = Screen();
        if (now.pixels == previous.pixels) {
            EXPECT_EQ(CellFault(now, icon), "") << "icon of " << icon.width << " px at (" << icon.x << ", "
                                                << icon.y << "):\n" << CellsText(CellsOf(now, icon));
            return;
        }
        previous = std::move(now);
        SleepMs(50);
    }
    ADD_FAILURE() << "the icon never held still for two readings";
}

// One wheel notch up or left moves the piece one column left, down or right one right,
// whatever sign the host gives the delta: the host's own, from its row of the wheel table.
TEST_P(HostsTest, WheelMovesOneColumn)
{
    ASSERT_NO_FATAL_FAILURE(LaunchAndShowGame());
    // Where the game follows the pointer, the piece stands at the pointer's band before
    // each notch: a band next to a wall could not let it move both ways.
    const int band = IconCentreX() * 10 / Screen().width;
    if (host->GameHearsPointer()) {
        ASSERT_TRUE(band >= 2 && band <= 7) << "the icon at x " << IconCentreX() << " aims at column " << band
                                            << ", next to the well's wall";
    }
    struct Notch {
        WheelTurn turn;
        const char* name;
        int step;
    };
    const Notch notches[] = {{WheelTurn::Up, "up", -1},
                             {WheelTurn::Down, "down", 1},
                             {WheelTurn::Left, "left", -1},
                             {WheelTurn::Right, "right", 1}};
    for (const Notch& notch : notches) {
        SCOPED_TRACE(std::string("wheel ") + notch.name);
        // A new piece coming in mid-notch spoils the reading: try again with the next one.
        bool measured = false;
        int step = 0;
        TrayPicture was, now;
        for (int attempt = 0; attempt < 3 && !measured; attempt++) {
            ASSERT_TRUE(PieceAtPointer(&was)) << "the piece never stood still under the pointer:\n"
                                              << CellsText(was);
            const int left = PieceLeft(was), bottom = PieceBottom(was);
            host->Wheel(notch.turn, IconCentreX(), IconCentreY());
            WaitForCells([&](const TrayPicture& c) { return PieceLeft(c) != left; }, AT_ONCE, &now);
            // A second step, had the notch made one, shows by now.
            SleepMs(SETTLE);
            now = CellsOf(Screen(), icon);
            step = PieceLeft(now) - left;
            measured = PieceShape(now).size() == 4 && PieceBottom(now) >= bottom;
        }
        ASSERT_TRUE(measured) << "a new piece came in at every try";
        EXPECT_EQ(step, notch.step) << "before:\n" << CellsText(was) << "after:\n" << CellsText(now);
    }
    // The steps come from the host's measured row, not from the rule for unknown hosts,
    // which names the program it does not know.
    EXPECT_EQ(game.CountLines("quadrune: the wheel of '"), 0u)
        << "the host's program is not in the wheel table:" << Tail(game.Lines());
}

// A left click pauses (the icon shows the paused picture) and a second one resumes.
TEST_P(HostsTest, LeftClickPausesAndResumes)
{
    ASSERT_NO_FATAL_FAILURE(LaunchAndShowGame());
    TrayPicture cells;
    host->Click(HostButton::Left, IconCentreX(), IconCentreY());
    EXPECT_TRUE(WaitForCells(ShowsPause, AT_ONCE, &cells)) << "not paused:\n" << CellsText(cells);
    // Two separate clicks, as a person gives them: within GTK's double-click time the
    // second is a double click, and on Waybar the game then stayed paused.
    SleepMs(DOUBLE_CLICK_PASSES);
    host->Click(HostButton::Left, IconCentreX(), IconCentreY());
    EXPECT_TRUE(WaitForCells(ShowsGame, AT_ONCE, &cells)) << "not resumed:\n" << CellsText(cells);
}

// A middle click turns the piece clockwise; a square piece looks the same turned, so the
// case waits for another.
TEST_P(HostsTest, MiddleClickTurns)
{
    ASSERT_NO_FATAL_FAILURE(LaunchAndShowGame());
    const std::set<std::pair<int, int>> square = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    TrayPicture was;
    ASSERT_TRUE(WaitForCells([&](const TrayPicture& c) { return PieceShape(c).size() == 4 && PieceShape(c) != square; },
                             NEXT_PIECE_WAIT, &was))
        << CellsText(was);
    const auto shape = PieceShape(was);
    host->Click(HostButton::Middle, IconCentreX(), IconCentreY());
    TrayPicture now;
    EXPECT_TRUE(WaitForCells([&](const TrayPicture& c) { return PieceShape(c).size() == 4 && PieceShape(c) != shape; },
                             AT_ONCE, &now))
        << "before:\n" << CellsText(was) << "after:\n" << CellsText(now);
}

// The host's menu for the icon opens with "Pause" and ends with "Close Quadrune…"; Pause
// pauses, Close asks the close question, and Yes ends the game.
TEST_P(HostsTest, MenuPausesAndCloses)
{
    if (!HostOffers(GetParam(), ITEM_MENU))
        GTEST_SKIP() << GetParam() << " has no menu of its own for the item (its row in the host table)";
    ASSERT_NO_FATAL_FAILURE(LaunchAndShowGame());
    const std::vector<std::string> labels = MenuLabels(host->BusAddress(), game.Id());
    ASSERT_GE(labels.size(), 2u);
    EXPECT_EQ(labels.front(), "Pause");
    EXPECT_EQ(labels.back(), "Close Quadrune…");
    ASSERT_EQ(host->ChooseMenuEntry(IconCentreX(), IconCentreY(), 0), "");
    TrayPicture cells;
    EXPECT_TRUE(WaitForCells(ShowsPause, AT_ONCE, &cells)) << "Pause did not pause:\n" << CellsText(cells);
    ASSERT_EQ(host->ChooseMenuEntry(IconCentreX(), IconCentreY(), static_cast<int>(labels.size()) - 1), "");
    ASSERT_EQ(host->AnswerCloseQuestion(AT_ONCE * 3), "");
    int code = -1;
    ASSERT_TRUE(game.WaitForExit(EXIT_WAIT, &code)) << "the game still runs after Yes";
    EXPECT_EQ(code, 0) << "the game's last lines:" << Tail(game.Lines());
}

// The desktop shows the close question as the game's, by the game's menu entry: its icon
// in the title bar, its name in the top bar.
TEST_P(HostsTest, TheCloseQuestionIsShownAsTheGames)
{
    if (!HostOffers(GetParam(), ITEM_MENU))
        GTEST_SKIP() << GetParam() << " has no menu of its own for the item (its row in the host table)";
    if (!host->ShowsWindowOwners())
        GTEST_SKIP() << GetParam() << " draws neither title bars nor a top bar with the application's name";
    ASSERT_NO_FATAL_FAILURE(LaunchAndShowGame());
    const std::vector<std::string> labels = MenuLabels(host->BusAddress(), game.Id());
    ASSERT_GE(labels.size(), 2u);
    ASSERT_EQ(host->ChooseMenuEntry(IconCentreX(), IconCentreY(), static_cast<int>(labels.size()) - 1), "");
    // Asserted: on failure the screen is kept with the box on it.
    ASSERT_EQ(host->CloseQuestionShownAsGame(AT_ONCE * 3), "");
    ASSERT_EQ(host->AnswerCloseQuestion(AT_ONCE * 3), "");
    int code = -1;
    ASSERT_TRUE(game.WaitForExit(EXIT_WAIT, &code)) << "the game still runs after Yes";
    EXPECT_EQ(code, 0);
}

// With the desktop's GlobalShortcuts portal the game binds its shortcuts, asked for once
// where the desktop asks (a second start of the game reuses the bind), and the desktop's
// combinations play it: Ctrl+Alt+Super with an arrow moves the piece, with P pauses and
// resumes.
TEST_P(HostsTest, GlobalShortcutsPlayTheGame)
{
    if (!HostOffers(GetParam(), GLOBAL_SHORTCUTS))
        GTEST_SKIP() << GetParam() << " has no GlobalShortcuts portal here (its row in the host table)";
    endsHost = true;
    ASSERT_EQ(host->StartShortcutsPortal(PORTAL_WAIT), "");
    ASSERT_NO_FATAL_FAILURE(WatchActivations());
    ASSERT_NO_FATAL_FAILURE(LaunchAndShowGame());
    if (host->AsksBeforeBinding()) {
        ASSERT_EQ(host->WaitForShortcutsQuestion(BIND_WAIT), "") << "the game's last lines:" << Tail(game.Lines());
        ASSERT_EQ(host->AddShortcuts(AT_ONCE * 3), "");
    }
    const std::string bound = WaitForBoundNotice(BIND_WAIT);
    ASSERT_NE(bound, "") << "no shortcut bound; the game's last lines:" << Tail(game.Lines());
    std::cout << GetParam() << ": " << bound << "\n";
    for (const char* action : {"left: ", "right: ", "turn: ", "drop: ", "pause: ", "close: "})
        EXPECT_NE(bound.find(action), std::string::npos) << action << "is not bound: " << bound;
    EXPECT_EQ(bound.find("no key set"), std::string::npos) << bound;
    std::string fault;
    const std::string held = host->HeldShortcuts(AT_ONCE, &fault);
    std::cout << GetParam() << " keeps:\n" << held;
    EXPECT_EQ(fault, "");
    for (const char* id : {"move-left", "move-right", "turn-clockwise", "drop", "pause", "ask-to-close"})
        EXPECT_NE(held.find(id), std::string::npos) << GetParam() << " keeps no shortcut " << id << ":\n" << held;

    int step = 0, expected = 0;
    TrayPicture was, now;
    ASSERT_NO_FATAL_FAILURE(MoveByShortcut(&step, &expected, &was, &now));
    EXPECT_EQ(step, expected) << "before:\n" << CellsText(was) << "after:\n" << CellsText(now);

    TrayPicture cells;
    ASSERT_TRUE(TypeShortcut({XK_Control_L, XK_Alt_L, XK_Super_L, XK_p})) << "the portal never reported P";
    EXPECT_TRUE(WaitForCells(ShowsPause, AT_ONCE, &cells)) << "not paused:\n" << CellsText(cells);
    ASSERT_TRUE(TypeShortcut({XK_Control_L, XK_Alt_L, XK_Super_L, XK_p})) << "the portal never reported P";
    EXPECT_TRUE(WaitForCells(ShowsGame, AT_ONCE, &cells)) << "not resumed:\n" << CellsText(cells);
    if (!host->AsksBeforeBinding())
        return;

    // The desktop holds the game's shortcuts now: the next start binds them without a word.
    game.Stop();
    ASSERT_NO_FATAL_FAILURE(LaunchAndShowGame());
    const std::string again = WaitForBoundNotice(BIND_WAIT);
    EXPECT_NE(again, "") << "nothing bound at the second start; the game's last lines:" << Tail(game.Lines());
    EXPECT_NE(host->WaitForShortcutsQuestion(NO_QUESTION_WAIT), "") << GetParam() << " asked again";
    ASSERT_NO_FATAL_FAILURE(MoveByShortcut(&step, &expected, &was, &now));
    EXPECT_EQ(step, expected) << "at the second start, before:\n" << CellsText(was) << "after:\n" << CellsText(now);
}

// The screen locked by the desktop pauses the game; a headless desktop does not unlock, so
// the case ends the host.
TEST_P(HostsTest, ScreenLockPauses)
{
    if (!HostOffers(GetParam(), SCREEN_LOCK))
        GTEST_SKIP() << GetParam() << " cannot lock its screen here (its row in the host table)";
    endsHost = true;
    ASSERT_NO_FATAL_FAILURE(LaunchAndShowGame());
    ASSERT_EQ(LockScreen(host->BusAddress()), "");
    TrayPicture cells{};
    std::string fault;
    const long long end = NowMs() + LOCK_WAIT;
    do {
        fault = ItemPicture(host->BusAddress(), game.Id(), &cells);
        if (fault.empty() && ShowsPause(cells))
            break;
        SleepMs(SCREEN_POLL * 10);
    } while (NowMs() < end);
    ASSERT_EQ(fault, "");
    EXPECT_TRUE(ShowsPause(cells)) << "the locked screen did not pause the game:\n" << CellsText(cells);
}

INSTANTIATE_TEST_SUITE_P(Hosts, HostsTest, ::testing::ValuesIn(HostNames(STATUS_NOTIFIER_ITEM)),
                         [](const ::testing::TestParamInfo<std::string>& row) { return HostIdentifier(row.param); });
