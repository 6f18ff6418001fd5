// A finished game's way into the high-score file: the game-over report, the appended
// line and the table that accepts it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/board.h"
#include "core/fall_step.h"
#include "core/platform.h"
#include "tests/scores/score_file_fixture.h"
#include "tests/support/fake_platform.h"

namespace {

using Calls = std::vector<std::string>;

// Builds the call record the fake platform should hold for a table box. Entries must be given best
// first, as the table sorts them.
std::string Table(const std::vector<std::string>& entries)
{
    std::string text = "Quadrune - High Scores\n\n";
    for (const std::string& entry : entries)
        text += entry + "\n";
    return BoxCall(text, BOX_SYSTEMMODAL);
}

} // namespace

TEST_F(ScoreFileTest, RecordResultAppendsTheLoginNameAndShowsTheTable)
{
    fake.loginName = "tester";
    RecordResult(250);
    EXPECT_EQ(ReadTextFile("hiscores.dat"), SealedTestLine("tester 250"));
    // Comparing the whole list also proves that no other box was shown.
    EXPECT_EQ(fake.CallsStartingWith("box "), Calls{Table({"tester 250"})});
}

TEST_F(ScoreFileTest, RecordResultWithoutLoginUsesTheFallbackName)
{
    fake.loginFails = true;
    // The older line is in the file first, so the new score has to be sorted above it. The
    // fallback name contains a space, and the entry must still be accepted.
    WriteTextFile("hiscores.dat", SealedTestLine("ann 1000"));
    RecordResult(4321);
    EXPECT_EQ(fake.CallsStartingWith("box "), Calls{Table({"Unknown Name 4321", "ann 1000"})});
}

TEST_F(ScoreFileTest, GameAbove100PointsIsRecordedAfterItsReport)
{
    struct Case {
        int score;
        bool recorded;
    };
    // 100 and 101 sit on either side of the limit.
    const Case cases[] = {{101, true}, {100, false}, {57, false}, {2500, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("score " + std::to_string(c.score));
        // Each case starts without a file or recorded calls, so nothing from the case before can
        // satisfy its checks.
        std::remove("hiscores.dat");
        fake.calls.clear();
        fake.loginName = "tester";
        // NewGame takes the finished game's result from this global, so it must be set before the
        // call.
        score = c.score;
        NewGame();
        std::string entry = "tester " + std::to_string(c.score);
        if (c.recorded) {
            // The list is compared in order: the report comes first, then the table.
            EXPECT_EQ(fake.CallsStartingWith("box "),
                      (Calls{BoxCall("You lose - Your score was: " + std::to_string(c.score),
                                     BOX_SYSTEMMODAL),
                             Table({entry})}));
            EXPECT_EQ(ReadTextFile("hiscores.dat"), SealedTestLine(entry));
            EXPECT_EQ(paused, 1) << "the report leaves the game paused";
        } else {
            EXPECT_TRUE(fake.CallsStartingWith("box ").empty());
            EXPECT_FALSE(FileExists("hiscores.dat"));
        }
    }
}

TEST_F(ScoreFileTest, EachRecordedGameJoinsTheTable)
{
    fake.loginName = "tester";
    // The scores are played out of order, so the file's order alone would not give the expected
    // table.
    for (int points : {150, 3000, 120}) {
        score = points;
        NewGame();
    }
    fake.calls.clear();
    fake.loginName = "other";
    score = 101;
    NewGame();
    // The game's report is also a box, so only the last one is the table. It holds the three
    // earlier games as well, with 101 at the bottom.
    EXPECT_EQ(fake.CallsStartingWith("box ").back(),
              Table({"tester 3000", "tester 150", "tester 120", "other 101"}));
}
