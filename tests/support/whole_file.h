// A file read whole, for tests that compare or search what a program wrote.
#pragma once

#include <string>

// The bytes of the file at `path`, unchanged; "" when it cannot be read.
std::string ReadWholeFile(const std::string& path);
// The same, telling an empty file from one that cannot be read.
bool ReadWholeFile(const std::string& path, std::string* bytes);
