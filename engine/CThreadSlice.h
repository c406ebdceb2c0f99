#pragma once
// A shorter time slice for the calling thread while this object lives.
//
// A worker team's threads hand work to one another many times a
// millisecond. When other programs keep every core busy, the scheduler
// shares each core between one of them and a member of the team, a few
// milliseconds each in turn; a member taken off its core in the middle of a
// task then holds up the whole team for that long. With a short slice the
// scheduler switches back to the member after a tenth of a millisecond
// instead. The thread's share of the core is the same; only the switches
// come more often.
//
// Only the slice changes: the policy and the nice value stay as they were.
// A kernel that does not take slice requests (before Linux 6.12), or a
// thread that is not scheduled as a normal one, is left as it was.

class CThreadSlice {
public:
    // Shortens the slice when `shorten` holds; otherwise changes nothing.
    explicit CThreadSlice(bool shorten);
    // Gives back the slice the thread had; on the thread that made this object.
    ~CThreadSlice();
    CThreadSlice(const CThreadSlice&) = delete;
    CThreadSlice& operator=(const CThreadSlice&) = delete;

    // The calling thread's slice in nanoseconds; 0 where the kernel does
    // not say.
    static unsigned long long Current();

private:
    bool m_shortened = false;
    unsigned long long m_before = 0;   // the slice before, in nanoseconds
};
