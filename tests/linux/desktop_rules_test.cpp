// The Linux front end's pure decisions: key mapping, scroll notches, icon pixmaps, the score
// file's folder and the login entry.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <X11/keysym.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "linux/host_quirks.h"
#include "linux/icon_pixmaps.h"
#include "linux/input_rules.h"
#include "linux/user_files.h"

namespace {

TEST(DesktopRules, KeysMapToTheWindowsKeysOfTheKeyTable)
{
    struct KeyCase {
        const char* name;
        unsigned long keysym;
        int virtualKey;
    };
    // Each keypad key arrives as its digit with NumLock on and as its cursor form without.
    const KeyCase cases[] = {
        {"Pause", XK_Pause, 0x13},        {"Escape", XK_Escape, 0x1B},
        {"Space", XK_space, 0x20},        {"Left", XK_Left, 0x25},
        {"Up", XK_Up, 0x26},              {"Right", XK_Right, 0x27},
        {"Down", XK_Down, 0x28},          {"keypad 4", XK_KP_4, 0x64},
        {"keypad Left", XK_KP_Left, 0x64}, {"keypad 5", XK_KP_5, 0x65},
        {"keypad Begin", XK_KP_Begin, 0x65}, {"keypad 6", XK_KP_6, 0x66},
        {"keypad Right", XK_KP_Right, 0x66}, {"keypad 8", XK_KP_8, 0x68},
        {"keypad Up", XK_KP_Up, 0x68},    {"keypad 2", XK_KP_2, 0x62},
        {"keypad Down", XK_KP_Down, 0x62}, {"a letter", XK_a, 0},
        {"Return", XK_Return, 0},         {"Tab", XK_Tab, 0},
        {"keypad Enter", XK_KP_Enter, 0}, {"Num Lock", XK_Num_Lock, 0},
        {"no symbol", 0, 0},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VirtualKeyOf(c.keysym), c.virtualKey);
    }
}

TEST(DesktopRules, ShortcutTriggersAreToldAsPlayersReadThem)
{
    struct TriggerCase {
        const char* description;
        const char* readable;
    };
    const TriggerCase cases[] = {
        {"Press <Control><Alt><Super>Left", "Ctrl+Alt+Super+Left"},
        {"Press <Control><Alt><Super>p", "Ctrl+Alt+Super+P"},
        {"Press <Primary><Shift>Escape", "Ctrl+Shift+Escape"},
        {"<Alt>F2", "Alt+F2"},
        {"Meta+Ctrl+Alt+Left", "Meta+Ctrl+Alt+Left"},
        {"Meta+Ctrl+Alt+Esc", "Meta+Ctrl+Alt+Esc"},
        {"Press <Control", "<Control"},
        {"", ""},
    };
    for (const TriggerCase& c : cases) {
        SCOPED_TRACE(c.description);
        EXPECT_EQ(ReadableTrigger(c.description), c.readable);
    }
}

TEST(DesktopRules, ScrollNotchesAreCountedInEitherHostsUnits)
{
    struct ScrollCase {
        const char* name;
        int delta;
        const char* orientation;
        int columns;
    };
    const ScrollCase cases[] = {
        {"one notch of 120, capitalised", 120, "Vertical", 1},
        {"one notch back", -120, "Vertical", -1},
        {"two notches", 240, "Horizontal", 2},
        {"a fraction of a notch is one", 30, "vertical", 1},
        {"a fraction back is one back", -1, "horizontal", -1},
        {"one and a half notches", 180, "vertical", 1},
        {"lower-case host, one step", 1, "vertical", 1},
        {"any case", -240, "hOrIzOnTaL", -2},
        {"no movement", 0, "vertical", 0},
        {"no more than the well is wide", 120 * 50, "vertical", 10},
        {"nor the other way", INT_MIN, "vertical", -10},
        {"an unknown orientation", 120, "diagonal", 0},
        {"an empty orientation", 120, "", 0},
        {"no orientation", 120, nullptr, 0},
    };
    for (const ScrollCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ScrollColumns(c.delta, c.orientation), c.columns);
    }
}

