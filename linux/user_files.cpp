// Where the Linux program keeps the player's files: the score file, the login entry and the
// record of the last notice.
#include "linux/user_files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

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
std::string AutostartEntryText()
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Quadrune\n"
           "Comment=Falling-block puzzle game played in a notification-area icon\n"
           "Exec=quadrune\n"
           "Icon=quadrune\n"
           "Terminal=false\n"
           "StartupNotify=false\n";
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
