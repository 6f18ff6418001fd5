// The installer's round trip on the Wine desktop: a silent install into the user's profile, the
// installed game in the tray, starting at sign-in when asked, and an uninstall that takes away
// exactly what was installed.
#include <gtest/gtest.h>

#include <windows.h>

#include <shlobj.h>
#include <shobjidl.h>
#include <tlhelp32.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "windows/shell.h"
#include "tests/windows/e2e/driver.h"
#include "tests/support/whole_file.h"

#ifndef QUADRUNE_SETUP_PATH
#error "QUADRUNE_SETUP_PATH: the installer relative to the test's folder"
#endif
#ifndef QUADRUNE_SOURCE_DIR
#error "QUADRUNE_SOURCE_DIR: the source tree as Wine sees it"
#endif
#ifndef QUADRUNE_VERSION_TEXT
#error "QUADRUNE_VERSION_TEXT: the project version"
#endif

namespace {

// CloseEveryGame finds windows by this class alone, and StubbornCopy registers it in the test
// process, so both depend on it matching the class the game itself uses.
constexpr char GAME_CLASS[] = "QUADRUNE";
constexpr char GAME_TITLE[] = "Quadrune";
// The same path is used under two roots: the entry must appear under HKEY_CURRENT_USER, and must
// not appear under HKEY_LOCAL_MACHINE.
constexpr char UNINSTALL_KEY[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quadrune";
constexpr char UNINSTALLER[] = "uninstall.exe";
// Kept out of InstalledNames() because the installer does not ship it. The fixture therefore
// deletes it separately, or the install folder could not be removed.
constexpr char SCORE_FILE[] = "hiscores.dat";

// Bounded waits, in milliseconds.
constexpr DWORD SETUP_WAIT = 60000;
constexpr DWORD START_WAIT = 10000;
constexpr DWORD FIRST_PICTURE_WAIT = 3000;
constexpr DWORD EXIT_WAIT = 5000;
constexpr DWORD POLL_MS = 50;

// NSIS's exit code when the script itself gives up.
constexpr DWORD SETUP_ABORTED = 2;

// ---- places ----

std::string KnownFolder(int csidl)
{
    char path[MAX_PATH] = "";
    SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
    return path;
}

// Has no trailing backslash; Installed() adds the separator. The folder lies in the local part of
// the user's profile, so no other account sees it.
std::string InstallFolder()
{
    return KnownFolder(CSIDL_LOCAL_APPDATA) + "\\Programs\\Quadrune";
}

std::string Installed(const std::string& name)
{
    return InstallFolder() + "\\" + name;
}

std::string ShortcutPath()
{
    return KnownFolder(CSIDL_PROGRAMS) + "\\Quadrune.lnk";
}

// Has the same file name as the Start-menu shortcut but sits in the current user's Startup folder.
// The folder for all users is a different CSIDL, checked on its own in the startup test.
std::string StartupShortcutPath()
{
    return KnownFolder(CSIDL_STARTUP) + "\\Quadrune.lnk";
}

// Lets paths be compared without regard to case, as Windows treats them. The cast to unsigned char
// is needed because tolower is undefined for negative values, which a plain char above 127 can be.
std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// ---- files ----

bool Exists(const std::string& path)
{
    // Folders have attributes too, so this answers for the install folder as well as for files and
    // shortcuts.
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

unsigned long long SizeOf(const std::string& path)
{
    // A file that cannot be queried counts as 0 bytes, the same as an empty one. The high half is
    // widened before the shift, since shifting a 32-bit value by 32 is undefined: high 1 and low 0
    // give 4294967296.
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return 0;
    return (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// The names in a folder, sorted; empty when the folder does not exist.
std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA found{};
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    // FindFirstFileA has already delivered one entry, so the body must run before the first
    // FindNextFileA or that entry would be lost.
    do {
        std::string name = found.cFileName;
        if (name != "." && name != "..")
            names.push_back(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    // The search returns names in whatever order the file system has them. Sorting makes the list
    // comparable with InstalledNames(), which is sorted the same way.
    std::sort(names.begin(), names.end());
    return names;
}

// A shortcut's target and working folder, read back through IShellLink; false when it
// cannot be loaded.
bool ReadShortcut(const std::string& shortcut, std::string* target, std::string* folder)
{
    // A successful call, even one reporting that COM was already initialised on this thread, must
    // be matched by one CoUninitialize. From here on there is therefore no early return.
    if (FAILED(CoInitialize(nullptr)))
        return false;
    bool loaded = false;
    IShellLinkA* link = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                   reinterpret_cast<void**>(&link)))) {
        // One shell link object is used through two interfaces: IPersistFile loads the .lnk file,
        // then IShellLinkA gives out what was loaded.
        IPersistFile* file = nullptr;
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
            wchar_t path[MAX_PATH] = L"";
            MultiByteToWideChar(CP_ACP, 0, shortcut.c_str(), -1, path, MAX_PATH);
            char targetPath[MAX_PATH] = "";
            char workingFolder[MAX_PATH] = "";
            // The chain stops at the first failure, leaving the later buffers as empty strings.
            // The outputs are still assigned then, so callers go by the return value and not by
            // the text.
            loaded = SUCCEEDED(file->Load(path, STGM_READ)) &&
                     SUCCEEDED(link->GetPath(targetPath, MAX_PATH, nullptr, 0)) &&
                     SUCCEEDED(link->GetWorkingDirectory(workingFolder, MAX_PATH));
            *target = targetPath;
            *folder = workingFolder;
            file->Release();
        }
        // Both interfaces are released before CoUninitialize, because COM objects must not be used
        // once COM is shut down on the thread.
        link->Release();
    }
    CoUninitialize();
    return loaded;
}

// ---- registry ----

bool ReadText(HKEY root, const char* key, const char* name, std::string* value)
{
    // RRF_RT_REG_SZ rejects values of another type, and RegGetValueA guarantees the terminating
    // zero that the assignment to a string relies on. Text that does not fit in 1024 bytes is
    // reported as a failure, not cut short.
    char buffer[1024] = "";
    DWORD size = sizeof buffer;
    if (RegGetValueA(root, key, name, RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS)
        return false;
    *value = buffer;
    return true;
}

// A value of a type other than REG_DWORD fails here, so a number stored as text would not pass the
// uninstall entry's checks.
bool ReadNumber(HKEY root, const char* key, const char* name, DWORD* value)
{
    DWORD size = sizeof *value;
    return RegGetValueA(root, key, name, RRF_RT_REG_DWORD, nullptr, value, &size) == ERROR_SUCCESS;
}

// `view` is added to the access rights: KEY_WOW64_64KEY or KEY_WOW64_32KEY picks one side of the
// registry, and 0 leaves the process's own default.
bool KeyExists(HKEY root, const char* key, REGSAM view)
{
    HKEY opened = nullptr;
    if (RegOpenKeyExA(root, key, 0, KEY_READ | view, &opened) != ERROR_SUCCESS)
        return false;
    RegCloseKey(opened);
    return true;
}

// ---- processes ----

struct RunResult {
    std::string problem;     // why it could not be run and watched; empty when it was
    bool finished = false;   // the program and everything it started have ended
    DWORD exitCode = 0;      // the program's own
};

// Runs a command line and waits, bounded, for it and every process it starts: an NSIS
// uninstaller hands its work to a copy of itself in the temporary folder and returns at
// once. A job counts them all.
RunResult RunToTheEnd(const std::string& commandLine, DWORD timeoutMs)
{
    RunResult result;
    HANDLE job = CreateJobObjectA(nullptr, nullptr);
    if (job == nullptr) {
        result.problem = "no job object: error " + std::to_string(GetLastError());
        return result;
    }
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    // CreateProcessA takes a writable command line, so it gets a copy and `commandLine` stays
    // intact for the messages.
    std::string line = commandLine;
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr,
                        &startup, &info)) {
        result.problem = "cannot start " + commandLine + ": error " + std::to_string(GetLastError());
        CloseHandle(job);
        return result;
    }
    // Started suspended, so that nothing it starts escapes the job.
    if (!AssignProcessToJobObject(job, info.hProcess)) {
        result.problem = "cannot watch " + commandLine + ": error " + std::to_string(GetLastError());
        // The program is ended while still suspended, so none of its own code has run. The problem
        // text set above also keeps the wait loop from being entered, and the handles are closed
        // on the common path below.
        TerminateProcess(info.hProcess, 1);
    }
    ResumeThread(info.hThread);
    CloseHandle(info.hThread);

    const uint32_t start = Now();
    while (result.problem.empty()) {
        JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
        QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &accounting, sizeof accounting,
                                  nullptr);
        // Both conditions are needed: the job's count covers the processes the program started,
        // and the zero-length wait confirms that the program itself has ended and its exit code is
        // final.
        if (accounting.ActiveProcesses == 0 && WaitForSingleObject(info.hProcess, 0) == WAIT_OBJECT_0) {
            result.finished = true;
            break;
        }
        // On a timeout `finished` stays false. The exit code read below is then STILL_ACTIVE if
        // the program is still running, which is why callers check `problem` and `finished` before
        // they look at `exitCode`.
        if (Now() - start >= timeoutMs)
            break;
        Pause(POLL_MS);
    }
    GetExitCodeProcess(info.hProcess, &result.exitCode);
    CloseHandle(info.hProcess);
    CloseHandle(job);
    return result;
}

