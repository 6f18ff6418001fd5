// The score store when the disk fails it: a write that fails leaves the file byte for
// byte as it was, links are never followed, leftover temporary files are cleared, and
// every failure says why in the trace while the boxes keep their texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

#include "core/app_globals.h"
#include "core/platform.h"
#include "scores/high_scores.h"
#include "tests/scores/score_file_fixture.h"
#include "tests/support/fake_platform.h"
#include "tests/support/full_disk.h"

namespace {

using Names = std::vector<std::string>;
namespace fs = std::filesystem;

const std::string FILE_NAME = "hiscores.dat";
const std::string CANNOT_OPEN = "Cannot open HiScore file.";

int OwnId()
{
#ifdef _WIN32
    return _getpid();
#else
    return static_cast<int>(getpid());
#endif
}

std::string TableBox(const Names& entries)
{
    std::string text = "Quadrune - High Scores\n\n";
    for (const std::string& entry : entries)
        text += entry + "\n";
    return BoxCall(text, BOX_SYSTEMMODAL);
}

std::string SealedLines(const Names& entries)
{
    std::string text;
    for (const std::string& entry : entries)
        text += SealedTestLine(entry);
    return text;
}

std::string Trace(const std::string& step, const std::string& path, const std::string& why)
{
    return "trace quadrune: cannot " + step + " " + path + ": " + why;
}

enum class Operation { Append, Show };

const char* NameOf(Operation operation)
{
    return operation == Operation::Append ? "append" : "show";
}

void RunStore(Operation operation)
{
    if (operation == Operation::Append)
        AppendHighScore("cid", "500");
    else
        ShowHighScores();
}

// The boxes of a failed append (its one box) or of a failed rewrite of ann and bob's
// table (the table, then the failure).
Names FailureBoxes(Operation operation)
{
    if (operation == Operation::Append)
        return {BoxCall(CANNOT_OPEN, BOX_OK)};
    return {TableBox({"bob 400", "ann 300"}), BoxCall(CANNOT_OPEN, BOX_SYSTEMMODAL)};
}

class StoreFailureTest : public ScoreFileTest {
protected:
    void TearDown() override
    {
        HealDisk();
        ScoreFileTest::TearDown();
    }

    Names Traces() const { return fake.CallsStartingWith("trace "); }
};

} // namespace

// ---- writes that fail ----

// A full disk tears nothing: the file is the old bytes exactly, the temporary file is
// gone, and the next showing finds no edited line, only the old table.
TEST_F(StoreFailureTest, AFailedWriteLeavesTheFileByteForByteAsItWas)
{
    struct Case {
        const char* name;
        std::function<void()> fault;
        const char* step;
        int error;
    };
    std::vector<Case> cases = {
        {"a short write: the disk fills up inside the line",
         [] { FailWritesAfter(20, ENOSPC); }, "write", ENOSPC},
        {"ENOSPC at the first byte", [] { FailWritesAfter(0, ENOSPC); }, "write", ENOSPC},
    };
#ifndef _WIN32
    cases.push_back({"a folder the user may not write to", [] { FailFileCreation(EACCES); },
                     "create", EACCES});
    cases.push_back({"a read-only file system", [] { FailFileCreation(EROFS); }, "create",
                     EROFS});
#endif
    const std::string temporary = OwnTemporaryName(FILE_NAME);
    for (const Case& c : cases) {
        for (Operation operation : {Operation::Append, Operation::Show}) {
            SCOPED_TRACE(std::string(c.name) + ", " + NameOf(operation));
            fake.calls.clear();
            WriteTextFile(FILE_NAME, SealedLines({"ann 300", "bob 400"}));
            const std::string before = ReadRawFile(FILE_NAME);

            c.fault();
            RunStore(operation);
            HealDisk();

            EXPECT_EQ(ReadRawFile(FILE_NAME), before);
            EXPECT_EQ(FolderNames(), Names{FILE_NAME});
            EXPECT_EQ(Boxes(), FailureBoxes(operation));
            EXPECT_EQ(Traces(), Names{Trace(c.step, temporary, std::strerror(c.error))});

            fake.calls.clear();
            ShowHighScores();
            EXPECT_EQ(Boxes(), Names{TableBox({"bob 400", "ann 300"})});
        }
    }
}

// With room again, the next result goes in whole after the failed one.
TEST_F(StoreFailureTest, AfterAFullDiskTheNextResultIsAppendedWhole)
{
    WriteTextFile(FILE_NAME, SealedLines({"ann 300"}));
    FailWritesAfter(20, ENOSPC);
    AppendHighScore("bob", "400");
    HealDisk();
    AppendHighScore("cid", "500");
    EXPECT_EQ(ReadTextFile(FILE_NAME), SealedLines({"ann 300", "cid 500"}));
}

// ---- the reasons behind the boxes ----

