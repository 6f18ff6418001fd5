// Fixture of the score-file tests: the recording fake, test keys, a scratch folder.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/scores/score_test_files.h"

class ScoreFileTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The boxes the fake recorded, in order.
    std::vector<std::string> Boxes() const;

    std::unique_ptr<ScratchFolder> scratch;
};
