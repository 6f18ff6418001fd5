// The high-score file: checking, sorting, showing and rewriting, appending, the player
// name, and the ways a line can be tampered with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/app_globals.h"
#include "core/board.h"
#include "core/moves.h"
#include "core/platform.h"
#include "scores/high_scores.h"
#include "scores/md5.h"
#include "tests/scores/score_file_fixture.h"
#include "tests/support/fake_platform.h"

namespace {

using Calls = std::vector<std::string>;

// Runs the score functions on real files and compares both what the user is shown and what is left
// on disk. A typical test writes a score file from sealed lines, calls ShowHighScores or
// AppendHighScore, and then checks the recorded message boxes and the file's contents. The
// recorded calls add up in the shared fake platform, so loops over cases clear them before each
// run. The globals paused, gameEnding and szScoreFile are state that the tests set and the score
// functions read or change.
const std::string FILE_NAME = "hiscores.dat";
const std::string NO_SCORES = "No high scores yet...Be the first!";
// The same text serves a file that cannot be read, a failed append and a failed rewrite; only the
// box style tells an append's failure from the other two.
const std::string CANNOT_OPEN = "Cannot open HiScore file.";
const std::string TABLE_HEAD = "Quadrune - High Scores\n\n";

// The entry goes in as the box shows it, so for a line with a NUL the caller passes the text with
// '?' in its place.
std::string ExpectedEditedText(const std::string& entry)
{
    return "Wait a minute! Someone has edited the following score:\n\n" + entry +
           "\n\nI have therefore removed it.";
}

// The entries must come in the order the table is expected to show; nothing is sorted here. The
// seals are left out, because the box shows entries alone.
std::string TableBox(const std::vector<std::string>& entries)
{
    std::string text = TABLE_HEAD;
    for (const std::string& entry : entries)
        text += entry + "\n";
    return BoxCall(text, BOX_SYSTEMMODAL);
}

// Keeps the order it is given, so it builds shuffled input files as well as the expected sorted
// result.
std::string SealedLines(const std::vector<std::string>& entries)
{
    std::string text;
    for (const std::string& entry : entries)
        text += SealedTestLine(entry);
    return text;
}

// Changes only A to Z, so a lowered seal differs from the real one only if that seal holds at
// least one letter; one made of digits alone would come back unchanged and still be valid.
std::string Lowered(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

} // namespace

// ---- reading, sorting, showing and rewriting ----

TEST_F(ScoreFileTest, NoFileShowsTheInvitationAndCreatesNone)
{
    ShowHighScores();
    EXPECT_EQ(Boxes(), Calls{BoxCall(NO_SCORES, BOX_SYSTEMMODAL)});
    // An empty file left behind here would change the next showing: it would bring up the bare
    // heading in place of the invitation.
    EXPECT_EQ(FolderNames(), Calls{});
}

// Only a missing file invites the first score. One that is there and cannot be read is
// said so, and neither rewritten nor replaced.
TEST_F(ScoreFileTest, AScoreFileThatCannotBeReadIsSaidSoAndLeftAlone)
{
    // A folder under the score file's name exists but cannot be read as a file, which makes the
    // failure without relying on access rights.
    std::filesystem::create_directory(FILE_NAME);
    // The file inside proves that the folder was left alone and not removed and made again.
    WriteTextFile(FILE_NAME + "/inside", "kept");
    ShowHighScores();
    EXPECT_EQ(Boxes(), Calls{BoxCall(CANNOT_OPEN, BOX_SYSTEMMODAL)});
    EXPECT_TRUE(std::filesystem::is_directory(FILE_NAME));
    EXPECT_EQ(ReadRawFile(FILE_NAME + "/inside"), "kept");
    EXPECT_EQ(FolderNames(), Calls{FILE_NAME});
}

TEST_F(ScoreFileTest, EmptyFileShowsTheHeadingAloneAndStaysEmpty)
{
    WriteTextFile(FILE_NAME, "");
    ShowHighScores();
    EXPECT_EQ(Boxes(), Calls{BoxCall(TABLE_HEAD, BOX_SYSTEMMODAL)});
    EXPECT_TRUE(FileExists(FILE_NAME));
    EXPECT_EQ(ReadRawFile(FILE_NAME), "");
}

TEST_F(ScoreFileTest, ScoresComeHighestFirstWhateverTheFileOrder)
{
    // The scores have two, three and four digits on purpose: compared as text, 95 would come
    // before 1000 and 100. The names run in the opposite order to the scores, so sorting by name
    // fails too.
    std::vector<std::string> entries = {"ann 95", "bob 100", "cid 1000"};
    const std::vector<std::string> sorted = {"cid 1000", "bob 100", "ann 95"};
    // next_permutation goes through all six orders only when it starts from the sorted one; from a
    // later order it would stop early.
    std::sort(entries.begin(), entries.end());
    do {
        SCOPED_TRACE(entries[0] + ", " + entries[1] + ", " + entries[2]);
        // Without this, Boxes() would still hold the tables of the earlier orders.
        fake.calls.clear();
        WriteTextFile(FILE_NAME, SealedLines(entries));
        ShowHighScores();
        EXPECT_EQ(Boxes(), Calls{TableBox(sorted)});
        EXPECT_EQ(ReadTextFile(FILE_NAME), SealedLines(sorted));
    } while (std::next_permutation(entries.begin(), entries.end()));
}

TEST_F(ScoreFileTest, TwelveLinesKeepTheBestTen)
{
    // The two lowest, p1 and p2, stand third and eighth. Keeping the first ten lines would hold on
    // to them and lose p8 and p6 at the end.
    const std::vector<std::string> file = {"p7 700", "p12 1200", "p1 100", "p9 900",
                                           "p3 300", "p11 1100", "p5 500", "p2 200",
                                           "p10 1000", "p4 400", "p8 800", "p6 600"};
    const std::vector<std::string> best = {"p12 1200", "p11 1100", "p10 1000", "p9 900",
                                           "p8 800",   "p7 700",   "p6 600",   "p5 500",
                                           "p4 400",   "p3 300"};
    WriteTextFile(FILE_NAME, SealedLines(file));
    ShowHighScores();
    EXPECT_EQ(Boxes(), Calls{TableBox(best)});
    EXPECT_EQ(ReadTextFile(FILE_NAME), SealedLines(best));
}

TEST_F(ScoreFileTest, NamesWithSpacesRankByTheirScoresLikeAnyOther)
{
    // The score is what follows the last space, so "John Smith 120" counts 120. "eve no-score" has
    // a valid seal and therefore stays in the table, but ranks below every number.
    WriteTextFile(FILE_NAME, SealedLines({"ann 87", "joe 300", "Unknown Name 50", "bob 95",
                                          "John Smith 120", "eve no-score"}));
    ShowHighScores();
    const std::vector<std::string> sorted = {"joe 300", "John Smith 120", "bob 95", "ann 87",
                                             "Unknown Name 50", "eve no-score"};
    EXPECT_EQ(Boxes(), Calls{TableBox(sorted)});
    EXPECT_EQ(ReadTextFile(FILE_NAME), SealedLines(sorted));
}

TEST_F(ScoreFileTest, PausedIsRestoredBothWays)
{
    WriteTextFile(FILE_NAME, SealedLines({"ann 120"}));
    for (int32_t before : {0, 1}) {
        for (bool withFile : {true, false}) {
            SCOPED_TRACE("paused " + std::to_string(before) + (withFile ? " with" : " without") +
                         " file");
            if (!withFile)
                std::remove(FILE_NAME.c_str());
            paused = before;
            // Starts at a value that the check below refuses, so a showing that opens no box fails
            // and does not pass unnoticed.
            int32_t seenInBox = -1;
            fake.whileBoxOpen = [&seenInBox] { seenInBox = paused; };
            ShowHighScores();
            EXPECT_EQ(seenInBox, 1);
            EXPECT_EQ(paused, before);
        }
    }
}

TEST_F(ScoreFileTest, PausedComesBackEvenWhenABoxToggledIt)
{
    WriteTextFile(FILE_NAME, SealedLines({"ann 120"}));
    paused = 0;
    // ShowHighScores holds paused at 1 while a box is open, so this write stands for the player
    // switching the pause off underneath it.
    fake.whileBoxOpen = [] { paused = 0; };
    ShowHighScores();
    EXPECT_EQ(paused, 0);
    paused = 1;
    // The box leaves paused at 0 again, but now the game was paused before, so the old value has
    // to be written back actively.
    fake.whileBoxOpen = [] { paused = 0; };
    ShowHighScores();
    EXPECT_EQ(paused, 1);
}

// A locked screen or a sleeping machine pauses the game under the box, and that pause
// outlives it.
TEST_F(ScoreFileTest, PauseForAbsenceUnderABoxStays)
{
    WriteTextFile(FILE_NAME, SealedLines({"ann 120"}));
    paused = 0;
    // PauseGame is called here, and not paused = 1, because the showing has already set paused to
    // 1 and a plain write would change nothing. Only the call lets this pause be told from the
    // showing's own, and putting back the earlier 0 would lose it.
    fake.whileBoxOpen = [] { PauseGame(); };
    ShowHighScores();
    EXPECT_EQ(paused, 1);
}

TEST_F(ScoreFileTest, ChangedDigitIsReportedAndDropped)
{
    std::string forged = SealedTestLine("bob 200");
    // The entry stands before the seal and the name has no digits, so the first "200" found is the
    // score and the seal stays as it was.
    forged.replace(forged.find("200"), 3, "900");
    WriteTextFile(FILE_NAME, SealedTestLine("ann 300") + forged + SealedTestLine("cid 100"));
    ShowHighScores();
    // The parentheses around the braced list are needed: the preprocessor does not see braces as
    // grouping and would split the macro's arguments at the comma between the two boxes.
    EXPECT_EQ(Boxes(), (Calls{BoxCall(ExpectedEditedText("bob 900"), BOX_SYSTEMMODAL),
                              TableBox({"ann 300", "cid 100"})}));
    EXPECT_EQ(ReadTextFile(FILE_NAME), SealedLines({"ann 300", "cid 100"}));
}

TEST_F(ScoreFileTest, EditedBoxesComeInFileOrderBeforeTheTable)
{
    // Both broken lines have a seal of the right length: one with its letters in lower case, the
    // other made for a different score. By name or by score amy 7 would come before zed 5, so only
    // file order gives the boxes expected below.
    std::string first = "zed 5 " + Lowered(TestSeal("zed 5")) + "\n";
    std::string second = "amy 7 " + TestSeal("amy 8") + "\n";
    WriteTextFile(FILE_NAME, first + SealedTestLine("bob 10") + second);
    ShowHighScores();
    EXPECT_EQ(Boxes(), (Calls{BoxCall(ExpectedEditedText("zed 5"), BOX_SYSTEMMODAL),
                              BoxCall(ExpectedEditedText("amy 7"), BOX_SYSTEMMODAL),
                              TableBox({"bob 10"})}));
}

// Each way one line can be changed: whether it is kept, reported, or silently dropped;
// a good line after it is read either way.
TEST_F(ScoreFileTest, EachWayALineCanBeTamperedWith)
{
    // KEPT lines enter the table, REPORTED ones are dropped with a box that names the entry, and
    // SILENT ones are dropped without a box, since a line without a space has no entry to name.
    enum Outcome { KEPT, REPORTED, SILENT };
    const std::string seal = TestSeal("ann 500");
    // Seals the same entry with a prefix whose first character alone is replaced: + 1 skips the
    // original one and "Z" takes its place. The text sealed is prefix, entry and the three suffix
    // pieces in a row.
    std::string otherKeys = SealText(("Z" + std::string(TEST_SEAL_PREFIX + 1) + "ann 500" +
                                      TEST_SUFFIX_PIECES[0] + TEST_SUFFIX_PIECES[1] +
                                      TEST_SUFFIX_PIECES[2]).c_str());
    struct Case {
        const char* name;
        std::string line;
        Outcome outcome;
        std::string reported;
    };
    // A line splits at its last space, and only the 32 characters after it are compared. So junk
    // after the seal does no harm and is gone after the rewrite, while a space after the seal
    // makes "ann 500" plus the seal the entry and leaves no seal at all. With two spaces before
    // the seal, the entry ends in a space that was never sealed. Strings with a NUL give their
    // length, because a plain literal would end there: "\0ann 500 " has 9 characters.
    const Case cases[] = {
        {"untouched", "ann 500 " + seal + "\n", KEPT, ""},
        {"no line feed at the end", "ann 500 " + seal, KEPT, ""},
        {"text after the seal", "ann 500 " + seal + "junk\n", KEPT, ""},
        {"carriage return before the line feed", "ann 500 " + seal + "\r\n", KEPT, ""},
        {"carriage return without line feed", "ann 500 " + seal + "\r", KEPT, ""},
        {"Ctrl-Z after the seal", "ann 500 " + seal + "\x1A\n", KEPT, ""},
        {"Ctrl-Z in the name", "a\x1An 500 " + seal + "\n", REPORTED, "a\x1An 500"},
        {"Ctrl-Z in the seal", "ann 500 " + seal.substr(0, 5) + "\x1A" + seal.substr(6) + "\n",
         REPORTED, "ann 500"},
        {"NUL at the start", std::string("\0ann 500 ", 9) + seal + "\n", REPORTED, "?ann 500"},
        {"NUL in the name", std::string("an\0 500 ", 8) + seal + "\n", REPORTED, "an? 500"},
        {"NUL after the seal", "ann 500 " + seal + std::string("\0\n", 2), REPORTED,
         "ann 500"},
        {"NUL alone", std::string("\0\n", 2), REPORTED, "?"},
        {"score changed", "ann 600 " + seal + "\n", REPORTED, "ann 600"},
        {"name changed", "Ann 500 " + seal + "\n", REPORTED, "Ann 500"},
        {"seal in lower case", "ann 500 " + Lowered(seal) + "\n", REPORTED, "ann 500"},
        {"seal one digit short", "ann 500 " + seal.substr(0, 31) + "\n", REPORTED, "ann 500"},
        {"seal one digit short, no line feed", "ann 500 " + seal.substr(0, 31), REPORTED,
         "ann 500"},
        {"sealed with other keys", "ann 500 " + otherKeys + "\n", REPORTED, "ann 500"},
        {"space after the seal", "ann 500 " + seal + " \n", REPORTED, "ann 500 " + seal},
        {"two spaces before the seal", "ann 500  " + seal + "\n", REPORTED, "ann 500 "},
        {"no space", "ann500" + seal + "\n", SILENT, ""},
        {"empty line", "\n", SILENT, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.calls.clear();
        // A case without a line feed must be the last line of the file. With "cid 10" behind it
        // the two would run together and test something else.
        const bool lineEnds = !c.line.empty() && c.line.back() == '\n';
        // Written as raw bytes, because several cases turn on a carriage return, a NUL or a
        // missing line feed that must reach the disk as it stands.
        WriteRawFile(FILE_NAME, SealedTestLine("bob 20") + c.line +
                                    (lineEnds ? SealedTestLine("cid 10") : ""));
        ShowHighScores();
        Calls boxes;
        if (c.outcome == REPORTED)
            boxes.push_back(BoxCall(ExpectedEditedText(c.reported), BOX_SYSTEMMODAL));
        // These lists are already best first, 500, 20 and then 10, as the table and the rewritten
        // file must be.
        Calls kept = c.outcome == KEPT ? Calls{"ann 500", "bob 20"} : Calls{"bob 20"};
        if (lineEnds)
            kept.push_back("cid 10");
        boxes.push_back(TableBox(kept));
        EXPECT_EQ(Boxes(), boxes);
        EXPECT_EQ(ReadTextFile(FILE_NAME), SealedLines(kept));
    }
}

// ---- sort order ----

TEST(CompareEntries, ByTheScoreAfterTheLastSpace)
{
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    // A negative sign means that a ranks before b. The 23-digit scores differ only in their last
    // digit, so converting to a 64-bit integer or a double could not tell them apart. The pair of
    // joe and Unknown Name comes both ways round, because a sort needs the two answers to be
    // opposite.
    const Case cases[] = {
        {"ann 1000", "bob 999", -1},       // more digits, greater
        {"ann 95", "bob 87", -1},
        {"ann 87", "bob 95", 1},
        {"zed 95", "amy 95", 0},           // names do not count
        {"Unknown Name 50", "joe 300", 1},
        {"joe 300", "Unknown Name 50", -1},
        {"John Smith 50", "bob 300", 1},
        {"a b c d 7", "e 7", 0},
        {"ann 007", "bob 7", 0},           // leading zeros are no more points
        {"ann 0100", "bob 99", -1},
        {"ann 0", "bob 000", 0},
        {"ann 99999999999999999999999", "bob 99999999999999999999998", -1},   // beyond 64 bits
        {"ann 100000000000000000000000", "bob 99999999999999999999999", -1},
        {"ann 2147483648", "bob 2147483647", -1},
        {"ann 5", "bob lots", -1},         // a number comes before any other score text
        {"bob lots", "ann 5", 1},
        {"ann 5", "bob -7", -1},
        {"ann 5", "bob 5x", -1},
        {"ann 5", "bob ", -1},             // nothing after the last space
        {"ann 5", "nospace", -1},
        {"bob lots", "cid 5x", 0},         // neither a number: in any order
        {"nospace", "other", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        int result = CompareEntries(c.a, c.b);
        // Only the sign is compared, as the size of the result carries no meaning: 5 becomes 1 and
        // -5 becomes -1.
        EXPECT_EQ((result > 0) - (result < 0), c.sign);
    }
}

// ---- appending ----

TEST_F(ScoreFileTest, AppendedLineIsAcceptedByTheNextShow)
{
    AppendHighScore("tester", "250");
    EXPECT_EQ(ReadTextFile(FILE_NAME), SealedTestLine("tester 250"));
    AppendHighScore("Unknown Name", "120");
    // A successful append is silent; it neither shows the table nor confirms the write.
    EXPECT_TRUE(Boxes().empty());
    ShowHighScores();
    EXPECT_EQ(Boxes(), Calls{TableBox({"tester 250", "Unknown Name 120"})});
}

TEST_F(ScoreFileTest, AppendGoesToTheEndInNoOrder)
{
    AppendHighScore("amy", "100");
    AppendHighScore("bob", "900");
    AppendHighScore("cid", "500");
    // The append leaves sorting to the next showing, so the 900 stays between the 100 and the 500.
    EXPECT_EQ(ReadTextFile(FILE_NAME), SealedLines({"amy 100", "bob 900", "cid 500"}));
}

TEST_F(ScoreFileTest, AppendThatCannotOpenTheFileSaysSoAndWritesNothing)
{
    std::filesystem::create_directory("blocked");
    // Points the program at the folder, which cannot be opened for writing as a file.
    std::snprintf(szScoreFile, sizeof szScoreFile, "%s", "blocked");
    AppendHighScore("tester", "250");
    // An append's failure comes in a plain box, unlike the system-modal one that ShowHighScores
    // uses for the same text.
    EXPECT_EQ(Boxes(), Calls{BoxCall(CANNOT_OPEN, BOX_OK)});
    EXPECT_TRUE(std::filesystem::is_directory("blocked"));
    EXPECT_TRUE(std::filesystem::is_empty("blocked"));
}

// The file is the same bytes on every platform, and a file saved by an editor with bare
// line feeds is read as well.
TEST_F(ScoreFileTest, LinesEndInCarriageReturnAndLineFeedOnDisk)
{
    WriteRawFile(FILE_NAME, "ann 300 " + TestSeal("ann 300") + "\n");
    AppendHighScore("bob", "400");
    // The append leaves existing bytes alone: the first line keeps its bare line feed and only the
    // new one ends in CR LF.
    EXPECT_EQ(ReadRawFile(FILE_NAME), "ann 300 " + TestSeal("ann 300") + "\nbob 400 " +
                                          TestSeal("bob 400") + "\r\n");
    ShowHighScores();
    EXPECT_EQ(Boxes(), Calls{TableBox({"bob 400", "ann 300"})});
    // The showing writes the whole table anew, so now both lines end in CR LF, whatever they ended
    // in before.
    EXPECT_EQ(ReadRawFile(FILE_NAME), "bob 400 " + TestSeal("bob 400") + "\r\nann 300 " +
                                          TestSeal("ann 300") + "\r\n");
}

TEST_F(ScoreFileTest, AppendAfterALineWithoutLineFeedKeepsBothLines)
{
    const std::string good = SealedTestLine("ann 300");
    // Drops only the final line feed, leaving the entry, the space and the whole seal.
    const std::string unfinished = good.substr(0, good.size() - 1);
    struct Case {
        const char* name;
        std::string file;
        Calls reported;
    };
    // In the last case the line reads "cid 1", Ctrl-Z, "ann 300" and ann's seal, so the entry
    // before the last space is not the one that was sealed. The literal is split in two there
    // because the a of "ann" would otherwise count as a further hex digit of \x1A.
    const Case cases[] = {
        {"seal without line end", unfinished, {}},
        {"carriage return without line feed", unfinished + "\r", {}},
        {"Ctrl-Z after the last line", good + "\x1A", {}},
        {"Ctrl-Z glued to the next line", "cid 1\x1A" + good,
         {ExpectedEditedText("cid 1\x1A" "ann 300")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.calls.clear();
        WriteRawFile(FILE_NAME, c.file);
        // The append has to begin a line of its own. Glued on, the text would read "ann 300", its
        // seal, "bob 400" and the second seal; the last space would then make everything before it
        // one wrong entry, and both results would be lost.
        AppendHighScore("bob", "400");
        ShowHighScores();
        Calls boxes;
        for (const std::string& text : c.reported)
            boxes.push_back(BoxCall(text, BOX_SYSTEMMODAL));
        const bool annKept = c.reported.empty();
        boxes.push_back(TableBox(annKept ? Calls{"bob 400", "ann 300"} : Calls{"bob 400"}));
        EXPECT_EQ(Boxes(), boxes);
    }
}

TEST_F(ScoreFileTest, ControlCharactersNeverSplitALine)
{
    AppendHighScore("ev\nil\r\x1A", "12\n3");
    // Each control character becomes one '?', in the name and in the score text alike. The seal
    // covers the replaced text, which is why the showing below takes the line as good.
    EXPECT_EQ(ReadTextFile(FILE_NAME), SealedTestLine("ev?il?? 12?3"));
    ShowHighScores();
    EXPECT_EQ(Boxes(), Calls{TableBox({"ev?il?? 12?3"})});
}

// A line must come back in one read of 4095 characters; the name gives way first.
TEST_F(ScoreFileTest, LongNamesAndScoreTextsAreCutToALineThatReadsBack)
{
    // The space, the 32 characters of the seal and the line feed come off the 4095, which leaves
    // 4061 for the entry. " 300" takes 4 of them, so the longest name has 4057. When the score
    // text alone is too long, the name shrinks to nothing and the entry is a space and 4060
    // digits.
    const size_t longest = 4095 - 1 - 32 - 1;
    struct Case {
        const char* name;
        std::string player;
        std::string scoreText;
        std::string entry;
    };
    const Case cases[] = {
        {"fits exactly", std::string(longest - 4, 'n'), "300",
         std::string(longest - 4, 'n') + " 300"},
        {"name too long", std::string(5000, 'n'), "300", std::string(longest - 4, 'n') + " 300"},
        {"score text too long", "amy", std::string(5000, '7'), " " + std::string(longest - 1, '7')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.calls.clear();
        // An append adds to what is there, so the line of the case before must go first.
        std::remove(FILE_NAME.c_str());
        AppendHighScore(c.player.c_str(), c.scoreText.c_str());
        EXPECT_EQ(ReadTextFile(FILE_NAME), SealedTestLine(c.entry));
        ShowHighScores();
        EXPECT_EQ(Boxes(), Calls{TableBox({c.entry})});
    }
}

// ---- texts and lines beyond the buffers ----

TEST_F(ScoreFileTest, LineLongerThanOneReadComesInPieces)
{
    // The first 4095 characters hold no space and are skipped; the rest is a line of
    // its own whose seal is not its entry's.
    std::string longLine = std::string(5000, 'x') + " 100 " + TestSeal(std::string(5000, 'x') + " 100");
    WriteTextFile(FILE_NAME, longLine + "\n" + SealedTestLine("bob 20"));
    ShowHighScores();
    // 5000 - 4095 = 905 x's are left for the second read. The seal behind them was made for all
    // 5000, so this piece is reported, and bob's line after it is read as usual.
    EXPECT_EQ(Boxes(), (Calls{BoxCall(ExpectedEditedText(std::string(5000 - 4095, 'x') + " 100"),
                                      BOX_SYSTEMMODAL),
                              TableBox({"bob 20"})}));
    EXPECT_EQ(ReadTextFile(FILE_NAME), SealedLines({"bob 20"}));
}

TEST_F(ScoreFileTest, EditedAndTableTextsLongerThanTheirBuffersAreShownWhole)
{
    // With the space, the seal and the line feed this comes to 4036 characters, so the line still
    // fits in one read and the box must show its entry uncut.
    std::string longEntry = std::string(4000, 'e') + " 5";
    std::vector<std::string> good;
    // Ten entries of 3004 characters make a table text of over 30000. Their scores rise from 100
    // to 109, so the reversed list further down is the order shown.
    for (int i = 0; i < 10; i++)
        good.push_back(std::string(3000, static_cast<char>('a' + i)) + " " + std::to_string(100 + i));
    std::string file = longEntry + " " + std::string(32, '0') + "\n";
    for (const std::string& entry : good)
        file += SealedTestLine(entry);
    WriteTextFile(FILE_NAME, file);
    ShowHighScores();
    std::reverse(good.begin(), good.end());
    EXPECT_EQ(Boxes(), (Calls{BoxCall(ExpectedEditedText(longEntry), BOX_SYSTEMMODAL), TableBox(good)}));
}

// Only 200 good entries are held; the best must survive wherever they stand in the file.
TEST_F(ScoreFileTest, ManyGoodLinesKeepTheBest)
{
    struct Case {
        const char* name;
        int count;
        bool ascending;
    };
    // With the best last, holding on to the first 200 lines would put p200 at the top in place of
    // p250. With the best first, letting late lines push out early ones would lose the top ten. A
    // thousand lines fill the store several times over.
    const Case cases[] = {{"250 best last", 250, true},
                          {"250 best first", 250, false},
                          {"1000 best last", 1000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.calls.clear();
        std::vector<std::string> file;
        for (int i = 1; i <= c.count; i++)
            file.push_back("p" + std::to_string(i) + " " + std::to_string(1000 + i));
        if (!c.ascending)
            std::reverse(file.begin(), file.end());
        WriteTextFile(FILE_NAME, SealedLines(file));
        ShowHighScores();
        std::vector<std::string> best;
        // For 250 lines this runs from "p250 1250" down to "p241 1241".
        for (int i = c.count; i > c.count - 10; i--)
            best.push_back("p" + std::to_string(i) + " " + std::to_string(1000 + i));
        EXPECT_EQ(Boxes(), Calls{TableBox(best)});
        EXPECT_EQ(ReadTextFile(FILE_NAME), SealedLines(best));
    }
}

// ---- the rewrite ----

TEST_F(ScoreFileTest, FailedReplaceKeepsTheOldFileAndSaysSo)
{
    // The lines are out of order and the last one would be dropped, so a rewrite that did reach
    // the file would change its bytes.
    std::string old = SealedLines({"ann 300", "bob 400"}) + "junk-without-space\n";
    WriteTextFile(FILE_NAME, old);
    std::string before = ReadRawFile(FILE_NAME);
    fake.moveFails = true;
    ShowHighScores();
    // The table is still shown from what was read; the failed rewrite is told only after it.
    EXPECT_EQ(Boxes(), (Calls{TableBox({"bob 400", "ann 300"}),
                              BoxCall(CANNOT_OPEN, BOX_SYSTEMMODAL)}));
    EXPECT_EQ(ReadRawFile(FILE_NAME), before);
    // The temporary file has to be cleared away even though it was never moved into place.
    EXPECT_EQ(FolderNames(), Calls{FILE_NAME});
}

TEST_F(ScoreFileTest, OwnTemporaryThatCannotBeWrittenKeepsTheOldFileAndSaysSo)
{
    WriteTextFile(FILE_NAME, SealedLines({"ann 300", "bob 400"}));
    std::string before = ReadRawFile(FILE_NAME);
    const std::string temporary = OwnTemporaryName(FILE_NAME);
    // A folder under the rewrite's own temporary name keeps that file from being opened for
    // writing.
    std::filesystem::create_directory(temporary);
    // Makes the folder non-empty, so a plain remove cannot clear it away, and shows afterwards
    // that nothing inside was touched.
    WriteTextFile(temporary + "/inside", "kept");
    ShowHighScores();
    EXPECT_EQ(Boxes(), (Calls{TableBox({"bob 400", "ann 300"}),
                              BoxCall(CANNOT_OPEN, BOX_SYSTEMMODAL)}));
    EXPECT_EQ(ReadRawFile(FILE_NAME), before);
    EXPECT_EQ(ReadRawFile(temporary + "/inside"), "kept");
}

// A temporary file of the old fixed name, left by a crash or an older build, does not
// stand in the way; the rewrite clears it away, while a folder of that name stays.
TEST_F(ScoreFileTest, StaleTemporaryFilesNeitherBlockTheRewriteNorStay)
{
    struct Case {
        const char* name;
        bool folder;
    };
    const Case cases[] = {{"a stale file", false}, {"a stale folder", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.calls.clear();
        const std::string stale = FILE_NAME + ".new";
        // Clears what the case before left, so that a file and a folder never compete for the
        // name.
        std::filesystem::remove_all(stale);
        if (c.folder)
            std::filesystem::create_directory(stale);
        else
            WriteTextFile(stale, "stale");
        WriteTextFile(FILE_NAME, SealedLines({"ann 300", "bob 400"}));
        // Appending and showing both run with the leftover in place, as neither may stumble over
        // it.
        AppendHighScore("cid", "500");
        ShowHighScores();
        EXPECT_EQ(Boxes(), Calls{TableBox({"cid 500", "bob 400", "ann 300"})});
        EXPECT_EQ(ReadTextFile(FILE_NAME), SealedLines({"cid 500", "bob 400", "ann 300"}));
        EXPECT_EQ(FolderNames(), c.folder ? (Calls{FILE_NAME, stale}) : Calls{FILE_NAME});
        EXPECT_EQ(c.folder, std::filesystem::is_directory(stale));
    }
}

TEST_F(ScoreFileTest, RewriteLeavesNoTemporaryFileBehind)
{
    WriteTextFile(FILE_NAME, SealedLines({"ann 300"}));
    ShowHighScores();
    EXPECT_EQ(FolderNames(), Calls{FILE_NAME});
    EXPECT_EQ(ReadTextFile(FILE_NAME), SealedLines({"ann 300"}));
}

// ---- damaged files: bounded reading and a bounded number of boxes ----

TEST_F(ScoreFileTest, AfterThreeEditedLinesOneBoxCountsTheRest)
{
    struct Case {
        const char* name;
        int edited;
        Calls moreBox;
    };
    // Three boxes name an entry each and the next one counts the remainder: 4 - 3 = 1 takes the
    // singular "score", 1000 - 3 = 997 the plural.
    const Case cases[] = {
        {"three", 3, {}},
        {"four", 4,
         {"Wait a minute! Someone has edited 1 more score.\n\nI have therefore removed them."}},
        {"a thousand", 1000,
         {"Wait a minute! Someone has edited 997 more scores.\n\nI have therefore removed them."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.calls.clear();
        std::string file = SealedTestLine("ann 300");
        // The 32 A's have the length of a seal, so each line is reported as edited and not passed
        // over as one without an entry.
        for (int i = 0; i < c.edited; i++)
            file += "e" + std::to_string(i) + " 9 " + std::string(32, 'A') + "\n";
        // A good line stands on each side of the edited ones. That bob 400 reaches the table shows
        // that reading goes on to the end after the boxes have stopped naming entries.
        WriteTextFile(FILE_NAME, file + SealedTestLine("bob 400"));
        ShowHighScores();
        Calls boxes = {BoxCall(ExpectedEditedText("e0 9"), BOX_SYSTEMMODAL),
                       BoxCall(ExpectedEditedText("e1 9"), BOX_SYSTEMMODAL),
                       BoxCall(ExpectedEditedText("e2 9"), BOX_SYSTEMMODAL)};
        for (const std::string& text : c.moreBox)
            boxes.push_back(BoxCall(text, BOX_SYSTEMMODAL));
        boxes.push_back(TableBox({"bob 400", "ann 300"}));
        EXPECT_EQ(Boxes(), boxes);
        EXPECT_EQ(ReadTextFile(FILE_NAME), SealedLines({"bob 400", "ann 300"}));
    }
}

// No table of at most 200 entries, each one read, is larger; the file is kept as it is.
TEST_F(ScoreFileTest, AFileLargerThanAnyTableIsReportedOnceAndKept)
{
    const std::string tooLarge = BoxCall("The HiScore file is damaged: it is far larger than any "
                                         "table of scores.\n\nI have left it as it is.",
                                         BOX_SYSTEMMODAL);
    const std::string good = SealedTestLine("ann 300");
    // The limit itself is still accepted; one byte more is the first size refused.
    for (size_t size : {MAX_SCORE_FILE_SIZE, MAX_SCORE_FILE_SIZE + 1, 3 * MAX_SCORE_FILE_SIZE}) {
        SCOPED_TRACE(size);
        fake.calls.clear();
        // The two good lines take 2 * good.size() and the line feed takes 1, so the x's fill the
        // file to exactly size bytes.
        std::string file = good + std::string(size - 2 * good.size() - 1, 'x') + "\n" + good;
        WriteRawFile(FILE_NAME, file);
        ShowHighScores();
        if (size <= MAX_SCORE_FILE_SIZE) {
            // The x's come in pieces without a space and are passed over in silence. Two equal
            // entries both stay, as duplicates are not merged.
            EXPECT_EQ(Boxes(), Calls{TableBox({"ann 300", "ann 300"})});
        } else {
            EXPECT_EQ(Boxes(), Calls{tooLarge});
            EXPECT_EQ(ReadRawFile(FILE_NAME), file);
        }
        // Refusing the file ends the showing early, and that way out has to restore the pause as
        // well.
        EXPECT_EQ(paused, 0);
    }
}

// Closing the game from the modal loop of one box ends the boxes: none opens after it.
TEST_F(ScoreFileTest, NoBoxOpensOnceTheGameIsEnding)
{
    // Five edited lines would normally bring three named boxes, one that counts 2 more, and the
    // table.
    std::string file;
    for (int i = 0; i < 5; i++)
        file += "e" + std::to_string(i) + " 9 " + std::string(32, 'A') + "\n";
    WriteTextFile(FILE_NAME, file + SealedTestLine("ann 300"));
    // Set while the first box is open, so each later box has to check the flag anew; one check at
    // the start would miss it.
    fake.whileBoxOpen = [] { gameEnding = true; };
    ShowHighScores();
    EXPECT_EQ(Boxes(), Calls{BoxCall(ExpectedEditedText("e0 9"), BOX_SYSTEMMODAL)});
    // Ending the game stops the boxes only. The edited lines are still removed and the good one is
    // kept.
    EXPECT_EQ(ReadTextFile(FILE_NAME), SealedLines({"ann 300"}));

    // A result that comes in after the close is still kept, in silence; a failure too.
    fake.calls.clear();
    AppendHighScore("late", "700");
    ShowHighScores();
    // The folder does not exist, so the append cannot create its file, and the failure must stay
    // silent too.
    std::snprintf(szScoreFile, sizeof szScoreFile, "%s", "no-such-folder/hiscores.dat");
    AppendHighScore("lost", "800");
    ShowHighScores();
    EXPECT_EQ(Boxes(), Calls{});
    // Reads the first score file and not the one szScoreFile now names. The late result was
    // appended and then sorted to the top by the showing after it.
    EXPECT_EQ(ReadTextFile(FILE_NAME), SealedLines({"late 700", "ann 300"}));
}

// A box's modal loop keeps the game going; a result recorded meanwhile must survive the
// rewrite of the table that was read before it came.
TEST_F(ScoreFileTest, ResultAppendedWhileABoxIsOpenSurvives)
{
    struct Case {
        const char* name;
        bool showAgain;
        bool edited;
    };
    // The result can arrive under the table box or under an edited box before it, and a second
    // showing inside the first may itself rewrite the file that the outer one is about to rewrite.
    const Case cases[] = {{"append under the table box", false, false},
                          {"append and show under the table box", true, false},
                          {"append under an edited box", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.calls.clear();
        std::string file = SealedLines({"ann 300", "bob 400"});
        if (c.edited)
            file += "eve 999 " + std::string(32, 'A') + "\n";
        WriteTextFile(FILE_NAME, file);
        bool showAgain = c.showAgain;
        fake.whileBoxOpen = [showAgain] {
            AppendHighScore("late", "700");
            if (showAgain)
                ShowHighScores();
        };
        ShowHighScores();
        std::string after = ReadTextFile(FILE_NAME);
        // Looks only for the line itself, because its place is left open at this point; the
        // showing below settles the order.
        EXPECT_NE(after.find(SealedTestLine("late 700")), std::string::npos) << after;
        fake.calls.clear();
        ShowHighScores();
        // A single "late 700" is expected, so the rewrite must not lose the new line, nor write it
        // twice. No box for eve appears either, as her line went with the first showing.
        EXPECT_EQ(Boxes(), Calls{TableBox({"late 700", "bob 400", "ann 300"})});
    }
}

// ---- the keys stay inside ----

TEST(TestKeys, HaveTheShapesOfTheProgramsKeys)
{
    // The suffix pieces have 25 + 29 + 31 = 85 characters, together as many as the prefix.
    EXPECT_EQ(std::strlen(TEST_SEAL_PREFIX), 85u);
    EXPECT_EQ(std::strlen(TEST_SUFFIX_PIECES[0]), 25u);
    EXPECT_EQ(std::strlen(TEST_SUFFIX_PIECES[1]), 29u);
    EXPECT_EQ(std::strlen(TEST_SUFFIX_PIECES[2]), 31u);
}

TEST_F(ScoreFileTest, KeyTextsNeverLeaveTheProgram)
{
    std::string forged = SealedTestLine("bob 200");
    forged.replace(forged.find("200"), 3, "900");
    WriteTextFile(FILE_NAME, SealedLines({"ann 300"}) + forged);
    AppendHighScore("cid", "150");
    ShowHighScores();
    // The showings bring up the edited box, the table, the failed replacement and the invitation
    // in turn, so that the texts of all these ways are searched.
    fake.moveFails = true;
    ShowHighScores();
    std::remove(FILE_NAME.c_str());
    ShowHighScores();

    std::string everything = ReadRawFile(FILE_NAME);
    // Takes in every recorded platform call and not only the boxes.
    for (const std::string& call : fake.calls)
        everything += call;
    // A search through no text at all would find no key and pass for nothing.
    ASSERT_FALSE(fake.calls.empty());
    // The 12-character beginnings catch a key that got out only in part, which a search for the
    // whole key would miss.
    const std::vector<std::string> keys = {TEST_SEAL_PREFIX, TEST_SUFFIX_PIECES[0],
                                           TEST_SUFFIX_PIECES[1], TEST_SUFFIX_PIECES[2],
                                           std::string(TEST_SEAL_PREFIX).substr(0, 12),
                                           std::string(TEST_SUFFIX_PIECES[1]).substr(0, 12)};
    for (const std::string& key : keys)
        EXPECT_EQ(everything.find(key), std::string::npos) << key;
}

// ---- player name ----

TEST_F(ScoreFileTest, PlayerNameComesFromTheLogin)
{
    struct Case {
        const char* name;
        std::string login;
        bool fails;
        std::string expected;
    };
    // 99 characters is the longest login taken. A longer one is not cut but replaced by the
    // fallback name, as if the login had failed.
    const Case cases[] = {
        {"ordinary", "tester", false, "tester"},
        {"99 characters fit", std::string(99, 'l'), false, std::string(99, 'l')},
        {"100 characters do not", std::string(100, 'l'), false, "Unknown Name"},
        {"no login", "tester", true, "Unknown Name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.loginName = c.login;
        fake.loginFails = c.fails;
        char buffer[USER_NAME_SIZE];
        // The filling makes any write to the buffer visible, and the NUL in the last place lets it
        // be read as a string even when nothing was written.
        std::memset(buffer, '#', sizeof buffer);
        buffer[USER_NAME_SIZE - 1] = '\0';
        const char* name = GetPlayerName(buffer);
        EXPECT_EQ(std::string(name), c.expected);
        if (c.expected == "Unknown Name") {
            // The fallback name is not in the caller's buffer, which stays untouched, so callers
            // have to use the returned pointer.
            EXPECT_NE(name, buffer);
            EXPECT_EQ(std::string(buffer), std::string(USER_NAME_SIZE - 1, '#'));
        } else {
            EXPECT_EQ(name, buffer);
            // A login that is accepted is also kept in this global, beside the caller's buffer.
            EXPECT_EQ(std::string(acUserName), c.login);
        }
    }
}
