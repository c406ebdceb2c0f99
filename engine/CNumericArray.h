#pragma once
// An array of numbers for the solver's large planes, zero-filled and
// allocated without throwing. Large arrays are mapped straight from the
// kernel: the zero pages come for free, the first write (on whichever thread
// makes it) pays for them, and huge pages, where the kernel grants them,
// make that hundreds of times fewer faults.

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>
#include <utility>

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

    // count zeros; false, with nothing held, when memory runs out.
    bool Allocate(std::size_t count)
    {
        Release();
        const std::size_t bytes = count * sizeof(T);
        if (bytes < kMappedBytes) {
            m_data = static_cast<T*>(std::calloc(count > 0 ? count : 1, sizeof(T)));
        } else {
            void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (block != MAP_FAILED) {
                madvise(block, bytes, MADV_HUGEPAGE);   // advice only: refused, ordinary pages serve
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

    T* m_data = nullptr;
    std::size_t m_size = 0;
    bool m_mapped = false;
};
