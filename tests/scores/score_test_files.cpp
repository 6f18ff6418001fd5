// Test keys, sealed lines, file helpers and scratch folders for the score-file tests.
#include "tests/scores/score_test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sstream>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

#include "core/app_globals.h"
#include "scores/md5.h"

// Prepares score files for tests and reads back what the store left of them. InstallTestKeys puts
// the keys into the globals the application reads, while TestSeal builds its seal from the same
// constants, so lines written by a test and by the store agree. File names are used as given, so a
// bare name lands in whichever folder ScratchFolder has made current. That folder is state of the
// whole process, so a ScratchFolder must exist before the first file is touched.
const char TEST_SEAL_PREFIX[] =
    "T3stPrefixQ8w2Z7k4M1n9B6v5C3x0L2j8H4g7F1d6S9a3P5o2I8u4Y7t1R6e9W3q5E8r2T6y4U1i7O9p3A5s";
const char* const TEST_SUFFIX_PIECES[3] = {
    "t3stSuffixA7b2C9d4E1f6G8h",
    "J5k3L7m1N9o4P2q8R6s0T3u5V7w-x",
    "Y2z8A4b6C1d3E5f7G9h0I2j4K6l8M0n",
};

namespace {

// Static because sealSuffix keeps pointing here after InstallTestKeys returns.
char testSuffix[SEAL_SUFFIX_SIZE];

// An absent file and an empty one both give "", so callers that must tell them apart need
// FileExists.
std::string Slurp(const std::string& name, const char* mode)
{
    FILE* file = std::fopen(name.c_str(), mode);
    if (file == nullptr)
        return "";
    std::string text;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, got);
    std::fclose(file);
    return text;
}

} // namespace

void InstallTestKeys()
{
    std::snprintf(szSealPrefix, sizeof szSealPrefix, "%s", TEST_SEAL_PREFIX);
    std::snprintf(testSuffix, sizeof testSuffix, "%s%s%s", TEST_SUFFIX_PIECES[0],
                  TEST_SUFFIX_PIECES[1], TEST_SUFFIX_PIECES[2]);
    sealSuffix = testSuffix;
}

std::string TestSeal(const std::string& entry)
{
    // Joined from the pieces instead of read from testSuffix, so a process that never calls
    // InstallTestKeys can still compute seals.
    std::string suffix = std::string(TEST_SUFFIX_PIECES[0]) + TEST_SUFFIX_PIECES[1] +
                         TEST_SUFFIX_PIECES[2];
    return SealText((TEST_SEAL_PREFIX + entry + suffix).c_str());
}

std::string SealedTestLine(const std::string& entry)
{
    return entry + " " + TestSeal(entry) + "\n";
}

std::string ReadTextFile(const std::string& name)
{
    std::string raw = Slurp(name, "rb");
    std::string text;
    // Drops a CR only directly before an LF: "a\r\r\nb" becomes "a\r\nb", and a lone or final CR
    // stays.
    for (size_t i = 0; i < raw.size(); i++)
        if (raw[i] != '\r' || i + 1 == raw.size() || raw[i + 1] != '\n')
            text += raw[i];
    return text;
}

std::string ReadRawFile(const std::string& name)
{
    return Slurp(name, "rb");
}

bool FileExists(const std::string& name)
{
    return std::filesystem::exists(name);
}

namespace {

void WriteFile(const std::string& name, const std::string& text, const char* mode)
{
    FILE* file = std::fopen(name.c_str(), mode);
    // ASSERT_NE returns from this helper only; the calling test runs on, marked as failed.
    ASSERT_NE(file, nullptr) << name;
    EXPECT_EQ(std::fwrite(text.data(), 1, text.size(), file), text.size());
    std::fclose(file);
}

} // namespace

void WriteTextFile(const std::string& name, const std::string& text)
{
    WriteFile(name, text, "w");
}

void WriteRawFile(const std::string& name, const std::string& bytes)
{
    WriteFile(name, bytes, "wb");
}

std::string OwnTemporaryName(const std::string& scoreFile)
{
#ifdef _WIN32
    int processId = _getpid();
#else
    int processId = static_cast<int>(getpid());
#endif
    // For process 123, "hiscores.dat" gives "hiscores.dat.123.new".
    return scoreFile + "." + std::to_string(processId) + ".new";
}

std::vector<std::string> FolderNames()
{
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(std::filesystem::current_path()))
        names.push_back(item.path().filename().string());
    // Directory iteration has no specified order, so sorting makes lists comparable.
    std::sort(names.begin(), names.end());
    return names;
}

std::string BoxCall(const std::string& text, unsigned style)
{
    char styleText[16];
    // Uppercase hex without a prefix: style 4096 gives "1000".
    std::snprintf(styleText, sizeof styleText, "%X", style);
    return "box Quadrune|" + text + "|" + styleText;
}

ScratchFolder::ScratchFolder()
{
    std::ostringstream name;
    name << "quadrune-scores-";
    if (const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info())
        name << info->test_suite_name() << "-" << info->name() << "-";
    name << std::chrono::steady_clock::now().time_since_epoch().count();
    std::string folderName = name.str();
    // Parameterized test names contain slashes, which would otherwise create nested folders, and
    // only the innermost would be removed.
    for (char& c : folderName)
        if (c == '/')
            c = '_';
    previousFolder = std::filesystem::current_path();
    folder = std::filesystem::temp_directory_path() / folderName;
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ignored;
    // Leaves the folder before deleting it, since Windows refuses to remove a current directory.
    // The error codes keep the destructor from throwing.
    std::filesystem::current_path(previousFolder, ignored);
    std::filesystem::remove_all(folder, ignored);
}
