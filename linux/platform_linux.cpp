// The platform services of the portable code, on Linux.
#include <fcntl.h>
#include <signal.h>
#include <pwd.h>
#include <unistd.h>

#include <glib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/fall_step.h"
#include "core/platform.h"
#include "linux/linux_shell.h"

namespace {

// Windows raises timer intervals below 10 ms to 10 ms; a 0 ms GLib timeout would instead
// starve every other source.
constexpr int MIN_TIMER_MS = 10;
constexpr int RAND_15_BITS = 0x7FFF;

GSource* fallTimer = nullptr;
// The latest pointer reading: where across its monitor, and that monitor's width.
int pointerOffset = 0;
int monitorWidth = 0;

gboolean OnFallTimer(gpointer)
{
    GameTick(nullptr);
    return G_SOURCE_CONTINUE;
}

void ReadPointer()
{
    if (!QueryPointerSpan(&pointerOffset, &monitorWidth)) {
        pointerOffset = 0;
        monitorWidth = 0;   // FollowPointer then leaves the piece where it is
    }
}

}   // namespace

void StopFallTimer()
{
    if (fallTimer == nullptr)
        return;
    g_source_destroy(fallTimer);
    g_source_unref(fallTimer);
    fallTimer = nullptr;
}

// Replacing the timer counts the new interval from now, as SetTimer does.
void SetFallTimer(WindowHandle, int intervalMs)
{
    StopFallTimer();
    const int interval = intervalMs < MIN_TIMER_MS ? MIN_TIMER_MS : intervalMs;
    fallTimer = g_timeout_source_new(static_cast<guint>(interval));
    // Ticks go on under an open box, as WM_TIMER does under a Windows message box.
    g_source_set_can_recurse(fallTimer, TRUE);
    g_source_set_callback(fallTimer, OnFallTimer, nullptr, nullptr);
    g_source_attach(fallTimer, nullptr);
}

// The panel fetches the picture after NewIcon, so the bus is served while the game waits;
// nothing else is: input and ticks are handled afterwards, in order.
void WaitMilliseconds(int ms)
{
    ServeBusOnly(ms);
}

// The generator's high bits: 0 to 32767, as the seam promises.
int RandomNumber()
{
    return (std::rand() >> 16) & RAND_15_BITS;
}

int PointerX()
{
    ReadPointer();
    return pointerOffset;
}

int ScreenWidth()
{
    return monitorWidth;
}

// Each trace is one line on standard error.
void TraceText(const char* text)
{
    const size_t length = std::strlen(text);
    std::fputs(text, stderr);
    if (length == 0 || text[length - 1] != '\n')
        std::fputc('\n', stderr);
    std::fflush(stderr);
}

int ShowMessageBox(const char* text, const char* caption, unsigned style)
{
    return RunMessageDialog(text, caption, style);
}

bool LoginName(char* buffer, uint32_t size)
{
    const passwd* entry = getpwuid(geteuid());
    if (entry == nullptr || entry->pw_name == nullptr || std::strlen(entry->pw_name) >= size)
        return false;
    std::snprintf(buffer, size, "%s", entry->pw_name);
    return true;
}

// A rename is atomic; the folder is synced afterwards so that the new name itself is on
// the disk before the call reports success.
bool MoveFileOver(const char* from, const char* to)
{
    if (std::rename(from, to) != 0)
        return false;
    std::string folder(to);
    const size_t slash = folder.rfind('/');
    folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : folder.substr(0, slash));
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = fsync(fd) == 0;
    const int error = errno;
    close(fd);
    errno = error;
    return synced;
}

// Signal 0 asks only whether the process exists; EPERM means it does, under another user.
bool ProcessIsRunning(int processId)
{
    if (processId <= 0)
        return false;
    return kill(static_cast<pid_t>(processId), 0) == 0 || errno == EPERM;
}
