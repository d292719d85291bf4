// The 24 DJ button records and the one switched last (`currentDjButton`).
//
// Threads: the window side (the window thread, or whichever thread reads a project) edits its own
// copy under the bank's lock; every release hands what the cycle plays of the current button to
// the cycle, which takes the newest at the start of its DJ stage and plays it without a lock, so
// a window thread that holds the lock, or copies the whole set under it, never delays a cycle.
// The cycle answers through atomics: the step its chase reached, and which of the window's
// restart and step requests it has played.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "engine/latest_value.h"
#include "scenes/dj_button.h"

namespace tarvolin {

// What the cycle plays of the current button, as the window side last handed it over.
struct DjCycleButton {
    int index = -1;  // the current button; -1 while none was switched yet
    bool active = false;
    bool solo = false;
    std::int32_t content = kDjNone;
    SceneData scene{};
    ChaseData chase{};
    // Requests counted on the window side; the cycle plays each once.
    std::uint32_t restartsAsked = 0;
    std::uint32_t stepsAsked = 0;
    std::uint8_t stepLevel = 255;  // the level a step request plays at
};

class DjButtonBank {
public:
    DjButtonBank() {
        for (int i = 0; i < kDjButtons; ++i)
            edit_[static_cast<std::size_t>(i)].index = i;
        // A new button asks for its restart, as its record does.
        restartsAsked_.fill(1);
    }

    // Window side, any thread but the cycle's: runs `fn(buttons, currentIndex)` on the window
    // side's copy under the lock; currentIndex is -1 while no button was switched yet. The
    // buttons show the cycle's step and, in `restart` (1) and `level` (not 255), the requests the
    // cycle has not played yet. Setting one asks the cycle for it; a request once asked is played
    // even when the field is written back. The release hands the current button to the cycle.
    template <typename Fn>
    decltype(auto) with(Fn&& fn) {
        std::lock_guard lock(mutex_);
        showCycleAnswers();
        const HandOver handOver{*this};
        return fn(edit_, current_);
    }

    // Cycle thread, at the start of its DJ stage: the newest button the window side handed over.
    // Never waits and never allocates.
    const DjCycleButton& takeCurrent() {
        handedOver_.take();
        return handedOver_.front();
    }
    // Cycle thread: true once for each restart the window asked of `button`.
    bool takeRestart(const DjCycleButton& button) {
        return takeRequest(restartsTaken_, button.index, button.restartsAsked);
    }
    // Cycle thread: true once for each step the window asked of `button`.
    bool takeStep(const DjCycleButton& button) {
        return takeRequest(stepsTaken_, button.index, button.stepsAsked);
    }
    // Cycle thread: the step the button's chase has reached.
    void reportStep(int index, std::int32_t step) {
        steps_[static_cast<std::size_t>(index)].store(step, std::memory_order_relaxed);
    }

private:
    using Counters = std::array<std::atomic<std::uint32_t>, kDjButtons>;

    struct HandOver {
        DjButtonBank& bank;
        ~HandOver() { bank.handOver(); }
    };

    static bool takeRequest(Counters& taken, int index, std::uint32_t asked) {
        std::atomic<std::uint32_t>& answer = taken[static_cast<std::size_t>(index)];
        if (answer.load(std::memory_order_relaxed) == asked)
            return false;
        answer.store(asked, std::memory_order_release);
        return true;
    }

    bool restartPending(std::size_t i) const {
        return restartsAsked_[i] != restartsTaken_[i].load(std::memory_order_acquire);
    }
    bool stepPending(std::size_t i) const {
        return stepsAsked_[i] != stepsTaken_[i].load(std::memory_order_acquire);
    }

    // With mutex_ held, before the window side's work.
    void showCycleAnswers() {
        for (std::size_t i = 0; i < edit_.size(); ++i) {
            DjButton& button = edit_[i];
            button.step = steps_[i].load(std::memory_order_relaxed);
            restartShown_[i] = restartPending(i);
            button.restart = restartShown_[i] ? 1 : 0;
            stepShown_[i] = stepPending(i);
            if (!stepShown_[i])
                button.level = 255;
        }
    }

    // With mutex_ held, after the window side's work: counts the requests it made (a field it
    // set that showed none) and hands the current button over. A request that was shown
    // pending stays the one request, even when the cycle played it meanwhile.
    void handOver() {
        for (std::size_t i = 0; i < edit_.size(); ++i) {
            const DjButton& button = edit_[i];
            if (button.restart != 0 && !restartShown_[i])
                ++restartsAsked_[i];
            if (button.level != 255 && !stepShown_[i]) {
                ++stepsAsked_[i];
                stepLevels_[i] = button.level;
            }
        }
        DjCycleButton& out = handedOver_.back();
        out.index = current_ >= 0 && current_ < kDjButtons ? current_ : -1;
        if (out.index >= 0) {
            const auto i = static_cast<std::size_t>(out.index);
            const DjButton& button = edit_[i];
            out.active = button.active != 0;
            out.solo = button.solo != 0;
            out.content = button.content;
            out.scene = button.scene;
            out.chase = button.chase;
            out.restartsAsked = restartsAsked_[i];
            out.stepsAsked = stepsAsked_[i];
            out.stepLevel = stepLevels_[i];
        }
        handedOver_.publish();
    }

    // Window side, under mutex_.
    std::mutex mutex_;
    std::array<DjButton, kDjButtons> edit_;
    int current_ = -1;
    std::array<bool, kDjButtons> restartShown_{};
    std::array<bool, kDjButtons> stepShown_{};
    std::array<std::uint32_t, kDjButtons> restartsAsked_{};
    std::array<std::uint32_t, kDjButtons> stepsAsked_{};
    std::array<std::uint8_t, kDjButtons> stepLevels_{};

    LatestValue<DjCycleButton> handedOver_;
    // The cycle's answers.
    Counters restartsTaken_{};
    Counters stepsTaken_{};
    std::array<std::atomic<std::int32_t>, kDjButtons> steps_{};
};

}  // namespace tarvolin
