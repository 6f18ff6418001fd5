// The program's boxes: GTK message dialogs, kept above other windows, each run in a nested
// main loop so that the game goes on under it as under a Windows message box.
//
// GTK is loaded when the first box opens, not at the start: most games never show a box,
// and GTK with the libraries under it is most of what the program would otherwise hold in
// memory. The program is not linked to GTK; its headers give the types and the functions'
// signatures, and the functions are looked up in the library once it is loaded.
#include <dlfcn.h>
#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/app_globals.h"
#include "core/platform.h"
#include "linux/linux_shell.h"

namespace {

struct OpenBox {
    GtkWidget* dialog;
    GMainLoop* loop;
    int response;
};

constexpr char GTK_LIBRARY[] = "libgtk-3.so.0";
// The menu entry's icon, as the package installs it in the hicolor theme.
constexpr char APP_ICON_NAME[] = "quadrune";

// The GTK functions the boxes call. The macros that cast to a widget class call GTK
// too, so the casts here are plain ones.
struct GtkCalls {
    decltype(&gtk_init_check) initCheck;
    decltype(&gtk_message_dialog_new) messageDialogNew;
    decltype(&gtk_window_set_title) setTitle;
    decltype(&gtk_window_set_keep_above) setKeepAbove;
    decltype(&gtk_window_set_position) setPosition;
    decltype(&gtk_window_present_with_time) presentWithTime;
    decltype(&gtk_dialog_set_default_response) setDefaultResponse;
    decltype(&gtk_dialog_get_widget_for_response) widgetForResponse;
    decltype(&gtk_widget_grab_focus) grabFocus;
    decltype(&gtk_widget_show_all) showAll;
    decltype(&gtk_widget_get_window) widgetWindow;
    decltype(&gtk_widget_destroy) destroy;
    decltype(&gtk_window_set_default_icon_name) setDefaultIconName;
    decltype(&gtk_window_set_startup_id) setStartupId;
    decltype(&gdk_window_get_display) windowDisplay;
    decltype(&gtk_settings_get_default) settingsDefault;
#ifdef GDK_WINDOWING_X11
    decltype(&gdk_x11_window_get_type) x11WindowType;
    decltype(&gdk_x11_get_server_time) serverTime;
#endif
#ifdef GDK_WINDOWING_WAYLAND
    decltype(&gdk_wayland_window_get_type) waylandWindowType;
    decltype(&gdk_wayland_display_set_startup_notification_id) setWaylandActivationToken;
#endif
};

enum class GtkState { NotLoaded, Ready, Missing };

GtkState gtkState = GtkState::NotLoaded;
GtkCalls gtk{};
std::vector<OpenBox*> openBoxes;   // innermost last
std::string offeredToken;

template <typename Function>
bool Resolve(void* library, const char* name, Function* function)
{
    *function = reinterpret_cast<Function>(dlsym(library, name));
    if (*function == nullptr)
        std::fprintf(stderr, "quadrune: %s lacks %s\n", GTK_LIBRARY, name);
    return *function != nullptr;
}

// The library stays loaded for the program's life: GTK cannot be unloaded once started.
bool LoadGtk()
{
    void* library = dlopen(GTK_LIBRARY, RTLD_NOW | RTLD_GLOBAL);
    if (library == nullptr) {
        std::fprintf(stderr, "quadrune: cannot show boxes: %s\n", dlerror());
        return false;
    }
    const bool resolved =
        Resolve(library, "gtk_init_check", &gtk.initCheck) &&
        Resolve(library, "gtk_message_dialog_new", &gtk.messageDialogNew) &&
        Resolve(library, "gtk_window_set_title", &gtk.setTitle) &&
        Resolve(library, "gtk_window_set_keep_above", &gtk.setKeepAbove) &&
        Resolve(library, "gtk_window_set_position", &gtk.setPosition) &&
        Resolve(library, "gtk_window_present_with_time", &gtk.presentWithTime) &&
        Resolve(library, "gtk_dialog_set_default_response", &gtk.setDefaultResponse) &&
        Resolve(library, "gtk_dialog_get_widget_for_response", &gtk.widgetForResponse) &&
        Resolve(library, "gtk_widget_grab_focus", &gtk.grabFocus) &&
        Resolve(library, "gtk_widget_show_all", &gtk.showAll) &&
        Resolve(library, "gtk_widget_get_window", &gtk.widgetWindow) &&
        Resolve(library, "gtk_window_set_startup_id", &gtk.setStartupId) &&
        Resolve(library, "gdk_window_get_display", &gtk.windowDisplay) &&
#ifdef GDK_WINDOWING_X11
        Resolve(library, "gdk_x11_window_get_type", &gtk.x11WindowType) &&
        Resolve(library, "gdk_x11_get_server_time", &gtk.serverTime) &&
#endif
#ifdef GDK_WINDOWING_WAYLAND
        Resolve(library, "gdk_wayland_window_get_type", &gtk.waylandWindowType) &&
        Resolve(library, "gdk_wayland_display_set_startup_notification_id",
                &gtk.setWaylandActivationToken) &&
#endif
        Resolve(library, "gtk_window_set_default_icon_name", &gtk.setDefaultIconName) &&
        Resolve(library, "gtk_settings_get_default", &gtk.settingsDefault) &&
        Resolve(library, "gtk_widget_destroy", &gtk.destroy);
    // Without a display GTK cannot start; the game then goes on without boxes, as before.
    if (!resolved || gtk.initCheck(nullptr, nullptr) == FALSE)
        return false;
    // The boxes carry the game's icon, as installed in the icon theme: window managers that
    // do not match a window to its menu entry draw the window's own icon in its title bar
    // and task switcher (KWin on X11 shows a generic one otherwise).
    gtk.setDefaultIconName(APP_ICON_NAME);
    // GTK on Wayland gives message boxes a title bar of their own (drawn in the box, with no
    // icon) unless told otherwise; without it a desktop that draws title bars (KWin) frames
    // the box as on X11, with the icon of the menu entry its app id names. Where the desktop
    // draws none (GNOME), GTK still draws its plain one.
    g_object_set(gtk.settingsDefault(), "gtk-dialogs-use-header", FALSE, nullptr);
    // GDK puts its own handler in place as it opens the display.
    WatchDisplayLoss();
    return true;
}

// Loaded once, at the first box; a failure is not retried.
bool GtkReady()
{
    if (gtkState == GtkState::NotLoaded)
        gtkState = LoadGtk() ? GtkState::Ready : GtkState::Missing;
    return gtkState == GtkState::Ready;
}

void OnResponse(GtkDialog*, gint response, gpointer data)
{
    OpenBox* box = static_cast<OpenBox*>(data);
    box->response = response;
    g_main_loop_quit(box->loop);
}

// Closing the window is an answer too: the box's loop must not outlive its window.
gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data)
{
    OpenBox* box = static_cast<OpenBox*>(data);
    box->response = GTK_RESPONSE_DELETE_EVENT;
    g_main_loop_quit(box->loop);
    return TRUE;
}