// Every module path the process has loaded, in lower case.
std::vector<std::string> LoadedModules(DWORD processId)
{
    std::vector<std::string> modules;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, processId);
    if (snapshot == INVALID_HANDLE_VALUE)
        return modules;
    MODULEENTRY32 entry{};
    // Module32First fails unless the structure's size is filled in first. A failed snapshot or
    // first call gives an empty list, which the tests then report as a library that was not
    // loaded.
    entry.dwSize = sizeof entry;
    for (BOOL more = Module32First(snapshot, &entry); more; more = Module32Next(snapshot, &entry))
        modules.push_back(Lower(entry.szExePath));
    CloseHandle(snapshot);
    return modules;
}

// The host's own name of a path of the Wine prefix; "" outside Wine.
std::string HostPath(const std::string& path)
{
    using UnixName = char*(CDECL*)(const WCHAR*);
    // Wine's kernel32 exports this function and Windows' own does not, so a null pointer here is
    // how the code tells that it runs outside Wine.
    const auto unixName =
        reinterpret_cast<UnixName>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name"));
    const std::wstring wide(path.begin(), path.end());
    char* name = unixName != nullptr ? unixName(wide.c_str()) : nullptr;
    if (name == nullptr)
        return "";
    std::string result = name;
    // Wine allocates the name on the process heap and leaves it to the caller to free, so it is
    // copied into the string first.
    HeapFree(GetProcessHeap(), 0, name);
    return result;
}

