#pragma once
// The CPU time the whole process has used, every thread counted (those
// already ended too), for benchmarks that report what an operation cost
// beside how long it took: work spread over threads can end sooner and
// still cost the machine more.

#include <benchmark/benchmark.h>

#include <time.h>

inline double ProcessCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// Adds up the process's CPU time over the parts of a benchmark measured,
// and reports it per iteration as the counter "cpu_ms".
class ProcessCpuMeter {
public:
    void Start() { m_startedAt = ProcessCpuSeconds(); }
    void Stop() { m_seconds += ProcessCpuSeconds() - m_startedAt; }
    void Report(benchmark::State& state) const
    {
        state.counters["cpu_ms"] = benchmark::Counter(1e3 * m_seconds, benchmark::Counter::kAvgIterations);
    }

private:
    double m_startedAt = 0.0;
    double m_seconds = 0.0;
};
