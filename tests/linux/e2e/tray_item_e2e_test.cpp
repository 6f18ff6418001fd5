// End to end on Linux: the tray item's registration, properties and pictures, the panel
// restarting, no panel at start, the Wayland notice and a second copy.
#include <X11/keysym.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>

#include "tests/linux/e2e/game_fixture.h"
#include "tests/support/whole_file.h"

namespace {

constexpr char NO_TRAY_LINE[] = "this desktop shows no tray icons";
constexpr char WAYLAND_LINE[] = "Wayland session";
constexpr int NOTICE_EXPIRES_MS = 10000;

class Tray : public LinuxGameTest {};

class NoPanel : public LinuxGameTest {
protected:
    void SetUp() override
    {
        withWatcher = false;
        LinuxGameTest::SetUp();
    }
};

struct Property {
    const char* name;
    const char* value;
};

TEST_F(Tray, TheItemRegistersWithTheGamesProperties)
{
    LaunchAndWaitForFirstPicture();
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(host.Registrations(), 1);
    const Property properties[] = {
        {"Id", "quadrune"},    {"Title", "Quadrune"},   {"Category", "ApplicationStatus"},
        {"Status", "Active"},  {"IconName", ""},
    };
    for (const Property& p : properties) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(host.ItemStringProperty(p.name), p.value);
    }
    GVariant* isMenu = host.ReadItemProperty("ItemIsMenu");
    ASSERT_NE(isMenu, nullptr);
    EXPECT_FALSE(g_variant_get_boolean(isMenu));
    g_variant_unref(isMenu);
    EXPECT_EQ(host.ItemStringProperty("Menu").rfind('/', 0), 0u) << "no menu object path";
}

// The tooltip and the accessible description say the score, and "Paused" while paused;
// NewToolTip comes with a new text only, not with every refresh.
TEST_F(Tray, TheTooltipSaysTheScoreAndComesOnlyWithANewText)
{
    LaunchAndWaitForFirstPicture();
    ASSERT_FALSE(HasFailure());
    struct State {
        const char* name;
        std::function<void()> reach;
        std::string text;
        int newToolTips;   // the first text went out before the host was listening
    };
    const State states[] = {
        {"the first game", [] {}, "Score 0", 0},
        {"paused by a click",
         [this] { ASSERT_EQ(host.CallItem("Activate", g_variant_new("(ii)", 0, 0)), ""); },
         "Paused \u2014 score 0", 1},
        {"resumed by a click",
         [this] { ASSERT_EQ(host.CallItem("Activate", g_variant_new("(ii)", 0, 0)), ""); },
         "Score 0", 1},
        {"a piece dropped and settled", [this] { x->TapKey(XK_space); }, "Score 1", 1},
    };
    for (const State& state : states) {
        SCOPED_TRACE(state.name);
        const int before = host.ItemSignals("NewToolTip");
        state.reach();
        std::string tip;
        const long long end = NowMs() + NEXT_STEP_WAIT;
        do {
            SleepMs(50);
            GVariant* value = host.ReadItemProperty("ToolTip");
            ASSERT_NE(value, nullptr);
            const char* title = nullptr;
            const char* text = nullptr;
            g_variant_get(value, "(&s@a(iiay)&s&s)", nullptr, nullptr, &title, &text);
            EXPECT_STREQ(title, "Quadrune");
            tip = text;
            g_variant_unref(value);
        } while (tip != state.text && NowMs() < end);
        EXPECT_EQ(tip, state.text);
        EXPECT_EQ(host.ItemStringProperty("IconAccessibleDesc"), state.text);
        // Three fall steps that change the picture, never the text.
        SleepMs(3 * FALL_STEP);
        EXPECT_EQ(host.ItemSignals("NewToolTip"), before + state.newToolTips)
            << "NewToolTip for an unchanged text";
    }
}

// The first picture shows the program's first piece, the I bar, at its spawn place over
// an empty well with both gauges unlit; only the preview is the random draw. A host reads
// the picture as soon as the item registers: it is there already, so no host ever draws
// an empty slot.
TEST_F(Tray, TheFirstPictureIsTheFirstGameInEverySize)
{
    IconReading first = LaunchAndWaitForFirstPicture();
    ASSERT_FALSE(HasFailure());
    const std::vector<IconReading> history = host.History();
    ASSERT_FALSE(history.empty());
    EXPECT_TRUE(history.front().atRegistration);
    // The host keeps the 16 px pixmap of each reading: it is the first game picture's.
    ASSERT_FALSE(history.front().pixmaps.empty()) << "the item registered without a picture";
    const TrayPicture atRegistration = PictureOf(history.front());
    const TrayPicture firstShown = PictureOf(first);
    EXPECT_TRUE(std::equal(std::begin(atRegistration.colour), std::end(atRegistration.colour),
                           std::begin(firstShown.colour)) &&
                std::equal(std::begin(atRegistration.opaque), std::end(atRegistration.opaque),
                           std::begin(firstShown.opaque)))
        << "not the game's picture at the registration: " << Describe(history.front());
    EXPECT_EQ(ReadingFault(first), "");
    GameScene scene;
    std::string fault;
    ASSERT_TRUE(ReadGame(PictureOf(first), &scene, &fault)) << fault;
    EXPECT_EQ(Lines(scene.well), Lines(std::vector<std::string>(16, "..........")));
    EXPECT_TRUE(IsFlatBar(first, 5, 0)) << Describe(first);
    EXPECT_EQ(scene.score, 0);
}

