// Kills a process that rewrites the score table at random moments, many times over,
// and checks after each kill that the file holds a whole table: the one before the
// round or the one after it (or the one before with the round's result appended).
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "tests/scores/rewrite_kill_tables.h"
#include "tests/scores/score_test_files.h"

namespace {

enum class FileState { WHOLE, APPENDED, TORN };

struct Inspection {
    FileState state = FileState::TORN;
    int rounds = 0;   // the newest round the file shows
};

std::string RewriterPath()
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string folder(path);
    return folder.substr(0, folder.find_last_of("\\/") + 1) + "score_rewriter_win32.exe";
}

std::vector<std::string> EntriesOf(const std::string& raw, bool& whole)
{
    std::vector<std::string> entries;
    whole = !raw.empty();
    size_t at = 0;
    while (whole && at < raw.size()) {
        size_t end = raw.find("\r\n", at);
        if (end == std::string::npos) {
            whole = false;
            break;
        }
        std::string line = raw.substr(at, end - at);
        size_t space = line.rfind(' ');
        whole = space != std::string::npos &&
                line.substr(space + 1) == TestSeal(line.substr(0, space));
        entries.push_back(line.substr(0, space));
        at = end + 2;
    }
    return entries;
}

int RoundOf(const std::string& entry)
{
    return entry[0] == 'p' ? std::atoi(entry.c_str() + 1) : 0;
}

// Whole: the table after some round k, followed by the results of rounds k + 1, k + 2...
// in that order, appended by rewriters killed before they rewrote the table.
Inspection Inspect(const std::string& raw)
{
    Inspection seen;
    bool whole = false;
    std::vector<std::string> entries = EntriesOf(raw, whole);
    if (!whole || entries.size() < 10)
        return seen;
    int tableRound = 0;
    for (size_t i = 0; i < 10; i++)
        tableRound = std::max(tableRound, RoundOf(entries[i]));
    if (!std::equal(entries.begin(), entries.begin() + 10, KillTestTable(tableRound).begin()))
        return seen;
    seen.rounds = tableRound;
    for (size_t i = 10; i < entries.size(); i++) {
        if (entries[i] != KillTestEntry(seen.rounds + 1))
            return Inspection{};
        seen.rounds++;
    }
    seen.state = entries.size() == 10 ? FileState::WHOLE : FileState::APPENDED;
    return seen;
}

// Starts the rewriter, lets it run for `runMs`, and kills it wherever it is.
void RunAndKill(const std::string& folder, int firstRound, const char* mode, int runMs)
{
    std::string command = "\"" + RewriterPath() + "\" \"" + folder + "\" " +
                          std::to_string(firstRound) + " " + mode;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // Wine now and then refuses a start right after a kill; a second try succeeds.
    DWORD error = 0;
    for (int attempt = 0; attempt < 5; attempt++) {
        if (CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                           nullptr, nullptr, &startup, &process)) {
            error = 0;
            break;
        }
        error = GetLastError();
        std::printf("start refused (error %lu), trying again\n", error);
        Sleep(200);
    }
    ASSERT_EQ(error, 0u) << command;
    Sleep(static_cast<DWORD>(runMs));
    TerminateProcess(process.hProcess, 9);
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 10000), WAIT_OBJECT_0);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

struct KillRun {
    int kills = 0;
    int torn = 0;
    int appended = 0;
    int rounds = 0;
    int idle = 0;   // kills that found the file as the previous kill left it
    std::string firstTorn;
};

KillRun KillRepeatedly(const char* mode, int kills, unsigned seed)
{
    ScratchFolder scratch;
    std::string initial;
    for (const std::string& entry : KillTestTable(0))
        initial += SealedTestLine(entry);
    WriteTextFile("hiscores.dat", initial);

    std::mt19937 random(seed);
    std::uniform_int_distribution<int> runTime(50, 300);
    KillRun result;
    for (int kill = 0; kill < kills; kill++) {
        int runMs = runTime(random);
        RunAndKill(scratch.Path().string(), result.rounds + 1, mode, runMs);
        std::string raw = ReadRawFile("hiscores.dat");
        Inspection seen = Inspect(raw);
        if (seen.state == FileState::WHOLE && seen.rounds > 0 && seen.rounds == result.rounds)
            result.idle++;
        result.kills++;
        if (seen.state == FileState::TORN) {
            result.torn++;
            if (result.firstTorn.empty())
                result.firstTorn = "kill " + std::to_string(kill) + " after " +
                                   std::to_string(runMs) + " ms:\n" + raw;
            // Start over from a whole table, so that the next kills count on their own.
            WriteTextFile("hiscores.dat", initial);
            result.rounds = 0;
            continue;
        }
        if (seen.state == FileState::APPENDED)
            result.appended++;
        result.rounds = seen.rounds;
    }
    return result;
}

} // namespace

TEST(RewriteKill, FileIsAlwaysTheOldOrTheNewTable)
{
    const unsigned seed = 20240613;
    KillRun run = KillRepeatedly("store", 80, seed);
    std::printf("%d kills, %d rounds, %d kills between a round's append and its rewrite, "
                "%d before any change\n",
                run.kills, run.rounds, run.appended, run.idle);
    EXPECT_EQ(run.torn, 0) << run.firstTorn;
    // The kills fell into the work and not only into start-up: rounds were completed,
    // and some kills came after a round's append, while its table was being rewritten.
    EXPECT_GT(run.rounds, run.kills / 4);
    EXPECT_GT(run.appended, 0);
}

TEST(RewriteKill, CheckSeesTheTornFilesOfAnInPlaceRewrite)
{
    KillRun run = KillRepeatedly("in-place", 60, 7);
    std::printf("%d kills, %d torn\n", run.kills, run.torn);
    EXPECT_GT(run.torn, 0);
}
