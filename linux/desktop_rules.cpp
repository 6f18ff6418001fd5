// Pure decisions of the Linux front end: keys, scroll notches, the pointer's monitor,
// icon pixmaps, the score file's place and the login entry.
#include "linux/desktop_rules.h"

#include <X11/keysym.h>
#include <strings.h>

#include <cstdlib>
#include <cstring>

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

bool PositiveScrollIsUp(const char* program)
{
    if (program != nullptr)
        for (const ScrollConvention& host : SCROLL_CONVENTIONS)
            if (std::strcmp(host.program, program) == 0)
                return host.positiveIsUp;
    return true;
}

// The game's own sense: up and left move left, so a host whose positive is up is turned
// round.
int HostScrollColumns(const char* program, int delta, const char* orientation)
{
    const int notches = ScrollColumns(delta, orientation);
    return PositiveScrollIsUp(program) ? -notches : notches;
}

MonitorSpan SpanUnderPointer(int x, int y, const std::vector<MonitorRect>& monitors,
                             int screenWidth)
{
    for (const MonitorRect& m : monitors) {
        if (m.width <= 0 || m.height <= 0)
            continue;
        if (x >= m.x && x - m.x < m.width && y >= m.y && y - m.y < m.height)
            return MonitorSpan{m.x, m.width};
    }
    return MonitorSpan{0, screenWidth};
}

namespace {

// The pixmap's bytes are sized once and written in place: a refresh packs over 5,000
// pixels, and growing the vector pixel by pixel cost more than everything else together.
void PutArgb(uint8_t* at, bool opaque, Colour colour)
{
    if (!opaque) {
        at[0] = at[1] = at[2] = at[3] = 0;
        return;
    }
    at[0] = 255;
    at[1] = colour.r;
    at[2] = colour.g;
    at[3] = colour.b;
}

} // namespace

IconPixmap PixmapOfPicture(const ScaledPicture& picture)
{
    const size_t pixels = static_cast<size_t>(picture.size) * static_cast<size_t>(picture.size);
    IconPixmap pixmap{picture.size, std::vector<uint8_t>(pixels * 4)};
    uint8_t* at = pixmap.argb.data();
    for (size_t i = 0; i < pixels; i++, at += 4)
        PutArgb(at, picture.opaque[i], picture.colour[i]);
    return pixmap;
}

IconPixmap PixmapOfArt(const uint32_t* art, int size, int factor)
{
    return PixmapOfArtIn(art, size, factor, size * factor);
}

IconPixmap PixmapOfArtIn(const uint32_t* art, int size, int factor, int outSize)
{
    const int enlarged = size * factor;
    const int border = (outSize - enlarged) / 2;
    const size_t pixels = static_cast<size_t>(outSize) * static_cast<size_t>(outSize);
    IconPixmap pixmap{outSize, std::vector<uint8_t>(pixels * 4)};
    uint8_t* at = pixmap.argb.data();
    for (int y = 0; y < outSize; y++) {
        for (int x = 0; x < outSize; x++, at += 4) {
            const int ax = x - border, ay = y - border;
            if (ax < 0 || ay < 0 || ax >= enlarged || ay >= enlarged) {
                PutArgb(at, false, Colour{0, 0, 0});
                continue;
            }
            const uint32_t word = art[(ay / factor) * size + ax / factor];
            const Colour colour{static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 8),
                                static_cast<uint8_t>(word)};
            PutArgb(at, (word >> 24) != 0, colour);
        }
    }
    return pixmap;
}

IconBox PictureBoxIn(int width, int height)
{
    const int side = width < height ? width : height;
    if (side <= 0)
        return IconBox{0, 0, 0};
    int size = side < PICTURE_SIZE ? side : side / PICTURE_SIZE * PICTURE_SIZE;
    if (size > MAX_SCALED_SIZE)
        size = MAX_SCALED_SIZE;
    return IconBox{(width - size) / 2, (height - size) / 2, size};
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

// Relative paths in XDG variables are to be ignored, as the XDG base directory rules say.
std::string ScoreFolder(const char* xdgDataHome, const char* home)
{
    if (xdgDataHome != nullptr && xdgDataHome[0] == '/')
        return std::string(xdgDataHome) + "/quadrune";
    return std::string(home != nullptr ? home : "") + "/.local/share/quadrune";
}

std::string AutostartFolder(const char* xdgConfigHome, const char* home)
{
    if (xdgConfigHome != nullptr && xdgConfigHome[0] == '/')
        return std::string(xdgConfigHome) + "/autostart";
    return std::string(home != nullptr ? home : "") + "/.config/autostart";
}

// The game opens no window, so a launch cursor would only spin: StartupNotify=false, as in
// the menu entry.
std::string AutostartEntryText()
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Quadrune\n"
           "Comment=Falling-block puzzle game played in a notification-area icon\n"
           "Exec=quadrune\n"
           "Icon=quadrune\n"
           "Terminal=false\n"
           "StartupNotify=false\n";
}
