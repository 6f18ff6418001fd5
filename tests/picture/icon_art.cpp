// Reading the icon art as icons/make_icon.py does.
#include "tests/picture/icon_art.h"

#include <fstream>
#include <sstream>

// Reads the file line by line in two phases: before a line that is exactly "pixels" it takes
// legend lines and skips others, after it every line becomes a row. If the file does not open, the
// first getline fails and both containers stay empty.
IconArt ReadIconArt(const std::string& path)
{
    IconArt art;
    std::ifstream in(path);
    std::string line;
    bool pixels = false;
    while (std::getline(in, line)) {
        // Tested first, so a row of art is kept even when its text looks like a legend line or is
        // blank.
        if (pixels) {
            art.rows.push_back(line);
        } else if (line == "pixels") {
            pixels = true;
        } else if (line.rfind("legend ", 0) == 0) {
            std::istringstream words(line.substr(7));
            std::string character;
            std::string colour;
            if (words >> character >> colour && character.size() == 1)
                art.legend[character[0]] = colour;
        }
    }
    return art;
}

bool NamedColour(const std::string& name, Colour& colour)
{
    static const std::map<std::string, Colour> colours = {
        {"black", {0, 0, 0}},       {"maroon", {128, 0, 0}},    {"green", {0, 128, 0}},
        {"olive", {128, 128, 0}},   {"navy", {0, 0, 128}},      {"purple", {128, 0, 128}},
        {"teal", {0, 128, 128}},    {"silver", {192, 192, 192}}, {"gray", {128, 128, 128}},
        {"red", {255, 0, 0}},       {"lime", {0, 255, 0}},      {"yellow", {255, 255, 0}},
        {"blue", {0, 0, 255}},      {"fuchsia", {255, 0, 255}}, {"aqua", {0, 255, 255}},
        {"white", {255, 255, 255}},
    };
    auto found = colours.find(name);
    // An unknown name leaves the caller's colour untouched.
    if (found == colours.end())
        return false;
    colour = found->second;
    return true;
}
