// The player's keys: what each one does, running and paused, and Esc's question.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/board.h"
#include "core/player_keys.h"
#include "core/shapes.h"
#include "tests/support/fake_platform.h"

namespace {

// Key codes go into PlayKey, and the tests compare the piece's position, rotation and pause flag
// before and after. Now gathers those globals into one Piece, so a single comparison also catches
// a key that changes something it should not. PlayKey's return value tells whether the game is to
// close, and the fake platform records the boxes shown and supplies the answer to them.
constexpr int KEY_A = 0x41;
constexpr int KEY_RETURN = 0x0D;
constexpr int KEY_NUMPAD2 = VKEY_NUMPAD2;   // not a key of the game: keypad 2 does nothing

struct Piece {
    int32_t x, y, rotation, paused;
};

bool operator==(const Piece& a, const Piece& b)
{
    return a.x == b.x && a.y == b.y && a.rotation == b.rotation && a.paused == b.paused;
}

// GoogleTest picks this operator up when a comparison fails and prints the four values by name.
std::ostream& operator<<(std::ostream& out, const Piece& p)
{
    return out << "x " << p.x << " y " << p.y << " rotation " << p.rotation << " paused "
               << p.paused;
}

Piece Now()
{
    return Piece{pieceX, pieceY, rotation, paused};
}

class PlayerKeysTest : public ::testing::Test {
protected:
    // A T in the middle of an empty well, free to move every way.
    void SetUp() override
    {
        ResetFakeAndGame();
        shape = SHAPE_T;
        pieceX = 5;
        pieceY = 5;
        rotation = 0;
    }
};

TEST_F(PlayerKeysTest, EachKeyRunsItsStep)
{
    struct Case {
        const char* name;
        int key;
        Piece running;   // after the key, from the running start
        Piece paused;    // after the key, from the paused start
    };
    const Piece start{5, 5, 0, 0};
    const Piece held{5, 5, 0, 1};
    // The T has a cell one row below its anchor, so on the floor, row 15, the anchor rests at y =
    // 14. From the paused start only the pause key changes anything.
    const Case cases[] = {
        {"left", VKEY_LEFT, {4, 5, 0, 0}, held},
        {"keypad 4", VKEY_NUMPAD4, {4, 5, 0, 0}, held},
        {"right", VKEY_RIGHT, {6, 5, 0, 0}, held},
        {"keypad 6", VKEY_NUMPAD6, {6, 5, 0, 0}, held},
        {"up", VKEY_UP, {5, 5, 1, 0}, held},
        {"keypad 8", VKEY_NUMPAD8, {5, 5, 1, 0}, held},
        {"down", VKEY_DOWN, {5, 14, 0, 0}, held},
        {"space", VKEY_SPACE, {5, 14, 0, 0}, held},
        {"keypad 5", VKEY_NUMPAD5, {5, 14, 0, 0}, held},
        {"pause", VKEY_PAUSE, {5, 5, 0, 1}, start},
        {"keypad 2", KEY_NUMPAD2, start, held},
        {"a letter", KEY_A, start, held},
        {"return", KEY_RETURN, start, held},
    };
    for (const Case& c : cases) {
        for (int32_t pausedBefore : {0, 1}) {
            SCOPED_TRACE(std::string(c.name) + (pausedBefore ? ", paused" : ", running"));
            // GoogleTest runs SetUp once per test, but this loop makes 26 runs (13 keys, running
            // and paused), and each needs the starting piece back.
            SetUp();
            paused = pausedBefore;
            EXPECT_FALSE(PlayKey(c.key));
            EXPECT_EQ(Now(), pausedBefore ? c.paused : c.running);
            EXPECT_TRUE(fake.CallsStartingWith("box ").empty());
        }
    }
}

TEST_F(PlayerKeysTest, AKeyAfterADropIsNotAlsoTakenForAShiftOrTurn)
{
    shape = SHAPE_I;
    pieceY = 0;
    PlayKey(VKEY_DOWN);
    // The lying bar has no cell below its anchor, so it drops to row 15 while x and rotation stay.
    // The extra parentheses keep the macro from splitting the braces at their commas.
    EXPECT_EQ(Now(), (Piece{5, 15, 0, 0}));
}

TEST_F(PlayerKeysTest, EscAsksAndOnlyYesCloses)
{
    fake.boxAnswer = BOX_ANSWER_NO;
    EXPECT_FALSE(PlayKey(VKEY_ESCAPE));
    fake.boxAnswer = BOX_ANSWER_YES;
    EXPECT_TRUE(PlayKey(VKEY_ESCAPE));
    // Both presses are counted together, so each one must have shown its own box.
    EXPECT_EQ(fake.CallsStartingWith("box Confirm|").size(), 2u);
    EXPECT_EQ(Now(), (Piece{5, 5, 0, 0})) << "the question moves nothing and gives back the pause";
}

} // namespace
