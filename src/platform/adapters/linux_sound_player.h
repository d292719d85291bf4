// Plays short sound files (the latency test tone) on the default output: through the sound
// server when one runs, else through ALSA's "default" device.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/sound_devices.h"

namespace tarvolin {

class LinuxSoundPlayer final : public SoundPlayer {
public:
    LinuxSoundPlayer() = default;
    ~LinuxSoundPlayer() override;

    // Decodes the file on the calling thread and plays it on a worker of its own.
    bool play(const std::string& path) override;
    void stopAll() override;
    // Any thread: true while a sound is being played.
    bool playing() const { return playing_.load(std::memory_order_acquire); }

private:
    std::mutex mutex_;  // guards worker_ against concurrent play/stop calls
    std::thread worker_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> playing_{false};
};

}  // namespace tarvolin
