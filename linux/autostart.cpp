// The player's own XDG autostart entry, which starts the game at login: read, written and
// removed from the tray menu, never anywhere system-wide.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "linux/linux_shell.h"
#include "linux/user_files.h"

namespace {

// The XDG base directory rules create missing folders as 0700; the entry itself is plain
// readable text, whatever the umask.
constexpr int FOLDER_MODE = 0700;
constexpr mode_t ENTRY_MODE = 0644;

std::string EntryFolder()
{
    return AutostartFolder(std::getenv("XDG_CONFIG_HOME"), g_get_home_dir());
}

void TellFailure(const std::string& what, int error)
{
    TellUser((what + ": " + std::strerror(error)).c_str());
}

bool WriteWhole(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += static_cast<size_t>(written);
    }
    return true;
}

// Puts the finished file at its name only while nothing is there: a link, folder or file
// that appeared since the name was looked at stays as it is.
bool PutInPlace(const std::string& temporary, const std::string& path)
{
    if (renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without RENAME_NOREPLACE: a hard link also fails on a name in use.
    if (link(temporary.c_str(), path.c_str()) != 0)
        return false;
    unlink(temporary.c_str());
    return true;
}

// The text goes to a fresh file of a hidden name, created exclusively (so a link planted
// there is never followed), and is renamed into place whole: the session never reads half
// an entry.
void WriteEntry(const std::string& folder, const std::string& path)
{
    if (g_mkdir_with_parents(folder.c_str(), FOLDER_MODE) != 0) {
        TellFailure("cannot create " + folder, errno);
        return;
    }
    std::string temporary = folder + "/." + AUTOSTART_ENTRY + ".XXXXXX";
    const int fd = mkostemp(&temporary[0], O_CLOEXEC);
    if (fd < 0) {
        TellFailure("cannot write in " + folder, errno);
        return;
    }
    bool written =
        fchmod(fd, ENTRY_MODE) == 0 && WriteWhole(fd, AutostartEntryText()) && fsync(fd) == 0;
    int error = errno;
    if (close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written && PutInPlace(temporary, path))
        return;
    if (written)
        error = errno;
    unlink(temporary.c_str());
    TellFailure("cannot write " + path, error);
}

const char* KindOf(mode_t mode)
{
    if (S_ISLNK(mode))
        return "a link";
    if (S_ISDIR(mode))
        return "a folder";
    return "not a plain file";
}

}   // namespace

// Through a link too: the session would start the game from the file it points to.
bool AutostartEnabled()
{
    struct stat status {};
    const std::string path = EntryFolder() + "/" + AUTOSTART_ENTRY;
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

void ToggleAutostart()
{
    const std::string folder = EntryFolder();
    const std::string path = folder + "/" + AUTOSTART_ENTRY;
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) {
        if (errno == ENOENT)
            WriteEntry(folder, path);
        else
            TellFailure("cannot look at " + path, errno);
        return;
    }
    if (!S_ISREG(status.st_mode)) {
        TellUser(
            (path + " is " + KindOf(status.st_mode) + ", so starting at login is left as it is")
                .c_str());
        return;
    }
    if (unlink(path.c_str()) != 0)
        TellFailure("cannot remove " + path, errno);
}
