// The game's icon in an X11 system tray (XEmbed), for panels that host no status notifier
// item: a small window docked with the tray manager, the picture drawn into it and its
// clicks passed on as the item's own.
//
// The tray is followed, not assumed: a tray manager that goes away takes the icon with it,
// and the next one to own the selection gets it docked again.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <glib.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>

#include "linux/icon_pixmaps.h"
#include "linux/input_rules.h"
#include "linux/linux_shell.h"
#include "linux/paused_art.h"
#include "picture/picture.h"

namespace {

constexpr long SYSTEM_TRAY_REQUEST_DOCK = 0;
constexpr unsigned long XEMBED_VERSION = 0;
constexpr unsigned long XEMBED_MAPPED = 1;
// The size asked for at first; every tray gives the icon the size of its own slots.
constexpr int FIRST_SIZE = 16;

struct XSource {
    GSource base;
    gpointer fdTag;
};

Display* trayDisplay = nullptr;
Window rootWindow = None;
GSource* xSource = nullptr;
XErrorHandler previousErrorHandler = nullptr;
Atom selectionAtom = None;   // _NET_SYSTEM_TRAY_S<screen>
Atom managerAtom = None;
Atom opcodeAtom = None;
Atom xembedInfoAtom = None;
Atom trayVisualAtom = None;
Atom netWmNameAtom = None;
Atom utf8StringAtom = None;

// Whether the icon should be in a tray: while no status notifier watcher is on the bus.
bool wanted = false;
Window manager = None;
Window icon = None;
bool iconArgb = false;
Visual* iconVisual = nullptr;
int iconDepth = 0;
Colormap iconColormap = None;
GC iconGc = nullptr;
int iconWidth = 0;
int iconHeight = 0;

// The picture the game shows now, and what the window holds.
bool haveGame = false;
bool gamePaused = false;
TrayPicture gamePicture{};
bool drawnAny = false;
bool drawnPaused = false;
TrayPicture drawnPicture{};
int drawnWidth = 0;
int drawnHeight = 0;

// The tray owns the windows the icon lives in: any of them may be gone by the time a
// request reaches the server. Such errors are expected here and end nothing.
int OnXError(Display* display, XErrorEvent* error)
{
    if (display == trayDisplay)
        return 0;
    return previousErrorHandler != nullptr ? previousErrorHandler(display, error) : 0;
}

bool SamePicture(const TrayPicture& a, const TrayPicture& b)
{
    return std::equal(std::begin(a.colour), std::end(a.colour), std::begin(b.colour)) &&
           std::equal(std::begin(a.opaque), std::end(a.opaque), std::begin(b.opaque));
}

// The paused art in whole blocks where the size allows it, else the 16 px art sampled.
IconPixmap PausedPixmap(int size)
{
    if (size >= PAUSED_ART_32_SIZE && size % PAUSED_ART_32_SIZE == 0)
        return PixmapOfArt(PAUSED_ART_32, PAUSED_ART_32_SIZE, size / PAUSED_ART_32_SIZE);
    if (size >= PAUSED_ART_16_SIZE && size % PAUSED_ART_16_SIZE == 0)
        return PixmapOfArt(PAUSED_ART_16, PAUSED_ART_16_SIZE, size / PAUSED_ART_16_SIZE);
    const IconPixmap art = PixmapOfArt(PAUSED_ART_16, PAUSED_ART_16_SIZE, 1);
    IconPixmap small{size, std::vector<uint8_t>(static_cast<size_t>(size * size * 4))};
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            const int from = x * PAUSED_ART_16_SIZE / size +
                             PAUSED_ART_16_SIZE * (y * PAUSED_ART_16_SIZE / size);
            std::copy_n(art.argb.begin() + from * 4, 4, small.argb.begin() + (x + size * y) * 4);
        }
    return small;
}

unsigned long Channel(uint8_t value, unsigned long mask)
{
    if (mask == 0)
        return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0)
        shift++;
    int bits = 0;
    while (((mask >> (shift + bits)) & 1) != 0)
        bits++;
    const unsigned long scaled = bits >= 8 ? static_cast<unsigned long>(value) << (bits - 8)
                                           : static_cast<unsigned long>(value) >> (8 - bits);
    return (scaled << shift) & mask;
}

// An opaque pixel's value. With the tray's ARGB visual the alpha bits are those the colour
// masks leave, all set.
unsigned long PixelOf(const uint8_t* argb)
{
    const unsigned long rgb = Channel(argb[1], iconVisual->red_mask) |
                              Channel(argb[2], iconVisual->green_mask) |
                              Channel(argb[3], iconVisual->blue_mask);
    if (!iconArgb)
        return rgb;
    const unsigned long colourMasks =
        iconVisual->red_mask | iconVisual->green_mask | iconVisual->blue_mask;
    return rgb | (0xFFFFFFFFul & ~colourMasks);
}

