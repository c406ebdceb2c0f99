#pragma once
// Qt's raster drawing hands the parts of a large fill, blend, scaling or
// format conversion to the threads of its global pool and waits until every
// part is done. When the pool starts a thread for a part and the system
// refuses it (the address space runs short under a limit), the part goes
// with the thread that never ran, and the wait never ends: the window
// freezes for good. So the pool gets all its threads while the program
// starts and is still small, each only after a trial thread showed that one
// can be had, and keeps them to the end; later drawing never asks the system
// for a thread.

#include <cstddef>

class QThreadPool;

class CPaintThreads {
public:
    // Fills the pool, which must not have started a thread yet, with up to
    // its most threads, on smaller stacks than the system's default; the
    // pool's most becomes the number it got. Returns that number.
    static int Prepare(QThreadPool* pool);

    // Whether a thread on a stack of this many bytes can be had now. The
    // trial thread is joined before the answer, which leaves its stack in
    // the system's cache of thread stacks, ready for the next thread of its
    // size.
    static bool ThreadCanStart(std::size_t stackBytes);

    // The stack each of the pool's threads gets. Drawing's parts need little.
    static constexpr std::size_t kStackBytes = std::size_t(1) << 20;
};
