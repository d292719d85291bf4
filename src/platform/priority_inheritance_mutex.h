// A mutex whose holder runs at the priority of the most urgent thread waiting for it, for the
// short locks the real-time cycle shares with threads of normal priority (the window thread, a
// device thread). With a plain mutex, a holder preempted by ordinary work on a busy machine keeps
// the cycle waiting for as long as that work runs; here the kernel lifts the holder to the
// cycle's priority until it unlocks. Uncontended, it locks and unlocks without a system call,
// like std::mutex. Meets Lockable (std::lock_guard, std::unique_lock,
// std::condition_variable_any).
#pragma once

#include <pthread.h>

namespace tarvolin {

class PriorityInheritanceMutex {
public:
    PriorityInheritanceMutex() {
        pthread_mutexattr_t attributes;
        pthread_mutexattr_init(&attributes);
        pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_INHERIT);
        pthread_mutex_init(&mutex_, &attributes);
        pthread_mutexattr_destroy(&attributes);
    }
    ~PriorityInheritanceMutex() { pthread_mutex_destroy(&mutex_); }
    PriorityInheritanceMutex(const PriorityInheritanceMutex&) = delete;
    PriorityInheritanceMutex& operator=(const PriorityInheritanceMutex&) = delete;

    void lock() { pthread_mutex_lock(&mutex_); }
    bool try_lock() { return pthread_mutex_trylock(&mutex_) == 0; }
    void unlock() { pthread_mutex_unlock(&mutex_); }

private:
    pthread_mutex_t mutex_;
};

}  // namespace tarvolin
