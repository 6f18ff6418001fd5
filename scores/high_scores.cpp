// The high-score file: appending sealed results, checking, sorting, showing, rewriting.
#include "scores/high_scores.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include <io.h>
#include <process.h>
#else
#include <unistd.h>
#endif

#include "core/app_globals.h"
#include "core/board.h"
#include "core/platform.h"
#include "scores/md5.h"
#include "scores/score_files.h"

char acUserName[USER_NAME_SIZE];
uint32_t nUserName = USER_NAME_SIZE;

namespace {

constexpr char UNKNOWN_NAME[] = "Unknown Name";
constexpr char TEXT_CANNOT_OPEN[] = "Cannot open HiScore file.";
constexpr char TEXT_NO_SCORES[] = "No high scores yet...Be the first!";
constexpr char TEXT_EDITED_HEAD[] = "Wait a minute! Someone has edited the following score:\n\n";
constexpr char TEXT_EDITED_TAIL[] = "\n\nI have therefore removed it.";
constexpr char TEXT_MORE_EDITED_HEAD[] = "Wait a minute! Someone has edited ";
constexpr char TEXT_MORE_EDITED_TAIL[] = ".\n\nI have therefore removed them.";
constexpr char TEXT_TOO_LARGE[] =
    "The HiScore file is damaged: it is far larger than any table of scores.\n\n"
    "I have left it as it is.";
constexpr char TEXT_TABLE_HEAD[] = "Quadrune - High Scores\n\n";
constexpr char TEMPORARY_SUFFIX[] = ".new";
// Lines end in CR LF on every platform: the file is read and written in binary mode, so
// that no byte in it (a Ctrl-Z above all) ends a read early, and keeps the form it has
// always had on Windows.
constexpr char LINE_END[] = "\r\n";
constexpr size_t LINE_READ_LIMIT = SCORE_LINE_SIZE - 1;

// The longest entry whose line (entry, space, seal, line feed) still comes back in one
// read; a longer one would be read as pieces and taken for an edited line.
constexpr size_t MAX_ENTRY_LENGTH = LINE_READ_LIMIT - 1 - SEAL_TEXT_LENGTH - 1;

// The key texts stay inside this function's temporary: never shown, written or traced.
std::string EntrySeal(const std::string& entry)
{
    return SealText((szSealPrefix + entry + (sealSuffix ? sealSuffix : "")).c_str());
}

std::string SealedLine(const std::string& entry)
{
    return entry + " " + EntrySeal(entry) + LINE_END;
}

// A line feed or carriage return would split the line: no control character reaches
// the file.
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

bool WriteText(FILE* file, const std::string& text)
{
    return std::fwrite(text.data(), 1, text.size(), file) == text.size();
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

int OwnProcessId()
{
#ifdef _WIN32
    return _getpid();
#else
    return static_cast<int>(getpid());
#endif
}

// The temporary file carries this process's id: no other running copy of the game
// writes or removes it, and one left behind by another program cannot block this one.
std::string TemporaryName()
{
    return std::string(szScoreFile) + "." + std::to_string(OwnProcessId()) + TEMPORARY_SUFFIX;
}

// Why a step failed goes to the trace (standard error on Linux), never into a box: the
// boxes keep their fixed texts.
void ReportFailure(const char* step, const std::string& path, int error)
{
    std::string reason;
#ifdef ELOOP
    if (error == ELOOP)
        reason = "it is a symbolic link, which the game does not follow";
#endif
    if (reason.empty())
        reason = error != 0 ? std::strerror(error) : "unknown error";
    TraceText(("quadrune: cannot " + std::string(step) + " " + path + ": " + reason).c_str());
}

void ReportNoPath()
{
    TraceText("quadrune: the score file has no usable path, so it cannot be opened");
}

// The process id in a temporary file's name, "<score file>.<digits>.new"; 0 when the
// name is not of that form.
int TemporaryOwner(const std::string& name, const std::string& base)
{
    const std::string suffix = TEMPORARY_SUFFIX;
    if (name.size() <= base.size() + 1 + suffix.size() || name.compare(0, base.size(), base) != 0 ||
        name[base.size()] != '.' ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return 0;
    const std::string digits =
        name.substr(base.size() + 1, name.size() - base.size() - 1 - suffix.size());
    if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return std::atoi(digits.c_str());
}

// A program killed between writing its temporary file and the rename leaves the file
// behind; so did older builds under the fixed name "<score file>.new". A running
// process's file may be in the middle of its write and stays. One with this process's
// own id is a leftover of an earlier process that had the same id: this process never
// leaves its own behind. Only regular files go; a link or a folder is never removed, and
// one at this process's own name makes the rewrite fail and say so.
void RemoveStaleTemporaries()
{
    const std::string path = szScoreFile;
    const std::string base = BaseNameOf(path);
    for (const std::string& name : NamesInFolder(FolderOf(path))) {
        const int owner = TemporaryOwner(name, base);
        const bool fixedName = name == base + TEMPORARY_SUFFIX;
        if (!fixedName && (owner == 0 || (owner != OwnProcessId() && ProcessIsRunning(owner))))
            continue;
        const std::string stale = path + name.substr(base.size());
        if (!RemoveLeftoverFile(stale.c_str()))
            ReportFailure("remove", stale, errno);
    }
}

// The first step of a write that failed, and the system's error then.
struct WriteFault {
    const char* step = nullptr;
    std::string path;
    int error = 0;
};

bool Failed(WriteFault& fault, bool ok, const char* step, const std::string& path)
{
    if (!ok && fault.step == nullptr) {
        fault.step = step;
        fault.path = path;
        fault.error = errno;
    }
    return !ok;
}

// The bytes of the file being replaced, as they are; one that was cut short or edited by
// hand may end inside a line, and the next line must not be glued onto it, or both would
// fail their check.
bool CopyKept(FILE* kept, FILE* file, const std::string& newName, WriteFault& fault)
{
    char buffer[SCORE_LINE_SIZE];
    char last = '\n';
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, kept)) > 0) {
        if (Failed(fault, std::fwrite(buffer, 1, got, file) == got, "write", newName))
            return false;
        last = buffer[got - 1];
    }
    if (Failed(fault, std::ferror(kept) == 0, "read", szScoreFile))
        return false;
    return last == '\n' || !Failed(fault, WriteText(file, LINE_END), "write", newName);
}

