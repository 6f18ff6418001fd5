// The high-score store: result lines sealed with an MD5 digest, in a text file.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int USER_NAME_SIZE = 100;       // login name: 99 characters and the terminator
constexpr int SCORE_LINE_SIZE = 4096;     // one read of the score file, terminator included
constexpr int MAX_SCORE_ENTRIES = 200;    // good entries kept in memory while sorting
constexpr int SHOWN_SCORE_ENTRIES = 10;   // shown, and kept in the file
constexpr int SHOWN_EDITED_ENTRIES = 3;   // edited lines named in a box of their own
// A file larger than the most entries that can be held, each a whole read, is no score
// table but damage; it is left as it is.
constexpr size_t MAX_SCORE_FILE_SIZE = size_t{MAX_SCORE_ENTRIES} * SCORE_LINE_SIZE;

extern char acUserName[USER_NAME_SIZE];
extern uint32_t nUserName;

// Fills `nameBuffer` (at least USER_NAME_SIZE bytes) with the login name and returns it,
// or returns "Unknown Name" and leaves the buffer alone.
const char* GetPlayerName(char* nameBuffer);
// Adds the line "name scoreText seal" at the end of the score file.
void AppendHighScore(const char* name, const char* scoreText);
// Checks every line of the score file, shows the best entries and keeps only those.
void ShowHighScores();
// Sort order of entries by their scores, the decimal numbers after their last spaces,
// greatest first and entries without such a number last: negative when `a` comes first,
// positive when `b` does, 0 for equal scores.
int CompareEntries(const char* a, const char* b);
