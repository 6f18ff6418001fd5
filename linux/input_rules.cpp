// The player's input on Linux: X keys to the game's key codes, scroll notches to columns.
#include "linux/input_rules.h"

#include <X11/keysym.h>
#include <strings.h>

#include <cstdlib>

int VirtualKeyOf(unsigned long keysym)
{
    switch (keysym) {
    case XK_Pause: return VKEY_PAUSE;
    case XK_Escape: return VKEY_ESCAPE;
    case XK_space: return VKEY_SPACE;
    case XK_Left: return VKEY_LEFT;
    case XK_Up: return VKEY_UP;
    case XK_Right: return VKEY_RIGHT;
    case XK_Down: return VKEY_DOWN;
    case XK_KP_2:
    case XK_KP_Down: return VKEY_NUMPAD2;
    case XK_KP_4:
    case XK_KP_Left: return VKEY_NUMPAD4;
    case XK_KP_5:
    case XK_KP_Begin: return VKEY_NUMPAD5;
    case XK_KP_6:
    case XK_KP_Right: return VKEY_NUMPAD6;
    case XK_KP_8:
    case XK_KP_Up: return VKEY_NUMPAD8;
    default: return 0;
    }
}

int ScrollColumns(int delta, const char* orientation)
{
    if (orientation == nullptr ||
        (strcasecmp(orientation, "vertical") != 0 && strcasecmp(orientation, "horizontal") != 0))
        return 0;
    if (delta == 0)
        return 0;
    // |delta| is taken in 64 bits: -INT_MIN does not fit an int.
    const long long size = std::llabs(static_cast<long long>(delta));
    long long notches = size >= SCROLL_NOTCH ? size / SCROLL_NOTCH : 1;
    if (notches > MAX_SCROLL_COLUMNS)
        notches = MAX_SCROLL_COLUMNS;
    return static_cast<int>(delta < 0 ? -notches : notches);
}

IconButtonAction ActionOfIconButton(unsigned button)
{
    switch (button) {
    case 1: return IconButtonAction{IconClick::Activate, 0};
    case 2: return IconButtonAction{IconClick::SecondaryActivate, 0};
    case 3: return IconButtonAction{IconClick::ContextMenu, 0};
    case 4:
    case 6: return IconButtonAction{IconClick::Scroll, -1};
    case 5:
    case 7: return IconButtonAction{IconClick::Scroll, 1};
    default: return IconButtonAction{IconClick::Nothing, 0};
    }
}
