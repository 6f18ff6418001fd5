// libFuzzer target: any bytes as the score file, through the check, sort and rewrite.
//
// Input lines that start with byte 0x01 are sealed before they are written, so the
// fuzzer reaches good lines as easily as broken ones. A line is good by its seal, not by
// how it came: one the fuzzer put together itself with a valid seal is as good as a
// marked one. After one ShowHighScores the file must hold at most ten good lines, best
// first, among them every good line that ranks above the last one kept; a second
// ShowHighScores takes them unchanged and without any edited box; and no showing opens
// more than a handful of boxes.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <unistd.h>

#include "core/app_globals.h"
#include "core/board.h"
#include "core/platform.h"
#include "scores/high_scores.h"
#include "scores/md5.h"

namespace {

constexpr char PREFIX[] =
    "FuzzPrefix0a1b2c3d4e5f6g7h8i9j0k1l2m3n4o5p6q7r8s9t0u1v2w3x4y5z6A7B8C9D0E1F2G3H4I5J6K7";
char suffix[SEAL_SUFFIX_SIZE] =
    "FuzzSuffixPieceOne0123456FuzzSuffixPieceTwo0123456789-FuzzSuffixPieceThree01234567890";
// In memory where there is a tmpfs: the rewrite's flush to disk costs nothing there.
char folder[] = "/dev/shm/quadrune-fuzz-XXXXXX";
char fallbackFolder[] = "/tmp/quadrune-fuzz-XXXXXX";
char* workFolder = nullptr;
std::vector<std::string> boxes;
// In the work folder by full path: the fuzzer's own paths (corpus, artifacts) stay
// relative to the folder it was started in.
std::string scoreFile;
// Edited lines by name, one box counting the rest, the table, and the failed rewrite.
constexpr size_t MOST_BOXES = SHOWN_EDITED_ENTRIES + 3;

[[noreturn]] void Fail(const char* what, const std::string& detail)
{
    std::fprintf(stderr, "score file fault: %s\n%s\n", what, detail.c_str());
    std::abort();
}

std::string ReadAll()
{
    std::string text;
    FILE* file = std::fopen(scoreFile.c_str(), "rb");
    if (file == nullptr)
        Fail("the score file is gone", "");
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, got);
    std::fclose(file);
    return text;
}

std::string SealOf(const std::string& entry)
{
    return SealText((PREFIX + entry + suffix).c_str());
}

// Marked lines that any reader must take as good: no NUL, and the whole line within one
// read.
bool MustBeGood(const std::string& entry)
{
    return entry.find('\0') == std::string::npos &&
           entry.size() + 1 + SEAL_TEXT_LENGTH + 1 <= SCORE_LINE_SIZE - 1;
}

std::string Prepare(const uint8_t* data, size_t size, std::vector<std::string>& marked)
{
    std::string input(reinterpret_cast<const char*>(data), size);
    std::string text;
    size_t at = 0;
    while (at < input.size()) {
        size_t end = input.find('\n', at);
        size_t stop = end == std::string::npos ? input.size() : end + 1;
        std::string line = input.substr(at, stop - at);
        if (!line.empty() && line[0] == '\x01') {
            std::string entry = line.substr(1, line.find('\n', 1) - 1);
            line = entry + " " + SealOf(entry) + "\n";
            if (MustBeGood(entry))
                marked.push_back(entry);
        }
        text += line;
        at = stop;
    }
    return text;
}

// The entries of every validly sealed line of the file as the store reads it: a CR
// before a LF is dropped, one read takes at most SCORE_LINE_SIZE - 1 characters up to
// and including a line feed, and a line is good when it holds no NUL and the 32
// characters after its last space are the seal of what stands before that space.
std::vector<std::string> SealedEntries(const std::string& file)
{
    std::string text;
    for (size_t i = 0; i < file.size(); i++)
        if (file[i] != '\r' || i + 1 == file.size() || file[i + 1] != '\n')
            text += file[i];
    std::vector<std::string> good;
    size_t at = 0;
    while (at < text.size()) {
        size_t feed = text.find('\n', at);
        size_t stop = std::min(feed == std::string::npos ? text.size() : feed + 1,
                               at + SCORE_LINE_SIZE - 1);
        std::string line = text.substr(at, stop - at);
        at = stop;
        size_t space = line.rfind(' ');
        if (line.find('\0') != std::string::npos || space == std::string::npos)
            continue;
        std::string entry = line.substr(0, space);
        if (line.substr(space + 1, SEAL_TEXT_LENGTH) == SealOf(entry))
            good.push_back(entry);
    }
    return good;
}

// Every marked line the oracle itself must find good, so that a fault in its reading
// cannot hide one in the store's.
void CheckOracle(std::vector<std::string> marked, std::vector<std::string> good)
{
    std::sort(marked.begin(), marked.end());
    std::sort(good.begin(), good.end());
    if (!std::includes(good.begin(), good.end(), marked.begin(), marked.end()))
        Fail("the oracle misses a marked line", "");
}

