// The 24 DJ button records and the one switched last (`currentDjButton`). The window thread
// edits them; the cycle's DJ stage reads the current one and writes back its restart, level and
// step. Both sides work under the bank's lock, which is held only for the copy or the stage and
// never across a dialog.
#pragma once

#include <array>
#include <mutex>

#include "scenes/dj_button.h"

namespace tarvolin {

class DjButtonBank {
public:
    DjButtonBank() {
        for (int i = 0; i < kDjButtons; ++i)
            buttons_[i].index = i;
    }

    // Runs `fn(buttons, currentIndex)` under the lock; currentIndex is -1 while no button was
    // switched yet. Any thread; keep `fn` short.
    template <typename Fn>
    decltype(auto) with(Fn&& fn) {
        std::lock_guard lock(mutex_);
        return fn(buttons_, current_);
    }

private:
    std::mutex mutex_;
    std::array<DjButton, kDjButtons> buttons_;
    int current_ = -1;
};

}  // namespace tarvolin
