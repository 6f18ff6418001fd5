// Away from the desk: a locked session or a machine going to sleep pauses the game.
#include <windows.h>
// After <windows.h>, which it builds on.
#include <wtsapi32.h>

#include "core/moves.h"
#include "core/platform.h"
#include "windows/shell.h"

namespace {

// As the Pause key does, the paused icon shows at once. Coming back resumes nothing:
// the player resumes when ready.
void PauseWhileAway(HWND hwnd)
{
    PauseGame();
    RefreshTrayIcon(hwnd);
}

}   // namespace

// Lock and unlock arrive as WM_WTSSESSION_CHANGE only once the window has asked for them.
void WatchSessionChanges(HWND hwnd)
{
    WTSRegisterSessionNotification(hwnd, NOTIFY_FOR_THIS_SESSION);
}

void StopWatchingSessionChanges(HWND hwnd)
{
    WTSUnRegisterSessionNotification(hwnd);
}

LRESULT OnSessionChange(HWND hwnd, WPARAM event)
{
    if (event == WTS_SESSION_LOCK)
        PauseWhileAway(hwnd);
    return 0;
}

// TRUE grants the requests of older systems that still ask before a suspend.
LRESULT OnPowerBroadcast(HWND hwnd, WPARAM event)
{
    if (event == PBT_APMSUSPEND)
        PauseWhileAway(hwnd);
    return TRUE;
}