// What the watcher reads at the registration is already the game: no host ever draws an
// empty slot or a placeholder for it.
TEST_F(Tray, TheIconPixmapReadAtRegistrationIsTheGame)
{
    Launch();
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(host.WaitForRegistrations(1, START_WAIT));
    const long long end = NowMs() + START_WAIT;
    while (host.History().empty() && NowMs() < end)
        SleepMs(20);
    const std::vector<IconReading> history = host.History();
    ASSERT_FALSE(history.empty()) << "the watcher's read at registration got no answer";
    const IconReading& first = history.front();
    ASSERT_FALSE(first.pixmaps.empty()) << "IconPixmap was empty at the registration";
    GameScene scene;
    std::string fault;
    EXPECT_TRUE(ReadGame(PictureOf(first), &scene, &fault)) << fault << "\n" << Describe(first);
}

// Every picture over several fall steps is one the portable picture paints, in whole cells
// at every size; and the item says NewIcon only when the picture changed.
TEST_F(Tray, EveryPictureIsAGamePictureAndNewIconComesOnlyWithAChange)
{
    IconReading reading = LaunchAndWaitForFirstPicture();
    ASSERT_FALSE(HasFailure());
    int pictures = 0;
    for (int step = 0; step < 4; step++) {
        reading = WaitForChange(reading);
        EXPECT_EQ(ReadingFault(reading), "") << Describe(reading);
        EXPECT_TRUE(IsGame(reading)) << Describe(reading);
        pictures++;
    }
    EXPECT_EQ(pictures, 4);

    // Paused, every fall step refreshes the same picture: no NewIcon at all.
    x->TapKey(XK_Pause);
    ASSERT_TRUE(WaitForPaused(AT_ONCE, &reading)) << Describe(reading);
    const int signals = host.NewIconSignals();
    const uint64_t serial = host.Latest().serial;
    SleepMs(4 * FALL_STEP);
    EXPECT_EQ(host.NewIconSignals(), signals) << "NewIcon without a change while paused";
    EXPECT_EQ(host.Latest().serial, serial);
}

// A host that loses the NewIcon of a pause (GNOME's extension does when it comes while it
// still takes the last picture) is told again until it fetches; one that fetched is not.
TEST_F(Tray, APictureNoHostFetchedIsAnnouncedAgain)
{
    IconReading reading = LaunchAndWaitForFirstPicture();
    ASSERT_FALSE(HasFailure());
    reading = WaitForChange(reading);
    for (int lost : {1, 2}) {
        SCOPED_TRACE(lost);
        host.LoseNewIcons(lost);
        const int signals = host.NewIconSignals();
        x->TapKey(XK_Pause);
        ASSERT_TRUE(WaitForPaused(AT_ONCE, &reading)) << "the paused picture was never fetched" << Describe(reading);
        EXPECT_EQ(host.NewIconSignals(), signals + lost + 1);
        // Fetched: the paused game says nothing more.
        SleepMs(4 * FALL_STEP);
        EXPECT_EQ(host.NewIconSignals(), signals + lost + 1) << "told again after the fetch";
        x->TapKey(XK_Pause);
        ASSERT_TRUE(WaitForGame(AT_ONCE, &reading)) << Describe(reading);
    }
}

// The pixmaps of IconPixmap as gdbus prints them: "(w, h, [byte 0xff, 0x00, ...])".
std::vector<ItemPixmap> PrintedPixmaps(const std::string& text)
{
    std::vector<ItemPixmap> pixmaps;
    const std::regex head(R"(\((\d+), (\d+), \[(byte )?)");
    for (auto match = std::sregex_iterator(text.begin(), text.end(), head); match != std::sregex_iterator();
         ++match) {
        ItemPixmap pixmap;
        pixmap.width = std::stoi((*match)[1]);
        pixmap.height = std::stoi((*match)[2]);
        const char* at = text.c_str() + match->position() + match->length();
        while (*at != ']' && *at != '\0') {
            char* end = nullptr;
            pixmap.bytes.push_back(static_cast<uint8_t>(std::strtoul(at, &end, 16)));
            at = end == at ? at + 1 : end;
            at += std::strspn(at, ", ");
        }
        pixmaps.push_back(std::move(pixmap));
    }
    return pixmaps;
}