// Each measured host's sign, and an unknown host with most of them: up and left always
// move left, down and right move right.
TEST(DesktopRules, EveryHostsWheelMovesTheSameWay)
{
    struct HostCase {
        const char* host;
        int delta;
        const char* orientation;
        int columns;
    };
    const HostCase cases[] = {
        {"plasmashell", 120, "Vertical", -1},          // one notch up
        {"plasmashell", -120, "Vertical", 1},          // down
        {"plasmashell", 120, "Horizontal", -1},        // left
        {"plasmashell", 180, "Vertical", -1},          // a notch on Wayland
        {"plasmashell", -360, "Vertical", 3},
        {"lxqt-panel", 120, "vertical", -1},
        {"lxqt-panel", -120, "horizontal", 1},
        {"notification-area-applet", 1, "vertical", -1},
        {"notification-area-applet", -1, "vertical", 1},
        {"mate-panel", 1, "horizontal", -1},
        {"gnome-shell", -1, "vertical", -1},          // up
        {"gnome-shell", 1, "vertical", 1},
        {"gnome-shell", -1, "horizontal", -1},
        {"waybar", -1, "vertical", -1},
        {"waybar", 1, "horizontal", 1},
        // XFCE's status tray: negative is up, yet positive is left.
        {"wrapper-2.0", -1, "vertical", -1},   // up
        {"wrapper-2.0", 1, "vertical", 1},     // down
        {"wrapper-2.0", 1, "horizontal", -1},  // left
        {"wrapper-2.0", -1, "Horizontal", 1},  // right
        // Cinnamon's panel, through its watcher: negative is up and left.
        {"xapp-sn-watcher", -1, "vertical", -1},
        {"xapp-sn-watcher", 1, "vertical", 1},
        {"xapp-sn-watcher", -1, "horizontal", -1},
        {"an-unknown-panel", 120, "vertical", -1},
        {"an-unknown-panel", -1, "vertical", 1},
        {"", 1, "vertical", -1},
        {nullptr, -120, "vertical", 1},
        {"gnome-shell", 0, "vertical", 0},
        {"gnome-shell", 1, "diagonal", 0},
        {"plasmashell", 120, nullptr, 0},
        {"waybar", INT_MIN, "vertical", -10},
        {"plasmashell", INT_MIN, "vertical", 10},
        // The program's file name as a whole: no prefix of it counts.
        {"gnome-shell-calendar-server", 1, "vertical", -1},
    };
    for (const HostCase& c : cases) {
        SCOPED_TRACE(std::string(c.host != nullptr ? c.host : "(none)") + " " + std::to_string(c.delta) + " " +
                     (c.orientation != nullptr ? c.orientation : "(none)"));
        EXPECT_EQ(HostScrollColumns(c.host, c.delta, c.orientation), c.columns);
    }
}

// The first Scroll of a program the table does not name tells its name once; hosts in the
// table, callers the bus could not name and programs told already tell nothing, and no more
// than a few programs are ever told. The calls run in order, on one record of what was told.
TEST(DesktopRules, AnUnknownHostsWheelIsNamedOnceAtItsFirstScroll)
{
    struct NoticeCase {
        const char* program;
        bool told;
    };
    const NoticeCase calls[] = {
        {"xapp-sn-watcher", false}, {"plasmashell", false}, {nullptr, false}, {"", false},
        {"my-panel", true},         {"my-panel", false},    {"plasmashell", false},
        // A prefix of a known program, or one with a known one as its prefix, is another.
        {"gnome-shell-calendar-server", true}, {"waybar2", true}, {"my-panel", false},
        {"fourth-panel", true},     {"fifth-panel", false}, {"sixth-panel", false},
    };
    std::vector<std::string> told;
    for (const NoticeCase& c : calls) {
        SCOPED_TRACE(c.program != nullptr ? c.program : "(none)");
        const std::string notice = UnknownHostNotice(c.program, &told);
        EXPECT_EQ(!notice.empty(), c.told) << notice;
        if (c.told) {
            EXPECT_NE(notice.find(std::string("'") + c.program + "'"), std::string::npos) << notice;
        }
    }
    EXPECT_EQ(told.size(), UNKNOWN_HOSTS_TOLD);
    EXPECT_EQ(UnknownHostNotice("wrapper-2.0", &told), "");
}

