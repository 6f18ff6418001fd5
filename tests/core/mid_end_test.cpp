// The mid-end every front end calls: keys, pointer events, the icon's click, wheel and
// menu, the player's absence, the close question's wiring, the hold a box puts on the
// game, start-up and the seal suffix.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/app_globals.h"
#include "core/board.h"
#include "core/fall_step.h"
#include "core/mid_end.h"
#include "core/moves.h"
#include "core/player_keys.h"
#include "core/shapes.h"
#include "tests/support/fake_platform.h"

namespace {

using Calls = std::vector<std::string>;

const std::string CLOSE_BOX = "box Confirm|Are you sure you wish to close Quadrune?|1134";
constexpr int KEY_A = 0x41;

class MidEndTest : public ::testing::Test {
protected:
    std::vector<int32_t> pausedAtRefresh;

    // A T standing in the open, column 5 of the pointer's 1000 pixels: every move, turn
    // and drop has room, and a follow alone moves nothing.
    void SetUp() override
    {
        ResetFakeAndGame();
        PlaceT();
        fake.pointerX = 550;
        fake.screenWidth = 1000;
        fake.onRefresh = [this] { pausedAtRefresh.push_back(paused); };
    }

    void PlaceT()
    {
        shape = SHAPE_T;
        pieceX = 5;
        pieceY = 5;
        rotation = 0;
    }
};

// ---- keys ----

// What each key moves is player_keys' table; here, what every key adds to it.
TEST_F(MidEndTest, EveryKeyEndsWithOneRefreshThatShowsTheNewPause)
{
    struct Case {
        const char* name;
        int key;
        int32_t pausedBefore;
        int32_t pausedAfter;
    };
    const Case cases[] = {
        {"left", VKEY_LEFT, 0, 0},          {"left while paused", VKEY_LEFT, 1, 1},
        {"space", VKEY_SPACE, 0, 0},        {"pause pauses", VKEY_PAUSE, 0, 1},
        {"pause resumes", VKEY_PAUSE, 1, 0}, {"a letter", KEY_A, 0, 0},
        {"a letter while paused", KEY_A, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlaceT();
        paused = c.pausedBefore;
        fake.calls.clear();
        pausedAtRefresh.clear();

        GameKey(nullptr, c.key);

        EXPECT_EQ(fake.calls, Calls{"refresh"});
        EXPECT_EQ(pausedAtRefresh, std::vector<int32_t>{c.pausedAfter});
    }
}

TEST_F(MidEndTest, EscClosesTheGameOnlyOnYesAndRefreshesEitherWay)
{
    struct Case {
        const char* name;
        int answer;
        Calls calls;
    };
    const Case cases[] = {
        {"yes", BOX_ANSWER_YES, {CLOSE_BOX, "close", "refresh"}},
        {"no", BOX_ANSWER_NO, {CLOSE_BOX, "refresh"}},
        {"no box could be shown", 0, {CLOSE_BOX, "refresh"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.calls.clear();
        fake.boxAnswer = c.answer;
        GameKey(nullptr, VKEY_ESCAPE);
        EXPECT_EQ(fake.calls, c.calls);
        EXPECT_EQ(paused, 0);
    }
}

// The question's box goes on handling input and the fall timer: a fall step under it only
// refreshes, a move key moves nothing, and Esc or the icon's right click asks nothing more.
TEST_F(MidEndTest, UnderTheCloseQuestionTheGameIsHeldAndNoSecondQuestionOpens)
{
    fake.boxAnswer = BOX_ANSWER_NO;
    fake.whileBoxOpen = [] {
        GameKey(nullptr, VKEY_ESCAPE);
        ConfirmClose(nullptr);
        GameKey(nullptr, VKEY_LEFT);
        GameTick(nullptr);
    };

    GameKey(nullptr, VKEY_ESCAPE);

    EXPECT_EQ(fake.calls, (Calls{CLOSE_BOX, "refresh", "refresh", "refresh", "refresh"}));
    EXPECT_EQ(pausedAtRefresh, (std::vector<int32_t>{1, 1, 1, 0}));
    EXPECT_EQ(pieceX, 5) << "the left arrow under the question moved nothing";
    EXPECT_EQ(pieceY, 5) << "the fall step under the question moved nothing";

    fake.calls.clear();
    ConfirmClose(nullptr);
    EXPECT_EQ(fake.calls, Calls{CLOSE_BOX}) << "the next question opens again";
}

// ---- the close question from the icon or a menu ----

TEST_F(MidEndTest, ConfirmCloseClosesOnlyOnYesAndDoesNotRefresh)
{
    for (int answer : {BOX_ANSWER_YES, BOX_ANSWER_NO, 0}) {
        SCOPED_TRACE(answer);
        for (int32_t before : {0, 1}) {
            fake.calls.clear();
            fake.boxAnswer = answer;
            paused = before;
            int32_t pausedInBox = -1;
            fake.whileBoxOpen = [&] { pausedInBox = paused; };

            ConfirmClose(nullptr);

            EXPECT_EQ(fake.calls, answer == BOX_ANSWER_YES ? (Calls{CLOSE_BOX, "close"})
                                                           : Calls{CLOSE_BOX});
            EXPECT_EQ(pausedInBox, 1);
            EXPECT_EQ(paused, before);
        }
    }
}

// ---- pointer ----

TEST_F(MidEndTest, ButtonsTurnOnEveryEventAndThePieceFollowsAtMostOncePerInterval)
{
    struct Case {
        const char* name;
        PointerButton button;
        int32_t pausedBefore;
        uint32_t now;      // the last update was at 1000
        int32_t x, turns;  // the piece starts in column 5, rotation 0; the pointer is on column 1
        bool followed;
    };
    const Case cases[] = {
        {"left turns clockwise and follows", PointerButton::Left, 0, 1051, 1, 1, true},
        {"right turns counter-clockwise and follows", PointerButton::Right, 0, 1051, 1, 3, true},
        {"left within the interval turns only", PointerButton::Left, 0, 1050, 5, 1, false},
        {"right within the interval turns only", PointerButton::Right, 0, 1030, 5, 3, false},
        {"a move follows", PointerButton::None, 0, 2000, 1, 0, true},
        {"a move exactly 50 ms later does nothing", PointerButton::None, 0, 1050, 5, 0, false},
        {"left while paused follows without turning", PointerButton::Left, 1, 1051, 1, 0, true},
        {"right while paused within the interval", PointerButton::Right, 1, 1010, 5, 0, false},
        {"one tick short of a full wrap of the counter", PointerButton::None, 0, 999, 1, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlaceT();
        paused = c.pausedBefore;
        fake.pointerX = 150;
        fake.calls.clear();
        lastFollowTick = 1000;

        PointerEvent(nullptr, c.button, c.now);

        EXPECT_EQ(pieceX, c.x);
        EXPECT_EQ(rotation, c.turns);
        EXPECT_EQ(paused, c.pausedBefore);
        EXPECT_EQ(fake.calls, c.followed ? Calls{"refresh"} : Calls{});
        EXPECT_EQ(lastFollowTick, c.followed ? c.now : 1000u);
    }
}

// A refused update leaves the reference time, so 30 ms and 60 ms after an update only the
// second one follows.
TEST_F(MidEndTest, EventsThirtyMillisecondsApartFollowEveryOtherTime)
{
    lastFollowTick = 1000;
    fake.pointerX = 950;
    PointerEvent(nullptr, PointerButton::None, 1030);
    EXPECT_EQ(pieceX, 5);
    PointerEvent(nullptr, PointerButton::None, 1060);
    EXPECT_EQ(pieceX, 8);   // the T's nub reaches column 9
    EXPECT_EQ(lastFollowTick, 1060u);
}

// After a follow, motion rests until the next one is due: a front end may stop hearing it
// for that long and miss nothing the game would have done.
TEST_F(MidEndTest, MotionRestsFromAFollowUntilTheNextIsDue)
{
    lastFollowTick = 1000;
    fake.pointerX = 950;
    EXPECT_EQ(PointerRestMs(1030), 21u);
    PointerEvent(nullptr, PointerButton::None, 1060);
    EXPECT_EQ(lastFollowTick, 1060u);
    EXPECT_EQ(PointerRestMs(1060), 51u);
    EXPECT_EQ(PointerRestMs(1110), 1u);
    EXPECT_EQ(PointerRestMs(1111), 0u);
    // A button is no follow: the rest stays as it was.
    PointerEvent(nullptr, PointerButton::Left, 1080);
    EXPECT_EQ(PointerRestMs(1080), 31u);
}

// ---- the icon's click ----

TEST_F(MidEndTest, TheIconsClickTracesTheScoreAndTogglesThePauseWithoutRefresh)
{
    score = 42;
    TrayClick();
    EXPECT_EQ(paused, 1);
    score = 7;
    TrayClick();
    EXPECT_EQ(paused, 0);
    EXPECT_EQ(fake.calls, (Calls{"trace Your score is: 42\n", "trace Your score is: 7\n"}));
}

TEST_F(MidEndTest, TheIconsClickResumesAGamePausedForTheAbsence)
{
    PauseGame();
    TrayClick();
    EXPECT_EQ(paused, 0);
    EXPECT_FALSE(pausedAway);
}

// ---- the icon's wheel, middle click and menu, where the tray passes them on ----

// The wheel and the middle click steer as the arrow keys and Up do, and refresh as every
// key does; the menu's pause is the click's without its score line.
TEST_F(MidEndTest, TheIconsWheelAndMiddleClickSteerAsKeysAndRefresh)
{
    struct Case {
        const char* name;
        void (*act)();
        int32_t pausedBefore;
        int32_t pieceXAfter;
        int32_t rotationAfter;
    };
    const Case cases[] = {
        {"two notches left", [] { IconScroll(nullptr, -2); }, 0, 3, 0},
        {"one notch right", [] { IconScroll(nullptr, 1); }, 0, 6, 0},
        {"ten notches left stop at the wall", [] { IconScroll(nullptr, -10); }, 0, 0, 0},
        {"a notch while paused", [] { IconScroll(nullptr, -1); }, 1, 5, 0},
        {"a middle click", [] { IconTurn(nullptr); }, 0, 5, 1},
        {"a middle click while paused", [] { IconTurn(nullptr); }, 1, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlaceT();
        paused = c.pausedBefore;
        fake.calls.clear();

        c.act();

        EXPECT_EQ(pieceX, c.pieceXAfter);
        EXPECT_EQ(rotation, c.rotationAfter);
        EXPECT_EQ(paused, c.pausedBefore);
        EXPECT_EQ(fake.calls, Calls{"refresh"});
    }
}

TEST_F(MidEndTest, TheMenusPauseTogglesWithoutTraceOrRefreshAndTheMenuAndIconFollow)
{
    EXPECT_FALSE(IconShowsPausedArt());
    EXPECT_FALSE(MenuOffersResume());
    MenuPause();
    EXPECT_EQ(paused, 1);
    EXPECT_TRUE(IconShowsPausedArt());
    EXPECT_TRUE(MenuOffersResume());
    MenuPause();
    EXPECT_EQ(paused, 0);
    EXPECT_FALSE(IconShowsPausedArt());
    EXPECT_TRUE(fake.calls.empty());
}

// ---- the game in one line ----

TEST_F(MidEndTest, TheSummarySaysTheScoreGroupedByThreesAndThePause)
{
    struct Case {
        int32_t score;
        int32_t paused;
        const char* summary;
    };
    const Case cases[] = {
        {0, 0, "Score 0"},
        {999, 0, "Score 999"},
        {1000, 0, "Score 1,000"},
        {1230, 1, "Paused \u2014 score 1,230"},
        {123456, 0, "Score 123,456"},
        {2147483647, 0, "Score 2,147,483,647"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        score = c.score;
        paused = c.paused;
        EXPECT_EQ(GameSummary(), c.summary);
    }
}

// ---- the player's absence ----

TEST_F(MidEndTest, AwayPausesAndShowsItAtOnceAndOnlyThePlayerResumes)
{
    struct Case {
        const char* name;
        int32_t pausedBefore;
    };
    const Case cases[] = {{"a running game", 0}, {"a game the player had paused", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        paused = c.pausedBefore;
        pausedAway = false;
        fake.calls.clear();
        pausedAtRefresh.clear();

        PauseWhileAway(nullptr);
        PauseWhileAway(nullptr);   // locked, then put to sleep

        EXPECT_EQ(pausedAtRefresh, (std::vector<int32_t>{1, 1}));
        EXPECT_EQ(fake.calls, (Calls{"refresh", "refresh"}));
        GameKey(nullptr, VKEY_LEFT);
        EXPECT_EQ(paused, 1) << "a key other than Pause resumes nothing";
        GameKey(nullptr, VKEY_PAUSE);
        EXPECT_EQ(paused, 0);
    }
}

// ---- a box's hold on the game ----

TEST_F(MidEndTest, ABoxHoldsTheGameAndGivesBackThePauseItFound)
{
    struct Case {
        const char* name;
        int32_t before;
        void (*underTheBox)();
        int32_t after;
    };
    const Case cases[] = {
        {"running, nothing under the box", 0, [] {}, 0},
        {"paused, nothing under the box", 1, [] {}, 1},
        {"running, the pause toggled under the box", 0, [] { TogglePause(); }, 0},
        {"paused, the pause toggled under the box", 1, [] { TogglePause(); }, 1},
        {"running, the player went away under the box", 0, [] { PauseGame(); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetFakeAndGame();
        paused = c.before;
        int32_t held = -1;
        {
            const GameHeldForBox hold;
            held = paused;
            c.underTheBox();
        }
        EXPECT_EQ(held, 1);
        EXPECT_EQ(paused, c.after);
    }
}

// ---- start-up ----

TEST_F(MidEndTest, StartUpFillsTheShapesAndSetsUpTheFirstGame)
{
    std::memset(ShapeTable, 0, sizeof ShapeTable);
    score = 55;
    SetCell(CELL_SETTLED, 3, 15);
    fake.randomDraws = {4};
    fake.pointerX = 50;   // column 0 of 1000 pixels

    StartFirstGame();

    EXPECT_EQ(ShapeTable[SHAPE_I][3].x, 2) << "the shape table is filled";
    EXPECT_EQ(shape, SHAPE_I);
    EXPECT_EQ(nextShape, 4);
    EXPECT_EQ(pieceX, 1) << "the first piece already follows the pointer";
    EXPECT_EQ(pieceY, 0);
    EXPECT_EQ(score, 0);
    EXPECT_EQ(CellAt(3, 15), CELL_EMPTY);
}

// ---- the seal suffix ----

TEST_F(MidEndTest, TheSealSuffixIsJoinedFromItsThreePartsIntoTheBlock)
{
    const std::string first(25, 'a');
    const std::string second(29, 'b');
    const std::string third(31, 'c');
    std::vector<char> block(SEAL_SUFFIX_SIZE, '#');
    char* const before = sealSuffix;

    JoinSealSuffix(nullptr, first.c_str(), second.c_str(), third.c_str());
    EXPECT_EQ(sealSuffix, before) << "no block, no suffix";

    JoinSealSuffix(block.data(), first.c_str(), second.c_str(), third.c_str());
    EXPECT_EQ(sealSuffix, block.data());
    EXPECT_EQ(std::string(block.data()), first + second + third);
    sealSuffix = before;
}

} // namespace
