// Rewrites the score table in an endless loop until it is killed: the subject of the
// kill test. "store" rounds append one result and show the table as the program does;
// "in-place" rounds empty the file and append its lines one by one, the way that a
// kill can tear, so the test can show that its check sees a torn file.
//
//   score_rewriter_win32 <folder> <first round> store|in-place
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/app_globals.h"
#include "core/platform.h"
#include "scores/high_scores.h"
#include "tests/scores/rewrite_kill_tables.h"
#include "tests/scores/score_test_files.h"

// Every box is answered at once: the loop must spend its time on the file.
int ShowMessageBox(const char*, const char*, unsigned)
{
    return IDOK;
}

bool LoginName(char*, uint32_t)
{
    return false;
}

// As the program's own platform layer does it.
bool MoveFileOver(const char* from, const char* to)
{
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

// The temporary files of killed rewriters are removed by the next one, as by the game.
bool ProcessIsRunning(int processId)
{
    HANDLE process =
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(processId));
    if (process == nullptr)
        return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD exitCode = 0;
    const bool running = GetExitCodeProcess(process, &exitCode) && exitCode == STILL_ACTIVE;
    CloseHandle(process);
    return running;
}

void TraceText(const char*) {}

namespace {

void RewriteInPlace(int round)
{
    FILE* file = std::fopen(szScoreFile, "w+");
    if (file != nullptr)
        std::fclose(file);
    for (const std::string& entry : KillTestTable(round)) {
        file = std::fopen(szScoreFile, "a+");
        if (file == nullptr)
            continue;
        std::fputs(SealedTestLine(entry).c_str(), file);
        std::fclose(file);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4 || !SetCurrentDirectoryA(argv[1]))
        return 2;
    int first = std::atoi(argv[2]);
    bool inPlace = std::strcmp(argv[3], "in-place") == 0;
    std::snprintf(szTitle, sizeof szTitle, "%s", "Quadrune");
    std::snprintf(szScoreFile, sizeof szScoreFile, "%s", "hiscores.dat");
    InstallTestKeys();
    for (int round = first;; round++) {
        if (inPlace) {
            RewriteInPlace(round);
        } else {
            std::string entry = KillTestEntry(round);
            size_t space = entry.find(' ');
            AppendHighScore(entry.substr(0, space).c_str(), entry.substr(space + 1).c_str());
            ShowHighScores();
        }
    }
}