// Transparent pixels show what lies behind: the bar through an ARGB window, the parent's
// background elsewhere, where they are left out of the drawing by a clip mask.
void PutPixmap(const IconPixmap& pixmap, const IconBox& box)
{
    const int size = pixmap.size;
    XImage* image =
        XCreateImage(trayDisplay, iconVisual, static_cast<unsigned>(iconDepth), ZPixmap, 0, nullptr,
                     static_cast<unsigned>(size), static_cast<unsigned>(size), 32, 0);
    if (image == nullptr)
        return;
    image->data = static_cast<char*>(
        std::calloc(static_cast<size_t>(image->bytes_per_line), static_cast<size_t>(size)));
    const int maskStride = (size + 7) / 8;
    std::string mask(static_cast<size_t>(maskStride * size), '\0');
    bool anyClear = false;
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            const uint8_t* argb = &pixmap.argb[static_cast<size_t>((x + size * y) * 4)];
            if (argb[0] == 0) {
                anyClear = true;
                XPutPixel(image, x, y, 0);
                continue;
            }
            mask[static_cast<size_t>(y * maskStride + x / 8)] |= static_cast<char>(1 << (x % 8));
            XPutPixel(image, x, y, PixelOf(argb));
        }
    }
    Pixmap clip = None;
    if (anyClear && !iconArgb) {
        clip = XCreateBitmapFromData(trayDisplay, icon, mask.data(), static_cast<unsigned>(size),
                                     static_cast<unsigned>(size));
        XSetClipMask(trayDisplay, iconGc, clip);
        XSetClipOrigin(trayDisplay, iconGc, box.x, box.y);
    }
    XPutImage(trayDisplay, icon, iconGc, image, 0, 0, box.x, box.y, static_cast<unsigned>(size),
              static_cast<unsigned>(size));
    if (clip != None) {
        XSetClipMask(trayDisplay, iconGc, None);
        XFreePixmap(trayDisplay, clip);
    }
    XDestroyImage(image);
}

// `force` after an Expose, whose pixels are lost; otherwise only a changed picture or a
// changed window size is drawn.
void DrawIcon(bool force)
{
    if (icon == None || !haveGame)
        return;
    if (!force && drawnAny && drawnPaused == gamePaused && drawnWidth == iconWidth &&
        drawnHeight == iconHeight && (gamePaused || SamePicture(drawnPicture, gamePicture)))
        return;
    drawnAny = true;
    drawnPaused = gamePaused;
    drawnPicture = gamePicture;
    drawnWidth = iconWidth;
    drawnHeight = iconHeight;
    const IconBox box = PictureBoxIn(iconWidth, iconHeight);
    XClearWindow(trayDisplay, icon);
    if (box.size > 0)
        PutPixmap(gamePaused ? PausedPixmap(box.size)
                             : PixmapOfPicture(ScalePicture(gamePicture, box.size)),
                  box);
    XFlush(trayDisplay);
}

// The icon's clicks become the tray item's actions; nothing here decides a game rule.
void OnIconButton(unsigned button)
{
    const IconButtonAction action = ActionOfIconButton(button);
    switch (action.click) {
    case IconClick::Activate: QueueItemAction(ItemAction::Activate, 0); break;
    case IconClick::ContextMenu: QueueItemAction(ItemAction::ContextMenu, 0); break;
    case IconClick::SecondaryActivate: QueueItemAction(ItemAction::SecondaryActivate, 0); break;
    case IconClick::Scroll: QueueItemAction(ItemAction::Scroll, action.columns); break;
    case IconClick::Nothing: break;
    }
}

// The visual the tray asks its icons to use, when it names one of 32 bits.
bool FindArgbVisual(XVisualInfo* found)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    VisualID id = 0;
    if (XGetWindowProperty(trayDisplay, manager, trayVisualAtom, 0, 1, False, XA_VISUALID, &type,
                           &format, &count, &after, &data) == Success &&
        data != nullptr && type == XA_VISUALID && format == 32 && count == 1)
        id = static_cast<VisualID>(*reinterpret_cast<unsigned long*>(data));
    if (data != nullptr)
        XFree(data);
    if (id == 0)
        return false;
    XVisualInfo pattern{};
    pattern.visualid = id;
    pattern.screen = DefaultScreen(trayDisplay);
    int matches = 0;
    XVisualInfo* infos =
        XGetVisualInfo(trayDisplay, VisualIDMask | VisualScreenMask, &pattern, &matches);
    const bool argb = infos != nullptr && matches > 0 && infos[0].depth == 32;
    if (argb)
        *found = infos[0];
    if (infos != nullptr)
        XFree(infos);
    return argb;
}

