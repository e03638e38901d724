// The bench's measuring tools: timing of a batch of calls, figures repeated
// into a median and a spread, the result table, process memory, and child
// runs of this program for figures that need a fresh process.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace Tarvex::Bench {

// Nanoseconds per call of op over count calls.
template <class Op>
double NsPerCall(int count, Op&& op)
{
    const auto start = std::chrono::steady_clock::now();
    for (int call = 0; call < count; ++call) {
        op();
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / count;
}

// One figure of the table: its repeated values and how they compare to the target.
struct Row {
    std::string figure;
    std::vector<double> values;
    std::string unit;   // "x" for ratios, else written after the number
    std::string target; // as written in the table, e.g. "<= 1.25x"
    std::function<bool(const std::vector<double>&)> meets; // empty for a reference row without target
};

double Median(std::vector<double> values);
// Targets on the median of a row's values.
std::function<bool(const std::vector<double>&)> AtMost(double limit);
std::function<bool(const std::vector<double>&)> AtLeast(double limit);

// Repeats a figure; each repeat measures both sides of the ratio next to each other.
std::vector<double> Repeat(int repeats, const std::function<double()>& figure);

// The ratio of a to b in ns per call, measured in turns, per repeat.
std::vector<double> RatioRepeats(int repeats, int count, const std::function<void()>& a, const std::function<void()>& b);

void PrintTable(const std::vector<Row>& rows);

// Resident memory of this process in bytes.
double ResidentBytes();

// Runs this program again with "--child <mode>" and returns the numbers it printed.
std::vector<double> RunChild(const std::string& mode);

} // namespace Tarvex::Bench