// Runs a program of the host, which Wine starts for a path of its own, and waits until
// `done` holds: Wine gives no handle that waits for a host program.
bool RunOnHost(const char* program, std::string commandLine, const std::function<bool()>& done)
{
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessA(program, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        return false;
    // The handles are of no use for waiting, so they are closed at once and the loop polls the
    // effect of the command instead.
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    const uint32_t start = Now();
    while (!done() && Now() - start < START_WAIT)
        Pause(POLL_MS);
    // Asked once more after the loop, so an effect that appears just as the time runs out still
    // counts as success.
    return done();
}

// A symbolic link at `link` to `target`, and its removal. Wine's CreateSymbolicLink makes
// none, so the link is the host's own, made by its ln.
bool MakeLink(const std::string& link, const std::string& target)
{
    // An empty host name means there is no Wine underneath, and the link is then made with the
    // Windows call.
    const std::string hostLink = HostPath(link);
    const std::string hostTarget = HostPath(target);
    if (hostLink.empty() || hostTarget.empty())
        return CreateSymbolicLinkA(link.c_str(), target.c_str(), 0) != FALSE;
    // Wine maps drive Z: to the host's root by default, so this is the host's /bin/ln. The option
    // f replaces a link left behind by an earlier run, and n keeps an existing link from being
    // followed.
    return RunOnHost("Z:\\bin\\ln", "ln -sfn \"" + hostTarget + "\" \"" + hostLink + "\"",
                     [&link] { return Exists(link); });
}

// Takes away the link and leaves the file it leads to. Nothing is returned; the test notices a
// link that stayed when its folder cannot be removed.
void RemoveLink(const std::string& link)
{
    const std::string hostLink = HostPath(link);
    if (hostLink.empty())
        DeleteFileA(link.c_str());
    else
        RunOnHost("Z:\\bin\\rm", "rm -f \"" + hostLink + "\"", [&link] { return !Exists(link); });
}

// Closes every game window of the session by its exit command and waits for them to go.
void CloseEveryGame()
{
    // One time limit is shared by all windows, not granted to each. A window that is still there
    // after a pause is sent the command again, and posting rather than sending means that a hung
    // window cannot block this loop.
    const uint32_t start = Now();
    HWND window = nullptr;
    while ((window = FindWindowA(GAME_CLASS, nullptr)) != nullptr && Now() - start < EXIT_WAIT) {
        PostMessageA(window, WM_COMMAND, CMD_EXIT, 0);
        Pause(POLL_MS);
    }
}

// ---- a copy that does not close ----

// A window of the game's class that hears the exit command and stays, as a copy of the
// game that hangs in its shutdown would; its own thread answers messages all the while.
class StubbornCopy {
public:
    StubbornCopy()
    {
        // The thread starts in the constructor's body, not in the initialiser list, because it
        // uses `lock`, `ready` and `done`, which are declared after it and would not exist yet.
        thread = std::thread(&StubbornCopy::Run, this);
        std::unique_lock<std::mutex> guard(lock);
        // Waits until the thread has published its result, so Window() is valid as soon as the
        // object exists. A failed creation also sets `done`; the constructor then returns with a
        // null window instead of waiting for ever, and the test checks for that.
        ready.wait(guard, [this] { return done; });
    }
    StubbornCopy(const StubbornCopy&) = delete;
    StubbornCopy& operator=(const StubbornCopy&) = delete;
    ~StubbornCopy()
    {
        // A window can be destroyed only by the thread that made it, so it is asked by message:
        // the default handling of WM_CLOSE destroys it, WM_DESTROY posts the quit message, and the
        // loop in Run() ends. Without this the join would never return.
        if (window != nullptr)
            PostMessageA(window, WM_CLOSE, 0, 0);
        thread.join();
    }

    // Read without the lock: the handle is written once, before the constructor returns. It keeps
    // its value after the window is gone, so use IsWindow to ask whether the window still exists.
    HWND Window() const { return window; }
    int ExitCommandsHeard() const { return exitCommands; }

private:
    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        // Null for messages that arrive while CreateWindowA is still running, because the pointer
        // is stored only afterwards. They fall through to the default handling.
        auto* self = reinterpret_cast<StubbornCopy*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
        if (message == WM_COMMAND && LOWORD(wParam) == CMD_EXIT && self != nullptr) {
            // The command is counted and swallowed: returning 0 without destroying anything is
            // what makes the copy stay.
            ++self->exitCommands;
            return 0;
        }
        if (message == WM_DESTROY) {
            PostQuitMessage(0);
            return 0;
        }
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }

    // The window is created here, not in the constructor, because Windows delivers a window's
    // messages to the thread that created it, and this thread runs the message loop.
    void Run()
    {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = Procedure;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = GAME_CLASS;
        ATOM registered = RegisterClassA(&windowClass);
        HWND made = registered == 0 ? nullptr
                                    : CreateWindowA(GAME_CLASS, GAME_TITLE, WS_OVERLAPPEDWINDOW, 0, 0, 0, 0,
                                                    nullptr, nullptr, windowClass.hInstance, nullptr);
        // Stored before the window is published below, so a command sent after the constructor has
        // returned finds its object and is counted.
        if (made != nullptr)
            SetWindowLongPtrA(made, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        {
            std::lock_guard<std::mutex> guard(lock);
            window = made;
            done = true;
            ready.notify_all();
        }
        MSG message;
        // Skipped when there is no window, as no quit message would ever come and GetMessageA
        // would block. Comparing with 0 also ends the loop on the error result -1.
        while (made != nullptr && GetMessageA(&message, nullptr, 0, 0) > 0)
            DispatchMessageA(&message);
        // The loop has ended and the window is gone, so the class can be removed and a later copy
        // in this process can register the same name.
        if (registered != 0)
            UnregisterClassA(GAME_CLASS, windowClass.hInstance);
    }

    std::thread thread;
    std::mutex lock;
    std::condition_variable ready;
    bool done = false;
    HWND window = nullptr;
    // Atomic because the window's thread counts while the test's thread reads.
    std::atomic<int> exitCommands{0};
};

// ---- the fixture ----

// What the installer puts in its folder, and where each came from.
struct ShippedFile {
    const char* name;
    std::string source;
};

// The one list behind the content comparison, the expected folder listing, the size check and the
// fixture's clean-up: a file added to the installer needs a line here. The uninstaller is absent
// because there is no source file to compare it with; InstalledNames() adds it.
std::vector<ShippedFile> ShippedFiles()
{
    const std::string bin = ParentFolder(GameProgram());
    const std::string sources = QUADRUNE_SOURCE_DIR;
    return {{"quadrune.exe", bin + "\\quadrune.exe"},
            {"mh.dll", bin + "\\mh.dll"},
            {"README.txt", sources + "/windows/installer/README.txt"},
            {"LICENSE", sources + "/LICENSE"}};
}

std::vector<std::string> InstalledNames()
{
    std::vector<std::string> names{UNINSTALLER};
    for (const ShippedFile& file : ShippedFiles())
        names.push_back(file.name);
    std::sort(names.begin(), names.end());
    return names;
}

class Installer : public ::testing::Test {
protected:
    GameProcess game;

    // Cleans before the test as well as after it, since an interrupted earlier run may have left
    // files behind. The tray slot must be blank too, or another icon could be taken for the game's
    // picture.
    void SetUp() override
    {
        RemoveEverything();
        ASSERT_FALSE(Exists(InstallFolder())) << "cannot clear " << InstallFolder();
        SlotPicture slot;
        ASSERT_TRUE(WaitForPicture(IsBlank, START_WAIT, &slot))
            << "the first tray slot is taken by another icon:" << Describe(slot);
    }

    void TearDown() override
    {
        game.Stop();
        RemoveEverything();
    }

    // The fixture's own clean-up, independent of the uninstaller under test.
    static void RemoveEverything()
    {
        // Running games are closed first, because Windows does not delete a program file or
        // library that is in use.
        CloseEveryGame();
        for (const std::string& name : InstalledNames())
            DeleteFileA(Installed(name).c_str());
        DeleteFileA(Installed(SCORE_FILE).c_str());
        // Removes the folder only if it is empty, so a file not named above makes it stay, and the
        // next SetUp() reports that it cannot be cleared.
        RemoveDirectoryA(InstallFolder().c_str());
        DeleteFileA(ShortcutPath().c_str());
        DeleteFileA(StartupShortcutPath().c_str());
        RegDeleteTreeA(HKEY_CURRENT_USER, UNINSTALL_KEY);
        // Never written by a sound installer: cleared so that a check finds only this run's.
        for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY})
            RegDeleteKeyExA(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, view, 0);
    }

    // `options` follow /S on setup's command line.
    static RunResult RunSetup(const std::string& options = "")
    {
        // `options` must bring its own leading space: " /STARTUP" gives a command line ending in
        // /S /STARTUP. The quotes keep a path with spaces in one piece.
        return RunToTheEnd("\"" + BesideDriver(QUADRUNE_SETUP_PATH) + "\" /S" + options, SETUP_WAIT);
    }

    // A failed ASSERT leaves only this helper, not the test that called it. Each caller therefore
    // checks HasFatalFailure() before it goes on; the same holds for Uninstall() and
    // StartInstalledGame().
    static void Install(const std::string& options = "")
    {
        RunResult setup = RunSetup(options);
        ASSERT_EQ(setup.problem, "");
        ASSERT_TRUE(setup.finished) << "setup /S" << options << " did not finish";
        ASSERT_EQ(setup.exitCode, 0u) << "setup /S" << options << " failed";
    }

    // Through the registered quiet uninstall command, as the system's list of programs runs it.
    static void Uninstall()
    {
        // The command is taken from the registry rather than built here, so a wrongly quoted or
        // missing entry fails the test.
        std::string command;
        ASSERT_TRUE(ReadText(HKEY_CURRENT_USER, UNINSTALL_KEY, "QuietUninstallString", &command));
        RunResult uninstall = RunToTheEnd(command, SETUP_WAIT);
        ASSERT_EQ(uninstall.problem, "");
        ASSERT_TRUE(uninstall.finished) << command << " did not finish";
        ASSERT_EQ(uninstall.exitCode, 0u) << command;
    }

    // The installed game under the driver, with its first picture in the tray.
    void StartInstalledGame()
    {
        ASSERT_TRUE(game.Start(Installed("quadrune.exe"))) << "cannot start the installed game";
        ASSERT_NE(game.WaitForWindow(START_WAIT), nullptr) << "the installed game shows no window";
        SlotPicture picture;
        ASSERT_TRUE(WaitForPicture(IsGamePicture, FIRST_PICTURE_WAIT, &picture))
            << "no game picture in the tray:" << Describe(picture);
    }

    // The game ended by its exit command (exit code 0) and its icon left the tray.
    void ExpectGameClosed()
    {
        // Starts as something other than 0, so a code that was never filled in cannot pass for a
        // clean exit.
        DWORD code = 0xDEAD;
        ASSERT_TRUE(game.WaitForExit(EXIT_WAIT, &code)) << "the running game was not closed";
        EXPECT_EQ(code, 0u) << "the game did not end through its exit command";
        SlotPicture slot;
        EXPECT_TRUE(WaitForPicture(IsBlank, EXIT_WAIT, &slot)) << "its icon stayed:" << Describe(slot);
    }

    // Uses EXPECT throughout, so a single run lists everything that was left behind and not just
    // the first item.
    static void ExpectNothingLeft()
    {
        for (const std::string& name : InstalledNames()) {
            SCOPED_TRACE(name);
            EXPECT_FALSE(Exists(Installed(name)));
        }
        EXPECT_FALSE(Exists(InstallFolder())) << "the emptied folder stayed";
        EXPECT_FALSE(Exists(ShortcutPath())) << "the Start-menu shortcut stayed";
        EXPECT_FALSE(Exists(StartupShortcutPath())) << "the Startup shortcut stayed";
        EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, UNINSTALL_KEY, 0)) << "the uninstall entry stayed";
    }
};

