// The program's boxes: GTK message dialogs, kept above other windows, each run in a nested
// main loop so that the game goes on under it as under a Windows message box.
#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <algorithm>
#include <vector>

#include "core/app_globals.h"
#include "core/platform.h"
#include "linux/linux_shell.h"

namespace {

constexpr int ANSWER_NO = 7;
constexpr int ANSWER_OK = 1;

struct OpenBox {
    GtkWidget* dialog;
    GMainLoop* loop;
    int response;
};

bool dialogsReady = false;
std::vector<OpenBox*> openBoxes;   // innermost last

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
    case GTK_RESPONSE_NO: return ANSWER_NO;
    case GTK_RESPONSE_OK: return ANSWER_OK;
    default: return 0;
    }
}

GtkWidget* NewBox(const char* text, const char* caption, unsigned style)
{
    const bool question = (style & BOX_YESNO) != 0;
    const GtkMessageType kind =
        (style & BOX_ICONWARNING) != 0 ? GTK_MESSAGE_WARNING : GTK_MESSAGE_OTHER;
    const GtkButtonsType buttons = question ? GTK_BUTTONS_YES_NO : GTK_BUTTONS_OK;
    GtkWidget* dialog =
        gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, kind, buttons, "%s", text);
    gtk_window_set_title(GTK_WINDOW(dialog), caption);
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    const int preferred = !question                       ? GTK_RESPONSE_OK
                          : (style & BOX_DEFBUTTON2) != 0 ? GTK_RESPONSE_NO
                                                          : GTK_RESPONSE_YES;
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), preferred);
    gtk_widget_grab_focus(gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), preferred));
    return dialog;
}

// GTK stamps a focus request with the last user input it saw itself, and our input never
// passes through GTK: a second box would carry an old stamp, which the X server (or the
// window manager) refuses. The server's own clock is always recent enough.
void TakeFocus(GtkWidget* dialog)
{
    guint32 stamp = GDK_CURRENT_TIME;
#ifdef GDK_WINDOWING_X11
    GdkWindow* window = gtk_widget_get_window(dialog);
    if (window != nullptr && GDK_IS_X11_WINDOW(window))
        stamp = gdk_x11_get_server_time(window);
#endif
    gtk_window_present_with_time(GTK_WINDOW(dialog), stamp);
}

} // namespace

bool StartDialogs()
{
    dialogsReady = gtk_init_check(nullptr, nullptr) != FALSE;
    return dialogsReady;
}

int RunMessageDialog(const char* text, const char* caption, unsigned style)
{
    if (!dialogsReady || gameEnding)
        return 0;
    OpenBox box{NewBox(text, caption, style), g_main_loop_new(nullptr, FALSE), GTK_RESPONSE_NONE};
    g_signal_connect(box.dialog, "response", G_CALLBACK(OnResponse), &box);
    g_signal_connect(box.dialog, "delete-event", G_CALLBACK(OnDelete), &box);
    openBoxes.push_back(&box);
    gtk_widget_show_all(box.dialog);
    TakeFocus(box.dialog);
    g_main_loop_run(box.loop);
    openBoxes.erase(std::find(openBoxes.begin(), openBoxes.end(), &box));
    gtk_widget_destroy(box.dialog);
    g_main_loop_unref(box.loop);
    return AnswerCode(box.response);
}

void CloseAllDialogs()
{
    for (auto it = openBoxes.rbegin(); it != openBoxes.rend(); ++it) {
        (*it)->response = GTK_RESPONSE_DELETE_EVENT;
        g_main_loop_quit((*it)->loop);
    }
}
