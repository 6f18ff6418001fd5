// End to end on Linux: the menu's "Start at Login" check writes and removes the player's
// autostart entry, shows the file as it stands, and leaves alone what the game did not make.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "tests/linux/e2e/game_fixture.h"
#include "tests/support/whole_file.h"

namespace {

namespace fs = std::filesystem;

constexpr char LABEL[] = "Start at Login";
constexpr char ENTRY_NAME[] = "io.github.quadrune.Quadrune.desktop";
constexpr Millis VALIDATE_WAIT = 10000;
// The entry starting `exec`, with the name, comment and icon of the menu entry.
std::string EntryText(const std::string& exec)
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Quadrune\n"
           "Comment=Falling-block puzzle game played in a notification-area icon\n"
           "Exec=" +
           exec +
           "\n"
           "Icon=quadrune\n"
           "Terminal=false\n"
           "StartupNotify=false\n";
}
// The game's folder is on PATH in these tests unless one says otherwise: the program by its
// name.
const std::string ENTRY_TEXT = EntryText("quadrune");

// Every name under `folder`, with what it is: a link's target, a file's text. Links are
// not followed.
std::string Snapshot(const std::string& folder)
{
    std::vector<std::string> lines;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::string line = it->path().string() + ": ";
        if (it->is_symlink())
            line += "link to " + fs::read_symlink(it->path()).string();
        else if (it->is_directory())
            line += "folder";
        else
            line += "file " + ReadWholeFile(it->path().string());
        lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    std::string all;
    for (const std::string& line : lines)
        all += line + "\n";
    return all;
}

