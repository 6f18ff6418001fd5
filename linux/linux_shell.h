// The Linux program's own parts and how they call each other (GLib, GIO; no X or GTK).
#pragma once

#include <gio/gio.h>

#include <string>

#include "linux/icon_pixmaps.h"

// ---- start-up and the main loop (main.cpp) ----
// Ends the program: gameEnding is set, so no further box opens; open boxes close, the
// main loop returns, and main exits with 0.
void QuitGame();

// ---- the command line (command_line.cpp) ----
constexpr int GO_ON = -1;
// Answers --help and --version on standard output, anything else with the usage on
// standard error: the exit code, or GO_ON when there are no arguments.
int TakeCommandLine(int argc, char** argv);

// ---- the game's events (game_events.cpp) ----
// A key pressed (or repeated), as the Windows virtual-key code it stands for.
void OnGameKey(int virtualKey);
// A pointer event: 1 or 3 for those buttons pressed, 0 for motion or any other button.
void OnPointerEvent(int button);
// Milliseconds from now during which pointer motion would move nothing; 0 when the next
// motion would move the piece.
unsigned PointerRestNowMs();
// What the tray item and its menu ask for. They are answered on the bus at once and run
// from the main loop later, in arrival order, so that a box they open never holds a reply
// and a landing's waits never run them. `activationToken`, a host's token for the click
// (empty without one), goes to the first box the action opens and is dropped after it.
enum class ItemAction { Activate, ContextMenu, SecondaryActivate, Scroll, MenuPause, MenuClose };
void QueueItemAction(ItemAction action, int columns, const std::string& activationToken = "");
// A key that came over the bus (a desktop's shortcut), run from the main loop as the item's
// actions are: never inside a landing's waits, which serve the bus alone.
void QueueGameKey(int virtualKey);

// ---- the bus's own context (bus_loop.cpp) ----
// Every bus object, name watch and call reply lives on this context. The main loop serves
// it all the time; a landing's waits serve it alone, so the panel can fetch the flashing
// picture while no game input and no fall tick is handled.
extern GMainContext* busContext;
void AttachBusContext();
void ServeBusOnly(int ms);
// Asks the bus synchronously for a well-known name without queueing for it: true when
// this connection owns the name afterwards, false when another does or the bus refused.
bool TakeBusName(GDBusConnection* connection, const char* name);

// ---- the holder of the one-copy name (name_holder.cpp) ----
// When `name` could not be taken: "already running" and 0 for a copy of the game; for any
// other holder a line naming its process, and 1.
int AnswerNameHeld(GDBusConnection* connection, const char* name);

// ---- the icon (tray_icon.cpp) ----
// RefreshTrayIcon decides what the icon shows and hands each change to the tray item, the
// X11 system tray's icon and the menu.
// Whether a first picture has been decided.
bool IconPictureReady();
// The picture shown now at `size` pixels: the game's in whole cells, or the paused art.
IconPixmap ShownIconPixmap(int size);

// ---- the tray item (tray_item.cpp) and its menu (tray_menu.cpp) ----
// Takes the item's name, puts the item on the bus and registers with the watcher whenever
// one appears; while none is there, the X11 system tray's icon is wanted. Call with
// busContext as the thread's default context.
bool StartTrayItem(GDBusConnection* connection);
void StopTrayItem();
// Offers hosts the picture shown now.
void ShowItemIcon();
// Offers hosts the game in one line (GameSummary) as the tooltip and the icon's accessible
// description; a text they already have is not offered again.
void ShowItemSummary(const std::string& summary);
bool RegisterTrayMenu(GDBusConnection* connection);
void UnregisterTrayMenu();
// The token a host gave with ProvideXdgActivationToken before its click, handed over once:
// the item's and the menu's next action takes it, and it is then gone.
std::string TakeActivationToken();
// Shows "Pause" or "Resume" as the game now stands.
void SyncMenuLabel();

// ---- notices (notices.cpp) ----
// One notice, on standard error (after "quadrune: ") and, where the desktop has a
// notification service, as a notification that replaces the last one the game showed
// there, of this start or an earlier one.
void TellUser(const char* text);
// Notifications go over the item's connection while it is on the bus.
void StartNotices(GDBusConnection* connection);
void StopNotices();

// ---- starting at login (autostart.cpp) ----
// Whether the session would start the game at login: a file at the entry's name, read
// through a link.
bool AutostartEnabled();
// Writes the entry when nothing is at its name and removes it when it is a file; anything
// else there (a link, a folder) is told to the player and left alone, as is any failure.
void ToggleAutostart();
// At start: an entry the game wrote whose program is gone is written again for this one.
void MendAutostart();

// ---- away from the desk (session_events.cpp) ----
// Pauses the game as the Pause key does when the screen locks or the machine is about to
// sleep: the screen savers' ActiveChanged on the session bus, logind's PrepareForSleep and the
// game's own session's Lock and LockedHint on the system bus, each taken from its service's
// owner alone. Nothing is said where a service is missing. Call from the main context.
void StartSessionEvents(GDBusConnection* sessionBus);
void StopSessionEvents();

// ---- the X display (x_display.cpp) ----
// A lost X connection (the server ended) is told on standard error and ends the program
// with 1; installed on every display connection's behalf, after GTK's own handler.
void WatchDisplayLoss();

// ---- the icon in an X11 system tray (xembed_icon.cpp) ----
// For panels without a status notifier watcher: the icon docks with the X11 tray manager
// of the screen, follows it when it restarts or changes, and leaves when told to. Uses
// the program's X connection; false without one.
bool StartXEmbedIcon();
void StopXEmbedIcon();
// Docks while `want` and a tray manager is there (now or later); removes the icon otherwise.
void WantXEmbedIcon(bool want);
// Whether a tray manager owns the screen's system tray selection.
bool XEmbedTrayPresent();
// Draws the picture shown now into the docked icon.
void ShowXEmbedIcon();

// ---- X11 input (input_x11.cpp) ----
// Listens on the program's X connection to raw keys, buttons and motion of all master
// devices; false without a connection or XInput 2.
bool StartX11Input();
void StopX11Input();
// The pointer's distance from the left edge of its monitor, and that monitor's width, by
// core's LocatePointer over the XRandR monitors; false without X input.
bool QueryPointerSpan(int* offset, int* width);

// ---- keys on Wayland: the desktop's global shortcuts (shortcuts_portal.cpp) ----
// Binds one shortcut per action through the GlobalShortcuts portal where the desktop offers
// it, and hears them as the keys they stand for; tells the player once what plays the game:
// the shortcuts bound, or the icon alone. `appId` names the game to the desktop. Call with
// busContext as the thread's default.
void StartShortcutsPortal(GDBusConnection* connection, const char* appId);
void StopShortcutsPortal();

// ---- boxes (dialogs.cpp) ----
bool StartDialogs();
// A modal box; the game goes on under it. Returns the platform's answer code (6 for Yes),
// 0 when no box could be shown.
int RunMessageDialog(const char* text, const char* caption, unsigned style);
// The activation token the next box presents itself with, so that the desktop lets it take
// the focus; "" for none. The box that opens next takes it; set "" to drop one left unused.
void OfferBoxActivationToken(const std::string& token);
// Answers every open box with "closed", innermost first.
void CloseAllDialogs();

// ---- the fall timer (platform_linux.cpp) ----
void StopFallTimer();
