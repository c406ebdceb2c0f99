#include "CPaintThreads.h"

#include <QSemaphore>
#include <QThreadPool>

#include <pthread.h>

#include <memory>

namespace {

// Long enough for any system to start a thread that it can start at all.
constexpr int kStartBoundMs = 10000;

// Holds each started thread busy until all have started, so that the pool
// starts a new one for every part rather than handing it to a waiting one.
// Shared with the parts, which may outlive the call that made them.
struct StartGate {
    QSemaphore started;
    QSemaphore open;
};

} // namespace

bool CPaintThreads::ThreadCanStart(std::size_t stackBytes)
{
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return false;
    pthread_t trial;
    const bool started = pthread_attr_setstacksize(&attributes, stackBytes) == 0
        && pthread_create(&trial, &attributes, [](void*) -> void* { return nullptr; }, nullptr) == 0;
    pthread_attr_destroy(&attributes);
    return started && pthread_join(trial, nullptr) == 0;
}

int CPaintThreads::Prepare(QThreadPool* pool)
{
    pool->setStackSize(unsigned(kStackBytes));
    pool->setExpiryTimeout(-1);   // a thread once started stays, waiting for work
    const auto gate = std::make_shared<StartGate>();
    int threads = 0;
    while (threads < pool->maxThreadCount() && ThreadCanStart(kStackBytes)) {
        pool->start([gate] {
            gate->started.release();
            gate->open.acquire();
        });
        ++threads;
        if (!gate->started.tryAcquire(1, kStartBoundMs))
            break;
    }
    gate->open.release(threads);
    if (threads > 0)
        pool->setMaxThreadCount(threads);
    return threads;
}
