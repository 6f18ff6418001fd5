// Where the Linux program keeps the player's files: the score file, the login entry and the
// record of the last notice.
#include "linux/user_files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "scores/score_files.h"

// One byte past the limit tells a file that is too long from one that just fits.
bool ReadUserFile(const std::string& path, size_t limit, std::string* text)
{
    text->clear();
    FILE* file = path.empty() ? nullptr : OpenStoreFile(path.c_str());
    if (file == nullptr)
        return false;
    text->resize(limit + 1);
    const size_t length = std::fread(&(*text)[0], 1, limit + 1, file);
    const bool whole = !std::ferror(file) && length <= limit;
    std::fclose(file);
    text->resize(whole ? length : 0);
    return whole;
}

// Relative paths in XDG variables are to be ignored, as the XDG base directory rules say.
std::string ScoreFolder(const char* xdgDataHome, const char* home)
{
    if (xdgDataHome != nullptr && xdgDataHome[0] == '/')
        return std::string(xdgDataHome) + "/quadrune";
    return std::string(home != nullptr ? home : "") + "/.local/share/quadrune";
}

std::string AutostartFolder(const char* xdgConfigHome, const char* home)
{
    if (xdgConfigHome != nullptr && xdgConfigHome[0] == '/')
        return std::string(xdgConfigHome) + "/autostart";
    return std::string(home != nullptr ? home : "") + "/.config/autostart";
}

// The game opens no window, so a launch cursor would only spin: StartupNotify=false, as in
// the menu entry.
std::string AutostartEntryText(const std::string& exec)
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

namespace {

// Characters that make an Exec argument need double quotes, and those escaped inside them.
constexpr char EXEC_RESERVED[] = " \t\n\"'\\><~|&;$*?#()`";
constexpr char EXEC_QUOTE_ESCAPED[] = "\"`$\\";

bool HasControlCharacter(const std::string& text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return true;
    return false;
}

// Undoes the string escapes of a desktop entry's value and then the Exec quoting; "" when
// `exec` is not a single argument.
std::string UnquoteExec(const std::string& exec)
{
    std::string value;
    for (size_t i = 0; i < exec.size(); i++) {
        if (exec[i] != '\\' || i + 1 == exec.size()) {
            value += exec[i];
            continue;
        }
        const char next = exec[++i];
        value += next == 's'   ? ' '
                 : next == 'n' ? '\n'
                 : next == 't' ? '\t'
                 : next == 'r' ? '\r'
                               : next;
    }
    std::string argument;
    const bool quoted = !value.empty() && value[0] == '"';
    for (size_t i = quoted ? 1 : 0; i < value.size(); i++) {
        if (quoted && value[i] == '"')
            return i + 1 == value.size() ? argument : "";
        if (quoted && value[i] == '\\' && i + 1 < value.size())
            i++;
        else if (value[i] == '%' && i + 1 < value.size() && value[i + 1] == '%')
            i++;
        argument += value[i];
    }
    return quoted ? "" : argument;
}

}   // namespace

std::string AutostartExec(const std::string& program, bool onPath)
{
    if (onPath)
        return PROGRAM_NAME;
    if (program.empty() || program[0] != '/' || HasControlCharacter(program))
        return "";
    std::string argument;
    for (const char c : program)
        argument += c == '%' ? std::string("%%") : std::string(1, c);
    if (argument.find_first_of(EXEC_RESERVED) != std::string::npos) {
        std::string quoted = "\"";
        for (const char c : argument) {
            if (std::strchr(EXEC_QUOTE_ESCAPED, c) != nullptr)
                quoted += '\\';
            quoted += c;
        }
        argument = quoted + "\"";
    }
    // The string escape comes on top of the quoting: each backslash is written twice.
    std::string exec;
    for (const char c : argument)
        exec += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return exec;
}

// Strict on purpose: the text must be what AutostartExec and AutostartEntryText give for the
// program it names, byte for byte, and that program's file name ours, so that a hand-made or
// edited entry is never taken for the game's.
bool ReadOwnAutostartEntry(const std::string& text, std::string* program)
{
    program->clear();
    const std::string mark = "\nExec=";
    const size_t start = text.find(mark);
    if (start == std::string::npos)
        return false;
    const size_t valueStart = start + mark.size();
    const size_t end = text.find('\n', valueStart);
    if (end == std::string::npos)
        return false;
    const std::string exec = text.substr(valueStart, end - valueStart);
    const std::string named = exec == PROGRAM_NAME ? exec : UnquoteExec(exec);
    const bool onPath = named == PROGRAM_NAME;
    const std::string fileName = "/" + std::string(PROGRAM_NAME);
    const bool namedSo =
        onPath || (named.size() > fileName.size() &&
                   named.compare(named.size() - fileName.size(), fileName.size(), fileName) == 0);
    if (!namedSo || AutostartExec(named, onPath) != exec || AutostartEntryText(exec) != text)
        return false;
    *program = named;
    return true;
}

std::string NoticeRecordPath(const char* xdgRuntimeDir)
{
    if (xdgRuntimeDir == nullptr || xdgRuntimeDir[0] != '/')
        return "";
    return std::string(xdgRuntimeDir) + "/" + NOTICE_RECORD;
}

std::string NoticeRecordText(const std::string& server, uint32_t id)
{
    return server + " " + std::to_string(id) + "\n";
}

uint32_t RecordedNotice(const std::string& recordText, const std::string& server)
{
    const std::string prefix = server + " ";
    if (server.empty() || recordText.compare(0, prefix.size(), prefix) != 0)
        return 0;
    const std::string number = recordText.substr(prefix.size());
    if (number.empty() || number[0] < '0' || number[0] > '9')
        return 0;
    char* end = nullptr;
    errno = 0;
    const unsigned long long id = std::strtoull(number.c_str(), &end, 10);
    if (errno != 0 || id > UINT32_MAX || (*end != '\0' && *end != '\n'))
        return 0;
    return static_cast<uint32_t>(id);
}
