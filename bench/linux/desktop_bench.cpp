// What a moving piece costs the whole desktop: the game played inside a real panel (started
// as the hosts tests start it, on its own Xvfb and bus), against the same desktop with the
// floor, an item of the bench's own (linux_bench_floor_item) that offers one 16 px pixmap
// and changes it as often as the game changed its picture, beside the do-nothing XInput 2
// listener (linux_bench_listener). CPU time is summed over every process of the desktop:
// the game or the floor, the panel's processes, the bus daemon and the X server.
//
// Each round runs the game, then the floor and the floor again, those two in turn first;
// the floors replay the NewIcon moments of that round's game in the same case, a byte down
// a pipe for each: how often the picture changes differs from game to game. Cases: the
// pointer swinging across the screen (the piece follows), and keys that move the piece
// with the pointer still. The floor against itself is the noise. The
// first round also counts the bytes each host fetched per NewIcon, with a monitor on the
// bus in a window of its own (a monitor costs the bus daemon a copy of all it sees).
//
//   linux_desktop_bench [program [rounds [host...]]]   program: quadrune (default: this
//                                                      tree's); rounds: 0 for the default;
//                                                      hosts: xfce4-panel lxqt-panel
//
// Lines starting with "desktop" carry the figures; scripts/bench.sh reads them.
#include <X11/keysym.h>
#include <gio/gio.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bench/linux/process_cpu.h"
#include "tests/desktop/child_process.h"
#include "tests/desktop/x_desktop.h"
#include "tests/hosts/wayland_tools.h"
#include "tests/hosts/x11_host.h"

namespace {

constexpr int DEFAULT_ROUNDS = 3;
constexpr Millis HOST_START_WAIT = 60000;
constexpr Millis ITEM_WAIT = 20000;
constexpr Millis SETTLE_MS = 1000;
constexpr Millis WARM_MS = 500;
constexpr Millis CASE_MS = 8000;
constexpr Millis BYTES_MS = 3000;
constexpr Millis KEY_EVERY_MS = 25;
constexpr Millis MOTION_EVERY_MS = 2;

enum Case { SWING, KEYS, CASES };
const char* const CASE_NAMES[CASES] = {"pointer swinging across the screen",
                                       "keys moving the piece"};
enum Subject { GAME, FLOOR, FLOOR_AGAIN, SUBJECTS };
const char* const SUBJECT_NAMES[SUBJECTS] = {"game", "floor item", "floor item again"};

struct HostMaker {
    const char* name;
    std::unique_ptr<HostDriver> (*make)();
};
const HostMaker HOST_MAKERS[] = {
    {"xfce4-panel", MakeXfcePanel},
    {"lxqt-panel", MakeLxqtPanel},
    {"mate-panel", MakeMatePanel},
    {"plasma-x11", MakePlasmaX11},
};

// Where the CPU time of one case went, in ms.
struct Spent {
    double subject = 0;   // the game, or the floor item and the listener
    double panel = 0;
    double bus = 0;
    double xServer = 0;
    double Total() const { return subject + panel + bus + xServer; }
};

using CpuSnapshot = std::map<pid_t, double>;

CpuSnapshot DesktopCpu()
{
    CpuSnapshot cpu;
    for (pid_t pid : DescendantsOf(getpid())) {
        const double ms = ProcessCpuMs(pid);
        if (ms >= 0)
            cpu[pid] = ms;
    }
    return cpu;
}

// What every process of the desktop spent between the two snapshots; one started in
// between counts all it spent.
Spent SpentBetween(const CpuSnapshot& before, const CpuSnapshot& after,
                   const std::vector<pid_t>& subject)
{
    Spent spent;
    for (const auto& [pid, ms] : after) {
        const auto earlier = before.find(pid);
        const double used = ms - (earlier == before.end() ? 0 : earlier->second);
        const std::string name = ProcessName(pid);
        if (std::find(subject.begin(), subject.end(), pid) != subject.end())
            spent.subject += used;
        else if (name == "Xvfb")
            spent.xServer += used;
        else if (name == "dbus-daemon")
            spent.bus += used;
        else
            spent.panel += used;
    }
    return spent;
}

GVariant* CallBus(GDBusConnection* bus, const char* method, GVariant* args)
{
    return g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                       "org.freedesktop.DBus", method, args, nullptr,
                                       G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
}

std::string UniqueNameOf(GDBusConnection* bus, const std::string& name)
{
    GVariant* reply = CallBus(bus, "GetNameOwner", g_variant_new("(s)", name.c_str()));
    if (reply == nullptr)
        return "";
    const char* owner = nullptr;
    g_variant_get(reply, "(&s)", &owner);
    const std::string unique = owner;
    g_variant_unref(reply);
    return unique;
}

// The program behind a bus name, as the game tells hosts apart: its executable's file name.
std::string ProgramOf(GDBusConnection* bus, const std::string& name)
{
    GVariant* reply =
        CallBus(bus, "GetConnectionUnixProcessID", g_variant_new("(s)", name.c_str()));
    if (reply == nullptr)
        return name;
    guint32 pid = 0;
    g_variant_get(reply, "(u)", &pid);
    g_variant_unref(reply);
    gchar* exe = g_file_read_link(("/proc/" + std::to_string(pid) + "/exe").c_str(), nullptr);
    if (exe == nullptr)
        return name;
    gchar* base = g_path_get_basename(exe);
    const std::string program = base;
    g_free(base);
    g_free(exe);
    return program;
}

// Whether the watcher lists the item of the process `pid`, by its name or its owner.
bool WatcherListsItem(GDBusConnection* bus, pid_t pid)
{
    const std::string name = "org.kde.StatusNotifierItem-" + std::to_string(pid) + "-1";
    const std::string owner = UniqueNameOf(bus, name);
    if (owner.empty())
        return false;
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
        "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", "org.kde.StatusNotifierWatcher", "RegisteredStatusNotifierItems"),
        G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    if (reply == nullptr)
        return false;
    GVariant* items = nullptr;
    g_variant_get(reply, "(v)", &items);
    bool listed = false;
    if (g_variant_is_of_type(items, G_VARIANT_TYPE("as"))) {
        for (gsize i = 0; i < g_variant_n_children(items) && !listed; i++) {
            const char* item = nullptr;
            g_variant_get_child(items, i, "&s", &item);
            const std::string text = item;
            listed = text.find(name) != std::string::npos || text.find(owner) != std::string::npos;
        }
    }
    g_variant_unref(items);
    g_variant_unref(reply);
    return listed;
}

