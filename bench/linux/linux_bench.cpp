// The Linux program's costs on a private desktop: another program's XTest input round trip
// with the game listening against without it, the game's CPU while the pointer never
// stops, the time from a refresh to the panel holding the new picture, and what an
// outsized request on the menu costs: its reply, the next Get, the game's peak memory.
//
//   linux_bench [program [presses]]   program: quadrune of a build tree (default: this tree's)
//
// Lines starting with "input", "cpu" and "refresh" carry the figures; scripts/bench.sh
// reads them into its table. Lines starting with "request" carry the outsized requests'.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/linux/child_process.h"
#include "tests/linux/desktop_session.h"
#include "tests/linux/tray_host.h"
#include "tests/linux/x_desktop.h"

namespace {

constexpr int DEFAULT_PRESSES = 200;
constexpr Millis MOTION_SECONDS_MS = 10000;
constexpr Millis START_WAIT = 20000;

struct Figures {
    double median = 0;
    double p95 = 0;
    double worst = 0;
};

Figures Summarise(std::vector<double> values)
{
    Figures f;
    if (values.empty())
        return f;
    std::sort(values.begin(), values.end());
    f.median = values[values.size() / 2];
    f.p95 = values[std::min(values.size() - 1, values.size() * 95 / 100)];
    f.worst = values.back();
    return f;
}

// A client of its own with a focused window: the time from injecting a key press to its
// KeyPress arriving back, which is what every program on the desktop waits for.
std::vector<double> InputRoundTrips(const std::string& display, int presses, unsigned long first,
                                    unsigned long second)
{
    std::vector<double> times;
    ::Display* d = XOpenDisplay(display.c_str());
    if (d == nullptr)
        return times;
    Window window = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 50, 50, 0, 0, 0);
    XSelectInput(d, window, KeyPressMask | StructureNotifyMask);
    XMapRaised(d, window);
    XEvent event;
    do
        XNextEvent(d, &event);
    while (event.type != MapNotify);
    XSetInputFocus(d, window, RevertToPointerRoot, CurrentTime);
    const KeyCode keys[] = {XKeysymToKeycode(d, first), XKeysymToKeycode(d, second)};
    for (int i = 0; i < presses; i++) {
        const long long start = NowUs();
        XTestFakeKeyEvent(d, keys[i % 2], True, CurrentTime);
        XTestFakeKeyEvent(d, keys[i % 2], False, CurrentTime);
        XFlush(d);
        bool got = false;
        while (!got && NowUs() - start < 2000000) {
            while (XPending(d) > 0 && !got) {
                XNextEvent(d, &event);
                got = event.type == KeyPress;
            }
            if (!got) {
                pollfd p{ConnectionNumber(d), POLLIN, 0};
                poll(&p, 1, 100);
            }
        }
        if (got)
            times.push_back(static_cast<double>(NowUs() - start) / 1000.0);
        SleepMs(5 + i % 7);
    }
    XDestroyWindow(d, window);
    XCloseDisplay(d);
    return times;
}

// User and system time of a process so far, in milliseconds.
double ProcessCpuMs(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t close = text.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; i++) {
        if (i == 14)
            utime = std::atof(field.c_str());
        if (i == 15)
            stime = std::atof(field.c_str());
    }
    return (utime + stime) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The game's CPU over the span, with the pointer swinging between two bands all along
// when `moving`.
double GameCpuMs(XDesktop& x, pid_t game, bool moving)
{
    const double before = ProcessCpuMs(game);
    const long long start = NowMs();
    bool right = false;
    while (NowMs() - start < MOTION_SECONDS_MS) {
        if (moving) {
            x.MovePointerTo(right ? 900 : 100, 384);
            right = !right;
        }
        SleepMs(2);
    }
    return ProcessCpuMs(game) - before;
}

// A key that changes the picture, and the panel's view of what follows: the key to the
// game's NewIcon (the input's way in and the refresh), and NewIcon to the host holding
// the new picture (the refresh to the panel: the signal, Get(IconPixmap) and its reply).
struct RefreshTimes {
    std::vector<double> keyToSignal;
    std::vector<double> signalToPicture;
};

RefreshTimes RefreshToHost(XDesktop& x, TrayHost& host, int presses)
{
    RefreshTimes times;
    for (int i = 0; i < presses; i++) {
        const uint64_t serial = host.Latest().serial;
        const long long sent = NowUs();
        x.TapKey(i % 2 == 0 ? XK_Left : XK_Right);
        IconReading reading;
        if (host.WaitForIcon([](const IconReading&) { return true; }, 2000, serial, &reading) &&
            reading.signalUs != 0) {
            times.keyToSignal.push_back(static_cast<double>(reading.signalUs - sent) / 1000.0);
            times.signalToPicture.push_back(static_cast<double>(reading.receivedUs - reading.signalUs) / 1000.0);
        }
        SleepMs(60 + i % 11);   // past the follow throttle, at irregular moments
    }
    return times;
}