// ---- install ----

TEST_F(Installer, SilentInstallPutsExactlyTheGamesFilesInTheUsersProfile)
{
    Install();
    ASSERT_FALSE(HasFatalFailure());
    // The whole lists are compared, so an extra file fails the test just as a missing one does.
    EXPECT_EQ(FilesIn(InstallFolder()), InstalledNames()) << "in " << InstallFolder();
    for (const ShippedFile& file : ShippedFiles()) {
        SCOPED_TRACE(file.name);
        std::string installed;
        std::string original;
        ASSERT_TRUE(ReadWholeFile(Installed(file.name), &installed));
        ASSERT_TRUE(ReadWholeFile(file.source, &original)) << file.source;
        // Two empty files would compare equal, so the source is checked to hold something. The
        // contents are compared inside EXPECT_TRUE to keep binary data out of the failure message.
        EXPECT_FALSE(original.empty());
        EXPECT_TRUE(installed == original) << "differs from " << file.source;
    }
    EXPECT_GT(SizeOf(Installed(UNINSTALLER)), 0u);
}

TEST_F(Installer, StartMenuShortcutStartsTheInstalledGameInItsFolder)
{
    Install();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(Exists(ShortcutPath())) << ShortcutPath();
    std::string target;
    std::string folder;
    ASSERT_TRUE(ReadShortcut(ShortcutPath(), &target, &folder)) << ShortcutPath();
    EXPECT_EQ(Lower(target), Lower(Installed("quadrune.exe")));
    // The game keeps its high scores in the folder it starts in.
    EXPECT_EQ(Lower(folder), Lower(InstallFolder()));
}

