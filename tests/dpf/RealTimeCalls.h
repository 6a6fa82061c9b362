// Counts the calls a real-time audio path must not make (allocation and release of
// memory, mutex locks) on the calling thread, in this program and in every library
// it loads, between Start and Stop.
#pragma once

#include <cstdint>

namespace corvane {

class RealTimeCalls {
public:
    // False where the counters are not installed (sanitizer builds, whose runtimes
    // own malloc, and Windows): a test then has nothing to count with.
    static bool Installed();
    static void Start();
    // The calls made on this thread since Start.
    static std::uint64_t Stop();
};

}  // namespace corvane