// A program's name is the caller's to choose: the line shows no byte a terminal would take
// as a control sequence, nor a line break.
TEST(DesktopRules, AnUnknownHostsNameIsShownInPrintableCharactersOnly)
{
    std::vector<std::string> told;
    const std::string notice = UnknownHostNotice("pa\x1b[2Jnel\nnext\xc3\xa9", &told);
    EXPECT_NE(notice.find("'pa?[2Jnel?next?" "?'"), std::string::npos) << notice;
    for (char c : notice)
        EXPECT_TRUE(c >= ' ' && c <= '~') << static_cast<int>(c);
}

// Every host in the table says where it was measured, and no program is there twice.
TEST(DesktopRules, TheScrollTableNamesEachHostOnce)
{
    std::set<std::string> programs;
    for (const ScrollConvention& host : SCROLL_CONVENTIONS) {
        SCOPED_TRACE(host.program);
        EXPECT_TRUE(programs.insert(host.program).second);
        EXPECT_NE(std::string(host.measuredOn), "");
    }
}

// Alpha first, then red, green, blue; a transparent pixel is zero all through.
TEST(DesktopRules, PixmapsAreArgbInNetworkOrderWithCleanTransparency)
{
    TrayPicture picture{};
    const std::pair<int, Colour> cells[] = {
        {0, Colour{1, 2, 3}}, {1, Colour{9, 9, 9}}, {16, Colour{255, 0, 128}}, {17, Colour{7, 7, 7}}};
    for (const auto& [cell, colour] : cells)
        picture.colour[cell] = colour;
    picture.opaque[0] = picture.opaque[16] = true;
    IconPixmap pixmap = PixmapOfPicture(picture, 16);
    EXPECT_EQ(pixmap.size, 16);
    ASSERT_EQ(pixmap.argb.size(), 16u * 16u * 4u);
    const std::vector<uint8_t> top(pixmap.argb.begin(), pixmap.argb.begin() + 8);
    const std::vector<uint8_t> second(pixmap.argb.begin() + 64, pixmap.argb.begin() + 72);
    EXPECT_EQ(top, (std::vector<uint8_t>{255, 1, 2, 3, 0, 0, 0, 0}));
    EXPECT_EQ(second, (std::vector<uint8_t>{255, 255, 0, 128, 0, 0, 0, 0}));
}

// The pixmap packs the picture at every size in whole cells: pixel (x, y) the colour of
// cell (x * 16 / size, y * 16 / size), or transparent. Pictures whose rows and columns all
// differ, so that a row copied from the wrong one or a column off by one shows.
TEST(DesktopRules, ThePixmapIsThePictureScaledInWholeCellsAtEverySize)
{
    TrayPicture stripes{};
    TrayPicture checks{};
    for (int i = 0; i < PICTURE_PIXELS; i++) {
        const int x = i % PICTURE_SIZE, y = i / PICTURE_SIZE;
        stripes.colour[i] = Colour{static_cast<uint8_t>(x * 16), static_cast<uint8_t>(y * 16), 7};
        stripes.opaque[i] = true;
        checks.colour[i] = Colour{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(x)};
        checks.opaque[i] = (x + y) % 3 != 0;
    }
    for (const TrayPicture* picture : {&stripes, &checks}) {
        for (int size = 1; size <= MAX_SCALED_SIZE; size++) {
            SCOPED_TRACE(std::to_string(size) + (picture == &stripes ? " px, stripes" : " px, checks"));
            const IconPixmap pixmap = PixmapOfPicture(*picture, size);
            ASSERT_EQ(pixmap.size, size);
            ASSERT_EQ(pixmap.argb.size(), static_cast<size_t>(size * size * 4));
            int wrong = 0;
            for (int y = 0; y < size; y++) {
                for (int x = 0; x < size; x++) {
                    const int cell = x * 16 / size + 16 * (y * 16 / size);
                    const Colour c = picture->colour[cell];
                    const bool opaque = picture->opaque[cell];
                    const uint8_t want[4] = {static_cast<uint8_t>(opaque ? 255 : 0), opaque ? c.r : uint8_t{0},
                                             opaque ? c.g : uint8_t{0}, opaque ? c.b : uint8_t{0}};
                    wrong += std::memcmp(want, pixmap.argb.data() + 4 * (x + size * y), 4) != 0;
                }
            }
            EXPECT_EQ(wrong, 0);
        }
    }
    EXPECT_EQ(PixmapOfPicture(stripes, 0).size, 1);
    EXPECT_EQ(PixmapOfPicture(stripes, 100000).size, MAX_SCALED_SIZE);
}

