#pragma once
// An array of numbers for the engine's large arrays (the region's matrix,
// the solver's planes), zero-filled and allocated without throwing. Its
// pages are all in place when Allocate returns: left to be faulted in by the
// first write, they would be faulted by all the solver's threads at once,
// which then queue on the kernel's page table locks. Large arrays are mapped
// straight from the kernel, on huge pages where it grants them (hundreds of
// times fewer pages to put in place), and the members of a worker team put a
// share each in place.

#include "CWorkerTeam.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <utility>

// Lets tests refuse the engine's large arrays as a machine short of memory
// would: while a gate is set, an array whose size in bytes it turns down is
// not allocated.
using NumericArrayGate = bool (*)(std::size_t bytes);
inline std::atomic<NumericArrayGate> g_numericArrayRefusal{nullptr};

template <typename T>
class CNumericArray {
public:
    CNumericArray() = default;
    ~CNumericArray() { Release(); }
    CNumericArray(const CNumericArray&) = delete;
    CNumericArray& operator=(const CNumericArray&) = delete;
    CNumericArray(CNumericArray&& other) noexcept { Swap(other); }
    CNumericArray& operator=(CNumericArray&& other) noexcept
    {
        if (this != &other) {
            Release();
            Swap(other);
        }
        return *this;
    }

    // What a small array holds when allocated: zeros, or whatever was
    // there, for a caller that writes every element it reads. Large arrays
    // are zeros either way.
    enum class Start { Zeros, Unset };

    // count elements; false, with nothing held, when memory runs out.
    bool Allocate(std::size_t count, CWorkerTeam& team, Start start = Start::Zeros)
    {
        Release();
        const std::size_t bytes = count * sizeof(T);
        if (const NumericArrayGate refuses = g_numericArrayRefusal.load(); refuses && refuses(bytes))
            return false;
        if (bytes < kMappedBytes) {
            m_data = static_cast<T*>(std::malloc(bytes > 0 ? bytes : 1));
            if (m_data && start == Start::Zeros)
                std::memset(m_data, 0, bytes);
        } else {
            void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (block != MAP_FAILED) {
                madvise(block, bytes, MADV_HUGEPAGE);   // advice only: refused, ordinary pages serve
                PutInPlace(static_cast<char*>(block), bytes, team);
                m_data = static_cast<T*>(block);
                m_mapped = true;
            }
        }
        m_size = m_data ? count : 0;
        return m_data != nullptr;
    }

    void Release()
    {
        if (m_mapped)
            munmap(m_data, m_size * sizeof(T));
        else
            std::free(m_data);
        m_data = nullptr;
        m_size = 0;
        m_mapped = false;
    }

    void Swap(CNumericArray& other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        std::swap(m_mapped, other.m_mapped);
    }

    T* data() { return m_data; }
    const T* data() const { return m_data; }
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    T& operator[](std::size_t i) { return m_data[i]; }
    const T& operator[](std::size_t i) const { return m_data[i]; }

private:
    static constexpr std::size_t kMappedBytes = std::size_t(2) << 20;

    // Faults the zero pages in, a share of whole huge pages per member.
    static void PutInPlace(char* block, std::size_t bytes, CWorkerTeam& team)
    {
        const std::size_t pages = (bytes + kMappedBytes - 1) / kMappedBytes;
        const int shares = static_cast<int>(std::min<std::size_t>(pages, static_cast<std::size_t>(team.Size())));
        team.Run(shares, [&](int share) {
            const std::size_t first = pages * share / shares * kMappedBytes;
            const std::size_t end = std::min(bytes, pages * (share + 1) / shares * kMappedBytes);
            if (madvise(block + first, end - first, MADV_POPULATE_WRITE) != 0)
                std::memset(block + first, 0, end - first);   // a kernel without it: the same, by hand
        });
    }

    T* m_data = nullptr;
    std::size_t m_size = 0;
    bool m_mapped = false;
};
