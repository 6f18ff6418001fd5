// The Linux program's costs on a private desktop, measured against the floor: a program of
// the bench's own that listens to the same XInput 2 raw events and does nothing
// (linux_bench_listener). In each round nobody, the listener, the game and the listener
// again are run one after the other, in alternating order, each started afresh, warmed up
// the same way and measured the same way:
//   - another program's XTest key round trip, for keys that move the piece and keys the
//     game ignores;
//   - CPU time while the pointer never stops, from /proc/PID/task/*/schedstat (all threads):
//     once jiggling inside one column's band, where the piece stays and only the cost per
//     motion event shows, and once swinging across the screen, where the piece follows
//     and the picture changes at every follow window.
// The listener against itself is the harness's own noise, printed beside each ratio. The
// game's runs also give launch → the panel holding its first picture (and the game's CPU
// time until then, which the machine's load does not stretch); one of them gives
// memory (RSS and PSS) idle, with a box open and after it, and the time from a key to the
// panel holding the new picture.
//
//   linux_bench [program [presses [rounds]]]   program: quadrune (default: this tree's);
//                                              presses, rounds: 0 for the default
//
// Lines starting with "input", "cpu", "memory", "launch" and "refresh" carry the figures;
// scripts/bench.sh reads them into its table. Lines starting with "request" carry what an
// outsized request on the menu costs: its reply, the next Get, the game's peak memory.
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

#include "bench/linux/process_cpu.h"
#include "tests/desktop/child_process.h"
#include "tests/desktop/desktop_session.h"
#include "tests/desktop/tray_host.h"
#include "tests/desktop/x_desktop.h"

namespace {

constexpr int DEFAULT_PRESSES = 150;
constexpr int DEFAULT_ROUNDS = 3;
constexpr int WARM_PRESSES = 20;
constexpr Millis SETTLE_MS = 1000;
constexpr Millis WARM_MOTION_MS = 500;
constexpr Millis MOTION_MS = 8000;
constexpr Millis START_WAIT = 20000;
constexpr Millis BOX_WAIT = 10000;
constexpr int REFRESH_PRESSES = 100;

enum Subject { NOBODY, LISTENER, GAME, LISTENER_AGAIN, SUBJECTS };
const char* const SUBJECT_NAMES[SUBJECTS] = {"nobody", "listener", "game", "listener again"};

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

// How the pointer moves while CPU time is measured.
enum Motion { STILL, IN_BAND, ACROSS, MOTIONS };
const char* const MOTION_NAMES[MOTIONS] = {"still", "inside one band", "across the screen"};

// The pointer moving to and fro for `ms`, one motion event every 2 ms: across the screen,
// or a few pixels inside the middle column's band; or not at all.
void SwingPointer(XDesktop& x, Millis ms, Motion motion = ACROSS)
{
    const long long start = NowMs();
    bool right = false;
    while (NowMs() - start < ms) {
        if (motion == ACROSS)
            x.MovePointerTo(right ? 900 : 100, 384);
        if (motion == IN_BAND)
            x.MovePointerTo(right ? 563 : 557, 384);
        right = !right;
        SleepMs(2);
    }
}

// Rss and Pss of a process, in MB.
struct Memory {
    double rss = 0;
    double pss = 0;
};

Memory ReadMemory(pid_t pid)
{
    Memory m;
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string key;
        double kb = 0;
        fields >> key >> kb;
        if (key == "Rss:")
            m.rss = kb / 1024.0;
        if (key == "Pss:")
            m.pss = kb / 1024.0;
    }
    return m;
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
            times.signalToPicture.push_back(
                static_cast<double>(reading.receivedUs - reading.signalUs) / 1000.0);
        }
        SleepMs(60 + i % 11);   // past the follow throttle, at irregular moments
    }
    return times;
}

void PrintFigures(const char* label, const Figures& f)
{
    std::printf("%s: median %.3f ms, p95 %.3f ms, worst %.3f ms\n", label, f.median, f.p95,
                f.worst);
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
        return g_variant_new(
            "(@ai^as)",
            g_variant_new_fixed_array(G_VARIANT_TYPE_INT32, ids.data(), ids.size(), sizeof(gint32)),
            allProperties);
    }
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("as"));
    for (int i = 0; i < ELEMENTS; i++)
        g_variant_builder_add(&builder, "s", "label");
    const gint32 one = 1;
    return g_variant_new("(@ai@as)",
                         g_variant_new_fixed_array(G_VARIANT_TYPE_INT32, &one, 1, sizeof(gint32)),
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
        std::printf(
            "request GetGroupProperties, a million %s: reply %.1f ms%s, next Get %.1f ms%s, "
            "peak memory %lld MB (was %lld MB)\n",
            names ? "property names" : "ids", static_cast<double>(replied - start) / 1000.0,
            reply == nullptr ? (" (failed: " + error + ")").c_str() : "",
            static_cast<double>(got - replied) / 1000.0, answered ? "" : " (no answer)",
            PeakMemoryKb(game) / 1024, before / 1024);
    }
}