TEST(DesktopRules, ArtIsEnlargedInWholeBlocks)
{
    const uint32_t art[4] = {0xFFFF0000u, 0x00123456u, 0xFF800000u, 0xFF00FF00u};
    IconPixmap pixmap = PixmapOfArt(art, 2, 2);
    ASSERT_EQ(pixmap.size, 4);
    ASSERT_EQ(pixmap.argb.size(), 64u);
    auto pixel = [&](int x, int y) {
        const size_t at = static_cast<size_t>(4 * (x + 4 * y));
        return std::vector<uint8_t>(pixmap.argb.begin() + static_cast<long>(at),
                                    pixmap.argb.begin() + static_cast<long>(at + 4));
    };
    const std::vector<uint8_t> red = {255, 255, 0, 0}, clear = {0, 0, 0, 0}, maroon = {255, 128, 0, 0},
                               lime = {255, 0, 255, 0};
    for (int y = 0; y < 2; y++) {
        for (int x = 0; x < 2; x++) {
            SCOPED_TRACE(x + 4 * y);
            EXPECT_EQ(pixel(x, y), red);
            EXPECT_EQ(pixel(x + 2, y), clear) << "colour kept under a transparent art pixel";
            EXPECT_EQ(pixel(x, y + 2), maroon);
            EXPECT_EQ(pixel(x + 2, y + 2), lime);
        }
    }
}

// Art smaller than the size asked for is centred on transparent pixels, whole blocks kept.
TEST(DesktopRules, ArtIsCentredInALargerSquare)
{
    const uint32_t art[4] = {0xFFFF0000u, 0x00123456u, 0xFF800000u, 0xFF00FF00u};
    const IconPixmap pixmap = PixmapOfArtIn(art, 2, 2, 6);
    ASSERT_EQ(pixmap.size, 6);
    ASSERT_EQ(pixmap.argb.size(), 144u);
    std::string picture;
    for (int y = 0; y < 6; y++) {
        for (int x = 0; x < 6; x++) {
            const size_t at = static_cast<size_t>(4 * (x + 6 * y));
            const uint8_t a = pixmap.argb[at], r = pixmap.argb[at + 1], g = pixmap.argb[at + 2];
            picture += a == 0 ? (r | g | pixmap.argb[at + 3] ? '!' : '.') : r == 255 ? 'R' : r == 128 ? 'M' : g == 255 ? 'G' : '?';
        }
        picture += '\n';
    }
    EXPECT_EQ(picture, "......\n"
                       ".RR...\n"
                       ".RR...\n"
                       ".MMGG.\n"
                       ".MMGG.\n"
                       "......\n");
}

