// PulseAudio client side (PipeWire desktops serve the same protocol): the server's sources, a
// capture stream at the engine's format, and playback of short sounds.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/sound_devices.h"
#include "platform/thread_scheduling.h"

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;

namespace tarvolin {

struct PulseSource {
    std::string name;         // the server's id, e.g. "alsa_input.pci-0000_00_1b.0.analog-stereo"
    std::string description;  // what people read, e.g. "Monitor of Built-in Audio"
    bool monitor = false;     // a monitor of an output (what the machine plays)
};

// The fragments a record stream asks the server for, in samples. The low-latency analysis wants
// each sound as soon as the server has it: from a sink's monitor on PulseAudio, 64 let the cycle
// see a click 5 ms sooner than 128 (PipeWire grants no less than 118, 5.3 ms). The block analysis
// needs whole 512-sample blocks soon after they complete and no more: PipeWire runs one graph for
// every application at the period of the smallest fragment a client asks for (idle 1 024 frames
// at 48 kHz, 21.3 ms; 512 for 256 samples, 256 for 128 or fewer), so small fragments there cost
// every program wake-ups, while 256 saw a block as soon as 128 did.
inline constexpr int kLowLatencyFragmentSamples = 64;
inline constexpr int kBlockFragmentSamples = 256;

// True when a sound server answers within a short time. Any thread.
bool pulseServerAvailable();
// The server's sources in its order and the name of its default source; empty when no server.
std::vector<PulseSource> pulseSources(std::string* defaultSource = nullptr);

// A record stream from one source (or the default one) delivering 22 050 Hz mono 16-bit samples
// to a sink from the client's own thread. When the server drops the stream or stops sending for
// longer than a stall allows, failed() turns true and the owner decides when to start again. The
// client's thread asks for real time just below the cycle as the ALSA capture's does.
class PulseCapture {
public:
    PulseCapture() = default;
    ~PulseCapture();
    PulseCapture(const PulseCapture&) = delete;
    PulseCapture& operator=(const PulseCapture&) = delete;

    // Asked for real time when the client's thread cannot raise itself; null: nobody. Before
    // start().
    void setRealtimeGrant(RealtimeGrant* grant) { grant_ = grant; }
    // "" on success, else the error text. `source` "" means the server's default source.
    std::string start(const std::string& source, CaptureSink* sink);
    // How the client's thread is scheduled (known when start() returns). Control thread.
    const ThreadScheduling& scheduling() const { return scheduling_; }
    void stop();
    bool running() const { return loop_ != nullptr; }
    // Any thread.
    bool failed() const;
    // Why the stream broke, in the sound server's words ("" while it works). Any thread.
    std::string failureText() const;
    // The fragment the server is asked to deliver the sound in, in samples; applies to the
    // running stream too (the server answers later). Any thread but the client's own.
    void setFragmentSamples(int samples);
    int fragmentSamples() const { return fragmentSamples_.load(std::memory_order_acquire); }
    // The fragment the server granted the running stream as it last reported it, in samples; 0
    // without a stream.
    int grantedFragmentSamples() const;
    // Moves the running stream to another source without stopping it; the server answers later.
    // False when no stream runs. Any thread; never waits for the server.
    bool moveTo(const std::string& source);

    // Client thread callbacks.
    void onRead(pa_stream* stream, std::size_t bytes);
    void onStateChanged(pa_stream* stream);
    void onLoopThread();

private:
    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    CaptureSink* sink_ = nullptr;
    std::atomic<bool> failed_{false};
    std::atomic<int> failureCode_{0};  // the client library's error number when it broke
    // Steady-clock milliseconds of the last data (or of the start): a server that stops sending
    // without dropping the stream is a stall.
    std::atomic<std::int64_t> lastDataMs_{0};
    bool ready_ = false;  // client thread, under the loop lock
    RealtimeGrant* grant_ = nullptr;
    RealtimeRequest realtime_;
    ThreadScheduling scheduling_;
    bool oddByte_ = false;
    std::uint8_t oddValue_ = 0;
    std::atomic<int> fragmentSamples_{kLowLatencyFragmentSamples};
};

}  // namespace tarvolin
