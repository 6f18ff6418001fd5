// Score-file test fixture: a fresh fake and game, the test keys, a scratch folder.
#include "tests/scores/score_file_fixture.h"

#include "tests/support/fake_platform.h"

void ScoreFileTest::SetUp()
{
    ResetFakeAndGame();
    InstallTestKeys();
    scratch = std::make_unique<ScratchFolder>();
}

void ScoreFileTest::TearDown()
{
    scratch.reset();
}

std::vector<std::string> ScoreFileTest::Boxes() const
{
    return fake.CallsStartingWith("box ");
}
