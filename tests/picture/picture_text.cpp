// Tray pictures as ASCII art for the tests.
#include "tests/picture/picture_text.h"

#include <sstream>

#include "core/board.h"
#include "tests/support/board_picture.h"

// Turns tray pictures into text that tests can compare and print, and fills the global board and
// game state that pictures are drawn from. PictureText and MaskText write row by row, so the
// character in column x of line y stands for the pixel (x, y), and Region cuts out a part by the
// same coordinates.
char ColourChar(Colour colour)
{
    struct Named {
        Colour colour;
        char c;
    };
    const Named names[] = {
        {COLOUR_BLACK, '.'}, {COLOUR_SILVER, '='}, {COLOUR_YELLOW, 'Y'}, {COLOUR_RED, 'R'},
        {COLOUR_WHITE, 'W'}, {COLOUR_GREEN, 'G'}, {COLOUR_UNKNOWN_CELL, 'M'},
    };
    for (const Named& n : names)
        if (n.colour == colour)
            return n.c;
    return '?';
}

std::string PictureText(const TrayPicture& picture)
{
    std::string text;
    for (int y = 0; y < PICTURE_SIZE; y++) {
        for (int x = 0; x < PICTURE_SIZE; x++)
            text += ColourChar(picture.colour[x + PICTURE_SIZE * y]);
        text += '\n';
    }
    return text;
}

std::string MaskText(const TrayPicture& picture)
{
    std::string text;
    for (int y = 0; y < PICTURE_SIZE; y++) {
        for (int x = 0; x < PICTURE_SIZE; x++)
            text += picture.opaque[x + PICTURE_SIZE * y] ? 'X' : '.';
        text += '\n';
    }
    return text;
}

std::string Region(const std::string& text, int x, int y, int width, int height)
{
    std::vector<std::string> rows;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        rows.push_back(line);
    std::string out;
    // at() and substr throw std::out_of_range for a row or a start column beyond the text, but a
    // width that runs past the end of a line is cut short without an error.
    for (int r = y; r < y + height; r++) {
        out += rows.at(static_cast<size_t>(r)).substr(static_cast<size_t>(x), static_cast<size_t>(width));
        out += '\n';
    }
    return out;
}

std::string Lines(const std::vector<std::string>& rows)
{
    std::string text;
    for (const std::string& row : rows)
        text += row + "\n";
    return text;
}

void RandomGameState(std::mt19937& random)
{
    const int32_t codes[] = {CELL_EMPTY, CELL_SETTLED, CELL_FLASH};
    // The draws come in a fixed order, cells first, so a seed gives the same game again; a new
    // draw in between shifts the values after it.
    ResetBoard();
    for (int y = 0; y < BOARD_SIZE; y++)
        for (int x = 0; x < WELL_WIDTH; x++)
            SetCell(codes[random() % 3], x, y);
    shape = static_cast<int32_t>(random() % 7);
    nextShape = static_cast<int32_t>(random() % 7);
    rotation = static_cast<int32_t>(random() % 4);
    // random() is unsigned, so the cast has to come before the - 3: 0 to 21 becomes -3 to 18.
    pieceX = static_cast<int32_t>(random() % 22) - 3;
    pieceY = static_cast<int32_t>(random() % 22) - 3;
    score = static_cast<int32_t>(random() % 30000);
}

void LoadScene(const GameScene& scene)
{
    LoadWell(scene.well);
    shape = scene.shape;
    rotation = scene.rotation;
    pieceX = scene.x;
    pieceY = scene.y;
    nextShape = scene.next;
    score = scene.score;
}