// NewIcon signals heard on a connection of the bench's own, with their moments; counted on
// GDBus's worker thread as they come.
struct NewIconClock {
    std::mutex lock;
    std::vector<long long> momentsUs;

    static GDBusMessage* Filter(GDBusConnection*, GDBusMessage* message, gboolean incoming,
                                gpointer self)
    {
        if (incoming && g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_SIGNAL &&
            g_strcmp0(g_dbus_message_get_member(message), "NewIcon") == 0) {
            auto* clock = static_cast<NewIconClock*>(self);
            std::lock_guard<std::mutex> hold(clock->lock);
            clock->momentsUs.push_back(NowUs());
        }
        return message;
    }
    std::vector<long long> Take()
    {
        std::lock_guard<std::mutex> hold(lock);
        std::vector<long long> moments;
        moments.swap(momentsUs);
        return moments;
    }
};

// A monitor of the bus: NewIcon signals and the bytes of the item's replies, by whom they
// went to.
struct ReplyMonitor {
    std::mutex lock;
    int newIcons = 0;
    std::map<std::string, long long> bytesTo;

    static GDBusMessage* Filter(GDBusConnection*, GDBusMessage* message, gboolean incoming,
                                gpointer self)
    {
        if (!incoming)
            return message;
        auto* monitor = static_cast<ReplyMonitor*>(self);
        std::lock_guard<std::mutex> hold(monitor->lock);
        const GDBusMessageType type = g_dbus_message_get_message_type(message);
        if (type == G_DBUS_MESSAGE_TYPE_SIGNAL &&
            g_strcmp0(g_dbus_message_get_member(message), "NewIcon") == 0)
            monitor->newIcons++;
        if (type == G_DBUS_MESSAGE_TYPE_METHOD_RETURN &&
            g_dbus_message_get_destination(message) != nullptr) {
            GVariant* body = g_dbus_message_get_body(message);
            monitor->bytesTo[g_dbus_message_get_destination(message)] +=
                body == nullptr ? 0 : static_cast<long long>(g_variant_get_size(body));
        }
        return message;
    }
};

