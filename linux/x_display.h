// The program's one connection to the X display, shared by the global input and the X11
// system tray's icon, and the one main-loop source that reads it (Xlib).
#pragma once

#include <X11/Xlib.h>

// Null without a display, before OpenXDisplay and after CloseXDisplay.
extern Display* xDisplay;

// Opens the display DISPLAY names and reads it from the main loop from then on; false
// without one.
bool OpenXDisplay();
void CloseXDisplay();

// ---- what the source hands out, event by event in the order the server sent them ----
// The input's (input_x11.cpp): true when the event was the input's. Raw motions waiting
// in a row may be held back and count as one.
bool TakeInputEvent(XEvent& event);
// Called once the source has handed out every queued event: a motion held back is due.
void FinishInputEvents();
// The X11 system tray's icon's (xembed_icon.cpp): every event the input did not take.
void TakeTrayEvent(const XEvent& event);