int AnswerCode(int response)
{
    switch (response) {
    case GTK_RESPONSE_YES: return BOX_ANSWER_YES;
    case GTK_RESPONSE_NO: return BOX_ANSWER_NO;
    case GTK_RESPONSE_OK: return BOX_ANSWER_OK;
    default: return 0;
    }
}

GtkWidget* NewBox(const char* text, const char* caption, unsigned style)
{
    const bool question = (style & BOX_YESNO) != 0;
    const GtkMessageType kind =
        (style & BOX_ICONWARNING) != 0 ? GTK_MESSAGE_WARNING : GTK_MESSAGE_OTHER;
    const GtkButtonsType buttons = question ? GTK_BUTTONS_YES_NO : GTK_BUTTONS_OK;
    GtkWidget* dialog = gtk.messageDialogNew(nullptr, GTK_DIALOG_MODAL, kind, buttons, "%s", text);
    GtkWindow* window = reinterpret_cast<GtkWindow*>(dialog);
    gtk.setTitle(window, caption);
    gtk.setKeepAbove(window, TRUE);
    gtk.setPosition(window, GTK_WIN_POS_CENTER);
    const int preferred = !question                       ? GTK_RESPONSE_OK
                          : (style & BOX_DEFBUTTON2) != 0 ? GTK_RESPONSE_NO
                                                          : GTK_RESPONSE_YES;
    GtkDialog* box = reinterpret_cast<GtkDialog*>(dialog);
    gtk.setDefaultResponse(box, preferred);
    gtk.grabFocus(gtk.widgetForResponse(box, preferred));
    return dialog;
}

