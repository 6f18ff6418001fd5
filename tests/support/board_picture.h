// Boards as ASCII pictures of the well: '.' empty, '#' settled, '*' flashing, '@' piece.
#pragma once

#include <string>
#include <vector>

// Resets the board and fills the well from up to 16 rows of 10 characters, given from
// the bottom row upward when fewer than 16 are given (the rows above stay empty).
void LoadWell(const std::vector<std::string>& rows);

// The well as 16 lines; with the falling piece drawn as '@' when `withPiece` is set.
std::string WellPicture(bool withPiece = false);

// Joins picture rows into the text WellPicture gives, padding empty rows on top.
std::string Picture(const std::vector<std::string>& rows);
