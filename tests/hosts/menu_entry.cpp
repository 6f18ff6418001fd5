// The game installed for the player in a host's session: its menu entry and icons.
#include "tests/hosts/menu_entry.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "tests/hosts/wayland_tools.h"

// Prepares the game's menu entry and icons in a data folder and recognises that icon in a screen
// image. Installing rewrites the entry line by line and then copies the icon tree, which may
// replace an earlier copy. Recognition counts exact colours in the built 16 px icon and in the
// given area, and compares the two counts.
std::string InstallMenuEntry(const std::string& dataHome)
{
    std::error_code error;
    const std::filesystem::path applications = std::filesystem::path(dataHome) / "applications";
    std::filesystem::create_directories(applications, error);
    // Its program by the path of the build under test: GLib takes no entry whose program is
    // not found, and the build is on no PATH.
    std::ifstream source(QUADRUNE_MENU_ENTRY);
    std::ofstream entry(applications / MENU_ENTRY_ID);
    std::string line;
    while (std::getline(source, line))
        entry << (line.rfind("Exec=", 0) == 0 ? std::string("Exec=") + QUADRUNE_PROGRAM : line) << "\n";
    // Reading to the end sets eof; a source that never opened fails without it, so a missing entry
    // is caught here too.
    if (!source.eof() || !entry)
        return std::string("cannot copy ") + QUADRUNE_MENU_ENTRY;
    const std::filesystem::path icons = std::filesystem::path(dataHome) / "icons";
    std::filesystem::create_directories(icons, error);
    std::filesystem::copy(std::string(QUADRUNE_APP_ICONS) + "/hicolor", icons / "hicolor",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing,
                          error);
    if (error)
        return std::string("cannot copy the icons of ") + QUADRUNE_APP_ICONS + ": " + error.message();
    return "";
}

bool ShowsAppIcon(const ScreenImage& image, const ScreenRect& area, std::string* error)
{
    ScreenImage icon;
    std::vector<uint8_t> alpha;
    *error = LoadScreenFile(std::string(QUADRUNE_APP_ICONS) + "/hicolor/16x16/apps/quadrune.png", &icon, &alpha);
    if (!error->empty())
        return false;
    std::map<uint32_t, int> inIcon, shown;
    int opaque = 0;
    for (size_t i = 0; i < icon.pixels.size(); i++)
        if (alpha[i] == 255) {
            inIcon[icon.pixels[i]]++;
            opaque++;
        }
    // The area is cut to the image, so a part beyond its edges is not read.
    for (int y = std::max(area.y, 0); y < std::min(area.y + area.height, image.height); y++)
        for (int x = std::max(area.x, 0); x < std::min(area.x + area.width, image.width); x++)
            shown[image.At(x, y)]++;
    // With 100 opaque pixels, a colour of 25 counts as a main one and needs 13 in the area: 12 * 2
    // is still under 25.
    for (const auto& [colour, count] : inIcon)
        if (count * 4 >= opaque && shown[colour] * 2 < count)
            return false;
    // An icon with no opaque pixel has no colour to miss, so it must not pass as found.
    return opaque > 0;
}