// The paused icon of each size comes from the art that, in whole blocks, covers most of
// it (the larger art of two that cover as much), centred; below the smallest art, that art
// sampled. The table is worked out by hand from the art sizes 16, 20, 24, 32, 40 and 48.
TEST(DesktopRules, ThePausedIconIsTheArtThatFillsMostOfEachSizeInWholeBlocks)
{
    struct Case {
        int size;
        int artSize;
        int factor;   // 0: sampled down
        int border;
    };
    const Case cases[] = {
        {12, 16, 0, 0}, {16, 16, 1, 0}, {20, 20, 1, 0}, {22, 20, 1, 1}, {24, 24, 1, 0},
        {32, 32, 1, 0}, {33, 32, 1, 0}, {40, 40, 1, 0}, {44, 40, 1, 2}, {48, 48, 1, 0},
        {64, 32, 2, 0}, {80, 40, 2, 0}, {96, 48, 2, 0},
    };
    auto pixel = [](const IconPixmap& pixmap, int x, int y) {
        const auto at = pixmap.argb.begin() + 4 * (x + pixmap.size * y);
        return std::vector<uint8_t>(at, at + 4);
    };
    const std::vector<uint8_t> clear = {0, 0, 0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const PausedArtPlace place = PlacePausedArt(c.size);
        EXPECT_EQ(place.artSize, c.artSize);
        EXPECT_EQ(place.factor, c.factor);
        EXPECT_EQ(place.border, c.border);

        const IconPixmap art = PausedPixmap(c.artSize);
        const IconPixmap pixmap = PausedPixmap(c.size);
        ASSERT_EQ(pixmap.size, c.size);
        ASSERT_EQ(pixmap.argb.size(), static_cast<size_t>(4 * c.size * c.size));
        int wrong = 0;
        for (int y = 0; y < c.size; y++) {
            for (int x = 0; x < c.size; x++) {
                std::vector<uint8_t> want = clear;
                if (c.factor == 0) {
                    want = pixel(art, x * c.artSize / c.size, y * c.artSize / c.size);
                } else {
                    const int ax = (x - c.border) / c.factor, ay = (y - c.border) / c.factor;
                    if (x >= c.border && y >= c.border && ax < c.artSize && ay < c.artSize)
                        want = pixel(art, ax, ay);
                }
                wrong += pixel(pixmap, x, y) != want;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

// The pixmaps the item offers: every size panels commonly draw, about 50 KB in all.
TEST(DesktopRules, TheItemOffersEveryCommonPanelSizeWithinFiftyKilobytes)
{
    const std::vector<int> sizes(std::begin(ICON_SIZES), std::end(ICON_SIZES));
    EXPECT_EQ(sizes, (std::vector<int>{16, 20, 22, 24, 32, 40, 44, 48, 64}));
    size_t bytes = 0;
    for (int size : ICON_SIZES)
        bytes += static_cast<size_t>(size) * static_cast<size_t>(size) * 4;
    EXPECT_LE(bytes, 51u * 1024u);
}

TEST(DesktopRules, TheTrayIconsPictureIsWholeCellsCentredInItsWindow)
{
    struct BoxCase {
        const char* name;
        int width, height;
        int x, y, size;
    };
    const BoxCase cases[] = {
        {"exactly one pixel a cell", 16, 16, 0, 0, 16},
        {"a 22 px slot keeps 16 and centres it", 22, 22, 3, 3, 16},
        {"an odd spare pixel goes right and below", 23, 23, 3, 3, 16},
        {"two pixels a cell", 32, 32, 0, 0, 32},
        {"just short of three a cell", 47, 47, 7, 7, 32},
        {"a wide slot: the height decides, centred across", 64, 24, 24, 4, 16},
        {"a tall slot: the width decides, centred down", 40, 100, 4, 34, 32},
        {"below 16 the whole side", 12, 20, 0, 4, 12},
        {"one pixel", 1, 1, 0, 0, 1},
        {"an empty window", 0, 30, 0, 0, 0},
        {"a negative size", -5, -5, 0, 0, 0},
        {"no larger than the largest picture", 400, 400, 72, 72, 256},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.name);
        const IconBox box = PictureBoxIn(c.width, c.height);
        EXPECT_EQ(box.x, c.x);
        EXPECT_EQ(box.y, c.y);
        EXPECT_EQ(box.size, c.size);
        if (c.size >= 16) {
            EXPECT_EQ(box.size % 16, 0) << "cells of unequal size";
        }
    }
}

TEST(DesktopRules, TrayIconButtonsDoWhatTheItemsClicksDo)
{
    struct ButtonCase {
        const char* name;
        unsigned button;
        IconClick click;
        int columns;
    };
    const ButtonCase cases[] = {
        {"left pauses or resumes", 1, IconClick::Activate, 0},
        {"middle turns", 2, IconClick::SecondaryActivate, 0},
        {"right asks to close", 3, IconClick::ContextMenu, 0},
        {"wheel up moves left", 4, IconClick::Scroll, -1},
        {"wheel down moves right", 5, IconClick::Scroll, 1},
        {"wheel left moves left", 6, IconClick::Scroll, -1},
        {"wheel right moves right", 7, IconClick::Scroll, 1},
        {"back button: nothing", 8, IconClick::Nothing, 0},
        {"forward button: nothing", 9, IconClick::Nothing, 0},
        {"no button", 0, IconClick::Nothing, 0},
    };
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.name);
        const IconButtonAction action = ActionOfIconButton(c.button);
        EXPECT_EQ(action.click, c.click);
        EXPECT_EQ(action.columns, c.columns);
    }
}

// A measured host is offered the size it draws and twice that, for a screen scaled by 2;
// a host that takes the largest pixmap gets its own size alone, so that it shows the one
// made for its slot; an unknown caller gets every size.
TEST(DesktopRules, EachMeasuredHostIsOfferedTheSizesItDraws)
{
    const std::vector<int> all(std::begin(ICON_SIZES), std::end(ICON_SIZES));
    struct OfferCase {
        const char* program;
        std::vector<int> sizes;
    };
    const OfferCase cases[] = {
        {"plasmashell", {22, 44}},
        // Panels whose own setting picks the size: both, and twice each.
        {"lxqt-panel", {16, 24, 32, 48}},
        {"notification-area-applet", {16, 24, 32, 48}},
        {"mate-panel", {16, 24, 32, 48}},
        {"gnome-shell", {16, 32}},
        {"waybar", {16, 32}},
        // Xfce takes the largest and scales it down, blending the cells: 44 would blur.
        {"wrapper-2.0", {22}},
        {"xapp-sn-watcher", {24}},
        {"", all},
        {nullptr, all},
        // The program's file name as a whole: no prefix or longer name counts.
        {"wrapper-2.0-x", all},
        {"plasma", all},
        {"WAYBAR", all},
    };
    for (const OfferCase& c : cases) {
        SCOPED_TRACE(c.program != nullptr ? c.program : "(none)");
        std::vector<int> offered;
        for (int size : ICON_SIZES)
            if (OffersPixmapTo(c.program, size))
                offered.push_back(size);
        EXPECT_EQ(offered, c.sizes);
    }
    // Every row's sizes are ones the item makes, with where they were measured, and no
    // program is in the tables twice.
    std::set<std::string> programs;
    for (const DrawnSizeHost& host : DRAWN_SIZE_HOSTS) {
        SCOPED_TRACE(host.program);
        EXPECT_TRUE(programs.insert(host.program).second);
        EXPECT_NE(host.drawnSizes[0], 0);
        for (int drawn : host.drawnSizes) {
            if (drawn == 0)
                continue;
            EXPECT_NE(std::find(all.begin(), all.end(), drawn), all.end()) << drawn;
            EXPECT_NE(std::find(all.begin(), all.end(), 2 * drawn), all.end()) << drawn;
        }
        EXPECT_NE(std::string(host.measuredOn), "");
    }
    for (const LargestPixmapHost& host : LARGEST_PIXMAP_HOSTS) {
        SCOPED_TRACE(host.program);
        EXPECT_TRUE(programs.insert(host.program).second);
        EXPECT_NE(std::find(all.begin(), all.end(), host.drawnSize), all.end());
        EXPECT_NE(std::string(host.measuredOn), "");
    }
}

TEST(DesktopRules, TheScoreFolderFollowsXdgDataHome)
{
    struct FolderCase {
        const char* name;
        const char* dataHome;
        const char* home;
        const char* folder;
    };
    // A relative XDG_DATA_HOME is ignored, as the XDG base directory rules say.
    const FolderCase cases[] = {
        {"XDG_DATA_HOME set", "/data/me", "/home/me", "/data/me/quadrune"},
        {"unset", nullptr, "/home/me", "/home/me/.local/share/quadrune"},
        {"empty", "", "/home/me", "/home/me/.local/share/quadrune"},
        {"relative", "data", "/home/me", "/home/me/.local/share/quadrune"},
    };
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ScoreFolder(c.dataHome, c.home), c.folder);
    }
}