void NameIcon()
{
    XClassHint hint{};
    char name[] = "quadrune";
    char className[] = "Quadrune";
    hint.res_name = name;
    hint.res_class = className;
    XSetClassHint(trayDisplay, icon, &hint);
    XStoreName(trayDisplay, icon, "Quadrune");
    const char title[] = "Quadrune";
    XChangeProperty(trayDisplay, icon, netWmNameAtom, utf8StringAtom, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title), sizeof title - 1);
    // Trays built on a toolkit's socket (trayer) size an icon by its hints, and give one
    // without them a single pixel.
    XSizeHints* hints = XAllocSizeHints();
    if (hints != nullptr) {
        hints->flags = PMinSize | PBaseSize;
        hints->min_width = hints->min_height = PICTURE_SIZE;
        hints->base_width = hints->base_height = PICTURE_SIZE;
        XSetWMNormalHints(trayDisplay, icon, hints);
        XFree(hints);
    }
    const unsigned long info[2] = {XEMBED_VERSION, XEMBED_MAPPED};
    XChangeProperty(trayDisplay, icon, xembedInfoAtom, xembedInfoAtom, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(info), 2);
}

void CreateIconWindow()
{
    XVisualInfo argb{};
    iconArgb = FindArgbVisual(&argb);
    XSetWindowAttributes attributes{};
    unsigned long mask = CWEventMask | CWBorderPixel;
    attributes.event_mask = ExposureMask | StructureNotifyMask | ButtonPressMask;
    attributes.border_pixel = 0;
    if (iconArgb) {
        iconVisual = argb.visual;
        iconDepth = argb.depth;
        iconColormap = XCreateColormap(trayDisplay, rootWindow, iconVisual, AllocNone);
        attributes.colormap = iconColormap;
        attributes.background_pixel = 0;
        mask |= CWColormap | CWBackPixel;
    } else {
        iconVisual = DefaultVisual(trayDisplay, DefaultScreen(trayDisplay));
        iconDepth = DefaultDepth(trayDisplay, DefaultScreen(trayDisplay));
        attributes.background_pixmap = ParentRelative;
        mask |= CWBackPixmap;
    }
    iconWidth = FIRST_SIZE;
    iconHeight = FIRST_SIZE;
    icon = XCreateWindow(trayDisplay, rootWindow, 0, 0, FIRST_SIZE, FIRST_SIZE, 0, iconDepth,
                         InputOutput, iconVisual, mask, &attributes);
    iconGc = XCreateGC(trayDisplay, icon, 0, nullptr);
    NameIcon();
    drawnAny = false;
}

// `windowGone` when the tray has destroyed the window itself: only what is ours is freed.
void ForgetIconWindow(bool windowGone)
{
    if (icon == None)
        return;
    XFreeGC(trayDisplay, iconGc);
    iconGc = nullptr;
    if (!windowGone)
        XDestroyWindow(trayDisplay, icon);
    icon = None;
    if (iconColormap != None) {
        XFreeColormap(trayDisplay, iconColormap);
        iconColormap = None;
    }
    XFlush(trayDisplay);
}

void DestroyIconWindow()
{
    ForgetIconWindow(false);
}

// The owner of the selection, watched so that its end is heard. It may end between the
// two requests: the owner is asked again until the answer holds still.
void FindManager()
{
    manager = None;
    for (int tries = 0; tries < 5; tries++) {
        const Window owner = XGetSelectionOwner(trayDisplay, selectionAtom);
        if (owner == None)
            return;
        XSelectInput(trayDisplay, owner, StructureNotifyMask);
        if (XGetSelectionOwner(trayDisplay, selectionAtom) == owner) {
            manager = owner;
            return;
        }
    }
}

void Dock()
{
    if (!wanted || manager == None || icon != None)
        return;
    CreateIconWindow();
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = manager;
    event.xclient.message_type = opcodeAtom;
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = SYSTEM_TRAY_REQUEST_DOCK;
    event.xclient.data.l[2] = static_cast<long>(icon);
    XSendEvent(trayDisplay, manager, False, NoEventMask, &event);
    XFlush(trayDisplay);
}

// A new manager, or none: the old tray's icon window goes, a fresh one docks.
void FollowTray()
{
    DestroyIconWindow();
    FindManager();
    Dock();
}

// A new owner of the selection announces itself on the root window. A tray may announce
// itself again after taking the selection (polybar does a second later, for icons that
// were waiting): an icon already sent to that very window stays, as tearing it down would
// blank it and drop the clicks of that moment.
void OnClientMessage(const XClientMessageEvent& message)
{
    if (message.window != rootWindow || message.message_type != managerAtom ||
        static_cast<Atom>(message.data.l[1]) != selectionAtom)
        return;
    if (icon != None && static_cast<Window>(message.data.l[2]) == manager)
        return;
    FollowTray();
}