// ---- starting at sign-in ----

TEST_F(Installer, StartupOptionPutsAShortcutStartedInTheInstallFolderInTheUsersStartupFolder)
{
    Install(" /STARTUP");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(Exists(StartupShortcutPath())) << StartupShortcutPath();
    std::string target;
    std::string folder;
    ASSERT_TRUE(ReadShortcut(StartupShortcutPath(), &target, &folder)) << StartupShortcutPath();
    EXPECT_EQ(Lower(target), Lower(Installed("quadrune.exe")));
    EXPECT_EQ(Lower(folder), Lower(InstallFolder()));
    EXPECT_FALSE(Exists(KnownFolder(CSIDL_COMMON_STARTUP) + "\\Quadrune.lnk")) << "started for every user";
    // The option may add a shortcut but no further file in the install folder.
    EXPECT_EQ(FilesIn(InstallFolder()), InstalledNames()) << "in " << InstallFolder();
}

TEST_F(Installer, WithoutTheStartupOptionAFirstInstallMakesNoStartupShortcut)
{
    Install();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(Exists(ShortcutPath()));
    EXPECT_FALSE(Exists(StartupShortcutPath())) << "made without being asked for";
}

// `startup` is the state expected after the run, whatever the options were.
struct SetupRun {
    const char* options;
    bool startup;
};

