// A game ending above 100 points, with the real platform: the report box, the line the
// real login name and file functions append, and the table box that accepts it. The
// boxes are real message boxes, answered from a thread of the test as a player would.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/app_globals.h"
#include "core/board.h"
#include "core/fall_step.h"
#include "core/platform.h"
#include "core/shapes.h"
#include "scores/high_scores.h"
#include "tests/scores/score_test_files.h"

// The tray stays out of this test: nothing in a game's end refreshes the icon, and the
// counter proves it.
int trayRefreshes = 0;

void RefreshTrayIcon(WindowHandle)
{
    trayRefreshes++;
}

namespace {

constexpr DWORD BOX_TEXT_ID = 0xFFFF;   // the static text of a message box

struct SeenBox {
    std::string caption;
    std::string text;
};

// Presses OK on every message box the given thread opens, and writes down what it said.
class BoxAnswerer {
public:
    explicit BoxAnswerer(DWORD thread) : boxThread(thread), worker([this] { Run(); }) {}
    ~BoxAnswerer()
    {
        stop = true;
        worker.join();
    }

    std::vector<SeenBox> Seen()
    {
        std::lock_guard<std::mutex> lock(guard);
        return seen;
    }

private:
    static BOOL CALLBACK FindBox(HWND window, LPARAM found)
    {
        char className[16] = {};
        GetClassNameA(window, className, sizeof className);
        if (std::string(className) == "#32770" && IsWindowVisible(window)) {
            *reinterpret_cast<HWND*>(found) = window;
            return FALSE;
        }
        return TRUE;
    }

    void Run()
    {
        while (!stop) {
            HWND box = nullptr;
            EnumThreadWindows(boxThread, FindBox, reinterpret_cast<LPARAM>(&box));
            if (box == nullptr) {
                Sleep(10);
                continue;
            }
            std::vector<char> text(65536);
            char caption[256] = {};
            GetWindowTextA(box, caption, sizeof caption);
            GetDlgItemTextA(box, BOX_TEXT_ID, text.data(), static_cast<int>(text.size()));
            {
                std::lock_guard<std::mutex> lock(guard);
                seen.push_back({caption, text.data()});
            }
            PostMessageA(box, WM_COMMAND, IDOK, 0);
            while (!stop && IsWindow(box))
                Sleep(5);
        }
    }

    DWORD boxThread;
    std::atomic<bool> stop{false};
    std::mutex guard;
    std::vector<SeenBox> seen;
    std::thread worker;
};

std::string LoginOfThisProcess()
{
    char name[256] = {};
    DWORD size = sizeof name;
    EXPECT_NE(GetUserNameA(name, &size), 0);
    return name;
}

// A message box may show "\n" as "\r\n"; compare texts with bare line feeds.
std::string Lines(std::string text)
{
    for (size_t at; (at = text.find("\r\n")) != std::string::npos;)
        text.erase(at, 1);
    return text;
}

std::vector<std::string> Texts(const std::vector<SeenBox>& boxes)
{
    std::vector<std::string> texts;
    for (const SeenBox& box : boxes) {
        EXPECT_EQ(box.caption, "Quadrune");
        texts.push_back(Lines(box.text));
    }
    return texts;
}

class RecordResultWin32Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::snprintf(szTitle, sizeof szTitle, "%s", "Quadrune");
        std::snprintf(szScoreFile, sizeof szScoreFile, "%s", "hiscores.dat");
        InstallTestKeys();
        InitShapes();
        ResetBoard();
        paused = 0;
        trayRefreshes = 0;
    }

    ScratchFolder scratch;
};

} // namespace

TEST_F(RecordResultWin32Test, GameAbove100PointsAppendsALineTheNextTableAccepts)
{
    const std::string entry = LoginOfThisProcess() + " 101";
    ASSERT_GT(entry.size(), 4u);
    {
        BoxAnswerer answerer(GetCurrentThreadId());
        score = 101;
        NewGame();
        Sleep(50);
        EXPECT_EQ(Texts(answerer.Seen()),
                  (std::vector<std::string>{"You lose - Your score was: 101",
                                            "Quadrune - High Scores\n\n" + entry + "\n"}));
    }
    EXPECT_EQ(score, 0);
    EXPECT_EQ(lastScore, 101);
    EXPECT_EQ(paused, 1);
    EXPECT_EQ(trayRefreshes, 0);
    // Text mode: each line ends with CR LF on disk.
    std::string line = SealedTestLine(entry);
    line.insert(line.size() - 1, "\r");
    EXPECT_EQ(ReadRawFile("hiscores.dat"), line);

    BoxAnswerer answerer(GetCurrentThreadId());
    ShowHighScores();
    Sleep(50);
    EXPECT_EQ(Texts(answerer.Seen()),
              std::vector<std::string>{"Quadrune - High Scores\n\n" + entry + "\n"});
    EXPECT_EQ(ReadRawFile("hiscores.dat"), line);
}

TEST_F(RecordResultWin32Test, GameOf100PointsRecordsNothing)
{
    BoxAnswerer answerer(GetCurrentThreadId());
    score = 100;
    NewGame();
    Sleep(100);
    EXPECT_TRUE(answerer.Seen().empty());
    EXPECT_FALSE(FileExists("hiscores.dat"));
    EXPECT_EQ(paused, 0);
}

// The real MoveFileExA puts the new table in the old one's place, also over a file
// that is there; a move that fails leaves the old file and says so.
TEST_F(RecordResultWin32Test, RewriteReplacesTheFileThroughTheRealMove)
{
    WriteTextFile("hiscores.dat", SealedTestLine("ann 95") + SealedTestLine("bob 1000") +
                                      "junk\n" + SealedTestLine("cid 100"));
    {
        BoxAnswerer answerer(GetCurrentThreadId());
        ShowHighScores();
        Sleep(50);
        EXPECT_EQ(Texts(answerer.Seen()), std::vector<std::string>{
                                              "Quadrune - High Scores\n\nbob 1000\ncid 100\nann 95\n"});
    }
    EXPECT_EQ(ReadTextFile("hiscores.dat"),
              SealedTestLine("bob 1000") + SealedTestLine("cid 100") + SealedTestLine("ann 95"));
    EXPECT_FALSE(FileExists("hiscores.dat.new"));

    // A score file that another process holds open without sharing deletion cannot
    // be replaced; it can still be read.
    std::string before = ReadRawFile("hiscores.dat");
    AppendHighScore("dan", "5000");
    std::string withDan = ReadRawFile("hiscores.dat");
    ASSERT_NE(withDan, before);
    HANDLE holder = CreateFileA("hiscores.dat", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    {
        BoxAnswerer answerer(GetCurrentThreadId());
        ShowHighScores();
        Sleep(50);
        std::vector<std::string> texts = Texts(answerer.Seen());
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[1], "Cannot open HiScore file.");
    }
    CloseHandle(holder);
    EXPECT_EQ(ReadRawFile("hiscores.dat"), withDan);
    EXPECT_FALSE(FileExists("hiscores.dat.new"));
}