// Writes the new file beside the score file and puts it in the file's place in one
// step: the file always holds either the old bytes or the new ones, also after a full
// disk, a kill or a power cut. The new file is `kept`'s bytes (when given) and then
// `added`; `kept` is closed before the rename, which Windows refuses for an open file.
// On failure the old file stays untouched, the temporary file is gone and the reason
// is traced.
bool ReplaceScoreFile(FILE* kept, const std::string& added)
{
    RemoveStaleTemporaries();
    const std::string newName = TemporaryName();
    WriteFault fault;
    errno = 0;
    FILE* file = CreateStoreFile(newName.c_str());
    if (!Failed(fault, file != nullptr, "create", newName)) {
        bool written = kept == nullptr || CopyKept(kept, file, newName, fault);
        written = written && !Failed(fault, WriteText(file, added), "write", newName);
        written = written && !Failed(fault, FlushToDisk(file), "write", newName);
        written = !Failed(fault, std::fclose(file) == 0, "write", newName) && written;
        if (kept != nullptr)
            std::fclose(kept);
        kept = nullptr;
        if (written && !Failed(fault, MoveFileOver(newName.c_str(), szScoreFile), "replace",
                               std::string(szScoreFile)))
            return true;
        std::remove(newName.c_str());
    }
    if (kept != nullptr)
        std::fclose(kept);
    ReportFailure(fault.step, fault.path, fault.error);
    return false;
}

std::string TableFileText(const std::vector<std::string>& entries, size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; i++)
        text += SealedLine(entries[i]);
    return text;
}

enum class FileLoad { Loaded, NoFile, Unreadable, TooLarge };