// What a game run measures besides the round trips and CPU.
enum Extras { FIGURES_ONLY = 0, MEMORY_AND_REFRESH = 1, OUTSIZED_REQUESTS = 2 };

struct Samples {
    std::vector<double> moving[SUBJECTS];         // round trips, keys that move the piece
    std::vector<double> ignored[SUBJECTS];        // round trips, keys the game ignores
    std::vector<double> cpu[MOTIONS][SUBJECTS];   // one figure per round
    std::vector<double> launch;                   // launch → first picture held, ms
    std::vector<double> launchCpu;                // the game's CPU time until then, ms
    Memory idle, boxOpen, afterBox;
    RefreshTimes refresh;
};

// What every run shares: the desktop, the panel, the programs and the presses per case.
struct Bench {
    DesktopSession& session;
    XDesktop& x;
    TrayHost& host;
    const std::string program;
    const std::string listener;
    const int presses;

    bool Run(Subject subject, int extras, Samples* samples)
    {
        ChildProcess process;
        if (subject == GAME && !StartGame(process, samples))
            return false;
        if ((subject == LISTENER || subject == LISTENER_AGAIN) &&
            !process.Start({listener}, session.ProgramEnvironment())) {
            std::fprintf(stderr, "linux_bench: cannot start %s\n", listener.c_str());
            return false;
        }
        // The same warm-up for everyone, the pointer back in the middle afterwards.
        SleepMs(SETTLE_MS);
        InputRoundTrips(session.Display(), WARM_PRESSES, XK_F11, XK_F12);
        SwingPointer(x, WARM_MOTION_MS);
        x.MovePointerTo(560, 384);
        Append(&samples->moving[subject],
               InputRoundTrips(session.Display(), presses, XK_Left, XK_Right));
        Append(&samples->ignored[subject],
               InputRoundTrips(session.Display(), presses, XK_F11, XK_F12));
        for (int motion = 0; motion < MOTIONS; motion++) {
            const double before = subject != NOBODY ? ProcessCpuMs(process.Id()) : 0;
            SwingPointer(x, MOTION_MS, static_cast<Motion>(motion));
            if (subject != NOBODY)
                samples->cpu[motion][subject].push_back(ProcessCpuMs(process.Id()) - before);
            x.MovePointerTo(560, 384);
        }
        if (subject == GAME && (extras & MEMORY_AND_REFRESH) != 0) {
            samples->refresh = RefreshToHost(x, host, REFRESH_PRESSES);
            MeasureMemory(process, samples);
        }
        // In a run of their own when there are several: they raise the game's heap.
        if (subject == GAME && (extras & OUTSIZED_REQUESTS) != 0)
            OutsizedRequests(host, process.Id());
        process.Stop();
        return true;
    }

    static void Append(std::vector<double>* to, const std::vector<double>& values)
    {
        to->insert(to->end(), values.begin(), values.end());
    }

    bool StartGame(ChildProcess& game, Samples* samples)
    {
        const int registered = host.Registrations();
        const uint64_t serial = host.Latest().serial;
        const long long start = NowUs();
        IconReading reading;
        if (!game.Start({program}, session.ProgramEnvironment()) ||
            !host.WaitForRegistrations(registered + 1, START_WAIT) ||
            !host.WaitForIcon([](const IconReading& r) { return !r.pixmaps.empty(); }, START_WAIT,
                              serial, &reading)) {
            std::fprintf(stderr, "linux_bench: the game did not come up\n");
            return false;
        }
        samples->launch.push_back(static_cast<double>(reading.receivedUs - start) / 1000.0);
        samples->launchCpu.push_back(ProcessCpuMs(game.Id()));
        return true;
    }

    // Idle, then with the close question open, then after it was answered No.
    void MeasureMemory(ChildProcess& game, Samples* samples)
    {
        SleepMs(SETTLE_MS);
        samples->idle = ReadMemory(game.Id());
        x.TapKey(XK_Escape);
        const XWindow box = x.WaitForWindowTitled("Confirm", BOX_WAIT);
        if (box == 0) {
            std::fprintf(stderr, "linux_bench: the close question did not open\n");
            return;
        }
        SleepMs(SETTLE_MS);
        samples->boxOpen = ReadMemory(game.Id());
        x.AnswerDialog(box, {XK_Return});
        x.WaitForWindowGone(box, BOX_WAIT);
        SleepMs(SETTLE_MS);
        samples->afterBox = ReadMemory(game.Id());
    }
};

