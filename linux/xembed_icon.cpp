// The game's icon in an X11 system tray (XEmbed), for panels that host no status notifier
// item: a small window docked with the tray manager, the picture drawn into it and its
// clicks passed on as the item's own.
//
// The tray is followed, not assumed: a tray manager that goes away takes the icon with it,
// and the next one to own the selection gets it docked again.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <string>

#include "linux/icon_pixmaps.h"
#include "linux/input_rules.h"
#include "linux/linux_shell.h"
#include "linux/x_display.h"
#include "picture/picture.h"

namespace {

constexpr long SYSTEM_TRAY_REQUEST_DOCK = 0;
constexpr unsigned long XEMBED_VERSION = 0;
constexpr unsigned long XEMBED_MAPPED = 1;
// The size asked for at first; every tray gives the icon the size of its own slots.
constexpr int FIRST_SIZE = 16;

bool started = false;
Window rootWindow = None;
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

// The window size the picture was last drawn at, so that a move redraws nothing.
bool drawnAny = false;
int drawnWidth = 0;
int drawnHeight = 0;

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
        XCreateImage(xDisplay, iconVisual, static_cast<unsigned>(iconDepth), ZPixmap, 0, nullptr,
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
        clip = XCreateBitmapFromData(xDisplay, icon, mask.data(), static_cast<unsigned>(size),
                                     static_cast<unsigned>(size));
        XSetClipMask(xDisplay, iconGc, clip);
        XSetClipOrigin(xDisplay, iconGc, box.x, box.y);
    }
    XPutImage(xDisplay, icon, iconGc, image, 0, 0, box.x, box.y, static_cast<unsigned>(size),
              static_cast<unsigned>(size));
    if (clip != None) {
        XSetClipMask(xDisplay, iconGc, None);
        XFreePixmap(xDisplay, clip);
    }
    XDestroyImage(image);
}

// Every picture is drawn once; an Expose, whose pixels are lost, or a new window size draws
// it again.
void DrawIcon()
{
    if (icon == None || !IconPictureReady())
        return;
    drawnAny = true;
    drawnWidth = iconWidth;
    drawnHeight = iconHeight;
    const IconBox box = PictureBoxIn(iconWidth, iconHeight);
    XClearWindow(xDisplay, icon);
    if (box.size > 0)
        PutPixmap(ShownIconPixmap(box.size), box);
    XFlush(xDisplay);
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
    if (XGetWindowProperty(xDisplay, manager, trayVisualAtom, 0, 1, False, XA_VISUALID, &type,
                           &format, &count, &after, &data) == Success &&
        data != nullptr && type == XA_VISUALID && format == 32 && count == 1)
        id = static_cast<VisualID>(*reinterpret_cast<unsigned long*>(data));
    if (data != nullptr)
        XFree(data);
    if (id == 0)
        return false;
    XVisualInfo pattern{};
    pattern.visualid = id;
    pattern.screen = DefaultScreen(xDisplay);
    int matches = 0;
    XVisualInfo* infos =
        XGetVisualInfo(xDisplay, VisualIDMask | VisualScreenMask, &pattern, &matches);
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
    XSetClassHint(xDisplay, icon, &hint);
    XStoreName(xDisplay, icon, "Quadrune");
    const char title[] = "Quadrune";
    XChangeProperty(xDisplay, icon, netWmNameAtom, utf8StringAtom, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title), sizeof title - 1);
    // Trays built on a toolkit's socket (trayer) size an icon by its hints, and give one
    // without them a single pixel.
    XSizeHints* hints = XAllocSizeHints();
    if (hints != nullptr) {
        hints->flags = PMinSize | PBaseSize;
        hints->min_width = hints->min_height = PICTURE_SIZE;
        hints->base_width = hints->base_height = PICTURE_SIZE;
        XSetWMNormalHints(xDisplay, icon, hints);
        XFree(hints);
    }
    const unsigned long info[2] = {XEMBED_VERSION, XEMBED_MAPPED};
    XChangeProperty(xDisplay, icon, xembedInfoAtom, xembedInfoAtom, 32, PropModeReplace,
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
        iconColormap = XCreateColormap(xDisplay, rootWindow, iconVisual, AllocNone);
        attributes.colormap = iconColormap;
        attributes.background_pixel = 0;
        mask |= CWColormap | CWBackPixel;
    } else {
        iconVisual = DefaultVisual(xDisplay, DefaultScreen(xDisplay));
        iconDepth = DefaultDepth(xDisplay, DefaultScreen(xDisplay));
        attributes.background_pixmap = ParentRelative;
        mask |= CWBackPixmap;
    }
    iconWidth = FIRST_SIZE;
    iconHeight = FIRST_SIZE;
    icon = XCreateWindow(xDisplay, rootWindow, 0, 0, FIRST_SIZE, FIRST_SIZE, 0, iconDepth,
                         InputOutput, iconVisual, mask, &attributes);
    iconGc = XCreateGC(xDisplay, icon, 0, nullptr);
    NameIcon();
    drawnAny = false;
}