// Updaters run setup /S over the installed game: the player's choice stays as it was, and
// only the options change it.
TEST_F(Installer, SetupAgainKeepsTheStartupChoiceUnlessAnOptionChangesIt)
{
    // The runs build on each other with no clean-up between them, so their order matters. Each
    // empty option must keep what the run before it left: true after /STARTUP, false after
    // /NOSTARTUP. The last run shows that /NOSTARTUP wins when both are given.
    const SetupRun runs[] = {
        {" /STARTUP", true},
        {"", true},
        {" /NOSTARTUP", false},
        {"", false},
        {" /STARTUP", true},
        {" /STARTUP /NOSTARTUP", false},
    };
    std::string history = "setup";
    for (const SetupRun& run : runs) {
        // Names all runs so far in a failure message; at the second run it reads "setup /S
        // /STARTUP; /S;".
        history += std::string(" /S") + run.options + ";";
        SCOPED_TRACE(history);
        Install(run.options);
        ASSERT_FALSE(HasFatalFailure());
        // Stops at the first wrong state, since the runs after it would start from a false
        // premise.
        ASSERT_EQ(Exists(StartupShortcutPath()), run.startup);
        if (!run.startup)
            continue;
        std::string target;
        std::string folder;
        ASSERT_TRUE(ReadShortcut(StartupShortcutPath(), &target, &folder));
        EXPECT_EQ(Lower(target), Lower(Installed("quadrune.exe")));
        EXPECT_EQ(Lower(folder), Lower(InstallFolder()));
    }
}

