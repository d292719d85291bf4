// Helpers shared by the DMX tests: a message sink that records what the driver reports, and
// readable views of a virtual interface's call log.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "dmx/dmx_messages.h"
#include "platform/fakes/virtual_ftdi_device.h"
#include "scenes/scene_data.h"

namespace tarvolin::test {

using RecordedMessage = FailureReport;

class RecordingSink final : public DmxMessageSink {
public:
    void post(FailureReport report) override {
        std::lock_guard lock(mutex_);
        posted_.push_back(report);
    }
    void frameReceived(const DmxUniverse& frame, int count) override {
        std::lock_guard lock(mutex_);
        counts_.push_back(count);
        frames_.push_back(frame);
    }
    std::vector<RecordedMessage> posted() const {
        std::lock_guard lock(mutex_);
        return posted_;
    }
    std::vector<DmxUniverse> frames() const {
        std::lock_guard lock(mutex_);
        return frames_;
    }
    // The slots received of every frame handed over.
    std::vector<int> counts() const {
        std::lock_guard lock(mutex_);
        return counts_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<RecordedMessage> posted_;
    std::vector<int> counts_;
    std::vector<DmxUniverse> frames_;
};

// The names of the recorded calls, in order.
inline std::vector<std::string> callNames(const std::vector<VirtualFtdiCall>& calls) {
    std::vector<std::string> names;
    for (const auto& c : calls)
        names.push_back(c.name);
    return names;
}

inline std::vector<std::string> callNames(const VirtualFtdiUnit& unit) {
    return callNames(unit.calls());
}

// The byte payloads of the recorded writes, in order.
inline std::vector<std::vector<std::uint8_t>> writes(const VirtualFtdiUnit& unit) {
    std::vector<std::vector<std::uint8_t>> out;
    for (const auto& c : unit.calls()) {
        if (c.name == "write")
            out.push_back(c.bytes);
    }
    return out;
}

// channel n carries n (mod 256), so every slot shows which channel it came from
inline DmxUniverse numberedFrame(int offset = 0) {
    DmxUniverse f{};
    for (int i = 0; i < kDmxChannels; ++i)
        f[i] = static_cast<std::uint8_t>(i + 1 + offset);
    return f;
}

// channels first..last of `frame`
inline std::vector<std::uint8_t> channels(const DmxUniverse& frame, int first, int last) {
    return std::vector<std::uint8_t>(frame.begin() + (first - 1), frame.begin() + last);
}

// Waits (real time) until `done` holds; for results of other threads, not for measuring speed.
inline bool eventually(const std::function<bool()>& done, int timeoutMs = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace tarvolin::test