void OnDestroyed(Window window)
{
    if (window == None)
        return;
    if (window == manager) {
        FollowTray();
    } else if (window == icon) {
        ForgetIconWindow(true);
        FollowTray();
    }
}

// Back on the root window: the tray let the icon go, or died and the server kept it.
void OnReparented(const XReparentEvent& reparent)
{
    if (reparent.window == icon && icon != None && reparent.parent == rootWindow && manager != None)
        FollowTray();
}

void OnResized(const XConfigureEvent& configure)
{
    if (configure.window != icon || icon == None)
        return;
    iconWidth = configure.width;
    iconHeight = configure.height;
    DrawIcon(false);
}

void HandleXEvent(const XEvent& event)
{
    switch (event.type) {
    case ClientMessage: OnClientMessage(event.xclient); break;
    case DestroyNotify: OnDestroyed(event.xdestroywindow.window); break;
    case ReparentNotify: OnReparented(event.xreparent); break;
    case ConfigureNotify: OnResized(event.xconfigure); break;
    case Expose:
        if (event.xexpose.window == icon && event.xexpose.count == 0)
            DrawIcon(true);
        break;
    case ButtonPress:
        if (event.xbutton.window == icon)
            OnIconButton(event.xbutton.button);
        break;
    default: break;
    }
}

gboolean XPrepare(GSource*, gint* timeout)
{
    *timeout = -1;
    return XPending(trayDisplay) > 0;
}

gboolean XCheck(GSource* source)
{
    XSource* x = reinterpret_cast<XSource*>(source);
    if (g_source_query_unix_fd(source, x->fdTag) & G_IO_IN)
        return TRUE;
    return XPending(trayDisplay) > 0;
}

gboolean XDispatch(GSource*, GSourceFunc, gpointer)
{
    while (trayDisplay != nullptr && XPending(trayDisplay) > 0) {
        XEvent event;
        XNextEvent(trayDisplay, &event);
        HandleXEvent(event);
    }
    return G_SOURCE_CONTINUE;
}

GSourceFuncs xFuncs = {XPrepare, XCheck, XDispatch, nullptr, nullptr, nullptr};

}   // namespace

bool StartXEmbedIcon()
{
    trayDisplay = XOpenDisplay(nullptr);
    if (trayDisplay == nullptr)
        return false;
    WatchDisplayLoss();
    previousErrorHandler = XSetErrorHandler(OnXError);
    rootWindow = DefaultRootWindow(trayDisplay);
    const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(trayDisplay));
    selectionAtom = XInternAtom(trayDisplay, selection.c_str(), False);
    managerAtom = XInternAtom(trayDisplay, "MANAGER", False);
    opcodeAtom = XInternAtom(trayDisplay, "_NET_SYSTEM_TRAY_OPCODE", False);
    xembedInfoAtom = XInternAtom(trayDisplay, "_XEMBED_INFO", False);
    trayVisualAtom = XInternAtom(trayDisplay, "_NET_SYSTEM_TRAY_VISUAL", False);
    netWmNameAtom = XInternAtom(trayDisplay, "_NET_WM_NAME", False);
    utf8StringAtom = XInternAtom(trayDisplay, "UTF8_STRING", False);
    // A new tray manager announces itself to the root window's structure listeners.
    XSelectInput(trayDisplay, rootWindow, StructureNotifyMask);
    FindManager();
    xSource = g_source_new(&xFuncs, sizeof(XSource));
    reinterpret_cast<XSource*>(xSource)->fdTag =
        g_source_add_unix_fd(xSource, ConnectionNumber(trayDisplay), G_IO_IN);
    // Under an open box the icon still redraws and still takes clicks.
    g_source_set_can_recurse(xSource, TRUE);
    g_source_attach(xSource, g_main_context_default());
    return true;
}

void StopXEmbedIcon()
{
    if (trayDisplay == nullptr)
        return;
    DestroyIconWindow();
    g_source_destroy(xSource);
    g_source_unref(xSource);
    xSource = nullptr;
    XCloseDisplay(trayDisplay);
    trayDisplay = nullptr;
}

void WantXEmbedIcon(bool want)
{
    wanted = want;
    if (trayDisplay == nullptr)
        return;
    if (want)
        Dock();
    else
        DestroyIconWindow();
}

bool XEmbedTrayPresent()
{
    return trayDisplay != nullptr && manager != None;
}

void ShowXEmbedPicture(bool nowPaused, const TrayPicture& picture)
{
    haveGame = true;
    gamePaused = nowPaused;
    if (!nowPaused)
        gamePicture = picture;
    if (trayDisplay != nullptr)
        DrawIcon(false);
}