std::vector<std::string> CheckTable(const std::string& file)
{
    std::vector<std::string> entries;
    size_t at = 0;
    while (at < file.size()) {
        size_t end = file.find("\r\n", at);
        if (end == std::string::npos)
            Fail("last line without CR LF", file);
        std::string line = file.substr(at, end - at);
        size_t space = line.rfind(' ');
        if (space == std::string::npos || line.size() - space - 1 != SEAL_TEXT_LENGTH)
            Fail("line is not entry, space, seal", line);
        std::string entry = line.substr(0, space);
        if (line.substr(space + 1) != SealOf(entry))
            Fail("rewritten line with a wrong seal", line);
        if (!entries.empty() && CompareEntries(entries.back().c_str(), entry.c_str()) > 0)
            Fail("table out of order", file);
        entries.push_back(entry);
        at = end + 2;
    }
    if (entries.size() > SHOWN_SCORE_ENTRIES)
        Fail("more than ten lines", file);
    return entries;
}

// The table is as long as the good lines allow, and no good line that ranks above its
// last entry is missing (ties with the last may fall either way).
void CheckSurvivors(const std::vector<std::string>& good, const std::vector<std::string>& table,
                    const std::string& file)
{
    if (table.size() != std::min(good.size(), static_cast<size_t>(SHOWN_SCORE_ENTRIES)))
        Fail("good lines lost from the table", file);
    if (table.empty())
        return;
    for (const std::string& entry : good) {
        if (CompareEntries(entry.c_str(), table.back().c_str()) >= 0)
            continue;
        size_t wanted = static_cast<size_t>(std::count(good.begin(), good.end(), entry));
        size_t kept = static_cast<size_t>(std::count(table.begin(), table.end(), entry));
        if (kept < wanted)
            Fail("a good line that ranks in the table is gone", entry + "\n" + file);
    }
}

// Nothing but the score file stays in the work folder: no temporary file of any name.
void CheckNothingBesideTheFile()
{
    DIR* folder = opendir(workFolder);
    if (folder == nullptr)
        Fail("the work folder is gone", "");
    while (dirent* item = readdir(folder)) {
        std::string name = item->d_name;
        if (name != "." && name != ".." && name != "hiscores.dat") {
            closedir(folder);
            Fail("file left behind", name);
        }
    }
    closedir(folder);
}

} // namespace

int ShowMessageBox(const char* text, const char*, unsigned)
{
    boxes.push_back(text);
    return 1;
}

bool LoginName(char*, uint32_t)
{
    return false;
}

bool MoveFileOver(const char* from, const char* to)
{
    return std::rename(from, to) == 0;
}

// Only this process writes in the work folder.
bool ProcessIsRunning(int processId)
{
    return processId == static_cast<int>(getpid());
}

void TraceText(const char*) {}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    workFolder = mkdtemp(folder);
    if (workFolder == nullptr)
        workFolder = mkdtemp(fallbackFolder);
    if (workFolder == nullptr)
        std::abort();
    scoreFile = std::string(workFolder) + "/hiscores.dat";
    std::atexit([] {
        std::remove(scoreFile.c_str());
        rmdir(workFolder);
    });
    std::snprintf(szTitle, sizeof szTitle, "%s", "Quadrune");
    std::snprintf(szScoreFile, sizeof szScoreFile, "%s", scoreFile.c_str());
    std::snprintf(szSealPrefix, sizeof szSealPrefix, "%s", PREFIX);
    sealSuffix = suffix;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> marked;
    std::string text = Prepare(data, size, marked);
    std::vector<std::string> good = SealedEntries(text);
    CheckOracle(marked, good);
    FILE* file = std::fopen(scoreFile.c_str(), "wb");
    if (file == nullptr)
        std::abort();
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);

    boxes.clear();
    paused = 0;
    ShowHighScores();
    if (paused != 0)
        Fail("paused not restored", "");
    if (boxes.empty() || boxes.back().rfind("Quadrune - High Scores\n\n", 0) != 0)
        Fail("no table box at the end", boxes.empty() ? "" : boxes.back());
    if (boxes.size() > MOST_BOXES)
        Fail("too many boxes", std::to_string(boxes.size()));
    std::string first = ReadAll();
    CheckSurvivors(good, CheckTable(first), first);

    std::string table = boxes.back();
    boxes.clear();
    ShowHighScores();
    if (boxes.size() != 1 || boxes[0] != table)
        Fail("a rewritten table does not read back as shown", first);
    if (ReadAll() != first)
        Fail("a second rewrite changed the file", first);
    CheckNothingBesideTheFile();
    return 0;
}
