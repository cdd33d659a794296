#pragma once

/// This process's memory as the kernel reports it in /proc/self/status.
class ProcStatus {
public:
    /// Resident set size now, in megabytes (VmRSS); -1 when it cannot be read.
    static double residentMb();
    /// The highest resident set size so far, in megabytes (VmHWM); -1 when it cannot be read.
    static double peakMb();
};
