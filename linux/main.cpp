// Start-up of the Linux program: texts, score file, one copy per session, the main loop.
//
// How the program meets its surroundings (kept stable; the headless tests rely on it):
//
// Environment read: DISPLAY (X input and the GTK boxes), DBUS_SESSION_BUS_ADDRESS (the
// session bus), DBUS_SYSTEM_BUS_ADDRESS (the system bus, for logind; a missing one is passed
// over), XDG_SESSION_ID (logind's session, for a game not started inside one), XDG_DATA_HOME
// and HOME (the score file, $XDG_DATA_HOME/quadrune/hiscores.dat, by default
// ~/.local/share/quadrune/hiscores.dat, folder 0700, file 0600),
// XDG_SESSION_TYPE and WAYLAND_DISPLAY (a Wayland session: the notice, and no X input even
// where DISPLAY is set). Without DISPLAY and WAYLAND_DISPLAY the program exits with 1 at
// once: no box could ever open, not even the close question.
//
// Arguments: --help (usage on standard output) and --version ("quadrune <version>") exit
// with 0, anything else prints the usage on standard error and exits with 2; none of them
// touches the display or the bus.
//
// Session bus: the well-known name io.github.quadrune.Quadrune, owned without queueing
// (a second copy on the same bus exits at once with code 0 and one stderr line; any other
// holder of the name is named by its process id and name, and the program exits with 1:
// a copy is one whose item answers with the Id "quadrune"); the item
// org.kde.StatusNotifierItem at /StatusNotifierItem under the name
// org.kde.StatusNotifierItem-<pid>-1, registered with org.kde.StatusNotifierWatcher and
// again whenever that name gets a new owner; its com.canonical.dbusmenu menu at /MenuBar
// with, in this order, item 1 "Pause"/"Resume", item 3 "Start at Login" (a check mark),
// separator 4 and item 2 "Close Quadrune…" (Event "clicked"). Without a watcher, the icon
// docks in the X11 system tray (_NET_SYSTEM_TRAY_S<screen>) when there is one. The item's
// ProvideXdgActivationToken(s) keeps a host's token for the box its next call opens (the close
// question of ContextMenu or of the menu's Close); a call that opens none drops it.
//
// Away from the desk: ActiveChanged(true) of org.freedesktop.ScreenSaver and of
// org.gnome.ScreenSaver on the session bus, and on the system bus org.freedesktop.login1's
// PrepareForSleep(true) and the Lock signal and LockedHint=true of the game's own session
// (GetSessionByPID, else GetSession of XDG_SESSION_ID, else of "auto") pause the game; each is
// taken only from the unique name owning its service. Nothing is printed about them.
//
// On a Wayland session, the desktop's portal org.freedesktop.portal.Desktop (started by the
// bus where it can be, and watched: a new owner is asked again): the app id is registered
// through org.freedesktop.host.portal.Registry where that exists, then a GlobalShortcuts
// session (tokens "quadrune" and "quadrune<n>") binds, at every start, the shortcuts with the
// ids move-left, move-right, turn-clockwise, drop, pause and ask-to-close (defaults
// Ctrl+Alt+Super with Left, Right, Up, Down, P and Escape) and then lists them. After a bind
// not cancelled (response 1), what its results and the list hold counts as bound, whatever
// the response. Activated is taken from the portal name's owner and for the game's own
// session only, as the key it stands for.
//
// Standard error, one line each:
//   "Your score is: N"                 on Activate (left click on the icon)
//   "You lose - Your score was: N"     at the end of every game that scored
//   "quadrune: this desktop shows no tray icons ..."   once, when no watcher is there at
//                                      the start (not when a panel restarts)
//   "quadrune: Wayland session: ..."   once, on a Wayland session, when the portal has
//                                      answered (at once where there is none): the keys
//                                      bound, or that none are and the icon steers
//   "quadrune: the shortcuts portal refused: ..."   a portal call that failed
//   "quadrune: cannot listen to the X display's keys and mouse ..."   once, without X input
//   "quadrune: already running"        from a second copy, which then exits 0
//   "quadrune: the tray did not take the icon: ..."   a failed registration, at most once
//                                      a minute (the next one counts those not told)
//   "quadrune: lost the connection to the X display ..."   when the X server goes away;
//                                      the program then exits 1
// The two notices also go to org.freedesktop.Notifications when that service exists.
//
// Exit codes: 0 after the close question is answered Yes, after SIGTERM, SIGINT or SIGHUP,
// for a second copy, and after --help or --version; 1 when there is no display, no
// session bus, the item cannot be put on it, another program holds the name, or the X
// display goes away; 2 for an unknown argument.
//
// Boxes: GTK message dialogs kept above other windows. The close question has the title
// "Confirm", the text "Are you sure you wish to close Quadrune?" and the buttons "No" and
// "Yes" (GTK's order: Yes on the right); No is the default and has the focus, so Enter
// answers No; Right or Tab moves the focus to Yes, and Enter or Space then presses it.
// The game-over box and the high-score boxes have the title "Quadrune" and one button,
// "OK" (Enter). Each box takes the keyboard focus when it opens, also without a window
// manager. The game hears the keys pressed in a box too, as on Windows.
//
// Timing: the item appears on the bus within about 2 s of the start in the sanitized
// build; after the close question's Yes, the sanitized build's leak check at exit takes
// up to about 3 s. GTK is loaded when the first box opens, and then starts the accessibility
// bus unless NO_AT_BRIDGE=1 is set.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <glib-unix.h>
#include <pwd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/app_globals.h"
#include "core/fall_step.h"
#include "core/mid_end.h"
#include "core/platform.h"
#include "linux/linux_shell.h"
#include "linux/rc_texts.h"
#include "linux/user_files.h"
#include "linux/x_display.h"

