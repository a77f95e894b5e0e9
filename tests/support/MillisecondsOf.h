/*
 * Times one call on the monotonic steady clock and truncates to whole milliseconds, so 1.9 ms
 * gives 1.
 */
#pragma once

#include <chrono>

// Milliseconds that `step` takes.
template <typename Step>
long long MillisecondsOf(Step step) {
    const auto start = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}
