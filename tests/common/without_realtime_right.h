// Runs test code as an ordinary user would, without the right to real-time scheduling, even when
// the tests run as root: the code that asks a RealtimeGrant for help only does so then.
#pragma once

#include <linux/capability.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <functional>
#include <thread>

namespace tarvolin::testing {

// Runs `work` on a thread that may not raise itself or the threads it starts to real time:
// without CAP_SYS_NICE (a thread inherits its creator's capabilities) and with RLIMIT_RTPRIO at 0
// meanwhile. False when that could not be arranged (and `work` did not run).
inline bool runWithoutRealtimeRight(const std::function<void()>& work) {
    rlimit saved{};
    getrlimit(RLIMIT_RTPRIO, &saved);
    rlimit none = saved;
    none.rlim_cur = 0;
    if (setrlimit(RLIMIT_RTPRIO, &none) != 0)
        return false;
    bool ran = false;
    std::thread worker([&] {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct caps[_LINUX_CAPABILITY_U32S_3]{};
        if (syscall(SYS_capget, &header, caps) != 0)
            return;
        caps[CAP_TO_INDEX(CAP_SYS_NICE)].effective &= ~CAP_TO_MASK(CAP_SYS_NICE);
        if (syscall(SYS_capset, &header, caps) != 0)
            return;
        sched_param param{};
        param.sched_priority = 1;
        if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0)
            return;  // still allowed: a test would prove nothing
        ran = true;
        work();
    });
    worker.join();
    setrlimit(RLIMIT_RTPRIO, &saved);
    return ran;
}

}  // namespace tarvolin::testing
