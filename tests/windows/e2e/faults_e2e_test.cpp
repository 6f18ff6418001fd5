// End to end: a restarted shell's "TaskbarCreated" brings the icon back; a missing or broken
// mh.dll leaves a game that runs on its timer and tray clicks; an mh.dll planted in the
// current folder is never loaded.
#include "tests/windows/e2e/game_fixture.h"

#include <shellapi.h>

namespace {

constexpr char NO_INPUT_SUFFIX[] = "; playing without keyboard and mouse\n";

class Faults : public GameTest {
protected:
    // What a restarting shell does to every icon: it forgets it, and the slot goes blank.
    void ForgetTrayIcon()
    {
        NOTIFYICONDATAA icon{};
        icon.cbSize = NOTIFYICONDATAA_V1_SIZE;
        icon.hWnd = game.Window();
        icon.uID = TRAY_ICON_ID;
        ASSERT_TRUE(Shell_NotifyIconA(NIM_DELETE, &icon));
        SlotPicture picture;
        ASSERT_TRUE(WaitForPicture(IsBlank, WITHIN_A_STEP, &picture)) << Describe(picture);
    }

    std::string folder;
    std::string plantFolder;

    // quadrune.exe alone in a folder of its own, with `library` as its mh.dll if given.
    void UseLonelyCopy(const std::string& name, const std::string& library)
    {
        folder = BesideDriver(name);
        CreateDirectoryA(folder.c_str(), nullptr);
        program = folder + "\\quadrune.exe";
        ASSERT_TRUE(CopyFileA(GameProgram().c_str(), program.c_str(), FALSE)) << program;
        const std::string hookLibrary = folder + "\\mh.dll";
        DeleteFileA(hookLibrary.c_str());
        if (!library.empty()) {
            ASSERT_TRUE(CopyFileA(library.c_str(), hookLibrary.c_str(), FALSE)) << library;
        }
    }

    void TearDown() override
    {
        GameTest::TearDown();
        if (!plantFolder.empty()) {
            DeleteFileA((plantFolder + "\\mh.dll").c_str());
            RemoveDirectoryA(plantFolder.c_str());
        }
        if (!folder.empty()) {
            DeleteFileA((folder + "\\quadrune.exe").c_str());
            DeleteFileA((folder + "\\mh.dll").c_str());
            RemoveDirectoryA(folder.c_str());
        }
    }

    // The fall timer and the tray clicks still work; the game closes cleanly.
    void ExpectPlayableWithoutInput()
    {
        SlotPicture picture = ReadTraySlot();
        ASSERT_TRUE(IsFlatBarAt(picture, 5, 0)) << Describe(picture);
        picture = WaitForNextStep(picture);
        EXPECT_TRUE(IsFlatBarAt(picture, 5, 1)) << Describe(picture);

        game.Post(WM_TRAY_NOTIFY, TRAY_ICON_ID, WM_LBUTTONDOWN);
        EXPECT_EQ(game.WaitForTrace("Your score", WITHIN_A_STEP * 2), "Your score is: 0\n");
        EXPECT_TRUE(WaitForPicture([this](const SlotPicture& p) { return IsPaused(p); },
                                   NEXT_STEP_WAIT, &picture))
            << Describe(picture);

        game.Post(WM_COMMAND, CMD_EXIT);
        ExpectCleanExit();
    }
};

TEST_F(Faults, TaskbarCreatedAddsTheLostIconAgain)
{
    SlotPicture picture = LaunchAndWaitForFirstPicture();
    ASSERT_TRUE(IsGamePicture(picture));

    ASSERT_NO_FATAL_FAILURE(ForgetTrayIcon());

    // The new shell's broadcast to every top-level window.
    PostMessageA(HWND_BROADCAST, RegisterWindowMessageA("TaskbarCreated"), 0, 0);
    EXPECT_TRUE(WaitForPicture(IsGamePicture, WITHIN_A_STEP * 2, &picture)) << Describe(picture);

    game.Post(WM_COMMAND, CMD_EXIT);
    ExpectCleanExit();
}

// A shell that drops the icon without a broadcast: the next refresh finds its update
// refused and adds the icon again, at the latest with the next fall step.
TEST_F(Faults, ARefreshAddsTheIconAgainWhenTheShellLostItSilently)
{
    SlotPicture picture = LaunchAndWaitForFirstPicture();
    ASSERT_TRUE(IsGamePicture(picture));
    ASSERT_NO_FATAL_FAILURE(ForgetTrayIcon());
    EXPECT_TRUE(WaitForPicture(IsGamePicture, NEXT_STEP_WAIT, &picture))
        << "the icon stayed away" << Describe(picture);

    game.Post(WM_COMMAND, CMD_EXIT);
    ExpectCleanExit();
}

TEST_F(Faults, WithoutMhDllTheGameRunsOnItsTimerAndTrayClicks)
{
    UseLonelyCopy("without_mh", "");
    ASSERT_FALSE(HasFatalFailure());
    LaunchAndWaitForFirstPicture();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(game.WaitForTrace("mh.dll", WITHIN_A_STEP),
              std::string("Quadrune: cannot load mh.dll") + NO_INPUT_SUFFIX);
    ExpectPlayableWithoutInput();
}

TEST_F(Faults, AnMhDllWithoutItsEntriesLeavesARunningGame)
{
    UseLonelyCopy("mh_without_entries", NoEntriesLibrary());
    ASSERT_FALSE(HasFatalFailure());
    LaunchAndWaitForFirstPicture();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(game.WaitForTrace("mh.dll", WITHIN_A_STEP),
              std::string("Quadrune: no KepSetHook in mh.dll") + NO_INPUT_SUFFIX);
    ExpectPlayableWithoutInput();
}

// With no mh.dll beside the program, a bare name would find the one in the current
// folder; that one (a library without entries, which would be traced as such) stays out.
TEST_F(Faults, AnMhDllInTheCurrentFolderIsNeverLoaded)
{
    UseLonelyCopy("without_mh_planted", "");
    ASSERT_FALSE(HasFatalFailure());
    plantFolder = BesideDriver("planted_mh");
    CreateDirectoryA(plantFolder.c_str(), nullptr);
    ASSERT_TRUE(CopyFileA(NoEntriesLibrary().c_str(), (plantFolder + "\\mh.dll").c_str(), FALSE));

    ASSERT_TRUE(game.Start(program, plantFolder)) << program;
    ASSERT_NE(game.WaitForWindow(START_WAIT), nullptr);
    SlotPicture picture;
    ASSERT_TRUE(WaitForPicture([](const SlotPicture& p) { return !IsBlank(p); },
                               FIRST_PICTURE_WAIT, &picture));
    EXPECT_EQ(game.WaitForTrace("mh.dll", WITHIN_A_STEP),
              std::string("Quadrune: cannot load mh.dll") + NO_INPUT_SUFFIX);
    ExpectPlayableWithoutInput();
}

} // namespace
