// The game's icon on Linux, wherever it shows: the picture of each refresh, decided once
// and handed to the tray item, the X11 system tray's icon and the menu's pause entry, and
// the line that says the score in the item's tooltip.
#include <algorithm>
#include <iterator>

#include "core/mid_end.h"
#include "core/platform.h"
#include "linux/icon_pixmaps.h"
#include "linux/linux_shell.h"
#include "picture/picture.h"

namespace {

// What the icon shows, as of the last refresh that changed it; the picture is not read
// while paused.
bool shownAny = false;
bool shownPaused = false;
TrayPicture shownPicture{};

bool SamePicture(const TrayPicture& a, const TrayPicture& b)
{
    return std::equal(std::begin(a.colour), std::end(a.colour), std::begin(b.colour)) &&
           std::equal(std::begin(a.opaque), std::end(a.opaque), std::begin(b.opaque));
}

}   // namespace

bool IconPictureReady()
{
    return shownAny;
}

IconPixmap ShownIconPixmap(int size)
{
    return shownPaused ? PausedPixmap(size) : PixmapOfPicture(shownPicture, size);
}

// Hosts fetch the picture after each change, and an X11 tray's icon is drawn anew: a
// change for an unchanged picture would only have them fetch and draw the same pixels.
void RefreshTrayIcon(WindowHandle)
{
    SyncMenuLabel();
    ShowItemSummary(GameSummary());
    const bool nowPaused = IconShowsPausedArt();
    const TrayPicture picture = nowPaused ? TrayPicture{} : PaintPicture();
    if (shownAny && nowPaused == shownPaused && (nowPaused || SamePicture(picture, shownPicture)))
        return;
    shownAny = true;
    shownPaused = nowPaused;
    shownPicture = picture;
    ShowItemIcon();
    ShowXEmbedIcon();
}
