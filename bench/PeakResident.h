#pragma once
// The process's peak resident memory, for benchmarks that report what an
// operation took: reset the peak, run, read it.

#include <fstream>
#include <string>

// The peak resident memory since the last reset, in bytes.
inline long long PeakResidentBytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoll(line.substr(6)) * 1024;
    }
    return 0;
}

inline void ResetPeakResident()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}
