// CPU time of processes as the scheduler counts it, and the ratios of such figures the Linux
// benchmarks print.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Time on a CPU of all the process's threads so far, in milliseconds: the scheduler's own
// account in nanoseconds, not the clock-tick sampling of /proc/PID/stat. -1 when the
// process is gone.
double ProcessCpuMs(pid_t pid);
// Every process below `ancestor` (children, their children, ...), not `ancestor` itself.
std::vector<pid_t> DescendantsOf(pid_t ancestor);
// The process's name as the kernel keeps it (/proc/PID/comm), "" when it is gone.
std::string ProcessName(pid_t pid);
// Per-round ratios of `of` to `to`: their median and range, "n/a" when there are none.
std::string RatioText(const std::vector<double>& of, const std::vector<double>& to);
