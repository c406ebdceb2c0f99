/*
 * Makes one chosen allocation fail. The constructor arms a shared countdown. Each operator new
 * request of at least the given size, and each numeric array request through
 * g_numericArrayRefusal, uses it up. The request that finds it at zero fails and is recorded, and
 * later requests pass.
 */
#include "FailingAllocation.h"

#include "CNumericArray.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// A negative countdown disarms the failure; the destructor sets it back so nothing fails once the
// instance is gone.
constexpr long kNone = -1;

std::atomic<long> g_countdown{kNone};   // requests still to pass before the failing one
std::atomic<std::size_t> g_leastBytes{0};
std::atomic<bool> g_failed{false};

bool FailsNow(std::size_t size)
{
    if (size < g_leastBytes.load(std::memory_order_relaxed) || g_countdown.load() < 0)
        return false;
    // fetch_sub returns the old value. With skip 2, the first two qualifying requests take it to 1
    // and 0, and the third fails, leaving -1. Concurrent callers each see a distinct value, so
    // just one fails.
    if (g_countdown.fetch_sub(1) != 0)
        return false;
    g_failed = true;
    return true;
}

void* Allocate(std::size_t size)
{
    if (FailsNow(size))
        throw std::bad_alloc();
    // A zero-byte request asks malloc for one byte, since malloc(0) may return null, which would
    // read as running out of memory.
    if (void* block = std::malloc(size > 0 ? size : 1))
        return block;
    throw std::bad_alloc();
}

void* AllocateOrNull(std::size_t size) noexcept
{
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace

FailingAllocation::FailingAllocation(long skip, std::size_t bytes)
{
    g_failed = false;
    g_leastBytes = bytes;
    g_countdown = skip;
    g_numericArrayRefusal = FailsNow;
}

FailingAllocation::~FailingAllocation()
{
    g_numericArrayRefusal = nullptr;
    g_countdown = kNone;
}

bool FailingAllocation::Failed() const
{
    return g_failed;
}

// Every form that a program's new and delete expressions reach, so that all
// blocks come from malloc and go back to free, whatever a sanitizer's
// runtime would otherwise pair.
void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
