// The tables of the kill test: seed entries, then one new best entry per rewrite.
#pragma once

#include <string>
#include <vector>

constexpr int KILL_TEST_SEEDS = 10;

inline std::string KillTestEntry(int round)
{
    return "p" + std::to_string(round) + " " + std::to_string(1000 + round);
}

// The table after `rounds` rewrites, best first: the newest ten rounds, topped up with
// seed entries "s<n> <n>" while fewer than ten rounds have run.
inline std::vector<std::string> KillTestTable(int rounds)
{
    std::vector<std::string> table;
    for (int round = rounds; round >= 1 && table.size() < 10; round--)
        table.push_back(KillTestEntry(round));
    for (int seed = KILL_TEST_SEEDS; seed >= 1 && table.size() < 10; seed--)
        table.push_back("s" + std::to_string(seed) + " " + std::to_string(seed));
    return table;
}
