// The player's input on Linux: X keys to the game's key codes, scroll notches to columns.
#include "linux/input_rules.h"

#include <X11/keysym.h>
#include <strings.h>

#include <cctype>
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
    // A keypad key sends its digit keysym with Num Lock on and its navigation keysym with it off
    // (5 sends XK_KP_Begin), so both map to one code and the keypad plays the same either way.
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

namespace {

// GTK's accelerator modifiers by the names players know; the rest keep their own.
std::string ModifierName(const std::string& modifier)
{
    if (modifier == "Control" || modifier == "Primary" || modifier == "Ctrl")
        return "Ctrl";
    return modifier;
}

}   // namespace

// Turns "Press <Control><Shift>p" into "Ctrl+Shift+P"; text that does not start with '<' once
// "Press " is off comes back as it is.
std::string ReadableTrigger(const std::string& description)
{
    constexpr char PRESS[] = "Press ";
    std::string text =
        description.rfind(PRESS, 0) == 0 ? description.substr(sizeof PRESS - 1) : description;
    if (text.empty() || text[0] != '<')
        return text;
    std::string readable;
    size_t at = 0;
    while (at < text.size() && text[at] == '<') {
        const size_t end = text.find('>', at);
        // An unclosed '<' drops what was built so far and returns the unprefixed text whole.
        if (end == std::string::npos)
            return text;
        readable += ModifierName(text.substr(at + 1, end - at - 1)) + "+";
        at = end + 1;
    }
    std::string key = text.substr(at);
    // Only a one-character key is raised, so names such as "space" stay; toupper needs the
    // unsigned char cast, as a negative char is undefined there.
    if (key.size() == 1)
        key[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
    return readable + key;
}

int ScrollColumns(int delta, const char* orientation)
{
    // HostScrollColumns compares the orientation only after a nonzero result, so this null check
    // protects it too.
    if (orientation == nullptr ||
        (strcasecmp(orientation, "vertical") != 0 && strcasecmp(orientation, "horizontal") != 0))
        return 0;
    if (delta == 0)
        return 0;
    // |delta| is taken in 64 bits: -INT_MIN does not fit an int.
    const long long size = std::llabs(static_cast<long long>(delta));
    // A delta below one notch still counts as one, for hosts that send 1 per notch; above that the
    // fraction is dropped, so one and a half notches give 1.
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
    // X reports the wheel as buttons 4 to 7: up and left give -1, down and right 1, already in the
    // game's sense.
    case 4:
    case 6: return IconButtonAction{IconClick::Scroll, -1};
    case 5:
    case 7: return IconButtonAction{IconClick::Scroll, 1};
    default: return IconButtonAction{IconClick::Nothing, 0};
    }
}