// A panel is known to the game by its program's file name: a copy of gdbus under a
// panel's name asks for the picture as that panel, by Get or by GetAll (as Plasma and Xfce
// do), and gets the sizes that panel draws and twice that, or every size when the name is
// no panel's. Each is the picture the test's own panel holds, before and after a change.
TEST_F(Tray, AKnownPanelFetchesOnlyTheSizesItDrawsAndAnUnknownOneEverySize)
{
    LaunchAndWaitForFirstPicture();
    ASSERT_FALSE(HasFailure());
    struct CallerCase {
        const char* program;
        bool all;
        std::vector<int> sizes;
    };
    const std::vector<int> every = {16, 20, 22, 24, 32, 40, 44, 48, 64};
    const CallerCase cases[] = {
        {"lxqt-panel", false, {16, 24, 32, 48}},
        {"plasmashell", true, {22, 44}},
        {"gnome-shell", false, {16, 32}},
        {"wrapper-2.0", true, {22}},
        {"some-other-panel", false, every},
        {"some-other-panel", true, every},
    };
    const std::string folder = session->Folder() + "/callers";
    std::filesystem::create_directories(folder);
    for (const bool paused : {false, true}) {
        if (paused) {
            x->TapKey(XK_Pause);
            ASSERT_TRUE(WaitForPaused(AT_ONCE));
        }
        const IconReading held = host.Latest();
        for (const CallerCase& c : cases) {
            SCOPED_TRACE(std::string(c.program) + (c.all ? " by GetAll" : " by Get") + (paused ? ", paused" : ""));
            const std::string caller = folder + "/" + c.program;
            std::filesystem::copy_file("/usr/bin/gdbus", caller, std::filesystem::copy_options::overwrite_existing);
            std::vector<std::string> argv = {caller, "call", "--session", "--dest", host.ItemBusName(),
                                             "--object-path", host.ItemPath(), "--method"};
            if (c.all)
                argv.insert(argv.end(), {"org.freedesktop.DBus.Properties.GetAll", "org.kde.StatusNotifierItem"});
            else
                argv.insert(argv.end(),
                            {"org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierItem", "IconPixmap"});
            const Finished call = RunToEnd(argv, session->ProgramEnvironment(), AT_ONCE);
            ASSERT_EQ(call.code, 0) << call.err;
            std::vector<int> sizes;
            for (const ItemPixmap& pixmap : PrintedPixmaps(call.out)) {
                sizes.push_back(pixmap.width);
                EXPECT_EQ(pixmap.height, pixmap.width);
                const auto same = std::find_if(held.pixmaps.begin(), held.pixmaps.end(),
                                               [&](const ItemPixmap& p) { return p.width == pixmap.width; });
                ASSERT_NE(same, held.pixmaps.end());
                EXPECT_TRUE(same->bytes == pixmap.bytes) << pixmap.width << " px differs from the panel's";
            }
            EXPECT_EQ(sizes, c.sizes);
        }
    }
}

TEST_F(Tray, TheItemRegistersAgainWhenThePanelRestarts)
{
    IconReading reading = LaunchAndWaitForFirstPicture();
    ASSERT_FALSE(HasFailure());
    for (int restart = 2; restart <= 3; restart++) {
        SCOPED_TRACE(restart);
        host.StopWatcher();
        SleepMs(FALL_STEP);
        ASSERT_TRUE(host.StartWatcher());
        EXPECT_TRUE(host.WaitForRegistrations(restart, START_WAIT)) << "no registration after the restart";
        // The panel is served again: pictures keep coming.
        reading = WaitForChange(host.Latest());
        EXPECT_TRUE(IsGame(reading)) << Describe(reading);
    }
    // A panel that restarts is no desktop without a tray: no notice.
    EXPECT_EQ(game.CountLines(NO_TRAY_LINE), 0u);
    EXPECT_TRUE(host.Notifications().empty());
    EXPECT_TRUE(game.Running());
}

TEST_F(Tray, ASecondCopyExitsAtOnceAndLeavesTheFirstPlaying)
{
    LaunchAndWaitForFirstPicture();
    ASSERT_FALSE(HasFailure());
    ChildProcess second;
    ASSERT_TRUE(second.Start({GameProgram()}, session->ProgramEnvironment()));
    int code = -1;
    ASSERT_TRUE(second.WaitForExit(START_WAIT, &code)) << "the second copy keeps running";
    EXPECT_EQ(code, 0);
    EXPECT_NE(second.WaitForLine("already running", AT_ONCE), "");
    EXPECT_EQ(host.Registrations(), 1) << "the second copy registered an item";
    IconReading reading = WaitForChange(host.Latest());
    EXPECT_TRUE(IsGame(reading));
    EXPECT_TRUE(game.Running());
}

