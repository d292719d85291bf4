/*
 * Keeps the newest sound ready for the analysis and keeps the recording device running. Samples
 * enter through onSamples, which fills both a ring of the latest samples and a block under
 * assembly; publishBlocks hands both forms over together, and copyCurrentBlock picks one of them
 * by the low-latency flag. The writer-side buffers have no lock, so the window-side code closes
 * the device before it clears them. While wanted_ is set, superviseDevice, called repeatedly,
 * notices a broken device and opens it again.
 */
#include "audio/wave_capture.h"

#include <algorithm>
#include <cstring>

#include "platform/clock.h"
#include "platform/user_messages.h"

namespace tarvolin {

WaveCapture::~WaveCapture() {
    Stop();
}

// A failed open returns 1 but leaves wanted_ set and card_ stored, so superviseDevice goes on
// trying the same card.
int WaveCapture::StartRecord(int card, int input) {
    wanted_ = true;
    SelectRecordInput(card, input);
    mainInput_ = input;
    // onSamples writes the same buffers from the capture thread, so the device must be closed
    // before they are cleared below.
    if (recording_.load())
        devices_.closeCapture();
    recording_.store(false);
    card_ = card;
    complete_.fill(0);
    ring_.fill(0);
    ringEnd_ = 0;
    assembled_ = 0;
    delivery_ = SampleDelivery{};
    // Silence is published before the device opens, so a reader does not get sound from the
    // previous recording.
    publishBlocks();
    // Must come before openCapture: onSamples drops whatever arrives while this is false, and the
    // first samples may come as soon as the device is open.
    buffersReady_.store(true, std::memory_order_release);
    std::string error = devices_.openCapture(card, this);
    if (!error.empty())
        return 1;
    recording_.store(true, std::memory_order_release);
    return 0;
}

// Nothing is restarted here. True means that no recording runs, which is why restartRecording() in
// the header negates the result.
bool WaveCapture::RestartRecording() {
    return !recording_.load(std::memory_order_acquire);
}

// Unlike StartRecord, this leaves the sample buffers, the delivery count and wanted_ as they are.
bool WaveCapture::ReopenDevice(int card) {
    devices_.closeCapture();
    recording_.store(false);
    // Stored before the attempt, so that a retry after a failure goes to the newly chosen card.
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
    wanted_ = false;
    // The exchange lets the device be closed once only, even when the destructor calls this after
    // an explicit Stop().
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
        // On this path mainInput_ keeps its former value.
        choice.inputs = {kUniversalInput};
        choice.selectedInput = 0;
        return choice;
    }
    // With three inputs a reported 5 becomes 2 and a negative value becomes 0. The inner max keeps
    // the upper bound at 0 for an empty list, because std::clamp needs bounds in order.
    choice.selectedInput = std::clamp(FindRecordDestination(card), 0,
                                      std::max(0, static_cast<int>(choice.inputs.size()) - 1));
    mainInput_ = choice.selectedInput;
    return choice;
}

bool WaveCapture::ChooseRecordInput(int card, int input) {
    if (!SelectRecordInput(card, input))
        return false;
    mainInput_ = input;
    return true;
}

void WaveCapture::superviseDevice(std::uint32_t nowMs) {
    if (!wanted_ || !buffersReady_.load())
        return;
    const bool recording = recording_.load();
    if (recording && !devices_.captureFailed()) {
        // The flag is set only when an open device breaks, so each such break leads to one
        // recovery report. A device that merely failed to open comes back without one.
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
        // Counts the break itself as an attempt, so the first reopening waits a full second.
        lastRetryMs_ = nowMs;
        std::string text = devices_.captureError();
        if (text.empty())
            text = "The sound input stopped; trying to open it again.";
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
    // The unsigned difference stays right when the tick wraps: from 4294967000 to 704 is 1000 ms,
    // which is enough for a retry.
    lastRetryMs_ = nowMs;
    devices_.closeCapture();
    recording_.store(devices_.openCapture(card_, this).empty(), std::memory_order_release);
}

void WaveCapture::closeBrokenDevice() {
    devices_.closeCapture();
    recording_.store(false, std::memory_order_release);
    // Until the input is back the analysis hears silence, not the last block over and over.
    complete_.fill(0);
    ring_.fill(0);
    // Without this the first block after the break would begin with samples from before it.
    // ringEnd_ may stay where it is, since every ring slot is now zero.
    assembled_ = 0;
    // Nothing delivered the silence: it has no arrival to lean on.
    delivery_.known = false;
    publishBlocks();
}

void WaveCapture::setLowLatency(bool on) {
    // Both forms are published all the time, so the next copyCurrentBlock can switch without
    // waiting for new samples.
    lowLatency_.store(on, std::memory_order_release);
    devices_.setCaptureLowLatency(on);
}

void WaveCapture::copyCurrentBlock(AudioBlock& out, SampleDelivery* delivery) const {
    // Held until the copy is done, so that a second reader cannot take a newer value while this
    // one still reads from front().
    std::lock_guard lock(readerMutex_);
    blocks_.take();
    const Blocks& newest = blocks_.front();
    const bool lowLatency = lowLatency_.load(std::memory_order_relaxed);
    out = lowLatency ? newest.newest : newest.complete;
    if (delivery)
        *delivery = lowLatency ? newest.delivery : SampleDelivery{};
}

void WaveCapture::publishBlocks() {
    Blocks& next = blocks_.back();
    next.complete = complete_;
    // Oldest first: the ring from its end round to just before it.
    const auto end = static_cast<std::size_t>(ringEnd_);
    // With ringEnd_ at 100, the 412 samples from index 100 on come first and the 100 before it
    // fill the end. At 0 the second copy is empty.
    std::copy(ring_.begin() + end, ring_.end(), next.newest.begin());
    std::copy(ring_.begin(), ring_.begin() + end, next.newest.end() - end);
    next.delivery = delivery_;
    blocks_.publish();
}

void WaveCapture::onSamples(const std::int16_t* samples, int count) {
    if (!buffersReady_.load(std::memory_order_acquire))
        return;
    // Stamped here, on arrival: the other publishers deliver nothing.
    delivery_.endIndex += count;
    delivery_.known = clock_ != nullptr;
    delivery_.deliveredAt = clock_ ? clock_->counter() : 0;
    // Only the last 512 samples can survive in the ring, so of 700 the first 188 are skipped;
    // endIndex above still counts all 700.
    for (int i = std::max(0, count - kCaptureBlockSamples); i < count; ++i) {
        ring_[static_cast<std::size_t>(ringEnd_)] = samples[i];
        ringEnd_ = (ringEnd_ + 1) % kCaptureBlockSamples;
    }
    int completed = 0;
    while (count > 0) {
        // With 400 samples assembled and 300 arriving, 112 complete the block and the other 188
        // start the next one.
        const int take = std::min(count, kCaptureBlockSamples - assembled_);
        std::memcpy(assembly_.data() + assembled_, samples, sizeof(std::int16_t) * take);
        assembled_ += take;
        samples += take;
        count -= take;
        if (assembled_ == kCaptureBlockSamples) {
            // When one delivery completes several blocks, only the last stays readable, though
            // blockCount_ grows by all of them.
            complete_ = assembly_;
            ++completed;
            assembled_ = 0;
        }
    }
    publishBlocks();
    // Counted once readable: whoever sees the count can copy the block.
    if (completed > 0)
        blockCount_.fetch_add(static_cast<std::uint64_t>(completed), std::memory_order_acq_rel);
}

}  // namespace tarvolin
