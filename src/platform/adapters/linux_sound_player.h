// Plays short sound files (the latency test tone) on the default output: through the sound
// server when one runs, else through ALSA's "default" device. One player thread lives as long as
// the player; the sound is decoded once by prepare(), so starting it from the cycle only signals
// that thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/sound_devices.h"

namespace tarvolin {

class LinuxSoundPlayer final : public SoundPlayer {
public:
    // A decoded sound: interleaved 16-bit samples.
    struct Sound {
        int rate = 0;
        int channels = 0;
        std::vector<std::int16_t> samples;
    };

    // Starts the player thread, which waits for the first sound to play.
    LinuxSoundPlayer();
    ~LinuxSoundPlayer() override;
    LinuxSoundPlayer(const LinuxSoundPlayer&) = delete;
    LinuxSoundPlayer& operator=(const LinuxSoundPlayer&) = delete;

    bool play(const std::string& path) override;
    bool prepare(const std::string& path) override;
    void playPrepared() override;
    void stopAll() override;
    // Any thread: true while a sound is being played.
    bool playing() const { return playing_.load(std::memory_order_acquire); }
    // The thread that plays every sound of this player.
    std::thread::id playerThread() const { return thread_.get_id(); }
    // How many sounds the player thread has begun to play. Any thread.
    std::uint32_t playsBegun() const { return playsBegun_.load(std::memory_order_acquire); }

private:
    void run();

    std::mutex soundMutex_;  // guards sound_: prepare() replaces it, the player thread takes it
    std::shared_ptr<const Sound> sound_;
    // Generations of play requests: the player thread plays the newest one; a stop cancels
    // every request up to the one current when it was made.
    std::atomic<std::uint32_t> playRequest_{0};
    std::atomic<std::uint32_t> stoppedUpTo_{0};
    std::atomic<bool> quit_{false};
    std::atomic<bool> playing_{false};
    std::atomic<std::uint32_t> playsBegun_{0};
    std::thread thread_;
};

}  // namespace tarvolin