std::vector<std::string> NamesIn(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool Absent(const std::string& path)
{
    struct stat status {};
    return lstat(path.c_str(), &status) != 0 && errno == ENOENT;
}

class Autostart : public LinuxGameTest {
protected:
    void SetUp() override
    {
        LinuxGameTest::SetUp();
        for (const std::string& folder : {Folder(), HomeConfig(), Elsewhere()}) {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        }
        const char* path = std::getenv("PATH");
        launchEnvironment = {"PATH=" + fs::path(GameProgram()).parent_path().string() + ":" +
                             (path != nullptr ? path : "/usr/bin:/bin")};
    }

    // A copy of the game at `program`, started with a PATH that finds no quadrune.
    void LaunchCopy(const std::string& program)
    {
        fs::create_directories(fs::path(program).parent_path());
        fs::copy_file(GameProgram(), program, fs::copy_options::overwrite_existing);
        fs::create_directories(NoPrograms());
        ASSERT_TRUE(game.Start({program}, session->ProgramEnvironment({"PATH=" + NoPrograms()})))
            << "cannot start " << program;
    }

    std::string NoPrograms() const { return session->Folder() + "/no-programs"; }

    std::string Folder() const { return session->ConfigHome() + "/autostart"; }
    std::string Entry() const { return Folder() + "/" + ENTRY_NAME; }
    std::string HomeConfig() const { return session->Folder() + "/home/.config"; }
    // Outside the autostart folder, for what links point at.
    std::string Elsewhere() const { return session->Folder() + "/elsewhere"; }

    // The check item as GetLayout gives it now.
    MenuItem CheckItem()
    {
        std::string error;
        for (const MenuItem& item : host.MenuItems(&error))
            if (item.label == LABEL)
                return item;
        ADD_FAILURE() << "no menu item " << LABEL << " " << error;
        return {};
    }

    // Clicks the item; the check state in the ItemsPropertiesUpdated the click brings.
    int Click()
    {
        const int id = CheckItem().id;
        const size_t before = host.MenuUpdates().size();
        EXPECT_EQ(host.ClickMenuItem(id), "");
        if (!host.WaitForMenuUpdates(before + 1, AT_ONCE)) {
            ADD_FAILURE() << "no ItemsPropertiesUpdated after the click";
            return -1;
        }
        const MenuItem update = host.MenuUpdates().at(before);
        EXPECT_EQ(update.id, id);
        EXPECT_EQ(update.toggleType, "checkmark");
        return update.toggleState;
    }

    // The entry is a file of mode 0644 holding the entry's text, that desktop-file-validate
    // accepts, alone in its folder: no temporary file is left beside it.
    static void ExpectEntryAt(const std::string& path, const std::string& text = ENTRY_TEXT)
    {
        struct stat status {};
        ASSERT_EQ(lstat(path.c_str(), &status), 0) << "no entry at " << path;
        EXPECT_TRUE(S_ISREG(status.st_mode)) << path;
        EXPECT_EQ(status.st_mode & 07777, 0644u);
        EXPECT_EQ(ReadWholeFile(path), text);
        const std::string folder = fs::path(path).parent_path().string();
        EXPECT_EQ(NamesIn(folder), std::vector<std::string>{ENTRY_NAME}) << "in " << folder;

        ChildProcess validate;
        ASSERT_TRUE(validate.Start({"desktop-file-validate", path}, EnvironmentWith({})));
        int code = -1;
        ASSERT_TRUE(validate.WaitForExit(VALIDATE_WAIT, &code));
        EXPECT_EQ(code, 0) << "desktop-file-validate refuses " << path;
    }
};

TEST_F(Autostart, TheCheckWritesTheEntryAndASecondClickRemovesIt)
{
    LaunchAndWaitForFirstPicture();
    const MenuItem item = CheckItem();
    EXPECT_EQ(item.toggleType, "checkmark");
    EXPECT_EQ(item.toggleState, 0);
    EXPECT_TRUE(item.enabled);

    EXPECT_EQ(Click(), 1);
    ExpectEntryAt(Entry());
    EXPECT_EQ(CheckItem().toggleState, 1);

    EXPECT_EQ(Click(), 0);
    EXPECT_TRUE(Absent(Entry()));
    EXPECT_EQ(NamesIn(Folder()), std::vector<std::string>{});
    EXPECT_EQ(CheckItem().toggleState, 0);
    EXPECT_TRUE(game.Running());
}

// The check is read from the file at each request, so a change behind the menu shows.
TEST_F(Autostart, TheCheckShowsAnEntryMadeOrRemovedBehindTheMenu)
{
    LaunchAndWaitForFirstPicture();
    ASSERT_EQ(CheckItem().toggleState, 0);
    fs::create_directories(Folder());
    std::ofstream(Entry()) << ENTRY_TEXT;
    EXPECT_EQ(CheckItem().toggleState, 1);
    fs::remove(Entry());
    EXPECT_EQ(CheckItem().toggleState, 0);
}

// A host that keeps the menu between openings learns of the change when it opens it again.
TEST_F(Autostart, OpeningTheMenuAfterAChangeBehindItSendsTheCheck)
{
    struct Opening {
        const char* name;
        const char* method;
        std::function<GVariant*()> args;
        std::function<bool(GVariant*)> needsUpdate;
    };
    const Opening openings[] = {
        {"AboutToShow", "AboutToShow", [] { return g_variant_new("(i)", 0); },
         [](GVariant* reply) {
             gboolean update = FALSE;
             g_variant_get(reply, "(b)", &update);
             return update != FALSE;
         }},
        {"AboutToShowGroup", "AboutToShowGroup",
         [] {
             const gint32 root = 0;
             return g_variant_new("(@ai)", g_variant_new_fixed_array(G_VARIANT_TYPE_INT32, &root, 1, sizeof root));
         },
         [](GVariant* reply) {
             GVariant* updates = g_variant_get_child_value(reply, 0);
             const bool root = g_variant_n_children(updates) == 1;
             g_variant_unref(updates);
             return root;
         }},
    };
    LaunchAndWaitForFirstPicture();
    for (const Opening& opening : openings) {
        SCOPED_TRACE(opening.name);
        const auto open = [&] {
            GVariant* reply = nullptr;
            EXPECT_EQ(host.CallMenu(opening.method, opening.args(), &reply), "");
            const bool update = reply != nullptr && opening.needsUpdate(reply);
            if (reply != nullptr)
                g_variant_unref(reply);
            return update;
        };
        std::error_code ignored;
        fs::remove_all(Folder(), ignored);
        ASSERT_EQ(CheckItem().toggleState, 0);
        EXPECT_FALSE(open()) << "nothing changed";

        fs::create_directories(Folder());
        std::ofstream(Entry()) << ENTRY_TEXT;
        const size_t before = host.MenuUpdates().size();
        EXPECT_TRUE(open()) << "the entry made behind the menu";
        ASSERT_TRUE(host.WaitForMenuUpdates(before + 1, AT_ONCE)) << "no ItemsPropertiesUpdated";
        EXPECT_EQ(host.MenuUpdates().at(before).toggleState, 1);
        EXPECT_FALSE(open()) << "asked again with nothing changed";
    }
}

TEST_F(Autostart, WithoutXdgConfigHomeTheEntryGoesUnderHome)
{
    Launch({"XDG_CONFIG_HOME"});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(host.WaitForRegistrations(1, START_WAIT)) << "the item never registered";
    EXPECT_EQ(Click(), 1);
    ExpectEntryAt(HomeConfig() + "/autostart/" + ENTRY_NAME);
    EXPECT_TRUE(Absent(Entry()));
    EXPECT_EQ(Click(), 0);
    EXPECT_TRUE(Absent(HomeConfig() + "/autostart/" + ENTRY_NAME));
}

// A link is neither followed nor replaced, a folder never emptied: the player is told, and
// the check goes on showing what the session would do.
TEST_F(Autostart, ALinkOrAFolderAtTheEntrysNameIsReportedAndLeftAlone)
{
    struct Obstacle {
        const char* name;
        std::function<void()> make;
        int state;          // the check it shows, before and after the click
        const char* told;   // in the report
    };
    const std::string ownEntry = Elsewhere() + "/own.desktop";
    const std::string missing = Elsewhere() + "/missing.desktop";
    const Obstacle obstacles[] = {
        {"a link to the player's own entry",
         [&] {
             std::ofstream(ownEntry) << "the player's own entry\n";
             fs::create_symlink(ownEntry, Entry());
         },
         1, "is a link"},
        {"a link to nothing", [&] { fs::create_symlink(missing, Entry()); }, 0, "is a link"},
        {"a folder",
         [&] {
             fs::create_directories(Entry());
             std::ofstream(Entry() + "/kept") << "kept\n";
         },
         0, "is a folder"},
    };
    LaunchAndWaitForFirstPicture();
    for (const Obstacle& obstacle : obstacles) {
        SCOPED_TRACE(obstacle.name);
        for (const std::string& folder : {Folder(), Elsewhere()}) {
            fs::remove_all(folder);
            fs::create_directories(folder);
        }
        obstacle.make();
        const std::string before = Snapshot(Folder()) + Snapshot(Elsewhere());
        EXPECT_EQ(CheckItem().toggleState, obstacle.state);
        const size_t lines = game.Lines().size();
        const size_t notices = host.Notifications().size();

        EXPECT_EQ(Click(), obstacle.state);
        EXPECT_EQ(game.WaitForLine(obstacle.told, AT_ONCE, lines),
                  "quadrune: " + Entry() + " " + obstacle.told + ", so starting at login is left as it is");
        EXPECT_EQ(Snapshot(Folder()) + Snapshot(Elsewhere()), before);
        EXPECT_TRUE(Absent(missing)) << "the link was followed";
        EXPECT_EQ(CheckItem().toggleState, obstacle.state);
        // The notification follows the line by two calls on the bus.
        host.WaitForNotifications(notices + 1, AT_ONCE);
        std::vector<Notification> told = host.Notifications();
        ASSERT_GT(told.size(), notices) << "no notification";
        EXPECT_NE(told.back().body.find(obstacle.told), std::string::npos) << told.back().body;
    }
    EXPECT_TRUE(game.Running());
}

// Unpacked in the home folder, off PATH: the entry starts this copy by its path, quoted as
// desktop entries want, and the session's validator accepts it.
TEST_F(Autostart, OffThePathTheEntryNamesTheProgramByItsQuotedPath)
{
    const std::string program = Elsewhere() + "/My Games $1/quadrune";
    LaunchCopy(program);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(host.WaitForRegistrations(1, START_WAIT)) << "the item never registered";
    EXPECT_EQ(Click(), 1);
    ExpectEntryAt(Entry(), EntryText("\"" + Elsewhere() + "/My Games \\\\$1/quadrune\""));
}

// At start, an entry the game wrote whose program has gone names this one; the player's own
// entry, an edited one, one whose program is still there and a link are left as they are.
TEST_F(Autostart, AtStartAnEntryOfOursWhoseProgramHasGoneNamesThisProgram)
{
    const std::string gone = Elsewhere() + "/gone/quadrune";
    const std::string other = Elsewhere() + "/other/quadrune";
    const std::string copy = Elsewhere() + "/copy/quadrune";
    struct Mending {
        const char* name;
        std::string text;    // at the entry's name before the start
        bool asLink;         // a link to a file of that text instead
        bool fromCopy;       // started off PATH, from `copy`
        std::string after;   // the entry after the start
    };
    const Mending cases[] = {
        {"ours, its program gone", EntryText(gone), false, false, ENTRY_TEXT},
        {"ours, its program gone, started off PATH", EntryText(gone), false, true, EntryText(copy)},
        {"ours by name, none on PATH", EntryText("quadrune"), false, true, EntryText(copy)},
        {"ours by name, found on PATH", EntryText("quadrune"), false, false, EntryText("quadrune")},
        {"ours, its program still there", EntryText(other), false, false, EntryText(other)},
        {"edited by the player", EntryText(gone) + "X-GNOME-Autostart-Delay=5\n", false, false,
         EntryText(gone) + "X-GNOME-Autostart-Delay=5\n"},
        {"another program", EntryText(Elsewhere() + "/gone/game"), false, false,
         EntryText(Elsewhere() + "/gone/game")},
        {"a link to ours", EntryText(gone), true, false, EntryText(gone)},
    };
    int launches = 0;
    for (const Mending& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& folder : {Folder(), Elsewhere()}) {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
            fs::create_directories(folder);
        }
        fs::create_directories(fs::path(other).parent_path());
        std::ofstream(other) << "another copy\n";
        fs::permissions(other, fs::perms::owner_all);
        if (c.asLink) {
            std::ofstream(Elsewhere() + "/linked.desktop") << c.text;
            fs::create_symlink(Elsewhere() + "/linked.desktop", Entry());
        } else {
            std::ofstream(Entry()) << c.text;
        }
        if (c.fromCopy)
            LaunchCopy(copy);
        else
            Launch();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(host.WaitForRegistrations(++launches, START_WAIT)) << "the item never registered";
        game.Stop();
        if (c.asLink) {
            EXPECT_TRUE(fs::is_symlink(Entry())) << "the link was replaced";
            EXPECT_EQ(ReadWholeFile(Elsewhere() + "/linked.desktop"), c.after);
        } else {
            ExpectEntryAt(Entry(), c.after);
        }
    }
}

} // namespace
