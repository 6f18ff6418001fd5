// The Linux end-to-end fixture: private desktop per program, panel and game per test.
#include "tests/linux/e2e/game_fixture.h"

#include <filesystem>
#include <iostream>

#include "tests/support/fake_platform.h"

// Gives each test suite a private desktop with one X connection, and each test a panel and a game
// of its own. The two static pointers are the shared state: suite set-up fills them, every test
// uses them, and suite tear-down empties them, so two suites in one program, such as Away and
// ActivationToken, each get a new desktop. Within a test the panel starts before any launch, and
// the icon waits pass it a predicate and the serial of the last picture seen.
DesktopSession* LinuxGameTest::session = nullptr;
XDesktop* LinuxGameTest::x = nullptr;

std::string GameProgram()
{
    return QUADRUNE_PROGRAM;
}

void LinuxGameTest::SetUpTestSuite()
{
    // The test process keeps a game of its own on the fake platform, to read pictures
    // back into game states and to plan moves.
    ResetFakeAndGame();
    session = new DesktopSession;
    std::string error;
    if (!session->Start(&error)) {
        std::cerr << "no private desktop: " << error << "\n";
        // Leaves x null, which SetUp turns into a failure of each test.
        return;
    }
    x = new XDesktop;
    if (!x->Open(session->Display()))
        std::cerr << "cannot open display " << session->Display() << " with XTest\n";
}

void LinuxGameTest::TearDownTestSuite()
{
    // The X connection goes first, since the session owns the display it is open on.
    delete x;
    x = nullptr;
    delete session;
    session = nullptr;
}

void LinuxGameTest::SetUp()
{
    ASSERT_NE(x, nullptr) << "the private desktop did not start";
    ASSERT_TRUE(x->IsOpen());
    // With an error code remove_all does not throw, and a folder that is not there counts as
    // success.
    std::error_code ignored;
    std::filesystem::remove_all(session->DataHome() + "/quadrune", ignored);
    std::string error;
    ASSERT_TRUE(host.Start(session->BusAddress(), withWatcher, &error)) << error;
    x->SetNumLock(false);
    x->WarpPointerTo(CENTRE_X, CENTRE_Y);
}

void LinuxGameTest::TearDown()
{
    // The game ends before the panel it is registered with.
    game.Stop();
    if (HasFailure()) {
        std::cerr << "---- quadrune's standard error ----\n";
        for (const std::string& line : game.Lines())
            std::cerr << line << "\n";
    }
    host.Stop();
}

void LinuxGameTest::Launch(const std::vector<std::string>& environment)
{
    std::vector<std::string> changes = launchEnvironment;
    changes.insert(changes.end(), environment.begin(), environment.end());
    // A failed ASSERT returns from this function only, so callers must check HasFatalFailure
    // before they go on.
    ASSERT_TRUE(game.Start({GameProgram()}, session->ProgramEnvironment(changes)))
        << "cannot start " << GameProgram();
}

IconReading LinuxGameTest::LaunchAndWaitForFirstPicture()
{
    IconReading reading;
    Launch();
    if (HasFatalFailure())
        return reading;
    EXPECT_TRUE(host.WaitForRegistrations(1, START_WAIT)) << "the item never registered";
    EXPECT_TRUE(host.WaitForIcon([](const IconReading& r) { return !r.pixmaps.empty(); }, START_WAIT, 0, &reading))
        << "the item never showed a picture";
    return reading;
}

IconReading LinuxGameTest::WaitForChange(const IconReading& current, Millis timeout)
{
    IconReading next;
    EXPECT_TRUE(host.WaitForIcon(
        [&](const IconReading& r) {
            // Only the first pixmap counts: a later picture with the same bytes does not end the
            // wait.
            return !r.pixmaps.empty() && r.pixmaps[0].bytes != current.pixmaps[0].bytes;
        },
        timeout, current.serial, &next))
        << "no change of the picture" << Describe(current);
    return next;
}

bool LinuxGameTest::WaitForPaused(Millis timeout, IconReading* last, uint64_t after)
{
    return host.WaitForIcon(IsPaused, timeout, after, last);
}

bool LinuxGameTest::WaitForGame(Millis timeout, IconReading* last, uint64_t after)
{
    return host.WaitForIcon(IsGame, timeout, after, last);
}

bool LinuxGameTest::WaitForFlatBar(int anchor, Millis timeout, IconReading* last, uint64_t after)
{
    return host.WaitForIcon([anchor](const IconReading& r) { return IsFlatBar(r, anchor); }, timeout, after, last);
}

XWindow LinuxGameTest::WaitForBox(const char* title, Millis timeout)
{
    return x->WaitForWindowTitled(title, timeout);
}

bool LinuxGameTest::AnswerBox(XWindow box, const std::vector<unsigned long>& keysyms, unsigned long modifier)
{
    x->AnswerDialog(box, keysyms, modifier);
    // The verdict is the window's disappearance, not the sending of the keys.
    return x->WaitForWindowGone(box, BOX_WAIT);
}

void LinuxGameTest::ExpectCleanExit()
{
    // Starts at -1 so that a code never filled in cannot pass for 0.
    int code = -1;
    ASSERT_TRUE(game.WaitForExit(EXIT_WAIT, &code)) << "the game did not end";
    EXPECT_EQ(code, 0);
}
