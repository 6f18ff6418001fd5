// Away from the desk: a locked session or a machine going to sleep pauses the game.
#include <windows.h>
// After <windows.h>, which it builds on.
#include <wtsapi32.h>

#include "core/mid_end.h"
#include "windows/shell.h"

// Lock and unlock arrive as WM_WTSSESSION_CHANGE only once the window has asked for them.
void WatchSessionChanges(HWND hwnd)
{
    WTSRegisterSessionNotification(hwnd, NOTIFY_FOR_THIS_SESSION);
}

void StopWatchingSessionChanges(HWND hwnd)
{
    WTSUnRegisterSessionNotification(hwnd);
}

// Unlock and resume call nothing: the player resumes when ready.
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