#ifdef GDK_WINDOWING_WAYLAND
// The Wayland display a window is on; null for a window on X11.
GdkDisplay* WaylandDisplayOf(GdkWindow* window)
{
    return window != nullptr && G_TYPE_CHECK_INSTANCE_TYPE(window, gtk.waylandWindowType())
               ? gtk.windowDisplay(window)
               : nullptr;
}
#endif

// GTK stamps a focus request with the last user input it saw itself, and our input never
// passes through GTK: a second box would carry an old stamp, which the X server (or the
// window manager) refuses. The server's own clock is always recent enough.
//
// A present of a window whose startup id GTK has used already (at the map) takes the id off
// the window: the token is given again, so that it stays while the focus is asked for. On
// Wayland a window's startup id goes nowhere: GTK 3 hands the display's startup notification
// id to the compositor (xdg-activation) at each focus request, and keeps it. So the token is
// set on the display just for this present, and taken off again, so that no later box offers
// a used token.
void TakeFocus(GtkWidget* dialog, const std::string& token)
{
    guint32 stamp = GDK_CURRENT_TIME;
    if (!token.empty())
        gtk.setStartupId(reinterpret_cast<GtkWindow*>(dialog), token.c_str());
    GdkWindow* window = gtk.widgetWindow(dialog);
#ifdef GDK_WINDOWING_X11
    if (window != nullptr && G_TYPE_CHECK_INSTANCE_TYPE(window, gtk.x11WindowType()))
        stamp = gtk.serverTime(window);
#endif
#ifdef GDK_WINDOWING_WAYLAND
    GdkDisplay* wayland = token.empty() ? nullptr : WaylandDisplayOf(window);
    if (wayland != nullptr)
        gtk.setWaylandActivationToken(wayland, token.c_str());
#endif
    gtk.presentWithTime(reinterpret_cast<GtkWindow*>(dialog), stamp);
#ifdef GDK_WINDOWING_WAYLAND
    if (wayland != nullptr)
        gtk.setWaylandActivationToken(wayland, nullptr);
#endif
}

}   // namespace

// GTK waits for the first box.
bool StartDialogs()
{
    return gtkState != GtkState::Missing;
}

int RunMessageDialog(const char* text, const char* caption, unsigned style)
{
    if (gameEnding || !GtkReady())
        return 0;
    std::string token;
    token.swap(offeredToken);
    OpenBox box{NewBox(text, caption, style), g_main_loop_new(nullptr, FALSE), GTK_RESPONSE_NONE};
    // On X11 the window then carries the token as _NET_STARTUP_ID from its first map, when
    // the window manager decides whether it may take the focus.
    if (!token.empty())
        gtk.setStartupId(reinterpret_cast<GtkWindow*>(box.dialog), token.c_str());
    g_signal_connect(box.dialog, "response", G_CALLBACK(OnResponse), &box);
    g_signal_connect(box.dialog, "delete-event", G_CALLBACK(OnDelete), &box);
    openBoxes.push_back(&box);
    gtk.showAll(box.dialog);
    TakeFocus(box.dialog, token);
    g_main_loop_run(box.loop);
    openBoxes.erase(std::find(openBoxes.begin(), openBoxes.end(), &box));
    gtk.destroy(box.dialog);
    g_main_loop_unref(box.loop);
    return AnswerCode(box.response);
}

void OfferBoxActivationToken(const std::string& token)
{
    offeredToken = token;
}

void CloseAllDialogs()
{
    for (auto it = openBoxes.rbegin(); it != openBoxes.rend(); ++it) {
        (*it)->response = GTK_RESPONSE_DELETE_EVENT;
        g_main_loop_quit((*it)->loop);
    }
}