TEST(DesktopRules, TheLoginEntryFolderFollowsXdgConfigHome)
{
    struct FolderCase {
        const char* name;
        const char* configHome;
        const char* home;
        const char* folder;
    };
    const FolderCase cases[] = {
        {"XDG_CONFIG_HOME set", "/conf/me", "/home/me", "/conf/me/autostart"},
        {"unset", nullptr, "/home/me", "/home/me/.config/autostart"},
        {"empty", "", "/home/me", "/home/me/.config/autostart"},
        {"relative", "conf", "/home/me", "/home/me/.config/autostart"},
    };
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AutostartFolder(c.configHome, c.home), c.folder);
    }
    EXPECT_STREQ(AUTOSTART_ENTRY, "io.github.quadrune.Quadrune.desktop");
}

// The next start's notice replaces the last one only on the server that gave its id.
TEST(DesktopRules, TheLastNoticeIsReplacedOnlyOnTheServerThatGaveItsId)
{
    EXPECT_EQ(NoticeRecordPath("/run/user/1000"), "/run/user/1000/io.github.quadrune.Quadrune.notice");
    EXPECT_EQ(NoticeRecordPath(nullptr), "");
    EXPECT_EQ(NoticeRecordPath(""), "");
    EXPECT_EQ(NoticeRecordPath("run"), "") << "a relative XDG_RUNTIME_DIR is ignored";

    struct RecordCase {
        const char* name;
        std::string record;
        const char* server;
        uint32_t replaces;
    };
    const RecordCase cases[] = {
        {"same server", NoticeRecordText(":1.42", 7), ":1.42", 7},
        {"largest id", NoticeRecordText(":1.42", UINT32_MAX), ":1.42", UINT32_MAX},
        {"restarted server", NoticeRecordText(":1.42", 7), ":1.57", 0},
        {"a name that only starts alike", NoticeRecordText(":1.4", 7), ":1.42", 0},
        {"a server without a name", NoticeRecordText("", 7), "", 0},
        {"no record", "", ":1.42", 0},
        {"no id", ":1.42 \n", ":1.42", 0},
        {"a negative id", ":1.42 -7\n", ":1.42", 0},
        {"an id past 32 bits", ":1.42 4294967296\n", ":1.42", 0},
        {"trailing words", ":1.42 7 8\n", ":1.42", 0},
        {"no line end", ":1.42 7", ":1.42", 7},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RecordedNotice(c.record, c.server), c.replaces);
    }
}

