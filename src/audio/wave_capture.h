// The one capture object of the program: it listens to the chosen sound card and recording input
// and always holds the newest complete block of 512 samples (22 050 Hz, mono, 16 bit), which the
// processing cycle analyses every 20 or 30 ms.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "audio/analysed_samples.h"
#include "engine/latest_value.h"
#include "platform/input_selector.h"
#include "platform/sound_devices.h"

namespace tarvolin {

class EngineClock;

using AudioBlock = std::array<std::int16_t, kCaptureBlockSamples>;

// What choosing a sound card in the audio settings leads to: the card's input list and which
// entry to select.
struct SoundCardChoice {
    bool opened = false;
    std::vector<std::string> inputs;
    int selectedInput = 0;
};

class WaveCapture final : public CaptureSink, public InputSelector {
public:
    static constexpr const char* kUniversalInput = "Universal input";
    // What the programs report when a lost input records again.
    static constexpr const char* kInputBack = "The sound input works again.";

    explicit WaveCapture(SoundDevices& devices) : devices_(devices) {}
    ~WaveCapture() override;
    WaveCapture(const WaveCapture&) = delete;
    WaveCapture& operator=(const WaveCapture&) = delete;

    // Window thread. Selects the input, opens the card and starts recording; 0 on success.
    int StartRecord(int card, int input);
    // Window thread. Recording continues on its own with a stream device; kept for the callers
    // that re-arm the capture. True if starting failed.
    bool RestartRecording();
    // Window thread. Closes and opens the card's device again; true on failure, after the error
    // text went to the error reporter and a warning box.
    bool ReopenDevice(int card);
    // Window thread. Stops recording.
    void Stop();

    // Window thread: the card list ("System default mixer" first) and a card's recording inputs.
    bool EnumerateMixers(std::vector<std::string>& list);
    bool EnumerateRecordInputs(int card, std::vector<std::string>& list);
    int FindRecordDestination(int card);
    bool SelectRecordInput(int card, int input);

    // Window thread: the card-list selection change of the audio settings (reopen, fill the input
    // list, fall back to "Universal input" with its message, select the current input). The
    // card's current input becomes the main input.
    SoundCardChoice ChooseSoundCard(int card);
    // Window thread: the input-list selection change of the audio settings. The input becomes
    // the main input, the one a cancelled no-signal box and the end of the reserve input return
    // to. False when the card refused it (the main input stays).
    bool ChooseRecordInput(int card, int input);

    // Receives the error text of a device that could not be opened (the main window's CaptureError
    // message). Set once before recording starts.
    void setErrorReporter(std::function<void(const std::string&)> reporter) {
        errorReporter_ = std::move(reporter);
    }

    // Told when a broken input works again. Set once before recording starts.
    void setRecoveryReporter(std::function<void()> reporter) {
        recoveryReporter_ = std::move(reporter);
    }

    // The thread that owns the capture (the window thread, or the headless program's main
    // thread), often — the call itself keeps to once a second. When the open device broke
    // (unplugged, sound server gone or stalled) it is closed, the analysis hears silence, the
    // failure is reported once (error reporter and a warning box) and the device is opened
    // again, at most once a second, until it works; then the recovery reporter is told. A device
    // that could not be opened when chosen (reported then) is retried the same way, quietly.
    // Nothing happens after Stop() until the next StartRecord. `nowMs`: the engine clock's tick.
    void superviseDevice(std::uint32_t nowMs);

    // Cycle thread: copies the newest complete block (silence before the first one arrived), or
    // in low-latency analysis the newest 512 samples, whatever block they belong to. In
    // low-latency analysis with a clock, `delivery` (may be null) learns where the newest of them
    // stands and when it arrived; else, and until samples arrive after a start or a broken
    // device, it is unknown.
    void copyCurrentBlock(AudioBlock& out, SampleDelivery* delivery = nullptr) const;
    // The clock the capture stamps each delivery on (the engine's). Before recording starts.
    void setClock(EngineClock* clock) { clock_ = clock; }
    // Low-latency analysis: the cycle sees a sound as soon as the capture period holding it has
    // arrived instead of once its whole block is complete; the device is asked for small periods
    // only then. The thread that owns the capture.
    void setLowLatency(bool on);
    bool lowLatency() const { return lowLatency_.load(std::memory_order_acquire); }
    // Any thread: complete blocks received since recording first started.
    std::uint64_t blocksCaptured() const { return blockCount_.load(std::memory_order_acquire); }
    bool recording() const { return recording_.load(std::memory_order_acquire); }
    int card() const { return card_.load(); }

    // InputSelector, for the no-signal watch (cycle thread) and the reserve-input command.
    bool selectRecordInput(int line) override { return SelectRecordInput(card_, line); }
    bool selectMainInput() override { return SelectRecordInput(card_, mainInput_); }
    bool restartRecording() override { return !RestartRecording(); }

    // Capture thread (CaptureSink).
    void onSamples(const std::int16_t* samples, int count) override;

private:
    SoundDevices& devices_;
    void closeBrokenDevice();

    std::function<void(const std::string&)> errorReporter_;
    std::function<void()> recoveryReporter_;
    bool wanted_ = false;  // between StartRecord and Stop
    std::atomic<int> card_{0};
    std::atomic<int> mainInput_{0};  // the input chosen in the audio settings
    bool failureReported_ = false;
    std::uint32_t lastRetryMs_ = 0;

    // What the cycle reads: both forms of the newest sound, handed over without a lock so that a
    // capture thread preempted while publishing never delays the cycle (which runs at real-time
    // priority, the capture thread usually not).
    struct Blocks {
        AudioBlock complete{};    // the newest complete block
        AudioBlock newest{};      // the newest 512 samples, oldest first
        SampleDelivery delivery;  // of the newest sample
    };
    // Writer side: the capture thread, or the window thread while no capture runs. Publishes the
    // current complete block and the newest samples.
    void publishBlocks();

    // The buffers exist from the first StartRecord on; data arriving before is ignored.
    std::atomic<bool> buffersReady_{false};
    std::atomic<bool> recording_{false};
    AudioBlock assembly_{};  // writer side only
    int assembled_ = 0;      // writer side only
    AudioBlock complete_{};  // writer side only: the last complete block
    AudioBlock ring_{};      // writer side only: the newest 512 samples, ending before ringEnd_
    int ringEnd_ = 0;
    // Writer side only: samples received since StartRecord, and when the newest arrived.
    SampleDelivery delivery_;
    EngineClock* clock_ = nullptr;
    mutable LatestValue<Blocks> blocks_;
    // Taken by readers only, so that a second reader (a test, a tool) may read while the cycle
    // does; the writer never takes it.
    mutable std::mutex readerMutex_;
    std::atomic<bool> lowLatency_{false};
    std::atomic<std::uint64_t> blockCount_{0};
};

}  // namespace tarvolin
