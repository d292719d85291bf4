// ALSA side of sound input: the cards that can record, the capture-source control of a card's
// mixer (the enumerated control through which it chooses its input), and a capture thread.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/sound_devices.h"
#include "platform/thread_scheduling.h"

namespace tarvolin {

struct AlsaCard {
    int number = 0;    // ALSA card number (hw:N)
    std::string name;  // the card's name
};

// Cards with at least one capture device, in card order. Any thread.
std::vector<AlsaCard> alsaCaptureCards();

// The items of a card's capture-source control, or nullopt when it has none. `mixerDevice` is an
// ALSA control name such as "hw:0" or "default".
std::optional<std::vector<std::string>> alsaCaptureSources(const std::string& mixerDevice,
                                                           int* current = nullptr);
bool alsaSelectCaptureSource(const std::string& mixerDevice, int item);

// Records 22 050 Hz mono 16-bit from an ALSA PCM (e.g. "default" or "plughw:1") on its own thread.
// An overrun recovers by itself; any other read error sets failed() and ends the thread. The
// thread asks for real time just below the cycle (kCaptureRealtimePriority): by itself, else
// through the grant, which start() asks so that the capture thread never waits for its reply.
class AlsaCapture {
public:
    AlsaCapture() = default;
    ~AlsaCapture() { stop(); }
    AlsaCapture(const AlsaCapture&) = delete;
    AlsaCapture& operator=(const AlsaCapture&) = delete;

    // Asked for real time when the capture thread cannot raise itself; null: nobody. Before
    // start().
    void setRealtimeGrant(RealtimeGrant* grant) { grant_ = grant; }
    std::string start(const std::string& pcmName, CaptureSink* sink);  // "" or the error text
    void stop();
    bool running() const { return thread_.joinable(); }
    bool failed() const { return failed_.load(std::memory_order_acquire); }
    // The period the device granted, in frames (0 while stopped). Any thread.
    int periodFrames() const { return periodFrames_.load(std::memory_order_acquire); }
    // How the running capture thread is scheduled (known when start() returns). Control thread.
    const ThreadScheduling& scheduling() const { return scheduling_; }

private:
    void run();

    void* pcm_ = nullptr;  // snd_pcm_t
    CaptureSink* sink_ = nullptr;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> failed_{false};
    std::atomic<int> periodFrames_{0};
    RealtimeGrant* grant_ = nullptr;
    RealtimeRequest realtime_;
    ThreadScheduling scheduling_;
};

}  // namespace tarvolin
