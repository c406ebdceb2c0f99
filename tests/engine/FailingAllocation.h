#pragma once
// While an instance lives, one allocation fails with std::bad_alloc, as it
// would when memory runs out: the (skip + 1)-th request of at least `bytes`
// bytes through operator new or for one of the engine's numeric arrays, on
// any thread; nothrow new then gives null, and the array is refused. Every
// allocation before and after it succeeds. A test program gets this by
// linking FailingAllocation.cpp, which replaces operator new and delete.

#include <cstddef>

class FailingAllocation {
public:
    explicit FailingAllocation(long skip, std::size_t bytes = 0);
    ~FailingAllocation();
    FailingAllocation(const FailingAllocation&) = delete;
    FailingAllocation& operator=(const FailingAllocation&) = delete;

    // Whether the chosen allocation was requested, and so failed.
    bool Failed() const;
};
