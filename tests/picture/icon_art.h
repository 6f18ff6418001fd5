// The program's icon art (icons/*.txt), read by tests that compare icons with their art.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "picture/picture.h"

// Legend lines give each character a colour name; the rows follow the line "pixels".
struct IconArt {
    std::vector<std::string> rows;
    std::map<char, std::string> legend;
};

// No rows when the file cannot be read.
IconArt ReadIconArt(const std::string& path);

// The colour of one of the art's sixteen colour names; false for any other name,
// "transparent" included.
bool NamedColour(const std::string& name, Colour& colour);
