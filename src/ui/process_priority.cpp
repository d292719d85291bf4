#include "ui/process_priority.h"

#include <sys/resource.h>

#include <atomic>

namespace tarvolin {

namespace {
// The window thread never runs with a real-time scheduling class: a busy window loop at such a
// class could starve the whole desktop. The cycle's own timer thread takes the real-time class;
// the process as a whole only gets a better nice value.
constexpr int kRaisedNice = -10;
std::atomic<bool> raised{false};
}  // namespace

void RaiseProcessPriority() {
    if (setpriority(PRIO_PROCESS, 0, kRaisedNice) == 0) {
        raised.store(true);
    }
}

LoweredPriority::LoweredPriority() {
    if (raised.load() && setpriority(PRIO_PROCESS, 0, 0) == 0) {
        restore_ = true;
    }
}

LoweredPriority::~LoweredPriority() {
    if (restore_) {
        setpriority(PRIO_PROCESS, 0, kRaisedNice);
    }
}

}  // namespace tarvolin
