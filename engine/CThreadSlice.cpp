/*
 * Shortens the calling thread's requested runtime through sched_setattr while the object lives,
 * only for normal or batch threads, and puts the old value back on destruction.
 */
#include "CThreadSlice.h"

#include <linux/sched/types.h>
#include <linux/sched.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The shortest slice the kernel grants, in nanoseconds.
constexpr unsigned long long kShortSlice = 100'000;

bool ReadAttributes(sched_attr& attributes)
{
    attributes = {};
    // pid 0 is the calling thread; zeroing first leaves any field the kernel does not fill at 0.
    return syscall(SYS_sched_getattr, 0, &attributes, sizeof attributes, 0) == 0;
}

bool WriteAttributes(sched_attr& attributes)
{
    return syscall(SYS_sched_setattr, 0, &attributes, 0) == 0;
}

bool IsNormal(const sched_attr& attributes)
{
    return attributes.sched_policy == SCHED_NORMAL || attributes.sched_policy == SCHED_BATCH;
}

} // namespace

CThreadSlice::CThreadSlice(bool shorten)
{
    sched_attr attributes;
    if (!shorten || !ReadAttributes(attributes) || !IsNormal(attributes))
        return;
    m_before = attributes.sched_runtime;
    attributes.sched_runtime = kShortSlice;
    // Set only when the write succeeded, so the destructor restores nothing after a refused
    // request.
    m_shortened = WriteAttributes(attributes);
}

CThreadSlice::~CThreadSlice()
{
    sched_attr attributes;
    // Rereading keeps whatever else changed meanwhile; only the runtime is put back.
    if (!m_shortened || !ReadAttributes(attributes))
        return;
    attributes.sched_runtime = m_before;
    WriteAttributes(attributes);
}

unsigned long long CThreadSlice::Current()
{
    sched_attr attributes;
    return ReadAttributes(attributes) && IsNormal(attributes) ? attributes.sched_runtime : 0;
}
