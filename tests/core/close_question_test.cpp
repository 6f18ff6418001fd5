// The close question: its box, its answer, the pause it holds and gives back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/board.h"
#include "core/close_question.h"
#include "core/moves.h"
#include "tests/support/fake_platform.h"

namespace {

using Calls = std::vector<std::string>;

// System-modal, warning icon, Yes and No, No the default.
const std::string QUESTION_BOX = "box Confirm|Are you sure you wish to close Quadrune?|1134";


class CloseQuestionTest : public ::testing::Test {
protected:
    void SetUp() override { ResetFakeAndGame(); }
};

TEST_F(CloseQuestionTest, OnlyYesCloses)
{
    struct Case {
        int answer;
        bool closes;
    };
    for (const Case& c : {Case{BOX_ANSWER_YES, true}, Case{BOX_ANSWER_NO, false}, Case{0, false}}) {
        SCOPED_TRACE(c.answer);
        ResetFakeAndGame();
        fake.boxAnswer = c.answer;
        EXPECT_EQ(AskToClose(), c.closes);
        EXPECT_EQ(fake.CallsStartingWith("box "), Calls{QUESTION_BOX});
    }
}

// Whatever happened to the pause under the box, the question gives back the value it
// found: the player answered a question, not the Pause key.
TEST_F(CloseQuestionTest, PauseIsHeldUnderTheBoxAndGivenBack)
{
    for (int32_t before : {0, 1}) {
        for (bool toggledUnder : {false, true}) {
            SCOPED_TRACE(std::to_string(before) + (toggledUnder ? " toggled" : ""));
            ResetFakeAndGame();
            paused = before;
            int32_t seenInBox = -1;
            fake.whileBoxOpen = [&] {
                seenInBox = paused;
                if (toggledUnder)
                    TogglePause();
            };
            AskToClose();
            EXPECT_EQ(seenInBox, 1);
            EXPECT_EQ(paused, before);
        }
    }
}

// A locked screen or a sleeping machine while the question is open: the game stays paused
// after No, until the player resumes it.
TEST_F(CloseQuestionTest, PauseForAbsenceOutlivesTheQuestion)
{
    fake.boxAnswer = BOX_ANSWER_NO;
    fake.whileBoxOpen = [] { PauseGame(); };
    EXPECT_FALSE(AskToClose());
    EXPECT_EQ(paused, 1);

    TogglePause();
    EXPECT_EQ(paused, 0);
    AskToClose();
    EXPECT_EQ(paused, 0) << "once resumed, the next question gives back a running game";
}

TEST_F(CloseQuestionTest, NoSecondQuestionWhileOneIsOpen)
{
    fake.boxAnswer = BOX_ANSWER_YES;
    bool innerCloses = true;
    fake.whileBoxOpen = [&innerCloses] { innerCloses = AskToClose(); };
    EXPECT_TRUE(AskToClose());
    EXPECT_FALSE(innerCloses);
    EXPECT_EQ(fake.CallsStartingWith("box ").size(), 1u);
    EXPECT_EQ(paused, 0);

    fake.whileBoxOpen = nullptr;
    EXPECT_TRUE(AskToClose()) << "a question once answered no longer blocks the next";
}

} // namespace
