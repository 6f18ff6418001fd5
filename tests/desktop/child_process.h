// A child process of a test: started in its own process group, its standard error read as
// lines, always reaped.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Waits are bounded and counted in milliseconds.
using Millis = int;

// NAME=value pairs, as execve takes them.
using Environment = std::vector<std::string>;

// The test's own environment with `changes` applied: NAME=value sets, a bare NAME removes.
Environment EnvironmentWith(const std::vector<std::string>& changes);

class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // Stops the process if it still runs.
    ~ChildProcess();

    // Starts argv[0] (searched in PATH when it has no slash). `keepFd`, when not -1, stays
    // open in the child under the same number. Standard output goes to /dev/null, standard
    // error to the line reader. False if the program could not be started.
    bool Start(const std::vector<std::string>& argv, const Environment& environment, int keepFd = -1);

    pid_t Id() const { return pid; }
    bool Running();

    // Standard error so far, one entry per line without its line feed.
    std::vector<std::string> Lines();
    // The first line at or after line `from` that contains `part`, or "" after the wait.
    // `index`, when given, receives its line number.
    std::string WaitForLine(const std::string& part, Millis timeout, size_t from = 0, size_t* index = nullptr);
    // Lines that contain `part`.
    size_t CountLines(const std::string& part);

    // True when it ended within the wait; `exitCode` gets the exit status, or 128 + the
    // signal that ended it.
    bool WaitForExit(Millis timeout, int* exitCode);
    // SIGTERM to its group, SIGKILL after `grace`, then reaped. Safe to call twice.
    void Stop(Millis grace = 3000);

private:
    void ReadErrors(int fd);
    bool Reap(bool block);

    pid_t pid = -1;
    std::thread reader;
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::string> lines;
    bool exited = false;
    int status = 0;
};

// A program run to its end, its two outputs kept apart.
struct Finished {
    bool ended = false;   // false: still running at the wait's end, and killed
    int code = -1;        // exit status, or 128 + the signal that ended it
    std::string out;
    std::string err;
};
// Runs argv[0] (searched in PATH when it has no slash) with standard input from /dev/null,
// waits up to `timeout` for it to end, and kills it after that.
Finished RunToEnd(const std::vector<std::string>& argv, const Environment& environment, Millis timeout);

// Milliseconds of a monotonic clock, for bounded waits.
long long NowMs();
// The same clock in microseconds, for the benchmarks.
long long NowUs();
void SleepMs(Millis ms);
