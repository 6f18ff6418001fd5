// The player's own XDG autostart entry, which starts the game at login: read, written and
// removed from the tray menu, mended at start when the program it names has gone, never
// anywhere system-wide.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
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

// Our entry is a few hundred bytes; anything much longer is not ours.
constexpr size_t ENTRY_LIMIT = 4096;
constexpr char DELETED_MARK[] = " (deleted)";

std::string EntryFolder()
{
    return AutostartFolder(std::getenv("XDG_CONFIG_HOME"), g_get_home_dir());
}

// The file this process runs, links resolved; "" when the kernel does not say.
std::string OwnProgram()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return "";
    std::string program(path, static_cast<size_t>(length));
    // The program was replaced on disk (an upgrade) while it ran: its name still holds.
    const std::string mark = DELETED_MARK;
    struct stat status {};
    if (program.size() > mark.size() &&
        program.compare(program.size() - mark.size(), mark.size(), mark) == 0 &&
        lstat(program.c_str(), &status) != 0)
        program.resize(program.size() - mark.size());
    return program;
}

bool SameFile(const char* a, const char* b)
{
    struct stat first {};
    struct stat second {};
    return stat(a, &first) == 0 && stat(b, &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

// Whether PATH leads to `program` under its plain name.
bool FoundOnPath(const std::string& program)
{
    gchar* found = g_find_program_in_path(PROGRAM_NAME);
    const bool same = found != nullptr && SameFile(found, program.c_str());
    g_free(found);
    return same;
}

// The entry's Exec for this program: by name when PATH finds it, else by its own path, so
// that a copy unpacked in the home folder starts too. A path an entry cannot hold falls back
// to the name.
std::string OwnExec()
{
    const std::string program = OwnProgram();
    if (program.empty() || FoundOnPath(program) || !g_utf8_validate(program.c_str(), -1, nullptr))
        return PROGRAM_NAME;
    const std::string exec = AutostartExec(program, false);
    return exec.empty() ? PROGRAM_NAME : exec;
}

// Whether the program an entry names is still to be found: on PATH for the bare name, else
// at its path.
bool ProgramStillThere(const std::string& program)
{
    if (program == PROGRAM_NAME) {
        gchar* found = g_find_program_in_path(PROGRAM_NAME);
        g_free(found);
        return found != nullptr;
    }
    struct stat status {};
    return stat(program.c_str(), &status) == 0 || errno != ENOENT;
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
// that appeared since the name was looked at stays as it is. `replacing` puts it over the
// plain file found there.
bool PutInPlace(const std::string& temporary, const std::string& path, bool replacing)
{
    if (replacing)
        return rename(temporary.c_str(), path.c_str()) == 0;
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
void WriteEntry(const std::string& folder, const std::string& path, bool replacing = false)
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
    bool written = fchmod(fd, ENTRY_MODE) == 0 && WriteWhole(fd, AutostartEntryText(OwnExec())) &&
                   fsync(fd) == 0;
    int error = errno;
    if (close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written && PutInPlace(temporary, path, replacing))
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

// Only an entry the game wrote, as it wrote it, and only when the program it names has gone
// (the folder it was unpacked in moved, or the package that put it on PATH removed): the
// entry then names this program instead. Any other file there is the player's.
void MendAutostart()
{
    const std::string folder = EntryFolder();
    const std::string path = folder + "/" + AUTOSTART_ENTRY;
    std::string text;
    std::string program;
    if (!ReadUserFile(path, ENTRY_LIMIT, &text) || !ReadOwnAutostartEntry(text, &program))
        return;
    if (ProgramStillThere(program) || AutostartEntryText(OwnExec()) == text)
        return;
    WriteEntry(folder, path, true);
}