TEST_F(Installer, UninstallRemovesTheStartupShortcut)
{
    Install(" /STARTUP");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(Exists(StartupShortcutPath()));
    Uninstall();
    ASSERT_FALSE(HasFatalFailure());
    ExpectNothingLeft();
}

struct TextValue {
    const char* name;
    std::string value;
};

TEST_F(Installer, UninstallEntryIsTheCurrentUsersOnly)
{
    Install();
    ASSERT_FALSE(HasFatalFailure());
    const std::string uninstaller = Installed(UNINSTALLER);
    // The two commands hold the uninstaller's path in quotes because a profile path may contain
    // spaces. InstallLocation is a plain path without them, and the ",0" of DisplayIcon picks the
    // program's first icon.
    const TextValue texts[] = {
        {"DisplayName", "Quadrune"},
        {"DisplayVersion", QUADRUNE_VERSION_TEXT},
        {"Publisher", "The Quadrune developers"},
        {"UninstallString", "\"" + uninstaller + "\""},
        {"QuietUninstallString", "\"" + uninstaller + "\" /S"},
        {"InstallLocation", InstallFolder()},
        {"DisplayIcon", Installed("quadrune.exe") + ",0"},
    };
    for (const TextValue& text : texts) {
        SCOPED_TRACE(text.name);
        std::string value;
        ASSERT_TRUE(ReadText(HKEY_CURRENT_USER, UNINSTALL_KEY, text.name, &value));
        EXPECT_EQ(value, text.value);
    }
    for (const char* flag : {"NoModify", "NoRepair"}) {
        SCOPED_TRACE(flag);
        DWORD value = 0;
        ASSERT_TRUE(ReadNumber(HKEY_CURRENT_USER, UNINSTALL_KEY, flag, &value));
        EXPECT_EQ(value, 1u);
    }
    // In KiB, rounded up, of everything installed.
    unsigned long long bytes = 0;
    for (const std::string& name : InstalledNames())
        bytes += SizeOf(Installed(name));
    DWORD size = 0;
    ASSERT_TRUE(ReadNumber(HKEY_CURRENT_USER, UNINSTALL_KEY, "EstimatedSize", &size));
    // Adding 1023 before the division rounds up: 2048 bytes give 3071 / 1024 = 2, and 2049 bytes
    // give 3072 / 1024 = 3. The uninstaller's own size is part of the sum.
    EXPECT_EQ(size, (bytes + 1023) / 1024);

    // On 64-bit Windows a 32-bit program's machine-wide entry lands in a separate view, so looking
    // at one view alone could miss it.
    for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
        SCOPED_TRACE(view == KEY_WOW64_64KEY ? "64-bit view" : "32-bit view");
        EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, view)) << "registered for every user";
    }
}

TEST_F(Installer, InstalledGameStartsWithItsOwnHookLibraryAndShowsItsTrayIcon)
{
    Install();
    ASSERT_FALSE(HasFatalFailure());
    StartInstalledGame();
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<std::string> modules = LoadedModules(game.Id());
    // The full path is compared, so a library of the same name loaded from another folder does not
    // count.
    EXPECT_NE(std::find(modules.begin(), modules.end(), Lower(Installed("mh.dll"))), modules.end())
        << "the installed game did not load the installed mh.dll";
    game.Stop();
    ExpectGameClosed();
}

