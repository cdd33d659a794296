#pragma once

#include <cstdint>

/// Counts heap allocations made through operator new in the benchmark program (the counting operators
/// replace the global ones in AllocationCounter.cpp, which only the benchmarks link).
class AllocationCounter {
public:
    /// Allocations since the program started.
    static std::uint64_t count();
};
