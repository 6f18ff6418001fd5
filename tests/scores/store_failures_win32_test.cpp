// The score store's failures through the real Windows platform and C runtime: a disk
// that fills up (fwrite wrapped), a temporary name already taken (CREATE_NEW), a score
// file the real MoveFileExA may not replace, and leftovers of real processes. Boxes and
// traces are recorded by wrapping ShowMessageBox and TraceText at link time.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/app_globals.h"
#include "core/platform.h"
#include "scores/high_scores.h"
#include "tests/scores/score_test_files.h"
#include "tests/support/full_disk.h"

using Names = std::vector<std::string>;

namespace {

Names calls;
HANDLE holder = INVALID_HANDLE_VALUE;

} // namespace

// The seam's functions are C++ ones: --wrap names their mangled symbols, ShowMessageBox
// (const char*, const char*, unsigned) and TraceText(const char*).
extern "C" {

int __wrap__Z14ShowMessageBoxPKcS0_j(const char* text, const char*, unsigned style)
{
    calls.push_back(BoxCall(text, style));
    return IDOK;
}

void __real__Z9TraceTextPKc(const char* text);

void __wrap__Z9TraceTextPKc(const char* text)
{
    calls.push_back(std::string("trace ") + text);
    __real__Z9TraceTextPKc(text);
}

} // extern "C"

void RefreshTrayIcon(WindowHandle) {}

namespace {

const std::string FILE_NAME = "hiscores.dat";
const std::string CANNOT_OPEN = "Cannot open HiScore file.";

std::string TableBox(const Names& entries)
{
    std::string text = "Quadrune - High Scores\n\n";
    for (const std::string& entry : entries)
        text += entry + "\n";
    return BoxCall(text, BOX_SYSTEMMODAL);
}

std::string Trace(const std::string& step, const std::string& path, int error)
{
    return "trace quadrune: cannot " + step + " " + path + ": " + std::strerror(error);
}

std::string ProgramPath()
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, sizeof path);
    return path;
}

// A copy of this test program that lists its tests and ends, or waits suspended.
PROCESS_INFORMATION StartCopy(bool suspended)
{
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::string command = "\"" + ProgramPath() + "\" --gtest_list_tests";
    EXPECT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE,
                               suspended ? CREATE_SUSPENDED : 0, nullptr, nullptr, &startup,
                               &process));
    return process;
}

class StoreFailureWin32Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        calls.clear();
        std::snprintf(szTitle, sizeof szTitle, "%s", "Quadrune");
        std::snprintf(szScoreFile, sizeof szScoreFile, "%s", FILE_NAME.c_str());
        InstallTestKeys();
        WriteTextFile(FILE_NAME, SealedTestLine("ann 300") + SealedTestLine("bob 400"));
        before = ReadRawFile(FILE_NAME);
    }
    void TearDown() override { HealDisk(); }

    std::string before;
    ScratchFolder scratch;
};

} // namespace

// Every failure leaves the old bytes and no temporary file, says why in the trace and
// shows the box the store always showed; the next showing finds nothing edited. The
// table is rewritten before its boxes open, so a rewrite's reason comes before them.
TEST_F(StoreFailureWin32Test, AFailedWriteLeavesTheFileByteForByteAsItWas)
{
    const std::string temporary = OwnTemporaryName(FILE_NAME);
    struct Case {
        const char* name;
        std::function<void()> fault;
        bool append;
        Names expected;
    };
    const Names showFailed = {TableBox({"bob 400", "ann 300"}),
                              BoxCall(CANNOT_OPEN, BOX_SYSTEMMODAL)};
    const Case cases[] = {
        {"the disk fills up inside the line, append", [] { FailWritesAfter(20, ENOSPC); }, true,
         {Trace("write", temporary, ENOSPC), BoxCall(CANNOT_OPEN, BOX_OK)}},
        {"no space at all, show", [] { FailWritesAfter(0, ENOSPC); }, false,
         {Trace("write", temporary, ENOSPC), showFailed[0], showFailed[1]}},
        // Read and copied, but the real MoveFileExA may not replace it.
        {"a score file held without sharing deletion, append",
         [] {
             holder = CreateFileA(FILE_NAME.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
         },
         true, {Trace("replace", FILE_NAME, EACCES), BoxCall(CANNOT_OPEN, BOX_OK)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        c.fault();
        if (c.append)
            AppendHighScore("cid", "500");
        else
            ShowHighScores();
        HealDisk();
        if (holder != INVALID_HANDLE_VALUE)
            CloseHandle(holder);
        holder = INVALID_HANDLE_VALUE;

        EXPECT_EQ(ReadRawFile(FILE_NAME), before);
        EXPECT_EQ(FolderNames(), Names{FILE_NAME});
        EXPECT_EQ(calls, c.expected);
        calls.clear();
        ShowHighScores();
        EXPECT_EQ(calls, Names{TableBox({"bob 400", "ann 300"})});
        WriteRawFile(FILE_NAME, before);
    }
}

// A file at this process's temporary name that another program holds open cannot be
// cleared away; the temporary file is created new or not at all, so that file is neither
// emptied nor written.
TEST_F(StoreFailureWin32Test, ATakenTemporaryNameIsNeverWrittenThrough)
{
    const std::string temporary = OwnTemporaryName(FILE_NAME);
    WriteRawFile(temporary, "another program's");
    HANDLE holder = CreateFileA(temporary.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    AppendHighScore("cid", "500");
    CloseHandle(holder);

    EXPECT_EQ(ReadRawFile(temporary), "another program's");
    EXPECT_EQ(ReadRawFile(FILE_NAME), before);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].rfind("trace quadrune: cannot remove " + temporary + ": ", 0), 0u)
        << calls[0];
    EXPECT_EQ(calls[1], Trace("create", temporary, EEXIST));
    EXPECT_EQ(calls[2], BoxCall(CANNOT_OPEN, BOX_OK));
}

// Ids of real processes: one that has ended, one that is still there (suspended).
TEST_F(StoreFailureWin32Test, LeftoversOfEndedProcessesGoThoseOfRunningOnesStay)
{
    // The running one first, so that the ended one's id cannot be handed to it.
    PROCESS_INFORMATION running = StartCopy(true);
    PROCESS_INFORMATION ended = StartCopy(false);
    ASSERT_EQ(WaitForSingleObject(ended.hProcess, 60000), WAIT_OBJECT_0);
    CloseHandle(ended.hThread);
    CloseHandle(ended.hProcess);

    const std::string ofEnded = FILE_NAME + "." + std::to_string(ended.dwProcessId) + ".new";
    const std::string ofRunning = FILE_NAME + "." + std::to_string(running.dwProcessId) + ".new";
    const std::string fixedName = FILE_NAME + ".new";
    for (const std::string& name : {ofEnded, ofRunning, fixedName})
        WriteRawFile(name, "left");
    ShowHighScores();
    TerminateProcess(running.hProcess, 0);
    CloseHandle(running.hThread);
    CloseHandle(running.hProcess);

    Names expected = {FILE_NAME, ofRunning};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FolderNames(), expected);
    EXPECT_EQ(ReadRawFile(ofRunning), "left");
    EXPECT_EQ(calls, Names{TableBox({"bob 400", "ann 300"})});
}
