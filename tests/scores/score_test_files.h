// Test-only seal keys, sealed lines, score-file helpers and a scratch folder per test.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// 85 letters and digits, and 25 + 29 + 31 characters with one punctuation mark: the
// shapes of the program's own keys, with values used only by the tests.
extern const char TEST_SEAL_PREFIX[];
extern const char* const TEST_SUFFIX_PIECES[3];

// Puts the test keys into the application globals.
void InstallTestKeys();

// entry, space, seal, line feed: the line the store writes.
std::string SealedTestLine(const std::string& entry);
std::string TestSeal(const std::string& entry);

// The whole file with its line ends as the program sees them (CR LF read as LF); "" if
// absent.
std::string ReadTextFile(const std::string& name);
// Bytes exactly as on disk.
std::string ReadRawFile(const std::string& name);
bool FileExists(const std::string& name);
// Written in text mode: LF becomes CR LF on Windows, as an editor there would save it.
void WriteTextFile(const std::string& name, const std::string& text);
// Bytes exactly as given.
void WriteRawFile(const std::string& name, const std::string& bytes);
// The name of the temporary file this process writes a new table to.
std::string OwnTemporaryName(const std::string& scoreFile);
// The names in the current folder, sorted.
std::vector<std::string> FolderNames();

// "box <title>|<text>|<style in hex>" as the recording fake writes it.
std::string BoxCall(const std::string& text, unsigned style);

// A fresh empty folder made the current one for the life of the object, so the score
// file's bare name lands in it; removed with everything in it afterwards.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return folder; }

private:
    std::filesystem::path previousFolder;
    std::filesystem::path folder;
};
