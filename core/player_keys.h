// What each of the player's keys does, on every platform.
#pragma once

// Keys are named by their Windows virtual-key codes; other platforms map their own key
// codes to these.
constexpr int VKEY_PAUSE = 0x13;
constexpr int VKEY_ESCAPE = 0x1B;
constexpr int VKEY_SPACE = 0x20;
constexpr int VKEY_LEFT = 0x25;
constexpr int VKEY_UP = 0x26;
constexpr int VKEY_RIGHT = 0x27;
constexpr int VKEY_DOWN = 0x28;
constexpr int VKEY_NUMPAD2 = 0x62;
constexpr int VKEY_NUMPAD4 = 0x64;
constexpr int VKEY_NUMPAD5 = 0x65;
constexpr int VKEY_NUMPAD6 = 0x66;
constexpr int VKEY_NUMPAD8 = 0x68;

// Runs the steps of one key press and answers true when it was Esc and the player chose to
// close; the caller closes the game and refreshes the icon, as after every key.
bool PlayKey(int key);