namespace {

constexpr char INSTANCE_NAME[] = "io.github.quadrune.Quadrune";

constexpr char NO_X_INPUT_NOTICE[] =
    "cannot listen to the X display's keys and mouse (no DISPLAY, or no XInput 2). "
    "Steer the game through its icon: scroll to move, middle click to turn, left click to pause.";

GMainLoop* mainLoop = nullptr;

// The suffix is joined from its three parts at run time, as on Windows, and kept for the
// program's life.
void LoadAppTexts()
{
    std::snprintf(szTitle, sizeof szTitle, "%s", RC_STR_TITLE);
    std::snprintf(szSealPrefix, sizeof szSealPrefix, "%s", RC_STR_SEAL_PREFIX);
    JoinSealSuffix(static_cast<char*>(std::malloc(SEAL_SUFFIX_SIZE)), RC_STR_SEAL_SUFFIX_1,
                   RC_STR_SEAL_SUFFIX_2, RC_STR_SEAL_SUFFIX_3);
}

std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0')
        return home;
    const passwd* entry = getpwuid(geteuid());
    return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

// A file from an earlier version may have been made readable by others. The mode is set
// on the open file, which must be a regular file and not a link: whatever a link at the
// name points to is not the game's to change.
void KeepScoreFilePrivate()
{
    const int fd = open(szScoreFile, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT)
            std::fprintf(stderr, "quadrune: cannot open %s: %s\n", szScoreFile,
                         errno == ELOOP ? "it is a symbolic link, which the game does not follow"
                                        : std::strerror(errno));
        return;
    }
    struct stat info;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 077) != 0)
        fchmod(fd, 0600);
    close(fd);
}

// A path that does not fit leaves the name empty: the store then reports that it cannot
// open the file, instead of writing to a cut-off path.
void PlaceScoreFile()
{
    const std::string folder = ScoreFolder(std::getenv("XDG_DATA_HOME"), HomeFolder().c_str());
    const std::string path = folder + "/" + RC_STR_SCORE_FILE;
    if (path.size() >= sizeof szScoreFile) {
        std::fprintf(stderr, "quadrune: the score file's path is too long: %s\n", path.c_str());
        szScoreFile[0] = '\0';
        return;
    }
    if (g_mkdir_with_parents(folder.c_str(), 0700) != 0)
        std::fprintf(stderr, "quadrune: cannot create %s: %s\n", folder.c_str(),
                     std::strerror(errno));
    std::snprintf(szScoreFile, sizeof szScoreFile, "%s", path.c_str());
    KeepScoreFilePrivate();
}

