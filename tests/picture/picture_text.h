// Tray pictures as ASCII art, so that a failing comparison prints both pictures.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "picture/picture.h"

// One character per colour: '.' black, '=' silver, 'Y' yellow, 'R' red, 'W' white,
// 'G' green, 'M' the unknown-cell colour, '?' anything else.
char ColourChar(Colour colour);

// 16 lines of 16 colour characters.
std::string PictureText(const TrayPicture& picture);
// 16 lines of 16 characters: 'X' opaque, '.' transparent.
std::string MaskText(const TrayPicture& picture);

// The rectangle of `width` x `height` characters at (x, y) of a 16-line text.
std::string Region(const std::string& text, int x, int y, int width, int height);

// Joins rows into lines.
std::string Lines(const std::vector<std::string>& rows);

// A game state drawn as a named case: the well as ASCII rows (see board_picture.h),
// the falling piece, the preview's shape and the score.
struct GameScene {
    const char* name;
    std::vector<std::string> well;
    int32_t shape, rotation, x, y, next, score;
};

// Puts the scene into the board and the game state.
void LoadScene(const GameScene& scene);

// A random game: any well cells, any piece and preview (also partly off the picture),
// any score up to 30000.
void RandomGameState(std::mt19937& random);