// Only a file that is not there invites the first score; one that is there but cannot
// be read (a folder, a link, a file another program holds) must never be taken for an
// empty one, and neither may a path that could not be formed.
FileLoad LoadScoreFile(std::string& bytes)
{
    if (szScoreFile[0] == '\0') {
        ReportNoPath();
        return FileLoad::Unreadable;
    }
    errno = 0;
    FILE* file = OpenStoreFile(szScoreFile);
    if (file == nullptr) {
        if (errno == ENOENT)
            return FileLoad::NoFile;
        ReportFailure("open", szScoreFile, errno);
        return FileLoad::Unreadable;
    }
    FileLoad load = FileLoad::Loaded;
    char buffer[SCORE_LINE_SIZE];
    size_t got;
    while (load == FileLoad::Loaded && (got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        if (bytes.size() + got > MAX_SCORE_FILE_SIZE)
            load = FileLoad::TooLarge;
        else
            bytes.append(buffer, got);
    }
    if (load == FileLoad::Loaded && std::ferror(file) != 0) {
        ReportFailure("read", szScoreFile, errno);
        load = FileLoad::Unreadable;
    }
    std::fclose(file);
    return load;
}

// Line ends as a text-mode read on Windows gives them, a CR before a LF dropped; unlike
// such a read, every other byte stays, a Ctrl-Z included.
std::string WithoutCarriageReturns(const std::string& bytes)
{
    std::string text;
    text.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); i++)
        if (bytes[i] != '\r' || i + 1 == bytes.size() || bytes[i + 1] != '\n')
            text += bytes[i];
    return text;
}

// One read takes at most LINE_READ_LIMIT characters, up to and including the line
// feed, so a longer line comes as several.
std::string_view NextLine(std::string_view text, size_t& at)
{
    size_t feed = text.find('\n', at);
    size_t stop = feed == std::string_view::npos ? text.size() : feed + 1;
    stop = std::min(stop, at + LINE_READ_LIMIT);
    std::string_view line = text.substr(at, stop - at);
    at = stop;
    return line;
}

// The seal is the text after the last space; 32 characters of it are compared, so
// anything beyond is ignored, and a short seal keeps its line feed and fails. A NUL
// byte is damage wherever it stands, also where no seal would be checked.
enum class LineCheck { NoSpace, Good, Edited };

LineCheck CheckLine(std::string_view line, std::string& entry)
{
    size_t lastSpace = line.rfind(' ');
    if (line.find('\0') != std::string_view::npos) {
        size_t end = lastSpace != std::string_view::npos ? lastSpace : line.find('\n');
        entry.assign(line.substr(0, end));
        return LineCheck::Edited;
    }
    if (lastSpace == std::string_view::npos)
        return LineCheck::NoSpace;
    entry.assign(line.substr(0, lastSpace));
    std::string_view stored = line.substr(lastSpace + 1, SEAL_TEXT_LENGTH);
    return stored == EntrySeal(entry) ? LineCheck::Good : LineCheck::Edited;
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

// What the lines of one file came to: good entries, and the edited ones, of which only
// the first few are kept by name.
struct CheckedLines {
    std::vector<std::string> scorearr;
    std::vector<std::string> edited;
    size_t editedCount = 0;
};

CheckedLines CheckLines(const std::string& bytes)
{
    CheckedLines checked;
    std::string text = WithoutCarriageReturns(bytes);
    std::string entry;
    for (size_t at = 0; at < text.size();) {
        LineCheck check = CheckLine(NextLine(text, at), entry);
        if (check == LineCheck::Good) {
            checked.scorearr.push_back(entry);
        } else if (check == LineCheck::Edited) {
            if (checked.editedCount < SHOWN_EDITED_ENTRIES)
                checked.edited.push_back(entry);
            checked.editedCount++;
        }
        if (checked.scorearr.size() >= 2 * MAX_SCORE_ENTRIES)
            KeepBest(checked.scorearr);
    }
    KeepBest(checked.scorearr);
    return checked;
}

// A box would end its text at a NUL byte of an edited entry.
std::string EditedText(std::string entry)
{
    std::replace(entry.begin(), entry.end(), '\0', '?');
    return TEXT_EDITED_HEAD + entry + TEXT_EDITED_TAIL;
}

std::string MoreEditedText(size_t more)
{
    const char* noun = more == 1 ? " more score" : " more scores";
    return TEXT_MORE_EDITED_HEAD + std::to_string(more) + noun + TEXT_MORE_EDITED_TAIL;
}

std::string TableText(const std::vector<std::string>& scorearr, size_t shown)
{
    std::string text = TEXT_TABLE_HEAD;
    for (size_t i = 0; i < shown; i++)
        text += scorearr[i] + "\n";
    return text;
}

// Once the game window is going, its boxes have nobody to speak to.
void ShowScoreBox(const std::string& text, unsigned style = BOX_SYSTEMMODAL)
{
    if (!gameEnding)
        ShowMessageBox(text.c_str(), szTitle, style);
}

// The file is rewritten before any box opens: a box runs a modal loop in which the
// game goes on and may append a result, and that result must not be overwritten by a
// table read before it came. Boxes keep their order: edited lines, then the table.
void ShowCheckedTable(const std::string& bytes)
{
    CheckedLines checked = CheckLines(bytes);
    size_t shown = std::min(checked.scorearr.size(), static_cast<size_t>(SHOWN_SCORE_ENTRIES));
    bool replaced = ReplaceScoreFile(nullptr, TableFileText(checked.scorearr, shown));

    for (const std::string& entry : checked.edited)
        ShowScoreBox(EditedText(entry));
    if (checked.editedCount > checked.edited.size())
        ShowScoreBox(MoreEditedText(checked.editedCount - checked.edited.size()));
    ShowScoreBox(TableText(checked.scorearr, shown));
    if (!replaced)
        ShowScoreBox(TEXT_CANNOT_OPEN);
}

// The score of an entry: the digits after its last space without leading zeros, when
// that text is a decimal number. Compared as text, so that no length overflows.
struct EntryScore {
    bool numeric = false;
    std::string_view digits;
};

EntryScore ScoreOf(const char* entry)
{
    const char* space = std::strrchr(entry, ' ');
    if (space == nullptr)
        return {};
    std::string_view text(space + 1);
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
        return {};
    size_t firstNonZero = std::min(text.find_first_not_of('0'), text.size());
    return {true, text.substr(firstNonZero)};
}

}   // namespace