// `windowGone` when the tray has destroyed the window itself: only what is ours is freed.
void ForgetIconWindow(bool windowGone)
{
    if (icon == None)
        return;
    XFreeGC(xDisplay, iconGc);
    iconGc = nullptr;
    if (!windowGone)
        XDestroyWindow(xDisplay, icon);
    icon = None;
    if (iconColormap != None) {
        XFreeColormap(xDisplay, iconColormap);
        iconColormap = None;
    }
    XFlush(xDisplay);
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
        const Window owner = XGetSelectionOwner(xDisplay, selectionAtom);
        if (owner == None)
            return;
        XSelectInput(xDisplay, owner, StructureNotifyMask);
        if (XGetSelectionOwner(xDisplay, selectionAtom) == owner) {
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
    XSendEvent(xDisplay, manager, False, NoEventMask, &event);
    XFlush(xDisplay);
}

// A new manager, or none: the old tray's icon window goes, a fresh one docks.
void FollowTray()
{
    DestroyIconWindow();
    FindManager();
    Dock();
}

// A new owner of the selection announces itself on the root window, but any client can send
// that message, in any window's name: only the server's answer of who owns the selection
// now counts. A tray may also announce itself again after taking the selection (polybar
// does a second later, for icons that were waiting): an icon already sent to that very
// owner stays, as tearing it down would blank it and drop the clicks of that moment.
void OnClientMessage(const XClientMessageEvent& message)
{
    if (message.window != rootWindow || message.message_type != managerAtom ||
        static_cast<Atom>(message.data.l[1]) != selectionAtom)
        return;
    if (XGetSelectionOwner(xDisplay, selectionAtom) == manager)
        Dock();
    else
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
    if (!drawnAny || drawnWidth != iconWidth || drawnHeight != iconHeight)
        DrawIcon();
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
            DrawIcon();
        break;
    case ButtonPress:
        if (event.xbutton.window == icon)
            OnIconButton(event.xbutton.button);
        break;
    default: break;
    }
}

}   // namespace

bool StartXEmbedIcon()
{
    if (xDisplay == nullptr)
        return false;
    rootWindow = DefaultRootWindow(xDisplay);
    const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(xDisplay));
    selectionAtom = XInternAtom(xDisplay, selection.c_str(), False);
    managerAtom = XInternAtom(xDisplay, "MANAGER", False);
    opcodeAtom = XInternAtom(xDisplay, "_NET_SYSTEM_TRAY_OPCODE", False);
    xembedInfoAtom = XInternAtom(xDisplay, "_XEMBED_INFO", False);
    trayVisualAtom = XInternAtom(xDisplay, "_NET_SYSTEM_TRAY_VISUAL", False);
    netWmNameAtom = XInternAtom(xDisplay, "_NET_WM_NAME", False);
    utf8StringAtom = XInternAtom(xDisplay, "UTF8_STRING", False);
    // A new tray manager announces itself to the root window's structure listeners.
    XSelectInput(xDisplay, rootWindow, StructureNotifyMask);
    FindManager();
    started = true;
    if (wanted)
        Dock();
    return true;
}

void StopXEmbedIcon()
{
    if (!started)
        return;
    DestroyIconWindow();
    XSelectInput(xDisplay, rootWindow, NoEventMask);
    XFlush(xDisplay);
    started = false;
}

void TakeTrayEvent(const XEvent& event)
{
    if (started)
        HandleXEvent(event);
}

void WantXEmbedIcon(bool want)
{
    wanted = want;
    if (!started)
        return;
    if (want)
        Dock();
    else
        DestroyIconWindow();
}

bool XEmbedTrayPresent()
{
    return started && manager != None;
}

void ShowXEmbedIcon()
{
    if (started)
        DrawIcon();
}
