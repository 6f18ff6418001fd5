// A file read whole.
#include "tests/support/whole_file.h"

#include <fstream>
#include <iterator>

bool ReadWholeFile(const std::string& path, std::string* bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

std::string ReadWholeFile(const std::string& path)
{
    std::string bytes;
    ReadWholeFile(path, &bytes);
    return bytes;
}
