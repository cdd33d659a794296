/*
 * Scans /proc/self/status afresh on each call for one named field and converts its kB figure to
 * megabytes.
 */
#include "support/ProcStatus.h"

#include <cstdio>
#include <cstring>

namespace {
double fieldMb(const char* name) {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1.0;
    char line[256];
    double mb = -1.0;
    std::size_t n = std::strlen(name);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, name, n) == 0 && line[n] == ':') {
            long kb = 0;
            // 2048 kB gives 2.0; a figure that does not parse leaves mb at -1.
            if (std::sscanf(line + n + 1, "%ld", &kb) == 1) mb = static_cast<double>(kb) / 1024.0;
            break;
        }
    std::fclose(f);
    return mb;
}
} // namespace

double ProcStatus::residentMb() {
    return fieldMb("VmRSS");
}

double ProcStatus::peakMb() {
    return fieldMb("VmHWM");
}