bool WaylandSession()
{
    const char* type = std::getenv("XDG_SESSION_TYPE");
    return type != nullptr && std::strcmp(type, "wayland") == 0;
}

// On a Wayland session an X display (XWayland) hears only what goes to X windows: the
// game listens to none of it; keys come as the desktop's global shortcuts, where it binds
// them, and the icon steers everywhere. The portal's part tells the player which.
void StartInput(GDBusConnection* connection)
{
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (WaylandSession() || (wayland != nullptr && wayland[0] != '\0')) {
        g_main_context_push_thread_default(busContext);
        StartShortcutsPortal(connection, INSTANCE_NAME);
        g_main_context_pop_thread_default(busContext);
        return;
    }
    if (!StartX11Input())
        TellUser(NO_X_INPUT_NOTICE);
}

bool HasDisplay()
{
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && value[0] != '\0')
            return true;
    }
    return false;
}

gboolean OnQuitSignal(gpointer)
{
    QuitGame();
    return G_SOURCE_CONTINUE;
}

// Everything that shows the icon or talks on the bus, each on its own: the item and its
// menu, the notices that go over the item's connection, and the icon in an X11 system tray
// for desktops without the item's watcher. The bus's parts live on busContext.
bool StartIconAndMenu(GDBusConnection* connection)
{
    g_main_context_push_thread_default(busContext);
    const bool started = StartTrayItem(connection) && RegisterTrayMenu(connection);
    if (started)
        StartNotices(connection);
    g_main_context_pop_thread_default(busContext);
    if (started)
        StartXEmbedIcon();
    return started;
}

// The icons go first, the input last, as on Windows the icon goes before the hooks; the
// item's name goes after its menu, so a host never calls a menu that is gone.
void ShutdownGame()
{
    StopXEmbedIcon();
    UnregisterTrayMenu();
    StopTrayItem();
    StopNotices();
    StopSessionEvents();
    StopFallTimer();
    StopX11Input();
    StopShortcutsPortal();
    CloseXDisplay();
}

}   // namespace

void QuitGame()
{
    gameEnding = true;
    CloseAllDialogs();
    if (mainLoop != nullptr)
        g_main_loop_quit(mainLoop);
}

int main(int argc, char** argv)
{
    const int answered = TakeCommandLine(argc, argv);
    if (answered != GO_ON)
        return answered;
    if (!HasDisplay()) {
        std::fprintf(stderr,
                     "quadrune: no display: neither DISPLAY nor WAYLAND_DISPLAY is set, "
                     "and the game needs one for its boxes\n");
        return 1;
    }
    umask(077);
    // The desktop file's name: the boxes' WM_CLASS and Wayland app id follow it.
    g_set_prgname(INSTANCE_NAME);
    LoadAppTexts();
    PlaceScoreFile();
    GError* error = nullptr;
    GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (connection == nullptr) {
        std::fprintf(stderr, "quadrune: no session bus, so no tray icon: %s\n", error->message);
        g_error_free(error);
        return 1;
    }
    // One copy per session bus; the name is taken before anything is shown.
    if (!TakeBusName(connection, INSTANCE_NAME)) {
        const int code = AnswerNameHeld(connection, INSTANCE_NAME);
        g_object_unref(connection);
        return code;
    }
    AttachBusContext();
    MendAutostart();
    OpenXDisplay();
    if (!StartIconAndMenu(connection)) {
        CloseXDisplay();
        g_object_unref(connection);
        return 1;
    }
    StartDialogs();
    mainLoop = g_main_loop_new(nullptr, FALSE);
    g_unix_signal_add(SIGTERM, OnQuitSignal, nullptr);
    g_unix_signal_add(SIGINT, OnQuitSignal, nullptr);
    g_unix_signal_add(SIGHUP, OnQuitSignal, nullptr);
    SetFallTimer(nullptr, START_INTERVAL_MS);
    StartInput(connection);
    StartSessionEvents(connection);
    StartFirstGame();
    g_main_loop_run(mainLoop);
    ShutdownGame();
    g_main_loop_unref(mainLoop);
    g_object_unref(connection);
    return 0;
}