// winget's portable install starts the game through a link in a folder of its own: the hook
// library is the one beside the file the link leads to.
TEST_F(Installer, GameStartedThroughALinkLoadsTheHookLibraryBesideTheRealFile)
{
    Install();
    ASSERT_FALSE(HasFatalFailure());
    // A folder apart from the install folder, with no mh.dll beside the link, so a game that
    // looked next to the link would not find the installed library.
    const std::string links = KnownFolder(CSIDL_LOCAL_APPDATA) + "\\QuadruneTestLinks";
    const std::string link = links + "\\quadrune.exe";
    CreateDirectoryA(links.c_str(), nullptr);
    ASSERT_TRUE(MakeLink(link, Installed("quadrune.exe"))) << "cannot make a link at " << link;
    ASSERT_TRUE(game.Start(link)) << "cannot start the game through " << link;
    ASSERT_NE(game.WaitForWindow(START_WAIT), nullptr) << "the game shows no window";
    SlotPicture picture;
    ASSERT_TRUE(WaitForPicture(IsGamePicture, FIRST_PICTURE_WAIT, &picture))
        << "no game picture in the tray:" << Describe(picture);
    const std::vector<std::string> modules = LoadedModules(game.Id());
    // Collects whatever mh.dll was loaded, if any, so the failure message shows where it came
    // from.
    std::string libraries;
    for (const std::string& module : modules)
        if (module.find("mh.dll") != std::string::npos)
            libraries += " " + module;
    EXPECT_NE(std::find(modules.begin(), modules.end(), Lower(Installed("mh.dll"))), modules.end())
        << "started through the link, the game did not load the installed mh.dll, but:" << libraries;
    game.Stop();
    RemoveLink(link);
    // RemoveDirectoryA succeeds only on an empty folder, so this also proves that the link was
    // removed.
    EXPECT_TRUE(RemoveDirectoryA(links.c_str())) << "the link stayed in " << links;
}

TEST_F(Installer, InstallingClosesTheRunningGameFirst)
{
    Install();
    ASSERT_FALSE(HasFatalFailure());
    StartInstalledGame();
    ASSERT_FALSE(HasFatalFailure());

    // Setup runs over its own installation while the game still has its files in use; it can
    // replace them only once the game has ended.
    Install();
    ASSERT_FALSE(HasFatalFailure());
    ExpectGameClosed();
    EXPECT_EQ(FilesIn(InstallFolder()), InstalledNames());
}

TEST_F(Installer, CopyThatDoesNotCloseStopsSetupBeforeItTouchesAnything)
{
    // Lives until the end of the test body, so its window is gone before TearDown() looks for
    // games to close and would otherwise wait out its whole limit.
    StubbornCopy copy;
    ASSERT_NE(copy.Window(), nullptr);
    // Calls RunSetup() directly because Install() insists on exit code 0, and here setup is
    // expected to give up.
    RunResult setup = RunSetup();
    ASSERT_EQ(setup.problem, "");
    ASSERT_TRUE(setup.finished) << "setup waits for ever on a copy that does not close";
    EXPECT_EQ(setup.exitCode, SETUP_ABORTED);
    // At least one, not exactly one: setup is free to repeat its request while it waits.
    EXPECT_GE(copy.ExitCommandsHeard(), 1) << "setup never asked the copy to close";
    EXPECT_TRUE(IsWindow(copy.Window()));
    EXPECT_EQ(FilesIn(InstallFolder()), std::vector<std::string>{});
    EXPECT_FALSE(Exists(ShortcutPath()));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, UNINSTALL_KEY, 0));
}

// ---- uninstall ----

TEST_F(Installer, UninstallClosesTheRunningGameAndRemovesEverythingItInstalled)
{
    Install();
    ASSERT_FALSE(HasFatalFailure());
    StartInstalledGame();
    ASSERT_FALSE(HasFatalFailure());

    Uninstall();
    ASSERT_FALSE(HasFatalFailure());
    ExpectGameClosed();
    ExpectNothingLeft();
}

TEST_F(Installer, UninstallKeepsFilesItDidNotInstall)
{
    Install();
    ASSERT_FALSE(HasFatalFailure());
    {
        // The inner block closes the file before the uninstaller runs, so the text is written out
        // and no open handle affects the result.
        std::ofstream scores(Installed(SCORE_FILE));
        scores << "the player's own file\n";
    }

    Uninstall();
    ASSERT_FALSE(HasFatalFailure());
    // The folder must survive here with the player's file as its sole content, so
    // ExpectNothingLeft() does not fit and the other traces are checked one by one. TearDown()
    // deletes the file afterwards.
    EXPECT_EQ(FilesIn(InstallFolder()), std::vector<std::string>{SCORE_FILE});
    EXPECT_FALSE(Exists(ShortcutPath()));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, UNINSTALL_KEY, 0));
}

} // namespace
