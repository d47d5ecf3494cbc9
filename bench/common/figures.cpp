/*
 * Computes ranks of samples, reads and sleeps on the wall clock, and prints benchmark lines.
 * Median and NearestRank sort their own copies, so the caller's order survives. WallSeconds and
 * SleepUntilWall share one clock, so a time from the first, plus an offset, suits the second. A
 * single missed Line keeps allMet_ false for good.
 */
#include "bench/common/figures.h"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace qelbench {

double Median(std::vector<double> samples) {
    if (samples.empty()) return std::numeric_limits<double>::quiet_NaN();
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

double NearestRank(std::vector<double> samples, double q) {
    if (samples.empty()) return std::numeric_limits<double>::quiet_NaN();
    std::sort(samples.begin(), samples.end());
    // Ranks count from 1: 10 samples at 0.95 give 9.5, rounded up to rank 10, index 9. The clamp
    // keeps rank 0 from wrapping below the first index.
    const auto rank = static_cast<size_t>(std::ceil(q * static_cast<double>(samples.size())));
    return samples[std::clamp<size_t>(rank, 1, samples.size()) - 1];
}

double Largest(const std::vector<double>& samples) {
    if (samples.empty()) return std::numeric_limits<double>::quiet_NaN();
    return *std::max_element(samples.begin(), samples.end());
}

double WallSeconds() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void SleepUntilWall(double when) {
    timespec at{};
    at.tv_sec = static_cast<time_t>(when);
    at.tv_nsec = static_cast<long>((when - static_cast<double>(at.tv_sec)) * 1e9);
    // The deadline is absolute, so starting again after a signal does not lengthen the sleep.
    while (clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &at, nullptr) != 0) {
    }
}

std::string BaseDirectory() {
    const char* chosen = std::getenv("QEL_BENCH_DIR");
    return chosen != nullptr && *chosen != '\0' ? chosen : "/var/tmp";
}

void Targets::Line(bool met, const std::string& text) {
    if (!met) allMet_ = false;
    std::printf("%-7s %s\n", met ? "met" : "MISSED", text.c_str());
    std::fflush(stdout);
}

void Targets::Note(const std::string& text) {
    // Eight spaces line the text up with that of Line, whose seven-wide word is followed by one
    // space.
    std::printf("        %s\n", text.c_str());
    std::fflush(stdout);
}

std::string Format(const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    // Longer results are cut to 1023 characters.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

}  // namespace qelbench
