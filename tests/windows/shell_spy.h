// Records every record the tray code hands to Shell_NotifyIconA, and passes it on.
#pragma once

#include <windows.h>
// Left out by WIN32_LEAN_AND_MEAN.
#include <shellapi.h>

#include <string>
#include <vector>

#include "picture/picture.h"
#include "tests/windows/win32_support.h"

struct ShellCall {
    DWORD message;
    NOTIFYICONDATAA record;   // as handed over: the bytes beyond cbSize are zero
    bool iconAlive;           // hIcon was a live icon during the call
    TrayPicture picture;      // the icon read back during the call, when it was alive
    std::string pictureProblem;
    int iconSize;             // its width, when it was alive
    IconPixels pixels;        // and its pixels at that size
    BOOL answer;              // what the shell said
};

extern std::vector<ShellCall> shellCalls;

// Redirects the program's import of Shell_NotifyIconA through the recorder; the shell
// still gets every call. Clears the record of calls.
void StartShellSpy();
void StopShellSpy();
