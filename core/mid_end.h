// The mid-end: what each front end's events do to the game, written once. A front end
// translates its own events into these calls and draws the picture; nothing more.
#pragma once

#include <cstdint>
#include <string>

#include "core/board.h"
#include "core/platform.h"

// The pointer buttons the game tells apart; every other pointer event is a move.
enum class PointerButton { None, Left, Right };

// Start-up's share of the game, once the window, the icon and the fall timer exist: the
// shape table, the generator seeded from the clock in whole seconds, and the first game.
void StartFirstGame();

// Puts the seal suffix together from its three parts in `block` (SEAL_SUFFIX_SIZE bytes,
// kept for the program's life) and makes it `sealSuffix`; a null block leaves it unset.
void JoinSealSuffix(char* block, const char* first, const char* second, const char* third);

// One key of the player's, by its VKEY code (core/player_keys.h). Every key ends with a
// refresh, also while paused; Yes to Esc's question closes the game.
void GameKey(WindowHandle window, int key);

// One pointer event at `now` on the platform's millisecond counter. Buttons turn the
// piece on every event (not while paused); following the pointer and repainting the icon,
// which costs a whole tray update, run at most once per 51 ms, also while paused.
void PointerEvent(WindowHandle window, PointerButton button, uint32_t now);
// Milliseconds from `now` during which pointer motion moves nothing (the follow throttle
// after the last follow); 0 when the next motion would follow.
uint32_t PointerRestMs(uint32_t now);

// The icon's main click: the score goes to the trace, then the pause toggles. No refresh:
// the icon changes at the next one, at the latest the next fall step. The same holds for
// every pause and close asked for through the icon or its menu.
void TrayClick();

// The icon's wheel, where the tray passes it on: `columns` steps, left negative, as the
// arrow keys move the piece (nothing while paused), and the refresh that ends every key.
void IconScroll(WindowHandle window, int columns);

// The icon's middle click, where the tray passes it on: turns clockwise as the Up key does
// (not while paused), and refreshes as a key does.
void IconTurn(WindowHandle window);

// The icon menu's pause entry: toggles the pause as the icon's click does, without its
// score line; no refresh.
void MenuPause();

// What the icon shows now: the paused art while the game is paused, else the game. Inline,
// so that the icon's drawing links without the game's events.
inline bool IconShowsPausedArt()
{
    return paused != 0;
}

// Whether the icon menu's pause entry offers to resume rather than to pause.
inline bool MenuOffersResume()
{
    return paused != 0;
}

// The game in one line, for a tooltip or a screen reader: "Score 1,230", or "Paused — score
// 1,230" while paused; the score's digits grouped by threes. UTF-8.
std::string GameSummary();

// The player is away: the session was locked or the machine is about to sleep. Pauses as
// the Pause key does (a paused game stays paused) and shows the paused art at once.
// Coming back asks for no call: the game stays paused until the player resumes it.
void PauseWhileAway(WindowHandle window);

// Asks "Are you sure you wish to close Quadrune?" and closes the game on Yes.
void ConfirmClose(WindowHandle window);