TEST_F(StoreFailureTest, AFileThatCannotBeOpenedSaysWhyBehindTheSameBoxes)
{
    struct Case {
        const char* name;
        std::function<void()> setUp;
        Names traces;
    };
    const std::string noPath =
        "trace quadrune: the score file has no usable path, so it cannot be opened";
    const std::string isFolder = Trace("open", FILE_NAME, std::strerror(EISDIR));
    const Case cases[] = {
        // A path too long for its buffer leaves the name empty.
        {"no usable path", [] { szScoreFile[0] = '\0'; }, {noPath, noPath}},
        {"a folder at the name", [] { fs::create_directory(FILE_NAME); }, {isFolder, isFolder}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetFakeAndGame();
        fs::remove_all(FILE_NAME);
        c.setUp();
        AppendHighScore("cid", "500");
        ShowHighScores();
        EXPECT_EQ(Boxes(), (Names{BoxCall(CANNOT_OPEN, BOX_OK),
                                  BoxCall(CANNOT_OPEN, BOX_SYSTEMMODAL)}));
        EXPECT_EQ(Traces(), c.traces);
    }
}

// ---- temporary files left behind ----

// A game killed between its write and the rename leaves "<file>.<its id>.new"; older
// builds left "<file>.new". Those of processes that are gone are removed at the next
// rewrite; a running process's file, folders and other names stay.
TEST_F(StoreFailureTest, LeftoverTemporaryFilesOfProcessesThatAreGoneAreRemoved)
{
    const int live = 424242;
    const int gone = 999999;
    struct Name {
        std::string name;
        bool folder;
        bool stays;
    };
    const std::string own = FILE_NAME + "." + std::to_string(OwnId()) + ".new";
    const std::string ofGone = FILE_NAME + "." + std::to_string(gone) + ".new";
    const Name names[] = {
        {FILE_NAME + ".new", false, false},
        {ofGone, false, false},
        {own, false, false},   // an earlier process's: this one never leaves its own
        {FILE_NAME + "." + std::to_string(live) + ".new", false, true},
        {FILE_NAME + ".7x.new", false, true},
        {FILE_NAME + ".0.new", false, true},
        {FILE_NAME + "." + std::to_string(gone + 1) + ".new", true, true},
        {FILE_NAME + ".new.bak", false, true},
        {"other.dat." + std::to_string(gone) + ".new", false, true},
        {ofGone + ".keep", false, true},
    };
    for (Operation operation : {Operation::Append, Operation::Show}) {
        SCOPED_TRACE(NameOf(operation));
        fake.calls.clear();
        fake.runningProcesses = {live};
        Names after = {FILE_NAME};
        for (const Name& n : names) {
            fs::remove_all(n.name);
            if (n.folder)
                fs::create_directory(n.name);
            else
                WriteTextFile(n.name, "left " + n.name);
            if (n.stays)
                after.push_back(n.name);
        }
        WriteTextFile(FILE_NAME, SealedLines({"ann 300", "bob 400"}));
        RunStore(operation);
        std::sort(after.begin(), after.end());
        EXPECT_EQ(FolderNames(), after);
        for (const Name& n : names) {
            if (n.stays && !n.folder) {
                EXPECT_EQ(ReadTextFile(n.name), "left " + n.name) << n.name;
            }
        }
        EXPECT_EQ(Boxes().size(), operation == Operation::Append ? 0u : 1u);
        EXPECT_EQ(Traces(), Names{});
    }
}

#ifndef _WIN32

// ---- links ----

// The score folder holds a link at the score file or at the temporary name. Nothing
// outside the folder changes or appears; the link stays a link; it is said why.
TEST_F(StoreFailureTest, LinksAreNeitherFollowedNorWrittenThrough)
{
    const std::string folder = "scores";
    const std::string file = folder + "/" + FILE_NAME;
    const std::string temporary = OwnTemporaryName(file);
    const std::string victim = SealedLines({"ann 300", "bob 400"});
    const std::string isLink = "it is a symbolic link, which the game does not follow";
    struct Case {
        const char* name;
        std::string linkAt;
        std::string target;
        Operation operation;
        Names boxes;
        Names traces;
    };
    const Case cases[] = {
        {"link at the file, append", file, "../victim", Operation::Append,
         {BoxCall(CANNOT_OPEN, BOX_OK)}, {Trace("open", file, isLink)}},
        {"link at the file, show", file, "../victim", Operation::Show,
         {BoxCall(CANNOT_OPEN, BOX_SYSTEMMODAL)}, {Trace("open", file, isLink)}},
        {"link to no file, append", file, "../absent", Operation::Append,
         {BoxCall(CANNOT_OPEN, BOX_OK)}, {Trace("open", file, isLink)}},
        {"link at the temporary name, append", temporary, "../victim", Operation::Append,
         {BoxCall(CANNOT_OPEN, BOX_OK)}, {Trace("create", temporary, std::strerror(EEXIST))}},
        {"link at the temporary name, show", temporary, "../victim", Operation::Show,
         FailureBoxes(Operation::Show), {Trace("create", temporary, std::strerror(EEXIST))}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.calls.clear();
        fs::remove_all(folder);
        fs::remove_all("absent");
        fs::create_directory(folder);
        WriteRawFile("victim", victim);
        std::string before;
        if (c.linkAt != file) {
            WriteTextFile(file, SealedLines({"ann 300", "bob 400"}));
            before = ReadRawFile(file);
        }
        fs::create_symlink(c.target, c.linkAt);
        std::snprintf(szScoreFile, sizeof szScoreFile, "%s", file.c_str());

        RunStore(c.operation);

        EXPECT_EQ(ReadRawFile("victim"), victim);
        EXPECT_FALSE(fs::exists(fs::symlink_status("absent")));
        std::error_code notALink;
        EXPECT_EQ(fs::read_symlink(c.linkAt, notALink), c.target);
        if (c.linkAt != file) {
            EXPECT_EQ(ReadRawFile(file), before);
        }
        EXPECT_EQ(Boxes(), c.boxes);
        EXPECT_EQ(Traces(), c.traces);
    }
}

#endif
