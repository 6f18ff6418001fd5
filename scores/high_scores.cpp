// The high-score file: appending sealed results, checking, sorting, showing, rewriting.
#include "scores/high_scores.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "core/app_globals.h"
#include "core/board.h"
#include "core/platform.h"
#include "scores/md5.h"

char acUserName[USER_NAME_SIZE];
uint32_t nUserName = USER_NAME_SIZE;

namespace {

constexpr char UNKNOWN_NAME[] = "Unknown Name";
constexpr char TEXT_CANNOT_OPEN[] = "Cannot open HiScore file.";
constexpr char TEXT_NO_SCORES[] = "No high scores yet...Be the first!";
constexpr char TEXT_EDITED_HEAD[] = "Wait a minute! Someone has edited the following score:\n\n";
constexpr char TEXT_EDITED_TAIL[] = "\n\nI have therefore removed it.";
constexpr char TEXT_TABLE_HEAD[] = "Quadrune - High Scores\n\n";
constexpr char NEW_FILE_SUFFIX[] = ".new";

// The longest entry whose line (entry, space, seal, line feed) still comes back in one
// read; a longer one would be read as pieces and taken for an edited line.
constexpr size_t MAX_ENTRY_LENGTH = SCORE_LINE_SIZE - 1 - 1 - SEAL_TEXT_LENGTH - 1;

// The key texts stay inside this function's temporary: never shown, written or traced.
std::string EntrySeal(const std::string& entry)
{
    return SealText((szSealPrefix + entry + (sealSuffix ? sealSuffix : "")).c_str());
}

std::string SealedLine(const std::string& entry)
{
    return entry + " " + EntrySeal(entry) + "\n";
}

// A line feed or carriage return would split the line, and Ctrl-Z ends a text-mode
// file on Windows, so no control character reaches the file.
std::string WithoutControls(const char* text)
{
    std::string clean(text);
    for (char& c : clean)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return clean;
}

// The name gives way first: the score is what the line is for.
std::string BuildEntry(const char* name, const char* scoreText)
{
    std::string nameText = WithoutControls(name);
    std::string scorePart = WithoutControls(scoreText);
    if (nameText.size() + 1 + scorePart.size() > MAX_ENTRY_LENGTH) {
        if (scorePart.size() > MAX_ENTRY_LENGTH - 1)
            scorePart.resize(MAX_ENTRY_LENGTH - 1);
        nameText.resize(MAX_ENTRY_LENGTH - 1 - scorePart.size());
    }
    return nameText + " " + scorePart;
}

// A file that was cut short or edited by hand may end inside a line; the new line
// must not be glued onto it, or both would fail their check.
bool EndsInsideLine(FILE* file)
{
    if (std::fseek(file, -1, SEEK_END) != 0)   // fails on an empty file
        return false;
    int last = std::fgetc(file);
    std::fseek(file, 0, SEEK_END);
    return last != EOF && last != '\n';
}

// Data on the disk before the rename, so that the replaced file is never one whose
// contents were still in flight.
bool FlushToDisk(FILE* file)
{
    if (std::fflush(file) != 0)
        return false;
#ifdef _WIN32
    return _commit(_fileno(file)) == 0;
#else
    return fsync(fileno(file)) == 0;
#endif
}

// Writes the new table beside the score file and puts it in the file's place in one
// step: the file always holds either the old table or the new one. On failure the old
// file stays untouched.
bool ReplaceScoreFile(const std::vector<std::string>& entries, size_t count)
{
    std::string newName = std::string(szScoreFile) + NEW_FILE_SUFFIX;
    FILE* file = std::fopen(newName.c_str(), "w");
    if (file == nullptr)
        return false;
    bool written = true;
    for (size_t i = 0; i < count && written; i++)
        written = std::fputs(SealedLine(entries[i]).c_str(), file) != EOF;
    written = FlushToDisk(file) && written;
    written = std::fclose(file) == 0 && written;
    if (written && MoveFileOver(newName.c_str(), szScoreFile))
        return true;
    std::remove(newName.c_str());
    return false;
}

// The seal is the text after the last space; 32 characters of it are compared, so
// anything beyond is ignored, and a short seal keeps its line feed and fails.
enum class LineCheck { NoSpace, Good, Edited };

LineCheck CheckLine(const char* line, std::string& entry)
{
    const char* lastSpace = std::strrchr(line, ' ');
    if (lastSpace == nullptr)
        return LineCheck::NoSpace;
    entry.assign(line, static_cast<size_t>(lastSpace - line));
    const char* stored = lastSpace + 1;
    size_t storedLength = std::min(std::strlen(stored), static_cast<size_t>(SEAL_TEXT_LENGTH));
    std::string seal = EntrySeal(entry);
    if (storedLength == seal.size() && std::memcmp(stored, seal.data(), storedLength) == 0)
        return LineCheck::Good;
    return LineCheck::Edited;
}

bool EntryBefore(const std::string& a, const std::string& b)
{
    return CompareEntries(a.c_str(), b.c_str()) < 0;
}

// Only the best MAX_SCORE_ENTRIES survive; trimming in batches keeps the work linear.
void KeepBest(std::vector<std::string>& scorearr)
{
    std::sort(scorearr.begin(), scorearr.end(), EntryBefore);
    if (scorearr.size() > MAX_SCORE_ENTRIES)
        scorearr.resize(MAX_SCORE_ENTRIES);
}

// Reads every line; good entries go to `scorearr`, the entries of edited lines to
// `edited`, in file order. Lines longer than one read come in pieces.
bool ReadScoreFile(FILE* file, std::vector<std::string>& scorearr,
                   std::vector<std::string>& edited)
{
    char line[SCORE_LINE_SIZE];
    std::string entry;
    while (std::fgets(line, sizeof line, file) != nullptr) {
        LineCheck check = CheckLine(line, entry);
        if (check == LineCheck::Good)
            scorearr.push_back(entry);
        else if (check == LineCheck::Edited)
            edited.push_back(entry);
        if (scorearr.size() >= 2 * MAX_SCORE_ENTRIES)
            KeepBest(scorearr);
    }
    return std::ferror(file) == 0;
}

std::string TableText(const std::vector<std::string>& scorearr, size_t shown)
{
    std::string text = TEXT_TABLE_HEAD;
    for (size_t i = 0; i < shown; i++)
        text += scorearr[i] + "\n";
    return text;
}

unsigned char Lowered(char c)
{
    unsigned char u = static_cast<unsigned char>(c);
    return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

// From the first space on; an entry without one has an empty key and comes last.
const char* SortKey(const char* entry)
{
    const char* space = std::strchr(entry, ' ');
    return space != nullptr ? space : entry + std::strlen(entry);
}

} // namespace

const char* GetPlayerName(char* nameBuffer)
{
    nUserName = USER_NAME_SIZE;
    if (!LoginName(acUserName, nUserName))
        return UNKNOWN_NAME;
    acUserName[USER_NAME_SIZE - 1] = '\0';
    std::snprintf(nameBuffer, USER_NAME_SIZE, "%s", acUserName);
    return nameBuffer;
}

void AppendHighScore(const char* name, const char* scoreText)
{
    std::string line = SealedLine(BuildEntry(name, scoreText));
    FILE* file = std::fopen(szScoreFile, "a+");
    if (file == nullptr) {
        ShowMessageBox(TEXT_CANNOT_OPEN, szTitle, BOX_OK);
        return;
    }
    bool written = true;
    if (EndsInsideLine(file))
        written = std::fputc('\n', file) != EOF;
    written = written && std::fputs(line.c_str(), file) != EOF;
    written = std::fclose(file) == 0 && written;
    if (!written)
        ShowMessageBox(TEXT_CANNOT_OPEN, szTitle, BOX_OK);
}

// The file is rewritten before any box opens: a box runs a modal loop in which the
// game goes on and may append a result, and that result must not be overwritten by a
// table read before it came. Boxes keep their order: edited lines, then the table.
void ShowHighScores()
{
    int32_t pausedBefore = paused;
    paused = 1;

    FILE* file = std::fopen(szScoreFile, "r");
    if (file == nullptr) {
        ShowMessageBox(TEXT_NO_SCORES, szTitle, BOX_SYSTEMMODAL);
        paused = pausedBefore;
        return;
    }
    std::vector<std::string> scorearr;
    std::vector<std::string> edited;
    bool readWhole = ReadScoreFile(file, scorearr, edited);
    std::fclose(file);

    KeepBest(scorearr);
    size_t shown = std::min(scorearr.size(), static_cast<size_t>(SHOWN_SCORE_ENTRIES));
    bool replaced = readWhole && ReplaceScoreFile(scorearr, shown);

    for (const std::string& entry : edited)
        ShowMessageBox((TEXT_EDITED_HEAD + entry + TEXT_EDITED_TAIL).c_str(), szTitle,
                       BOX_SYSTEMMODAL);
    ShowMessageBox(TableText(scorearr, shown).c_str(), szTitle, BOX_SYSTEMMODAL);
    if (!replaced)
        ShowMessageBox(TEXT_CANNOT_OPEN, szTitle, BOX_SYSTEMMODAL);

    paused = pausedBefore;
}

// Longer keys first (more digits), then the greater key, letters compared without case.
int CompareEntries(const char* a, const char* b)
{
    const char* keyA = SortKey(a);
    const char* keyB = SortKey(b);
    size_t lengthA = std::strlen(keyA);
    size_t lengthB = std::strlen(keyB);
    if (lengthA != lengthB)
        return lengthA < lengthB ? 1 : -1;
    for (size_t i = 0; i < lengthA; i++) {
        unsigned char ca = Lowered(keyA[i]);
        unsigned char cb = Lowered(keyB[i]);
        if (ca != cb)
            return ca < cb ? 1 : -1;
    }
    return 0;
}
