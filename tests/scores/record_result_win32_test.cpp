// A game ending above 100 points, with the real platform: the report box, the line the
// real login name and file functions append, and the table box that accepts it. The
// boxes are real message boxes, answered from a thread of the test as a player would.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <random>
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
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"hiscores.dat"});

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
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"hiscores.dat"});
}

namespace {

std::string CrLf(const std::string& entry)
{
    std::string line = SealedTestLine(entry);
    line.insert(line.size() - 1, "\r");
    return line;
}

std::string Edited(const std::string& entry)
{
    return "Wait a minute! Someone has edited the following score:\n\n" + entry +
           "\n\nI have therefore removed it.";
}

std::string RandomBytes(size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random() & 0xFF);
    return bytes;
}

} // namespace

// Damaged files through the real C runtime and real boxes. A new result is appended and
// the table shown, as at the end of a game: every good line and the new result survive,
// the damage is reported, and the boxes are exactly these, so never more.
TEST_F(RecordResultWin32Test, DamagedFilesKeepEveryGoodLineAndTheNewResult)
{
    enum Kind { BYTES, FOLDER, HELD_WITHOUT_SHARING, STALE_READ_ONLY_TEMPORARY };
    const std::string cannotOpen = "Cannot open HiScore file.";
    const std::string tooLarge = "The HiScore file is damaged: it is far larger than any table "
                                 "of scores.\n\nI have left it as it is.";
    const std::string ann = CrLf("ann 300");
    const std::string bob = CrLf("bob 200");
    std::string cid = CrLf("cid 500");
    cid[12] = '\x1A';
    std::string random = RandomBytes(50 << 20, 9);
    random.replace(0, ann.size(), ann);
    random.replace(random.size() / 2, bob.size(), bob);
    struct Case {
        const char* name;
        Kind kind;
        std::string file;
        std::vector<std::string> table;      // the entries shown and kept, best first
        std::vector<std::string> reported;   // the boxes before the table
        bool tableShown;
    };
    const Case cases[] = {
        {"Ctrl-Z inside a line", BYTES, ann + cid + bob, {"new 777", "ann 300", "bob 200"},
         {Edited("cid 500")}, true},
        {"Ctrl-Z at the end before an append", BYTES, ann + bob + "\x1A",
         {"new 777", "ann 300", "bob 200"}, {}, true},
        {"NUL at the start of a line", BYTES, ann + std::string(1, '\0') + CrLf("cid 500") + bob,
         {"new 777", "ann 300", "bob 200"}, {Edited("?cid 500")}, true},
        {"NUL in the middle of a line", BYTES,
         ann + "ci" + std::string(1, '\0') + CrLf("d 500") + bob,
         {"new 777", "ann 300", "bob 200"}, {Edited("ci?d 500")}, true},
        {"CR without LF", BYTES, ann + CrLf("dan 400").substr(0, 40) + "\rjunk\r\n" +
                                     CrLf("cid 500").substr(0, 40) + "\r",
         {"new 777", "cid 500", "dan 400", "ann 300"}, {}, true},
        {"a folder as the score file", FOLDER, "", {}, {cannotOpen, cannotOpen}, false},
        {"a file held without sharing", HELD_WITHOUT_SHARING, ann + bob, {},
         {cannotOpen, cannotOpen}, false},
        {"a stale read-only temporary", STALE_READ_ONLY_TEMPORARY, ann + bob,
         {"new 777", "ann 300", "bob 200"}, {}, true},
        {"50 MB of random bytes", BYTES, random, {}, {tooLarge}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder caseFolder;
        HANDLE holder = INVALID_HANDLE_VALUE;
        if (c.kind == FOLDER) {
            ASSERT_TRUE(CreateDirectoryA("hiscores.dat", nullptr));
        } else {
            WriteRawFile("hiscores.dat", c.file);
        }
        if (c.kind == HELD_WITHOUT_SHARING) {
            holder = CreateFileA("hiscores.dat", GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
            ASSERT_NE(holder, INVALID_HANDLE_VALUE);
        }
        if (c.kind == STALE_READ_ONLY_TEMPORARY) {
            WriteRawFile("hiscores.dat.new", "stale");
            ASSERT_TRUE(SetFileAttributesA("hiscores.dat.new", FILE_ATTRIBUTE_READONLY));
        }

        std::vector<std::string> texts;
        {
            BoxAnswerer answerer(GetCurrentThreadId());
            AppendHighScore("new", "777");
            ShowHighScores();
            Sleep(50);
            texts = Texts(answerer.Seen());
        }
        if (holder != INVALID_HANDLE_VALUE)
            CloseHandle(holder);

        std::vector<std::string> boxes = c.reported;
        std::string kept;
        if (c.tableShown) {
            std::string table = "Quadrune - High Scores\n\n";
            for (const std::string& entry : c.table) {
                table += entry + "\n";
                kept += CrLf(entry);
            }
            boxes.push_back(table);
        }
        EXPECT_EQ(texts, boxes);
        switch (c.kind) {
        case FOLDER:
            EXPECT_TRUE(std::filesystem::is_directory("hiscores.dat"));
            EXPECT_TRUE(std::filesystem::is_empty("hiscores.dat"));
            break;
        case HELD_WITHOUT_SHARING:
            EXPECT_EQ(ReadRawFile("hiscores.dat"), c.file);
            break;
        case STALE_READ_ONLY_TEMPORARY:
            EXPECT_EQ(ReadRawFile("hiscores.dat"), kept);
            EXPECT_EQ(ReadRawFile("hiscores.dat.new"), "stale");
            SetFileAttributesA("hiscores.dat.new", FILE_ATTRIBUTE_NORMAL);
            break;
        case BYTES:
            if (c.tableShown)
                EXPECT_EQ(ReadRawFile("hiscores.dat"), kept);
            else
                EXPECT_EQ(ReadRawFile("hiscores.dat"),
                          c.file + (c.file.back() == '\n' ? "" : "\r\n") + CrLf("new 777"));
            break;
        }
        std::vector<std::string> names = FolderNames();
        names.erase(std::remove(names.begin(), names.end(), "hiscores.dat.new"), names.end());
        EXPECT_EQ(names, std::vector<std::string>{"hiscores.dat"}) << "a temporary file stayed";
    }
}