void PrintFigures(const char* label, const Figures& f)
{
    std::printf("%s: median %.3f ms, p95 %.3f ms, worst %.3f ms\n", label, f.median, f.p95, f.worst);
}

long long PeakMemoryKb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atoll(line.c_str() + 6);
    return -1;
}

GVariant* OutsizedRequest(bool names)
{
    constexpr int ELEMENTS = 1000000;
    if (!names) {
        std::vector<gint32> ids(ELEMENTS, 1);
        const char* const allProperties[] = {nullptr};
        return g_variant_new("(@ai^as)",
                             g_variant_new_fixed_array(G_VARIANT_TYPE_INT32, ids.data(), ids.size(), sizeof(gint32)),
                             allProperties);
    }
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("as"));
    for (int i = 0; i < ELEMENTS; i++)
        g_variant_builder_add(&builder, "s", "label");
    const gint32 one = 1;
    return g_variant_new("(@ai@as)", g_variant_new_fixed_array(G_VARIANT_TYPE_INT32, &one, 1, sizeof(gint32)),
                         g_variant_builder_end(&builder));
}

// GetGroupProperties with a million ids, then with a million property names.
void OutsizedRequests(TrayHost& host, pid_t game)
{
    for (bool names : {false, true}) {
        const long long before = PeakMemoryKb(game);
        GVariant* args = OutsizedRequest(names);
        std::string error;
        const long long start = NowUs();
        GVariant* reply = host.Call(true, "GetGroupProperties", args, 120000, &error);
        const long long replied = NowUs();
        const bool answered = host.ItemAnswers(120000);
        const long long got = NowUs();
        if (reply != nullptr)
            g_variant_unref(reply);
        std::printf("request GetGroupProperties, a million %s: reply %.1f ms%s, next Get %.1f ms%s, "
                    "peak memory %lld MB (was %lld MB)\n",
                    names ? "property names" : "ids", static_cast<double>(replied - start) / 1000.0,
                    reply == nullptr ? (" (failed: " + error + ")").c_str() : "",
                    static_cast<double>(got - replied) / 1000.0,
                    answered ? "" : " (no answer)", PeakMemoryKb(game) / 1024, before / 1024);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const std::string program = argc > 1 ? argv[1] : QUADRUNE_PROGRAM;
    const int presses = argc > 2 ? std::max(10, std::atoi(argv[2])) : DEFAULT_PRESSES;
    DesktopSession session;
    std::string error;
    if (!session.Start(&error)) {
        std::fprintf(stderr, "linux_bench: %s\n", error.c_str());
        return 1;
    }
    XDesktop x;
    TrayHost host;
    if (!x.Open(session.Display()) || !host.Start(session.BusAddress(), true, &error)) {
        std::fprintf(stderr, "linux_bench: no desktop or panel: %s\n", error.c_str());
        return 1;
    }
    x.WarpPointerTo(560, 384);
    std::printf("linux_bench: %s, %d presses per case, display %s\n", program.c_str(), presses,
                session.Display().c_str());

    // Left and Right move the piece: the game refreshes and the panel fetches each time.
    // F11 and F12 are keys the game hears and ignores: listening alone.
    Figures alone = Summarise(InputRoundTrips(session.Display(), presses, XK_Left, XK_Right));

    ChildProcess game;
    if (!game.Start({program}, session.ProgramEnvironment()) || !host.WaitForRegistrations(1, START_WAIT) ||
        !host.WaitForIcon([](const IconReading& r) { return !r.pixmaps.empty(); }, START_WAIT)) {
        std::fprintf(stderr, "linux_bench: the game did not come up\n");
        return 1;
    }
    Figures listening = Summarise(InputRoundTrips(session.Display(), presses, XK_Left, XK_Right));
    Figures ignored = Summarise(InputRoundTrips(session.Display(), presses, XK_F11, XK_F12));
    PrintFigures("input round trip, no game", alone);
    PrintFigures("input round trip, game listening", listening);
    PrintFigures("input round trip, game listening, keys it ignores", ignored);
    std::printf("input ratio (game / no game): median %.2f, p95 %.2f; keys it ignores: median %.2f, p95 %.2f\n",
                listening.median / alone.median, listening.p95 / alone.p95, ignored.median / alone.median,
                ignored.p95 / alone.p95);

    RefreshTimes refresh = RefreshToHost(x, host, presses);
    PrintFigures("key to NewIcon", Summarise(refresh.keyToSignal));
    PrintFigures("refresh to host holding the picture", Summarise(refresh.signalToPicture));

    const double idle = GameCpuMs(x, game.Id(), false);
    const double moving = GameCpuMs(x, game.Id(), true);
    std::printf("cpu over %d s: idle %.0f ms, pointer moving %.0f ms (%.1f %% of one core), ratio %.2f\n",
                MOTION_SECONDS_MS / 1000, idle, moving, moving * 100.0 / MOTION_SECONDS_MS,
                idle > 0 ? moving / idle : 0.0);

    OutsizedRequests(host, game.Id());

    game.Stop();
    host.Stop();
    return 0;
}