struct Samples {
    std::vector<Spent> spent[CASES][SUBJECTS];   // one per round
    std::vector<int> newIcons[CASES][SUBJECTS];
    std::string bytes[SUBJECTS];   // the first round's bytes per NewIcon
};

struct DesktopBench {
    HostDriver& host;
    XDesktop& x;
    GDBusConnection* bus;
    NewIconClock& clock;
    const std::string program;
    // The NewIcon moments of this round's game in each case, from its start, for the floors
    // to replay.
    std::vector<long long> replay[CASES];

    // The pointer swinging or the keys tapping for `ms`; the floor item, when `floor` is a
    // pipe to it, told to change at the moments of `moments`.
    void Play(Case what, Millis ms, int floor, const std::vector<long long>& moments)
    {
        const long long start = NowUs();
        size_t next = 0;
        long long lastKeyUs = 0;
        bool right = false;
        bool keyRight = false;
        for (long long now = start; now - start < ms * 1000LL; now = NowUs()) {
            while (floor != -1 && next < moments.size() && moments[next] <= now - start) {
                const char change = 1;
                if (write(floor, &change, 1) != 1)
                    break;
                next++;
            }
            if (what == SWING) {
                x.MovePointerTo(right ? 900 : 100, 384);
                right = !right;
            } else if (now - lastKeyUs >= KEY_EVERY_MS * 1000LL) {
                x.TapKey(keyRight ? XK_Right : XK_Left);
                keyRight = !keyRight;
                lastKeyUs = now;
            }
            SleepMs(MOTION_EVERY_MS);
        }
    }

    bool Run(Subject subject, bool countBytes, Samples* samples)
    {
        ChildProcess item;
        ChildProcess listener;
        const Environment environment = host.GameEnvironment();
        const bool game = subject == GAME;
        int changes[2] = {-1, -1};
        if (!game && pipe2(changes, O_CLOEXEC) != 0)
            return false;
        const bool started = game ? item.Start({program}, environment)
                                  : item.Start({FLOOR_PROGRAM, std::to_string(changes[0])},
                                               environment, changes[0]) &&
                                        listener.Start({LISTENER_PROGRAM}, environment);
        if (changes[0] != -1)
            close(changes[0]);
        const bool ran =
            started && Measure(subject, item, listener, changes[1], countBytes, samples);
        if (changes[1] != -1)
            close(changes[1]);
        listener.Stop();
        item.Stop();
        SleepMs(SETTLE_MS);
        if (!started)
            std::fprintf(stderr, "linux_desktop_bench: cannot start the %s\n",
                         SUBJECT_NAMES[subject]);
        return ran;
    }

    bool Measure(Subject subject, ChildProcess& item, ChildProcess& listener, int floor,
                 bool countBytes, Samples* samples)
    {
        const bool game = subject == GAME;
        const long long end = NowMs() + ITEM_WAIT;
        while (!WatcherListsItem(bus, item.Id()) && NowMs() < end)
            SleepMs(100);
        if (!WatcherListsItem(bus, item.Id())) {
            std::fprintf(stderr, "linux_desktop_bench: %s did not show the %s\n",
                         host.Name().c_str(), SUBJECT_NAMES[subject]);
            return false;
        }
        SleepMs(SETTLE_MS);
        Play(SWING, WARM_MS, -1, {});
        x.MovePointerTo(560, 384);
        SleepMs(SETTLE_MS);
        const std::vector<pid_t> subjectPids =
            game ? std::vector<pid_t>{item.Id()} : std::vector<pid_t>{item.Id(), listener.Id()};
        for (int c = 0; c < CASES; c++) {
            const Case what = static_cast<Case>(c);
            clock.Take();
            const long long start = NowUs();
            const CpuSnapshot before = DesktopCpu();
            Play(what, CASE_MS, floor, replay[c]);
            const CpuSnapshot after = DesktopCpu();
            std::vector<long long> moments = clock.Take();
            for (long long& moment : moments)
                moment -= start;
            samples->spent[c][subject].push_back(SpentBetween(before, after, subjectPids));
            samples->newIcons[c][subject].push_back(static_cast<int>(moments.size()));
            if (game)
                replay[c] = moments;
            x.MovePointerTo(560, 384);
            SleepMs(SETTLE_MS);
        }
        if (countBytes)
            samples->bytes[subject] = BytesPerNewIcon(item.Id(), floor);
        return true;
    }

