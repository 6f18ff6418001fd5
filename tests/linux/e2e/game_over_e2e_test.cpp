// End to end on Linux: games ending at or below 100 points and above, with the report box,
// the high-score table and the score file in $XDG_DATA_HOME: its place, mode, atomic
// replacement, and a file written on Windows read here.
#include <X11/keysym.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/board.h"
#include "scores/md5.h"
#include "tests/desktop/autoplay.h"
#include "tests/linux/e2e/game_fixture.h"
#include "tests/linux/e2e/seal_texts.h"
#include "tests/support/whole_file.h"

namespace {

constexpr char QUADRUNE_BOX[] = "Quadrune";
constexpr Millis GAME_OVER_WAIT = 240000;
constexpr Millis DROP_EVERY = 150;

// A line as the program seals it, with the program's own keys and a CR LF end as the
// Windows program writes it.
std::string WindowsLine(const std::string& entry)
{
    const std::string keyed = std::string(RC_STR_SEAL_PREFIX) + entry + RC_STR_SEAL_SUFFIX_1 +
                              RC_STR_SEAL_SUFFIX_2 + RC_STR_SEAL_SUFFIX_3;
    return entry + " " + SealText(keyed.c_str()) + "\r\n";
}

std::vector<std::string> SplitLines(const std::string& bytes)
{
    std::vector<std::string> lines;
    std::istringstream in(bytes);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

std::string OwnLoginName()
{
    const passwd* entry = getpwuid(geteuid());
    return entry != nullptr ? entry->pw_name : "Unknown Name";
}

// The score a report line gives, or -1.
int ReportedScore(const std::string& line)
{
    size_t at = line.find(REPORT);
    if (at == std::string::npos)
        return -1;
    const std::string digits = line.substr(at + sizeof REPORT - 1);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::atoi(digits.c_str());
}

class GameOver : public LinuxGameTest {
protected:
    // Drops every piece where it comes in, so no row fills: the game ends with a few points.
    std::string PlayToALowEnd(size_t* reportIndex)
    {
        const long long end = NowMs() + GAME_OVER_WAIT;
        std::string report;
        while (report.empty() && NowMs() < end && game.Running()) {
            x->TapKey(XK_Down);
            report = game.WaitForLine(REPORT, DROP_EVERY, 0, reportIndex);
        }
        return report;
    }

    // Plays with the planner until a row has been removed, then stacks the rest in the
    // middle: a game above 100 points that ends soon. Down drops: Space or Enter would
    // press the report box's button as soon as it opens.
    std::string PlayToAHighEnd(size_t* reportIndex)
    {
        const long long end = NowMs() + GAME_OVER_WAIT;
        int rowsRemoved = 0;
        size_t seen = 0;
        IconReading reading = host.Latest();
        while (NowMs() < end && game.Running()) {
            std::string report = game.WaitForLine(REPORT, 0, seen, reportIndex);
            if (!report.empty()) {
                if (ReportedScore(report) > 100)
                    return report;
                // The planner lost this one; play the next game, from its own pictures:
                // the lost game's last one, a full well, would make the next landing look
                // like rows removed.
                seen = *reportIndex + 1;
                rowsRemoved = 0;
                host.WaitForIcon([](const IconReading& r) { return IsGame(r) && SettledCells(PictureOf(r)) == 0; },
                                 NEXT_STEP_WAIT, host.Latest().serial, &reading);
                continue;
            }
            if (rowsRemoved > 0) {
                x->TapKey(XK_Down);
                SleepMs(DROP_EVERY);
                continue;
            }
            // A piece near the top, no rows flashing: plan it.
            GameScene scene;
            std::string fault;
            if (!host.WaitForIcon(
                    [&](const IconReading& r) {
                        TrayPicture p = PictureOf(r);
                        return IsGame(r) && !HasFlashingRows(p) && FindPiece(p).top <= 2 &&
                               ReadGame(p, &scene, &fault);
                    },
                    NEXT_STEP_WAIT, 0, &reading))
                continue;
            const int before = SettledCells(PictureOf(reading));
            Plan plan = BestPlan(scene);
            for (int t = 0; t < plan.turns; t++)
                x->TapKey(XK_Up);
            for (int s = 0; s < std::abs(plan.shift); s++)
                x->TapKey(plan.shift < 0 ? XK_Left : XK_Right);
            x->TapKey(XK_Down);
            // The landing: the settled cells change, the flash is over, a new piece is in.
            IconReading landed;
            if (host.WaitForIcon(
                    [&](const IconReading& r) {
                        TrayPicture p = PictureOf(r);
                        return IsGame(r) && !HasFlashingRows(p) && SettledCells(p) != before &&
                               FindPiece(p).top <= 2;
                    },
                    NEXT_STEP_WAIT, reading.serial, &landed)) {
                // Each removed row takes a whole row of cells; any other loss of cells is a
                // game that ended meanwhile.
                const int lost = before + SHAPE_CELLS - SettledCells(PictureOf(landed));
                if (lost > 0 && lost % WELL_WIDTH == 0 && game.WaitForLine(REPORT, 0, seen).empty())
                    rowsRemoved += lost / WELL_WIDTH;
            }
        }
        return "";
    }

    static constexpr int SHAPE_CELLS = 4;
};

TEST_F(GameOver, ALowScoringGameIsTracedWithoutABoxAndTheNextGameRuns)
{
    LaunchAndWaitForFirstPicture();
    ASSERT_FALSE(HasFailure());
    size_t index = 0;
    const std::string report = PlayToALowEnd(&index);
    ASSERT_FALSE(report.empty()) << "no game over within the wait";
    const int points = ReportedScore(report);
    EXPECT_GE(points, 3) << report;
    EXPECT_LE(points, 100) << report;
    EXPECT_EQ(game.Lines()[index], std::string(REPORT) + std::to_string(points)) << "not a line of its own";

    // No box for such a game, and the new one runs: it is not paused and its piece falls.
    SleepMs(500);
    EXPECT_TRUE(x->WindowsTitled(QUADRUNE_BOX).empty()) << "a box was shown";
    IconReading reading;
    EXPECT_TRUE(WaitForGame(NEXT_STEP_WAIT, &reading)) << Describe(reading);
    reading = WaitForChange(reading);
    EXPECT_TRUE(IsGame(reading)) << Describe(reading);
    EXPECT_FALSE(std::filesystem::exists(session->ScoreFile())) << "a low score was recorded";
    EXPECT_TRUE(game.Running());
}

// Above 100: the report box over a paused game, then the table, then the result in the
// score file: its own line, sealed, with the login name; the new game waits paused.
TEST_F(GameOver, AHighScoringGameShowsTheReportAndTheTableAndKeepsTheResult)
{
    // A file from the Windows program: CR LF line ends, the same seal.
    const std::string folder = session->DataHome() + "/quadrune";
    std::filesystem::create_directories(folder);
    const std::string windowsFile = WindowsLine("alice 1500") + WindowsLine("bob 102");
    std::ofstream(session->ScoreFile(), std::ios::binary) << windowsFile;
    struct stat before {};
    ASSERT_EQ(stat(session->ScoreFile().c_str(), &before), 0);
    // Held open, the old file keeps its inode number (the new files cannot be given it)
    // and shows whether anything was written into it.
    const int original = open(session->ScoreFile().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(original, 0);

    LaunchAndWaitForFirstPicture();
    ASSERT_FALSE(HasFailure());
    size_t index = 0;
    const std::string report = PlayToAHighEnd(&index);
    ASSERT_FALSE(report.empty()) << "no game above 100 points within the wait";
    const int points = ReportedScore(report);
    ASSERT_GT(points, 100) << report;
    // The item kept answering through the landing's wait: the panel saw the full row red.
    bool sawFlash = false;
    for (const IconReading& shown : host.History()) {
        const TrayPicture picture = PictureOf(shown);
        for (int y = 0; y < PICTURE_SIZE && !sawFlash; y++) {
            bool redRow = true;
            for (int column = 0; column < WELL_WIDTH; column++)
                redRow = redRow && picture.colour[column + PICTURE_SIZE * y] == COLOUR_RED;
            sawFlash = redRow;
        }
    }
    EXPECT_TRUE(sawFlash) << "no picture showed a full row flashing";

    XWindow box = WaitForBox(QUADRUNE_BOX);
    ASSERT_NE(box, 0u) << "no report box";
    EXPECT_TRUE(x->HasWindowState(box, "_NET_WM_STATE_ABOVE")) << "not kept above other windows";
    IconReading reading;
    EXPECT_TRUE(WaitForPaused(NEXT_STEP_WAIT, &reading)) << "not paused under the box" << Describe(reading);
    EXPECT_TRUE(AnswerBox(box, {XK_Return}));

    // The table: one box, since both lines from Windows pass their check.
    XWindow table = WaitForBox(QUADRUNE_BOX);
    ASSERT_NE(table, 0u) << "no high-score table";
    EXPECT_TRUE(AnswerBox(table, {XK_Return}));
    SleepMs(500);
    EXPECT_TRUE(x->WindowsTitled(QUADRUNE_BOX).empty()) << "one box more than the report and the table";

    // The file: in its place, private, replaced by a new file, best first, every line
    // sealed; nothing left beside it.
    struct stat after {};
    ASSERT_EQ(stat(session->ScoreFile().c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 0777, 0600u);
    EXPECT_NE(after.st_ino, before.st_ino) << "rewritten in place, not replaced";
    std::string originalBytes(windowsFile.size() + 1, '\0');
    const ssize_t originalSize = pread(original, &originalBytes[0], originalBytes.size(), 0);
    close(original);
    ASSERT_GE(originalSize, 0);
    originalBytes.resize(static_cast<size_t>(originalSize));
    EXPECT_EQ(originalBytes, windowsFile) << "written into the old file";
    struct stat folderStat {};
    ASSERT_EQ(stat(folder.c_str(), &folderStat), 0);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1)
        << "something beside the score file";

    const std::string mine = OwnLoginName() + " " + std::to_string(points);
    std::vector<std::string> expected = {"alice 1500", mine, "bob 102"};
    if (points < 102)
        std::swap(expected[1], expected[2]);
    const std::string bytes = ReadWholeFile(session->ScoreFile());
    std::string sealedExpected;
    for (const std::string& entry : expected)
        sealedExpected += WindowsLine(entry);
    // The store writes CR LF on every platform, so the file goes back to Windows as it is.
    EXPECT_EQ(bytes, sealedExpected);
    // Whatever the line ends, the entries and seals are right.
    std::vector<std::string> lines = SplitLines(bytes);
    ASSERT_EQ(lines.size(), expected.size()) << bytes;
    for (size_t i = 0; i < lines.size(); i++) {
        SCOPED_TRACE(i);
        std::string line = lines[i];
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        EXPECT_EQ(line + "\r\n", WindowsLine(expected[i]));
    }

    // The new game waits, paused, for the player.
    EXPECT_TRUE(IsPaused(host.Latest())) << Describe(host.Latest());
    x->TapKey(XK_Pause);
    EXPECT_TRUE(WaitForGame(AT_ONCE, &reading)) << Describe(reading);
}

// A link at the score file's name is not followed: start-up leaves the mode of what it
// points to as it is and says why on standard error.
TEST_F(GameOver, ALinkAtTheScoreFileIsNeitherFollowedNorChanged)
{
    std::filesystem::create_directories(session->DataHome() + "/quadrune");
    const std::string victim = session->DataHome() + "/victim";
    std::ofstream(victim) << "not a score file\n";
    ASSERT_EQ(chmod(victim.c_str(), 0644), 0);
    std::filesystem::create_symlink("../victim", session->ScoreFile());

    LaunchAndWaitForFirstPicture();
    ASSERT_FALSE(HasFailure());
    const std::string why = "quadrune: cannot open " + session->ScoreFile() +
                            ": it is a symbolic link, which the game does not follow";
    EXPECT_EQ(game.WaitForLine(why, AT_ONCE), why);
    struct stat after {};
    ASSERT_EQ(stat(victim.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 0777, 0644u);
    EXPECT_EQ(ReadWholeFile(victim), "not a score file\n");
    EXPECT_TRUE(std::filesystem::is_symlink(session->ScoreFile()));
}

// A line edited on the way from Windows is named in a box of its own and dropped.
TEST_F(GameOver, AnEditedLineIsReportedAndDropped)
{
    const std::string folder = session->DataHome() + "/quadrune";
    std::filesystem::create_directories(folder);
    std::string edited = WindowsLine("carol 900");
    edited[6] = '8';   // "carol 800" under the seal of 900
    std::ofstream(session->ScoreFile(), std::ios::binary) << WindowsLine("alice 1500") << edited;

    LaunchAndWaitForFirstPicture();
    ASSERT_FALSE(HasFailure());
    size_t index = 0;
    const std::string report = PlayToAHighEnd(&index);
    ASSERT_FALSE(report.empty()) << "no game above 100 points within the wait";
    const int points = ReportedScore(report);

    // The report, the edited line's box, the table.
    for (const char* which : {"report", "edited line", "table"}) {
        SCOPED_TRACE(which);
        XWindow box = WaitForBox(QUADRUNE_BOX);
        ASSERT_NE(box, 0u);
        EXPECT_TRUE(AnswerBox(box, {XK_Return}));
    }
    SleepMs(500);
    EXPECT_TRUE(x->WindowsTitled(QUADRUNE_BOX).empty()) << "a box too many";
    const std::string bytes = ReadWholeFile(session->ScoreFile());
    EXPECT_EQ(bytes.find("carol"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("alice 1500"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find(OwnLoginName() + " " + std::to_string(points)), std::string::npos) << bytes;
}

} // namespace
