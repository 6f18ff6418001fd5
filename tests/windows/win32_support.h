// Win32 test helpers: icons read back as pictures, a live GDI object count, a hidden window.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "picture/picture.h"

// An icon of `size` x `size` read back: colours top-down, and which pixels the mask makes
// opaque. `problem` is empty when it is a colour icon of that size whose mask is pure
// black and white.
struct IconPixels {
    std::vector<Colour> colour;
    std::vector<bool> opaque;
};
IconPixels ReadIconPixels(HICON icon, int size, std::string& problem);

// The icon's colour and mask read back with GetIconInfo and GetDIBits. `problem` is
// empty when the icon is a 16x16 colour icon with a pure black-and-white mask.
TrayPicture ReadIcon(HICON icon, std::string& problem);

// Number of the process's live GDI objects. GetGuiResources where it answers; under Wine,
// which answers 0, every slot of the GDI handle table is asked whether it holds an
// object: the table looks a handle up by its low 16 bits when the high 16 are zero.
int LiveGdiObjects();

// A hidden top-level window of its own class, like the game's.
HWND CreateTestWindow();

// The width of the icon's image; 0 when it cannot be read.
int IconSize(HICON icon);

// True while `icon` is a live icon handle.
bool IconIsAlive(HICON icon);
