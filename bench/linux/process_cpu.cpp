// CPU time of processes as the scheduler counts it, and the benchmarks' ratios of it.
#include "bench/linux/process_cpu.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

// Reads figures about processes from /proc and turns pairs of CPU times into printable ratios.
// Nothing is kept between calls: each call reads /proc afresh, so a caller measures a stretch of
// work by subtracting an earlier CPU time from a later one. The search for descendants takes one
// pass over all processes, asking ParentOf for each, and then walks the resulting table.
double ProcessCpuMs(pid_t pid)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* folder = opendir(tasks.c_str());
    if (folder == nullptr)
        return -1;
    double ns = 0;
    while (const dirent* entry = readdir(folder)) {
        if (entry->d_name[0] == '.')
            continue;
        // The first field is the time spent running, in nanoseconds. A thread that ends after it
        // was listed fails the read and adds nothing.
        std::ifstream in(tasks + "/" + entry->d_name + "/schedstat");
        double running = 0;
        if (in >> running)
            ns += running;
    }
    closedir(folder);
    return ns / 1e6;
}

std::string ProcessName(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

namespace {

// The parent of `pid` from /proc/PID/stat: the field after the name, which may hold spaces
// and parentheses, so read after its last ')'. 0 when it is gone.
pid_t ParentOf(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    const size_t close = line.rfind(')');
    // From the last ')' come a space, the state letter, a space and then the parent: "42 (a) b) S
    // 7 1" gives 7.
    if (close == std::string::npos || close + 4 >= line.size())
        return 0;
    return static_cast<pid_t>(std::atoi(line.c_str() + close + 4));
}

}   // namespace

std::vector<pid_t> DescendantsOf(pid_t ancestor)
{
    std::multimap<pid_t, pid_t> children;
    DIR* proc = opendir("/proc");
    if (proc == nullptr)
        return {};
    while (const dirent* entry = readdir(proc)) {
        // Entries that are not processes, such as "self", read as 0 and are skipped.
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid > 0)
            children.emplace(ParentOf(pid), pid);
    }
    closedir(proc);
    std::vector<pid_t> found;
    // The ancestor only seeds the walk and is not added to the result. With 10 the parent of 11
    // and 12, and 11 the parent of 13, the result is 11, 12, 13.
    std::vector<pid_t> next = {ancestor};
    while (!next.empty()) {
        const pid_t parent = next.back();
        next.pop_back();
        const auto range = children.equal_range(parent);
        for (auto child = range.first; child != range.second; ++child) {
            found.push_back(child->second);
            next.push_back(child->second);
        }
    }
    return found;
}

std::string RatioText(const std::vector<double>& of, const std::vector<double>& to)
{
    std::vector<double> ratios;
    // Figures are paired by index, so both lists must hold the rounds in the same order. A pair
    // whose divisor is not above zero is left out.
    for (size_t i = 0; i < of.size() && i < to.size(); i++)
        if (to[i] > 0)
            ratios.push_back(of[i] / to[i]);
    if (ratios.empty())
        return "n/a";
    std::sort(ratios.begin(), ratios.end());
    char text[100];
    // Ratios 1.5, 1 and 2.5 print as "1.50 (1.00-2.50)"; with an even count the upper of the two
    // middle ones is the median.
    std::snprintf(text, sizeof text, "%.2f (%.2f-%.2f)", ratios[ratios.size() / 2], ratios.front(),
                  ratios.back());
    return text;
}
