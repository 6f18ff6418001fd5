// Wrappers of the C runtime's file writes that fail on command; see full_disk.h.
#include "tests/support/full_disk.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>

#ifndef _WIN32
#include <fcntl.h>
#endif

namespace {

bool writesLimited = false;
size_t writesLeft = 0;
int writeError = 0;
int creationError = 0;

} // namespace

void FailWritesAfter(size_t bytes, int error)
{
    writesLimited = true;
    writesLeft = bytes;
    writeError = error;
}

void FailFileCreation(int error)
{
    creationError = error;
}

void HealDisk()
{
    writesLimited = false;
    creationError = 0;
}

extern "C" {

size_t __real_fwrite(const void* data, size_t size, size_t count, FILE* file);

// The test's own output to the terminal is never limited.
size_t __wrap_fwrite(const void* data, size_t size, size_t count, FILE* file)
{
    if (!writesLimited || file == stdout || file == stderr || size == 0)
        return __real_fwrite(data, size, count, file);
    const size_t fits = writesLeft / size < count ? writesLeft / size : count;
    const size_t written = fits > 0 ? __real_fwrite(data, size, fits, file) : 0;
    writesLeft -= written * size;
    if (written < count)
        errno = writeError;
    return written;
}

#ifndef _WIN32
int __real_open(const char* path, int flags, ...);

int __wrap_open(const char* path, int flags, ...)
{
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, int));
        va_end(arguments);
        if (creationError != 0) {
            errno = creationError;
            return -1;
        }
    }
    return __real_open(path, flags, mode);
}
#endif

} // extern "C"
