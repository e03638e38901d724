// The bench's measuring tools: repeats, the table, memory, child runs.
#include "Harness.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include <unistd.h>

namespace Tarvex::Bench {

std::vector<double> Repeat(int repeats, const std::function<double()>& figure)
{
    std::vector<double> values;
    for (int repeat = 0; repeat < repeats; ++repeat) {
        values.push_back(figure());
    }
    return values;
}

std::vector<double> RatioRepeats(int repeats, int count, const std::function<void()>& a, const std::function<void()>& b)
{
    // The warm-up is a tenth of the calls, 201 for a count of 2000. The added one keeps NsPerCall
    // from dividing by zero when count is below 10.
    NsPerCall(count / 10 + 1, a);
    NsPerCall(count / 10 + 1, b);
    int turn = 0;
    return Repeat(repeats, [&] {
        // Alternate which side runs first, so that neither always finds the caches warm.
        if (turn++ % 2 == 0) {
            // Stored before the other side runs, because C++ leaves the evaluation order of a
            // division's operands open.
            const double first = NsPerCall(count, a);
            return first / NsPerCall(count, b);
        }
        const double second = NsPerCall(count, b);
        return NsPerCall(count, a) / second;
    });
}

// Takes a copy, so sorting leaves the caller's order alone. An even count gives the upper middle
// value: 1, 2, 3, 4 gives 3. An empty list gives 0.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The limit is captured by value because the returned check outlives this call. A median equal to
// the limit passes.
std::function<bool(const std::vector<double>&)> AtMost(double limit)
{
    return [limit](const std::vector<double>& values) { return Median(values) <= limit; };
}

std::function<bool(const std::vector<double>&)> AtLeast(double limit)
{
    return [limit](const std::vector<double>& values) { return Median(values) >= limit; };
}

namespace {

std::string Number(double value, const std::string& unit)
{
    std::ostringstream text;
    // Fewer decimals as values grow: 123.4 shows as 123, 12.34 as 12.3, 1.234 as 1.23 and 0.01234
    // as 0.0123. Zero shows as 0.00.
    text << std::fixed << std::setprecision(value >= 100 ? 0 : value >= 10 ? 1 : value >= 0.1 || value == 0 ? 2 : 4) << value << unit;
    return text.str();
}

} // namespace

void PrintTable(const std::vector<Row>& rows)
{
    // Starts at the length of the heading "figure", so the column is never narrower than its
    // title.
    std::size_t width = 6;
    for (const Row& row : rows) {
        width = std::max(width, row.figure.size());
    }
    std::cout << std::left << std::setw(static_cast<int>(width)) << "figure" << "  " << std::setw(10) << "median" << std::setw(22) << "spread (min-max, n)"
              << std::setw(12) << "target" << "met\n";
    for (const Row& row : rows) {
        // A sorted copy, so that front and back are the minimum and maximum of the spread.
        std::vector<double> values = row.values;
        std::sort(values.begin(), values.end());
        const double median = Median(values);
        const std::string spread =
            values.empty() ? "-" : Number(values.front(), row.unit) + "-" + Number(values.back(), row.unit) + ", " + std::to_string(values.size());
        // Without values or without a target the last column shows a dash, and an empty meets is
        // never called.
        std::cout << std::setw(static_cast<int>(width)) << row.figure << "  " << std::setw(10) << (values.empty() ? "-" : Number(median, row.unit))
                  << std::setw(22) << spread << std::setw(12) << row.target << (values.empty() || !row.meets ? "-" : row.meets(values) ? "yes" : "NO") << '\n';
    }
}

double ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    double pages = 0;
    double resident = 0;
    // The second field is the resident size in pages; the first is read only to get past it. With
    // 4096-byte pages, 25600 pages make 104857600 bytes.
    statm >> pages >> resident;
    return resident * static_cast<double>(sysconf(_SC_PAGESIZE));
}

std::vector<double> RunChild(const std::string& mode)
{
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (length <= 0) {
        throw std::runtime_error("cannot find this program");
    }
    // readlink adds no terminating null, so the path is appended by its length. The quotes keep a
    // path with spaces together in the shell that popen starts.
    const std::string command = std::string(1, '\'').append(self, static_cast<std::size_t>(length)).append("' --child ").append(mode);
    FILE* output = popen(command.c_str(), "r");
    if (output == nullptr) {
        throw std::runtime_error("cannot run " + command);
    }
    std::vector<double> numbers;
    double number = 0;
    // Spaces and line breaks both separate numbers; reading stops at the first text that isn't
    // one.
    while (std::fscanf(output, "%lf", &number) == 1) {
        numbers.push_back(number);
    }
    // Waits for the child to end. A nonzero status discards the numbers already read.
    if (pclose(output) != 0) {
        throw std::runtime_error("the child run failed: " + command);
    }
    return numbers;
}

} // namespace Tarvex::Bench
