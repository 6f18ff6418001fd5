// Child processes of the tests: start, standard error as lines, bounded waits, reaping.
#include "tests/desktop/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

// Starts programs for the tests and makes sure they end. ChildProcess forks into a new process
// group while a reader thread collects standard error into lines that the waiting methods search;
// callers and that thread share the lines and the exit flag under one lock. An exit is noticed
// only when a caller polls through Reap, and the reader may need that flag to finish, so Stop
// reaps before it joins. RunToEnd is one blocking call without a thread and reads the outputs
// after the end.
extern char** environ;

namespace {

std::string NameOf(const std::string& assignment)
{
    // Without '=' find gives npos and substr keeps the whole text, so "HOME=/x" and the bare
    // "HOME" both yield "HOME".
    return assignment.substr(0, assignment.find('='));
}

// Only async-signal-safe calls between fork and exec.
[[noreturn]] void ExecChild(const std::vector<char*>& argv, const std::vector<char*>& env,
                            int errorFd, int keepFd)
{
    setpgid(0, 0);
    int devNull = open("/dev/null", O_RDWR);
    dup2(devNull, 0);
    dup2(devNull, 1);
    dup2(errorFd, 2);
    // Inherited descriptors go, the original errorFd among them: a pipe's write end left open here
    // would keep its reader from seeing end of file.
    for (int fd = 3; fd < 1024; fd++)
        if (fd != keepFd)
            close(fd);
    // exec closes a descriptor marked close-on-exec, as those DesktopSession makes with pipe2 and
    // O_CLOEXEC are.
    if (keepFd != -1)
        fcntl(keepFd, F_SETFD, 0);
    execvpe(argv[0], argv.data(), env.data());
    // Reached only if execvpe fails. _exit skips the exit handlers and buffered output copied from
    // the test; the parent reaps code 127.
    _exit(127);
}

} // namespace

long long NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

long long NowUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void SleepMs(Millis ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

Environment EnvironmentWith(const std::vector<std::string>& changes)
{
    Environment result;
    for (char** e = environ; *e != nullptr; e++)
        result.push_back(*e);
    // Later changes win over earlier ones and over the inherited value.
    for (const std::string& change : changes) {
        // Entries of that name are dropped before the new one is appended. A change without '='
        // appends nothing, so {"A=1", "A"} leaves no A.
        const std::string name = NameOf(change);
        Environment kept;
        for (const std::string& assignment : result)
            if (NameOf(assignment) != name)
                kept.push_back(assignment);
        if (change.find('=') != std::string::npos)
            kept.push_back(change);
        result = kept;
    }
    return result;
}

ChildProcess::~ChildProcess()
{
    Stop();
}

// An object that was started needs Stop before the next Start: assigning to a reader that is still
// joinable terminates the test.
bool ChildProcess::Start(const std::vector<std::string>& argv, const Environment& environment, int keepFd)
{
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return false;
    // Both pointer arrays are built before the fork, as allocating memory in the child is not
    // async-signal-safe.
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> env;
    for (const std::string& e : environment)
        env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);

    pid = fork();
    if (pid == 0)
        ExecChild(args, env, pipeFds[1], keepFd);
    close(pipeFds[1]);
    if (pid < 0) {
        close(pipeFds[0]);
        return false;
    }
    setpgid(pid, pid);   // also here, so that a kill right after the fork reaches the group
    exited = false;
    lines.clear();
    reader = std::thread(&ChildProcess::ReadErrors, this, pipeFds[0]);
    return true;
}

// Reads until end of file, or until the process has been reaped and the pipe stays
// quiet: a grandchild may hold the pipe open.
void ChildProcess::ReadErrors(int fd)
{
    std::string partial;
    char buffer[4096];
    int quietAfterExit = 0;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        int ready = poll(&p, 1, 100);
        if (ready == 0) {
            std::lock_guard<std::mutex> guard(lock);
            // A silent poll lasts 100 ms and counts only once Reap has set exited, so a pipe held
            // open costs about 300 ms after the reap.
            if (exited && ++quietAfterExit >= 3)
                break;
            continue;
        }
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0 && !(got < 0 && errno == EINTR))
            break;
        if (got <= 0)
            continue;
        // A read may stop inside a line: "ab\ncd" adds the line "ab" and keeps "cd" until its line
        // feed or the end arrives.
        partial.append(buffer, static_cast<size_t>(got));
        std::lock_guard<std::mutex> guard(lock);
        size_t end;
        while ((end = partial.find('\n')) != std::string::npos) {
            lines.push_back(partial.substr(0, end));
            partial.erase(0, end + 1);
        }
        changed.notify_all();
    }
    std::lock_guard<std::mutex> guard(lock);
    if (!partial.empty())
        lines.push_back(partial);
    changed.notify_all();
    close(fd);
}