// The keys of a desktop entry's [Desktop Entry] group; "" under the key "[group]" when a
// line stands outside it.
std::map<std::string, std::string> DesktopKeys(const std::string& text)
{
    std::map<std::string, std::string> keys;
    std::istringstream lines(text);
    std::string line;
    bool inGroup = false;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[') {
            inGroup = line == "[Desktop Entry]";
            continue;
        }
        const size_t equals = line.find('=');
        if (!inGroup || equals == std::string::npos)
            keys["[group]"] = line;
        else
            keys[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return keys;
}

// Started at login as from the menu: the same program, name, comment and icon.
TEST(DesktopRules, TheLoginEntryStartsTheGameAsTheMenuEntryDoes)
{
    const std::string text = AutostartEntryText(AutostartExec("/usr/bin/quadrune", true));
    ASSERT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u) << text;
    EXPECT_EQ(text.back(), '\n');
    std::ifstream file(QUADRUNE_MENU_ENTRY);
    ASSERT_TRUE(file) << QUADRUNE_MENU_ENTRY;
    const std::string menuText((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::map<std::string, std::string> menu = DesktopKeys(menuText);
    std::map<std::string, std::string> login = DesktopKeys(text);
    EXPECT_EQ(login.count("[group]"), 0u) << login["[group]"];
    for (const char* key : {"Type", "Name", "Comment", "Exec", "Icon", "Terminal", "StartupNotify"}) {
        SCOPED_TRACE(key);
        ASSERT_EQ(menu.count(key), 1u);
        EXPECT_EQ(login[key], menu[key]);
    }
    EXPECT_EQ(login["Exec"], "quadrune");
    // Either would keep the session from starting it.
    EXPECT_EQ(login.count("Hidden"), 0u);
    EXPECT_EQ(login.count("OnlyShowIn") + login.count("NotShowIn"), 0u);
}

// The Exec value by the quoting rules of desktop entries: reserved characters put the path in
// double quotes, inside which \\, ", ` and $ are escaped; % is doubled everywhere; and the
// string escape doubles every backslash on top of that.
TEST(DesktopRules, TheLoginEntryNamesAProgramOffThePathByItsQuotedPath)
{
    struct ExecCase {
        const char* name;
        std::string program;
        bool onPath;
        std::string exec;
    };
    const ExecCase cases[] = {
        {"found on PATH", "/usr/bin/quadrune", true, "quadrune"},
        {"a plain path", "/home/me/games/quadrune-1.0.0/quadrune", false,
         "/home/me/games/quadrune-1.0.0/quadrune"},
        {"a space", "/home/me/My Games/quadrune", false, "\"/home/me/My Games/quadrune\""},
        {"a percent sign", "/home/me/100%/quadrune", false, "/home/me/100%%/quadrune"},
        {"a percent sign and a space", "/home/me/100 %/quadrune", false, "\"/home/me/100 %%/quadrune\""},
        {"a dollar sign", "/home/me/$HOME/quadrune", false, "\"/home/me/\\\\$HOME/quadrune\""},
        {"a double quote", "/home/me/\"q\"/quadrune", false, "\"/home/me/\\\\\"q\\\\\"/quadrune\""},
        {"a backslash", "/home/me/a\\b/quadrune", false, "\"/home/me/a\\\\\\\\b/quadrune\""},
        {"a backquote", "/home/me/`x`/quadrune", false, "\"/home/me/\\\\`x\\\\`/quadrune\""},
        {"an apostrophe", "/home/me/Tom's/quadrune", false, "\"/home/me/Tom's/quadrune\""},
        {"UTF-8", "/home/me/Spiele \xc3\xbc/quadrune", false, "\"/home/me/Spiele \xc3\xbc/quadrune\""},
        {"a line feed", "/home/me/a\nb/quadrune", false, ""},
        {"a tab", "/home/me/a\tb/quadrune", false, ""},
        {"a relative path", "games/quadrune", false, ""},
    };
    for (const ExecCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string exec = AutostartExec(c.program, c.onPath);
        EXPECT_EQ(exec, c.exec);
        if (exec.empty())
            continue;
        // What the game wrote it reads back as its own.
        std::string program;
        EXPECT_TRUE(ReadOwnAutostartEntry(AutostartEntryText(exec), &program));
        EXPECT_EQ(program, c.onPath ? std::string(PROGRAM_NAME) : c.program);
    }
}

// Only an entry exactly as the game writes it is the game's to mend; any change makes it the
// player's.
TEST(DesktopRules, OnlyTheEntryTheGameWroteIsTakenForItsOwn)
{
    const std::string own = AutostartEntryText("\"/home/me/My Games/quadrune\"");
    const auto replaced = [&own](const std::string& from, const std::string& to) {
        std::string text = own;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    struct OwnCase {
        const char* name;
        std::string text;
        bool ours;
        const char* program;
    };
    const OwnCase cases[] = {
        {"as written", own, true, "/home/me/My Games/quadrune"},
        {"by name", AutostartEntryText("quadrune"), true, "quadrune"},
        {"an argument added", replaced("quadrune\"\n", "quadrune\" --paused\n"), false, ""},
        {"another program", AutostartEntryText("/usr/games/other"), false, ""},
        {"a key added", own + "X-GNOME-Autostart-Delay=10\n", false, ""},
        {"turned off by Hidden", own + "Hidden=true\n", false, ""},
        {"a comment added", "# mine\n" + own, false, ""},
        {"quoted without need", AutostartEntryText("\"/opt/quadrune\""), false, ""},
        {"an unquoted space", AutostartEntryText("/home/me/My Games/quadrune"), false, ""},
        {"an unclosed quote", AutostartEntryText("\"/home/me/My Games/quadrune"), false, ""},
        {"a relative path", AutostartEntryText("games/quadrune"), false, ""},
        {"no final line end", own.substr(0, own.size() - 1), false, ""},
        {"no Exec", replaced("Exec=", "TryExec="), false, ""},
        {"empty", "", false, ""},
    };
    for (const OwnCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string program = "left over";
        EXPECT_EQ(ReadOwnAutostartEntry(c.text, &program), c.ours);
        EXPECT_EQ(program, c.program);
    }
}

} // namespace
