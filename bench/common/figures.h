// The figures of a benchmark run: medians and ranks of samples, the wall clock the programs
// stamp, and the lines that print a figure against its target ("met" or "MISSED").
#pragma once
#include <string>
#include <vector>

namespace qelbench {

// The median of the samples (the upper one of an even count); NaN for none.
double Median(std::vector<double> samples);

// The nearest-rank percentile q (0 < q <= 1) of the samples: the smallest sample that at
// least q of them do not exceed; NaN for none.
double NearestRank(std::vector<double> samples, double q);

// The largest sample; NaN for none.
double Largest(const std::vector<double>& samples);

// CLOCK_REALTIME in seconds: the clock the scheduler's ticks fall on and the programs stamp.
double WallSeconds();

// Sleeps until the wall clock reads at least when.
void SleepUntilWall(double when);

// Where the benchmarks make their directories: $QEL_BENCH_DIR, else /var/tmp (kept on disk
// across reboots, so on a real file system, not in memory as /tmp may be).
std::string BaseDirectory();

// Prints each figure as one line, "met" or "MISSED" first, and remembers whether any target
// was missed.
class Targets {
public:
    // One figure: its text, and whether it met its target.
    void Line(bool met, const std::string& text);
    // A line without a target (an anchor or a figure shown beside the others).
    static void Note(const std::string& text);
    bool allMet() const { return allMet_; }

private:
    bool allMet_ = true;
};

// printf into a std::string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace qelbench
