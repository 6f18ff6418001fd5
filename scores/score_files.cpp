// The score file's neighbourhood on disk, through the C runtime on Windows and POSIX
// calls elsewhere.
#include "scores/score_files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#else
#include <dirent.h>
#include <unistd.h>
#endif

#ifdef _WIN32

FILE* OpenStoreFile(const char* path)
{
    struct _stat info;
    if (_stat(path, &info) == 0 && (info.st_mode & _S_IFDIR) != 0) {
        errno = EISDIR;
        return nullptr;
    }
    return std::fopen(path, "rb");
}

// _O_EXCL with _O_CREAT is CreateFile's CREATE_NEW.
FILE* CreateStoreFile(const char* path)
{
    const int fd = _open(path, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd < 0)
        return nullptr;
    FILE* file = _fdopen(fd, "wb");
    if (file == nullptr)
        _close(fd);
    return file;
}

std::vector<std::string> NamesInFolder(const std::string& folder)
{
    std::vector<std::string> names;
    _finddata_t found;
    const intptr_t search = _findfirst((folder + "\\*").c_str(), &found);
    if (search == -1)
        return names;
    do
        names.push_back(found.name);
    while (_findnext(search, &found) == 0);
    _findclose(search);
    return names;
}

bool RemoveLeftoverFile(const char* path)
{
    struct _stat info;
    if (_stat(path, &info) != 0 || (info.st_mode & _S_IFREG) == 0)
        return true;
    return _unlink(path) == 0;
}

#else

// O_NONBLOCK keeps a FIFO at the name from stopping the game in open; only a regular
// file gets past fstat.
FILE* OpenStoreFile(const char* path)
{
    const int fd = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat info;
    int refusal = 0;
    if (fstat(fd, &info) != 0)
        refusal = errno;
    else if (!S_ISREG(info.st_mode))
        refusal = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    FILE* file = refusal == 0 ? fdopen(fd, "rb") : nullptr;
    if (file == nullptr) {
        refusal = refusal != 0 ? refusal : errno;
        close(fd);
        errno = refusal;
    }
    return file;
}

FILE* CreateStoreFile(const char* path)
{
    const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return nullptr;
    FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        const int error = errno;
        close(fd);
        unlink(path);
        errno = error;
    }
    return file;
}

std::vector<std::string> NamesInFolder(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr)
        return names;
    while (const dirent* item = readdir(listing))
        names.push_back(item->d_name);
    closedir(listing);
    return names;
}

// unlink never follows a link, so a link put in place between the two calls is what
// would go, never its target.
bool RemoveLeftoverFile(const char* path)
{
    struct stat info;
    if (lstat(path, &info) != 0 || !S_ISREG(info.st_mode))
        return true;
    return unlink(path) == 0 || errno == ENOENT;
}

#endif

namespace {

size_t LastSeparator(const std::string& path)
{
#ifdef _WIN32
    return path.find_last_of("/\\:");
#else
    return path.rfind('/');
#endif
}

}   // namespace

std::string FolderOf(const std::string& path)
{
    const size_t cut = LastSeparator(path);
    if (cut == std::string::npos)
        return ".";
    return cut == 0 ? path.substr(0, 1) : path.substr(0, cut);
}

std::string BaseNameOf(const std::string& path)
{
    const size_t cut = LastSeparator(path);
    return cut == std::string::npos ? path : path.substr(cut + 1);
}