// A second waitpid for a reaped child would fail and look like a running one, hence the early
// return on exited. The lock is free during waitpid, since the reader needs it while a blocking
// call waits.
bool ChildProcess::Reap(bool block)
{
    if (pid <= 0)
        return true;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (exited)
            return true;
    }
    int result = 0;
    pid_t got = waitpid(pid, &result, block ? 0 : WNOHANG);
    if (got != pid)
        return false;
    std::lock_guard<std::mutex> guard(lock);
    exited = true;
    status = WIFEXITED(result) ? WEXITSTATUS(result) : 128 + WTERMSIG(result);
    changed.notify_all();
    return true;
}

bool ChildProcess::Running()
{
    return pid > 0 && !Reap(false);
}

std::vector<std::string> ChildProcess::Lines()
{
    std::lock_guard<std::mutex> guard(lock);
    return lines;
}

// Each wake scans again from `from`, and the scan comes before the time check, so a timeout of 0
// still sees the lines present. `index` is untouched on timeout.
std::string ChildProcess::WaitForLine(const std::string& part, Millis timeout, size_t from, size_t* index)
{
    const long long end = NowMs() + timeout;
    std::unique_lock<std::mutex> guard(lock);
    for (;;) {
        for (size_t i = from; i < lines.size(); i++) {
            if (lines[i].find(part) != std::string::npos) {
                if (index != nullptr)
                    *index = i;
                return lines[i];
            }
        }
        const long long left = end - NowMs();
        if (left <= 0)
            return "";
        changed.wait_for(guard, std::chrono::milliseconds(left < 50 ? left : 50));
    }
}

size_t ChildProcess::CountLines(const std::string& part)
{
    std::lock_guard<std::mutex> guard(lock);
    size_t count = 0;
    for (const std::string& line : lines)
        count += line.find(part) != std::string::npos ? 1 : 0;
    return count;
}

bool ChildProcess::WaitForExit(Millis timeout, int* exitCode)
{
    const long long end = NowMs() + timeout;
    while (!Reap(false)) {
        if (NowMs() >= end)
            return false;
        SleepMs(10);
    }
    if (exitCode != nullptr)
        *exitCode = status;
    return true;
}

void ChildProcess::Stop(Millis grace)
{
    if (pid <= 0)
        return;
    if (!Reap(false)) {
        kill(-pid, SIGTERM);
        if (!WaitForExit(grace, nullptr)) {
            kill(-pid, SIGKILL);
            Reap(true);
        }
    }
    // Whatever the group left behind goes too: it must not outlive the test.
    kill(-pid, SIGKILL);
    if (reader.joinable())
        reader.join();
    // Makes a second Stop, such as the destructor's, return before it signals a process id that
    // may be in use again.
    pid = -1;
}

namespace {

std::string ReadAll(int fd)
{
    std::string text;
    // The child wrote through duplicates of this descriptor, which share its file offset; without
    // the seek, reading would begin where the output ends.
    lseek(fd, 0, SEEK_SET);
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(got));
    return text;
}

std::vector<char*> NullTerminated(const std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (const std::string& s : strings)
        pointers.push_back(const_cast<char*>(s.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

// The outputs go to memory files rather than pipes: a program that leaves a child behind
// holding them cannot keep the wait from ending.
Finished RunToEnd(const std::vector<std::string>& argv, const Environment& environment, Millis timeout)
{
    Finished result;
    const int out = memfd_create("out", 0);
    const int err = memfd_create("err", 0);
    std::vector<char*> args = NullTerminated(argv);
    std::vector<char*> env = NullTerminated(environment);
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        dup2(out, 1);
        dup2(err, 2);
        execvpe(args[0], args.data(), env.data());
        _exit(127);
    }
    int status = 0;
    const long long end = NowMs() + timeout;
    while (!result.ended && NowMs() < end) {
        result.ended = waitpid(pid, &status, WNOHANG) == pid;
        if (!result.ended)
            SleepMs(20);
    }
    // `ended` stays false after the kill, which tells a timeout, with code 137 for SIGKILL (128 +
    // 9), from a program that ended with 137 by itself.
    if (!result.ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = ReadAll(out);
    result.err = ReadAll(err);
    close(out);
    close(err);
    return result;
}