void PrintInput(const char* keys, const std::vector<double>* samples)
{
    Figures f[SUBJECTS];
    for (int s = 0; s < SUBJECTS; s++) {
        f[s] = Summarise(samples[s]);
        char label[120];
        std::snprintf(label, sizeof label, "input round trip, %s, %s", keys, SUBJECT_NAMES[s]);
        PrintFigures(label, f[s]);
    }
    if (f[LISTENER].median <= 0 || f[NOBODY].median <= 0)
        return;
    std::printf(
        "input ratio, %s: game / listener median %.2f, p95 %.2f; noise (listener again / listener) "
        "median %.2f, p95 %.2f; listener / nobody median %.2f\n",
        keys, f[GAME].median / f[LISTENER].median, f[GAME].p95 / f[LISTENER].p95,
        f[LISTENER_AGAIN].median / f[LISTENER].median, f[LISTENER_AGAIN].p95 / f[LISTENER].p95,
        f[LISTENER].median / f[NOBODY].median);
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A count from the command line, at least `least`; 0 or no number keeps `fallback`.
int CountOr(const char* text, int least, int fallback)
{
    const int count = std::atoi(text);
    return count <= 0 ? fallback : std::max(least, count);
}

}   // namespace

int main(int argc, char** argv)
{
    const std::string program = argc > 1 ? argv[1] : QUADRUNE_PROGRAM;
    const int presses = argc > 2 ? CountOr(argv[2], 10, DEFAULT_PRESSES) : DEFAULT_PRESSES;
    const int rounds = argc > 3 ? CountOr(argv[3], 1, DEFAULT_ROUNDS) : DEFAULT_ROUNDS;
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
    std::printf("linux_bench: %s, %d presses per case, %d rounds, display %s\n", program.c_str(),
                presses, rounds, session.Display().c_str());

    Bench bench{session, x, host, program, LISTENER_PROGRAM, presses};
    Samples samples;
    for (int round = 0; round < rounds; round++) {
        // Every other round in reverse, so that no one always goes first or follows the game.
        for (int step = 0; step < SUBJECTS; step++) {
            const Subject subject =
                static_cast<Subject>(round % 2 == 0 ? step : SUBJECTS - 1 - step);
            const int extras = (round == 0 ? MEMORY_AND_REFRESH : FIGURES_ONLY) |
                               (round == rounds - 1 ? OUTSIZED_REQUESTS : FIGURES_ONLY);
            if (!bench.Run(subject, extras, &samples))
                return 1;
        }
    }

    // Left and Right move the piece: the game refreshes and the panel fetches each time.
    // F11 and F12 are keys the game hears and ignores: listening alone.
    PrintInput("keys that move the piece", samples.moving);
    PrintInput("keys the game ignores", samples.ignored);
    for (int motion = 0; motion < MOTIONS; motion++) {
        const std::vector<double>* cpu = samples.cpu[motion];
        std::printf(
            "cpu with the pointer %s%s, %d s per run, median of %d runs: listener %.0f ms, "
            "listener again %.0f ms, game %.0f ms\n",
            motion == STILL ? "" : "moving ", MOTION_NAMES[motion], MOTION_MS / 1000, rounds,
            Median(cpu[LISTENER]), Median(cpu[LISTENER_AGAIN]), Median(cpu[GAME]));
        if (motion != STILL)
            std::printf(
                "cpu ratio, pointer moving %s, per round (median, range): game / listener %s; "
                "noise (listener again / listener) %s\n",
                MOTION_NAMES[motion], RatioText(cpu[GAME], cpu[LISTENER]).c_str(),
                RatioText(cpu[LISTENER_AGAIN], cpu[LISTENER]).c_str());
    }
    // What the motion adds to what each one spends with the pointer still: the game's fall
    // steps are not the motion's cost.
    std::vector<double> added[SUBJECTS];
    for (int subject : {LISTENER, GAME, LISTENER_AGAIN})
        for (size_t i = 0; i < samples.cpu[IN_BAND][subject].size(); i++)
            added[subject].push_back(samples.cpu[IN_BAND][subject][i] -
                                     samples.cpu[STILL][subject][i]);
    std::printf(
        "cpu ratio, added by motion inside one band over the pointer still, per round (median, "
        "range): "
        "game / listener %s; noise (listener again / listener) %s\n",
        RatioText(added[GAME], added[LISTENER]).c_str(),
        RatioText(added[LISTENER_AGAIN], added[LISTENER]).c_str());
    std::printf(
        "memory of the game: idle RSS %.1f MB, PSS %.1f MB; box open RSS %.1f MB, PSS %.1f MB; "
        "after the box RSS %.1f MB, PSS %.1f MB\n",
        samples.idle.rss, samples.idle.pss, samples.boxOpen.rss, samples.boxOpen.pss,
        samples.afterBox.rss, samples.afterBox.pss);
    PrintFigures("launch to the panel holding the first picture", Summarise(samples.launch));
    PrintFigures("launch, the game's CPU time until the panel held its picture",
                 Summarise(samples.launchCpu));
    PrintFigures("key to NewIcon", Summarise(samples.refresh.keyToSignal));
    PrintFigures("refresh to host holding the picture", Summarise(samples.refresh.signalToPicture));
    host.Stop();
    return 0;
}