const char* GetPlayerName(char* nameBuffer)
{
    nUserName = USER_NAME_SIZE;
    if (!LoginName(acUserName, nUserName))
        return UNKNOWN_NAME;
    acUserName[USER_NAME_SIZE - 1] = '\0';
    std::snprintf(nameBuffer, USER_NAME_SIZE, "%s", acUserName);
    return nameBuffer;
}

// The line goes in through the same temporary file and rename as the rewrite: a write
// that fails (a full disk, a read-only folder) leaves the file as it was, never with a
// piece of a line that the next showing would take for an edit. Cutting the file back to
// its old length after a failed append could not promise that: not when the game is
// killed in the middle, nor when the cut itself fails.
void AppendHighScore(const char* name, const char* scoreText)
{
    std::string line = SealedLine(BuildEntry(name, scoreText));
    if (szScoreFile[0] == '\0') {
        ReportNoPath();
        ShowScoreBox(TEXT_CANNOT_OPEN, BOX_OK);
        return;
    }
    errno = 0;
    FILE* kept = OpenStoreFile(szScoreFile);
    if (kept == nullptr && errno != ENOENT) {
        ReportFailure("open", szScoreFile, errno);
        ShowScoreBox(TEXT_CANNOT_OPEN, BOX_OK);
        return;
    }
    if (!ReplaceScoreFile(kept, line))
        ShowScoreBox(TEXT_CANNOT_OPEN, BOX_OK);
}

// A file that is there but cannot be read, or is too large to be a table, is left as it
// is and said so in one box.
void ShowHighScores()
{
    const GameHeldForBox held;
    std::string bytes;
    switch (LoadScoreFile(bytes)) {
    case FileLoad::Loaded: ShowCheckedTable(bytes); break;
    case FileLoad::NoFile: ShowScoreBox(TEXT_NO_SCORES); break;
    case FileLoad::Unreadable: ShowScoreBox(TEXT_CANNOT_OPEN); break;
    case FileLoad::TooLarge: ShowScoreBox(TEXT_TOO_LARGE); break;
    }
}

int CompareEntries(const char* a, const char* b)
{
    EntryScore scoreA = ScoreOf(a);
    EntryScore scoreB = ScoreOf(b);
    if (scoreA.numeric != scoreB.numeric)
        return scoreA.numeric ? -1 : 1;
    if (scoreA.digits.size() != scoreB.digits.size())
        return scoreA.digits.size() > scoreB.digits.size() ? -1 : 1;
    int order = scoreA.digits.compare(scoreB.digits);
    return order > 0 ? -1 : (order < 0 ? 1 : 0);
}
