// A disk that fills up or refuses new files, for the score store's tests: the C
// runtime's fwrite (and, on Linux, open) wrapped at link time with --wrap.
#pragma once

#include <cstddef>

// From now on writes to files succeed for `bytes` more bytes; the write that crosses
// that mark puts down what still fits and fails with `error`, as a disk that is full.
void FailWritesAfter(size_t bytes, int error);
// Creating a file fails with `error` (EROFS: a read-only file system, EACCES: a folder
// the user may not write to); reading still works. Linux only: on Windows the C
// runtime's own open cannot be wrapped.
void FailFileCreation(int error);
// Everything works again.
void HealDisk();
