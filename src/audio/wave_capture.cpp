/*
 * Keeps a capture device open and cuts the sample runs it delivers into blocks. onSamples feeds
 * two stores, a ring of the newest samples and an assembly buffer published as currentBlock_ when
 * full, and copyCurrentBlock reads one of them under blockMutex_. wanted_ says that capture is
 * desired and recording_ that the device is open; superviseDevice has to be called repeatedly,
 * since it compares the two and reopens a lost device.
 */
#include "audio/wave_capture.h"

#include <algorithm>
#include <cstring>

#include "platform/user_messages.h"

namespace tarvolin {

WaveCapture::~WaveCapture() {
    Stop();
}

int WaveCapture::StartRecord(int card, int input) {
    // Set before the device is opened, so that superviseDevice keeps trying even when this first
    // attempt returns 1.
    wanted_ = true;
    SelectRecordInput(card, input);
    mainInput_ = input;
    if (recording_.load())
        devices_.closeCapture();
    recording_.store(false);
    card_ = card;
    {
        std::lock_guard lock(blockMutex_);
        currentBlock_.fill(0);
        newest_.fill(0);
        newestEnd_ = 0;
    }
    assembled_ = 0;
    // Must precede openCapture, because onSamples drops whatever arrives while this is false. The
    // release store also makes the cleared buffers visible to the capture thread.
    buffersReady_.store(true, std::memory_order_release);
    std::string error = devices_.openCapture(card, this);
    if (!error.empty())
        return 1;
    recording_.store(true, std::memory_order_release);
    return 0;
}

// Touches no device: the result is true while nothing is recording, and reopening stays with
// superviseDevice.
bool WaveCapture::RestartRecording() {
    return !recording_.load(std::memory_order_acquire);
}

// Returns true on failure, the reverse of ChooseRecordInput.
bool WaveCapture::ReopenDevice(int card) {
    devices_.closeCapture();
    recording_.store(false);
    card_ = card;
    std::string error = devices_.openCapture(card, this);
    if (error.empty()) {
        recording_.store(true, std::memory_order_release);
        return false;
    }
    if (error.size() > 256)
        error.resize(256);
    if (errorReporter_)
        errorReporter_(error);
    userMessages().show(error, "Failed to open waveform input device.", MessageIcon::Warning,
                        MessageButtons::Ok);
    return true;
}

void WaveCapture::Stop() {
    // Cleared first so that superviseDevice does not reopen the device. The exchange below lets
    // the destructor follow an explicit Stop without closing twice.
    wanted_ = false;
    if (recording_.exchange(false))
        devices_.closeCapture();
}

bool WaveCapture::EnumerateMixers(std::vector<std::string>& list) {
    std::vector<std::string> names = devices_.cardNames();
    list.insert(list.end(), names.begin(), names.end());
    return !names.empty();
}

bool WaveCapture::EnumerateRecordInputs(int card, std::vector<std::string>& list) {
    auto inputs = devices_.recordInputs(card);
    if (!inputs)
        return false;
    list.insert(list.end(), inputs->begin(), inputs->end());
    return true;
}

int WaveCapture::FindRecordDestination(int card) {
    return devices_.currentRecordInput(card);
}

bool WaveCapture::SelectRecordInput(int card, int input) {
    return devices_.selectRecordInput(card, input);
}

SoundCardChoice WaveCapture::ChooseSoundCard(int card) {
    SoundCardChoice choice;
    if (ReopenDevice(card)) {
        userMessages().inform("Could not set sound devices.", "Sound");
        return choice;
    }
    choice.opened = true;
    if (!EnumerateRecordInputs(card, choice.inputs)) {
        userMessages().inform(
            "  This sound device doesn\u2019t have standard windows\naudio input. For setting use "
            "your sound card driver.",
            "Sound Analyses");
        choice.inputs = {kUniversalInput};
        choice.selectedInput = 0;
        return choice;
    }
    // With three inputs, a reported -1 becomes 0 and 7 becomes 2. The inner max keeps the upper
    // bound at 0 for an empty list, as clamp needs bounds in order.
    choice.selectedInput = std::clamp(FindRecordDestination(card), 0,
                                      std::max(0, static_cast<int>(choice.inputs.size()) - 1));
    mainInput_ = choice.selectedInput;
    return choice;
}

bool WaveCapture::ChooseRecordInput(int card, int input) {
    if (!SelectRecordInput(card, input))
        return false;
    // Remembered only after the selection succeeded, so a refused input leaves the previous main
    // input in place.
    mainInput_ = input;
    return true;
}

void WaveCapture::superviseDevice(std::uint32_t nowMs) {
    if (!wanted_ || !buffersReady_.load())
        return;
    const bool recording = recording_.load();
    if (recording && !devices_.captureFailed()) {
        if (failureReported_) {
            failureReported_ = false;
            if (recoveryReporter_)
                recoveryReporter_();
        }
        return;
    }
    if (recording) {
        // Everything is decided before the box, whose event loop may call this again.
        failureReported_ = true;
        lastRetryMs_ = nowMs;
        std::string text = devices_.captureError();
        if (text.empty())
            text = "The sound input stopped; trying to open it again.";
        // Clears recording_ before the box opens, so a nested call takes the quiet retry path
        // below instead of showing a second box.
        closeBrokenDevice();
        if (errorReporter_)
            errorReporter_(text);
        userMessages().show(text, "Failed to open waveform input device.", MessageIcon::Warning,
                            MessageButtons::Ok);
        return;
    }
    // A device that broke, or that could not be opened when chosen (that was said then), is
    // tried again quietly.
    if (nowMs - lastRetryMs_ < 1000)
        return;
    // Stored before the attempt, so failed attempts are spaced a second apart too.
    lastRetryMs_ = nowMs;
    devices_.closeCapture();
    recording_.store(devices_.openCapture(card_, this).empty(), std::memory_order_release);
}

void WaveCapture::closeBrokenDevice() {
    devices_.closeCapture();
    recording_.store(false, std::memory_order_release);
    // Until the input is back the analysis hears silence, not the last block over and over.
    std::lock_guard lock(blockMutex_);
    currentBlock_.fill(0);
    assembled_ = 0;
}

void WaveCapture::copyCurrentBlock(AudioBlock& out) const {
    std::lock_guard lock(blockMutex_);
    if (!lowLatency_.load(std::memory_order_relaxed)) {
        out = currentBlock_;
        return;
    }
    // Oldest first: the ring from its end round to just before it.
    const auto end = static_cast<std::size_t>(newestEnd_);
    // With newestEnd_ at 100, entries 100 to 511 go to the front of out and 0 to 99 behind them;
    // at 0 the second copy is empty.
    std::copy(newest_.begin() + end, newest_.end(), out.begin());
    std::copy(newest_.begin(), newest_.begin() + end, out.end() - end);
}

void WaveCapture::onSamples(const std::int16_t* samples, int count) {
    if (!buffersReady_.load(std::memory_order_acquire))
        return;
    {
        std::lock_guard lock(blockMutex_);
        // A run longer than the ring keeps only its tail: 700 samples start at index 188.
        for (int i = std::max(0, count - kCaptureBlockSamples); i < count; ++i) {
            newest_[static_cast<std::size_t>(newestEnd_)] = samples[i];
            newestEnd_ = (newestEnd_ + 1) % kCaptureBlockSamples;
        }
    }
    while (count > 0) {
        // With 100 samples already assembled, a run of 700 first takes 412 and publishes a block,
        // then leaves 288 waiting for the next call.
        const int take = std::min(count, kCaptureBlockSamples - assembled_);
        std::memcpy(assembly_.data() + assembled_, samples, sizeof(std::int16_t) * take);
        assembled_ += take;
        samples += take;
        count -= take;
        if (assembled_ == kCaptureBlockSamples) {
            {
                std::lock_guard lock(blockMutex_);
                currentBlock_ = assembly_;
            }
            // Counted after the block is in place, so whoever sees the new count can already copy
            // that block.
            blocks_.fetch_add(1, std::memory_order_acq_rel);
            assembled_ = 0;
        }
    }
}

}  // namespace tarvolin