TEST_F(NoPanel, WithoutAWatcherTheGameSaysSoOnceAndRegistersWhenOneComes)
{
    Launch();
    ASSERT_FALSE(HasFailure());
    EXPECT_NE(game.WaitForLine(NO_TRAY_LINE, START_WAIT), "");
    EXPECT_NE(game.WaitForLine("AppIndicator", AT_ONCE), "") << "no hint for GNOME";
    EXPECT_NE(game.WaitForLine("X11 system tray", AT_ONCE), "") << "no hint for X11 panels";
    // The notice also reaches the notification server.
    host.WaitForNotifications(1, AT_ONCE);
    ASSERT_EQ(host.Notifications().size(), 1u);
    EXPECT_EQ(host.Registrations(), 0);
    SleepMs(3 * FALL_STEP);
    EXPECT_EQ(game.CountLines(NO_TRAY_LINE), 1u);
    EXPECT_EQ(host.Notifications().size(), 1u);

    ASSERT_TRUE(host.StartWatcher());
    ASSERT_TRUE(host.WaitForRegistrations(1, START_WAIT));
    IconReading reading;
    EXPECT_TRUE(WaitForGame(START_WAIT, &reading)) << Describe(reading);
    EXPECT_EQ(game.CountLines(NO_TRAY_LINE), 1u);
}

TEST_F(Tray, OnAWaylandSessionTheGameSaysOnceHowToSteerIt)
{
    Launch({"XDG_SESSION_TYPE=wayland", "WAYLAND_DISPLAY=wayland-test"});
    ASSERT_FALSE(HasFailure());
    EXPECT_NE(game.WaitForLine(WAYLAND_LINE, START_WAIT), "");
    ASSERT_TRUE(host.WaitForRegistrations(1, START_WAIT));
    host.WaitForNotifications(1, AT_ONCE);
    ASSERT_EQ(host.Notifications().size(), 1u);
    const Notification notice = host.Notifications()[0];
    EXPECT_NE((notice.summary + notice.body).find("scroll"), std::string::npos) << notice.body;
    // Kept out of the server's history and gone after about ten seconds, so that notices of
    // several starts do not pile up.
    EXPECT_TRUE(notice.transient);
    EXPECT_EQ(notice.expireTimeoutMs, NOTICE_EXPIRES_MS);
    SleepMs(2 * FALL_STEP);
    EXPECT_EQ(game.CountLines(WAYLAND_LINE), 1u);
    // DISPLAY is set, as with XWayland: still no key of the X display is the game's.
    x->TapKey(XK_Pause);
    EXPECT_FALSE(WaitForPaused(AT_ONCE)) << "the game heard the X display on a Wayland session";
}

// Each start's notice takes the place of the last start's on the same notification
// server, and never touches a notice of another server that may hold the same id.
TEST_F(Tray, ARestartsNoticeReplacesTheLastOneOnTheSameServer)
{
    const std::string record = session->Folder() + "/runtime/io.github.quadrune.Quadrune.notice";
    std::ofstream(record) << ":1.999999 1\n";
    const std::vector<std::string> wayland = {"XDG_SESSION_TYPE=wayland", "WAYLAND_DISPLAY=wayland-test"};
    // The record is written once the server has answered with the id.
    const auto waitForRecord = [&](const std::string& text) {
        const long long end = NowMs() + START_WAIT;
        std::string now;
        while (NowMs() < end) {
            now = ReadWholeFile(record);
            if (now == text)
                return true;
            SleepMs(20);
        }
        ADD_FAILURE() << "the record holds \"" << now << "\", not \"" << text << "\"";
        return false;
    };

    Launch(wayland);
    ASSERT_TRUE(host.WaitForNotifications(1, START_WAIT));
    EXPECT_EQ(host.Notifications()[0].replacesId, 0u) << "replaced another server's notice";
    const std::string server = host.NotificationServer();
    ASSERT_TRUE(waitForRecord(server + " 1\n"));
    game.Stop();

    Launch(wayland);
    ASSERT_TRUE(host.WaitForNotifications(2, START_WAIT));
    EXPECT_EQ(host.Notifications()[1].replacesId, 1u);
    EXPECT_EQ(host.Notifications()[1].id, 1u) << "the server showed a second notice";
    EXPECT_TRUE(waitForRecord(server + " 1\n"));
}

} // namespace