    // The bytes of the item's replies per NewIcon, by the program they went to, while the
    // pointer swings.
    std::string BytesPerNewIcon(pid_t item, int floor)
    {
        const std::string owner =
            UniqueNameOf(bus, "org.kde.StatusNotifierItem-" + std::to_string(item) + "-1");
        if (owner.empty())
            return "n/a";
        std::string fault;
        GDBusConnection* monitor = ConnectToBus(host.BusAddress(), &fault);
        if (monitor == nullptr)
            return "n/a: " + fault;
        ReplyMonitor seen;
        const guint filter =
            g_dbus_connection_add_filter(monitor, ReplyMonitor::Filter, &seen, nullptr);
        const std::string replies = "type='method_return',sender='" + owner + "'";
        const char* rules[] = {"type='signal',member='NewIcon'", replies.c_str(), nullptr};
        GVariant* reply = g_dbus_connection_call_sync(
            monitor, "org.freedesktop.DBus", "/org/freedesktop/DBus",
            "org.freedesktop.DBus.Monitoring", "BecomeMonitor", g_variant_new("(^asu)", rules, 0u),
            nullptr, G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
        std::string text = "n/a";
        if (reply != nullptr) {
            g_variant_unref(reply);
            Play(SWING, BYTES_MS, floor, replay[SWING]);
            x.MovePointerTo(560, 384);
            SleepMs(SETTLE_MS);
            std::lock_guard<std::mutex> hold(seen.lock);
            long long all = 0;
            std::string each;
            for (const auto& [to, bytes] : seen.bytesTo) {
                // Empty replies: the answers to the panel's clicks and registrations.
                if (bytes == 0)
                    continue;
                all += bytes;
                each += (each.empty() ? "" : ", ") + ProgramOf(bus, to) + " " +
                        std::to_string(seen.newIcons > 0 ? bytes / seen.newIcons : 0) + " B";
            }
            text = std::to_string(seen.newIcons > 0 ? all / seen.newIcons : 0) + " B (" +
                   std::to_string(seen.newIcons) + " NewIcon; " +
                   (each.empty() ? "no replies" : each) + ")";
        }
        g_dbus_connection_remove_filter(monitor, filter);
        CloseBus(monitor);
        return text;
    }
};

template <typename T>
T MedianOf(std::vector<T> values)
{
    if (values.empty())
        return T{};
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::vector<double> Totals(const std::vector<Spent>& spent)
{
    std::vector<double> totals;
    for (const Spent& s : spent)
        totals.push_back(s.Total());
    return totals;
}

// The run whose total is the median, with its parts.
std::string SpentText(const std::vector<Spent>& spent)
{
    if (spent.empty())
        return "n/a";
    std::vector<Spent> sorted = spent;
    std::sort(sorted.begin(), sorted.end(),
              [](const Spent& a, const Spent& b) { return a.Total() < b.Total(); });
    const Spent& s = sorted[sorted.size() / 2];
    char text[200];
    std::snprintf(text, sizeof text, "%.0f ms (item %.0f, panel %.0f, bus %.0f, X server %.0f)",
                  s.Total(), s.subject, s.panel, s.bus, s.xServer);
    return text;
}

void Print(const std::string& hostName, const Samples& samples)
{
    for (int c = 0; c < CASES; c++) {
        const auto& spent = samples.spent[c];
        std::printf(
            "desktop cpu, %s, %s, per round (median, range): game / floor item %s; noise (floor "
            "item "
            "again / floor item) %s\n",
            hostName.c_str(), CASE_NAMES[c],
            RatioText(Totals(spent[GAME]), Totals(spent[FLOOR])).c_str(),
            RatioText(Totals(spent[FLOOR_AGAIN]), Totals(spent[FLOOR])).c_str());
        std::printf(
            "desktop cpu, %s, %s, %d s per run, median: game %s; floor item %s; floor item again "
            "%s; "
            "NewIcon per run: game %d, floor item %d\n",
            hostName.c_str(), CASE_NAMES[c], CASE_MS / 1000, SpentText(spent[GAME]).c_str(),
            SpentText(spent[FLOOR]).c_str(), SpentText(spent[FLOOR_AGAIN]).c_str(),
            MedianOf(samples.newIcons[c][GAME]), MedianOf(samples.newIcons[c][FLOOR]));
    }
    std::printf("desktop bytes per NewIcon, %s: game %s; floor item %s\n", hostName.c_str(),
                samples.bytes[GAME].c_str(), samples.bytes[FLOOR].c_str());
}

bool BenchHost(const HostMaker& maker, const std::string& program, int rounds)
{
    std::unique_ptr<HostDriver> host = maker.make();
    const std::string fault = host->Start(HOST_START_WAIT);
    if (!fault.empty()) {
        std::fprintf(stderr, "linux_desktop_bench: %s\n", fault.c_str());
        return false;
    }
    std::string display;
    for (const std::string& setting : host->GameEnvironment())
        if (setting.rfind("DISPLAY=", 0) == 0)
            display = setting.substr(8);
    XDesktop x;
    std::string busFault;
    GDBusConnection* bus = ConnectToBus(host->BusAddress(), &busFault);
    if (!x.Open(display) || bus == nullptr) {
        std::fprintf(stderr, "linux_desktop_bench: cannot open %s's display or bus %s\n",
                     maker.name, busFault.c_str());
        return false;
    }
    NewIconClock clock;
    g_dbus_connection_add_filter(bus, NewIconClock::Filter, &clock, nullptr);
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "AddMatch",
        g_variant_new("(s)",
                      "type='signal',interface='org.kde.StatusNotifierItem',member='NewIcon'"),
        nullptr, G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    if (reply != nullptr)
        g_variant_unref(reply);
    x.WarpPointerTo(560, 384);
    std::printf("linux_desktop_bench: %s %s, %d rounds\n", host->Name().c_str(),
                host->Version().c_str(), rounds);
    std::fflush(stdout);

    DesktopBench bench{*host, x, bus, clock, program, {}};
    Samples samples;
    bool ok = true;
    for (int round = 0; round < rounds && ok; round++)
        for (int step = 0; step < SUBJECTS && ok; step++) {
            const Subject floors[] = {round % 2 == 0 ? FLOOR : FLOOR_AGAIN,
                                      round % 2 == 0 ? FLOOR_AGAIN : FLOOR};
            const Subject subject = step == 0 ? GAME : floors[step - 1];
            ok = bench.Run(subject, round == 0 && subject != FLOOR_AGAIN, &samples);
        }
    if (ok)
        Print(host->Name(), samples);
    CloseBus(bus);
    x.Close();
    host->Stop();
    return ok;
}

}   // namespace

int main(int argc, char** argv)
{
    const std::string program = argc > 1 && argv[1][0] != '\0' ? argv[1] : QUADRUNE_PROGRAM;
    const int rounds = argc > 2 && std::atoi(argv[2]) > 0 ? std::atoi(argv[2]) : DEFAULT_ROUNDS;
    // A floor item that ended must fail its run, not end the bench at its next write.
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> hosts;
    for (int i = 3; i < argc; i++)
        hosts.emplace_back(argv[i]);
    if (hosts.empty())
        hosts = {"xfce4-panel", "lxqt-panel"};
    std::printf("linux_desktop_bench: %s, %d rounds, cases of %d s\n", program.c_str(), rounds,
                CASE_MS / 1000);
    int failed = 0;
    for (const std::string& name : hosts) {
        const auto maker = std::find_if(std::begin(HOST_MAKERS), std::end(HOST_MAKERS),
                                        [&](const HostMaker& m) { return name == m.name; });
        if (maker == std::end(HOST_MAKERS)) {
            std::fprintf(stderr, "linux_desktop_bench: no panel named %s\n", name.c_str());
            failed++;
        } else if (!BenchHost(*maker, program, rounds)) {
            failed++;
        }
        std::fflush(stdout);
    }
    return failed == 0 ? 0 : 1;
}
