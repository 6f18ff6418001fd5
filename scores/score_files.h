// The score file's neighbourhood on disk: opening without following links, creating the
// temporary file only when it is new, listing and removing the names beside it.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// Opens an existing regular file for reading in binary mode; a symbolic link at the name
// is not followed (errno ELOOP), and anything but a regular file is refused (EISDIR for
// a folder, EINVAL otherwise). nullptr with errno set on failure.
FILE* OpenStoreFile(const char* path);
// Creates a file that did not exist, readable by its owner alone, and opens it for
// writing in binary mode. An existing name of any kind, a link included, is a failure
// (errno EEXIST): what is there is never truncated or written through.
FILE* CreateStoreFile(const char* path);
// The folder part of `path` ("." for a bare name), the name after it, and the names in
// a folder.
std::string FolderOf(const std::string& path);
std::string BaseNameOf(const std::string& path);
std::vector<std::string> NamesInFolder(const std::string& folder);
// Removes a regular file; a link, a folder or anything else is left as it is (and is no
// failure). false with errno set when a regular file could not be removed.
bool RemoveLeftoverFile(const char* path);
