#include "platform/adapters/linux_sound_devices.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace tarvolin {

LinuxSoundDevices::LinuxSoundDevices() {
    pulse_.setFragmentSamples(kBlockFragmentSamples);
    refresh();
}

void LinuxSoundDevices::refresh() {
    std::lock_guard lock(mutex_);
    std::string defaultSource;
    sources_ = pulseSources(&defaultSource);
    server_ = pulseServerAvailable();
    cards_ = alsaCaptureCards();
}

void LinuxSoundDevices::setAudioFile(std::string displayName, std::vector<std::int16_t> samples) {
    std::lock_guard lock(mutex_);
    // Comes before the members change: the playing thread reads the old samples or stream through
    // a plain pointer until it is joined.
    closeCapture();
    audioFileName_ = std::move(displayName);
    audioFile_ = std::move(samples);
    audioStream_.reset();
    hasAudioFile_ = true;
}

void LinuxSoundDevices::setAudioFile(std::string displayName,
                                     std::unique_ptr<AudioFileStream> stream) {
    std::lock_guard lock(mutex_);
    closeCapture();
    audioFileName_ = std::move(displayName);
    audioFile_.clear();
    audioStream_ = std::move(stream);
    hasAudioFile_ = true;
}

// The number follows the ALSA cards: with two of them the file is card 3. A refresh() that finds
// more or fewer cards therefore moves it.
int LinuxSoundDevices::audioFileCard() const {
    return hasAudioFile_ ? 1 + static_cast<int>(cards_.size()) : -1;
}

// Valid for card 0 and ALSA cards only, since the index is not checked here. Entry card - 1 holds
// ALSA's own number, which can differ from the position in the list.
std::string LinuxSoundDevices::mixerName(int card) const {
    return card == 0 ? "default" : "hw:" + std::to_string(cards_[card - 1].number);
}

std::vector<std::string> LinuxSoundDevices::cardNames() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names{kDefaultMixer};
    for (const AlsaCard& c : cards_)
        names.push_back(c.name);
    if (hasAudioFile_)
        names.push_back(kAudioFile);
    return names;
}

std::optional<std::vector<std::string>> LinuxSoundDevices::recordInputs(int card) {
    std::lock_guard lock(mutex_);
    if (card == 0 && server_) {
        std::vector<std::string> names;
        // These names keep the order of sources_, so an index into them is the `input` that
        // selectRecordInput() expects.
        for (const PulseSource& s : sources_)
            names.push_back(s.description.empty() ? s.name : s.description);
        if (names.empty())
            return std::nullopt;
        return names;
    }
    if (card == 0 || isAlsaCard(card))
        return alsaCaptureSources(mixerName(card));
    if (card == audioFileCard())
        return std::vector<std::string>{audioFileName_};
    return std::nullopt;
}

bool LinuxSoundDevices::selectRecordInput(int card, int input) {
    // The no-signal watch switches from the cycle thread, which must not wait while the window
    // thread opens a device (that can take the sound server's connection time): a device list
    // busy for longer than a moment refuses the switch, which the watch tries again later.
    std::unique_lock lock(mutex_, std::defer_lock);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2);
    while (!lock.try_lock()) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::yield();
    }
    if (card == 0 && server_) {
        if (input < 0 || input >= static_cast<int>(sources_.size()))
            return false;
        // Choosing the same source again succeeds without touching the running capture.
        if (chosenSource_ == sources_[input].name)
            return true;
        chosenSource_ = sources_[input].name;
        // With a sound server the input is the stream's source: the running capture moves to it
        // without stopping (the no-signal watch switches from the cycle thread, which must not
        // wait for the server); a capture opened later starts there.
        if (openCard_ == 0 && pulse_.running())
            return pulse_.moveTo(chosenSource_);
        return true;
    }
    if (card == 0 || isAlsaCard(card))
        return alsaSelectCaptureSource(mixerName(card), input);
    // The audio file has a single input, number 0; unknown cards are refused here too.
    return card == audioFileCard() && input == 0;
}

int LinuxSoundDevices::currentRecordInput(int card) {
    std::lock_guard lock(mutex_);
    if (card == 0 && server_) {
        // Empty means no choice was made yet, so the server is asked for its present default
        // instead of relying on the one seen at the last refresh().
        std::string current = chosenSource_;
        if (current.empty())
            pulseSources(&current);
        auto it = std::find_if(sources_.begin(), sources_.end(),
                               [&](const PulseSource& s) { return s.name == current; });
        // A source that is no longer in the list shows as the first input.
        return it == sources_.end() ? 0 : static_cast<int>(it - sources_.begin());
    }
    if (card == 0 || isAlsaCard(card)) {
        int current = 0;
        alsaCaptureSources(mixerName(card), &current);
        return current;
    }
    return 0;
}

std::string LinuxSoundDevices::openCapture(int card, CaptureSink* sink) {
    std::lock_guard lock(mutex_);
    closeCapture();
    // A sound server that came up after the program (a desktop session's often does) is recorded
    // from with its own stream rather than through ALSA's sound-server device, which hands its
    // periods on unevenly, at times two at once.
    if (card == 0 && !server_ && pulseServerAvailable()) {
        server_ = true;
        sources_ = pulseSources();
    }
    std::string error;
    if (card == 0 && server_)
        error = pulse_.start(chosenSource_, sink);
    else if (card == 0)
        error = alsa_.start("default", sink);
    else if (isAlsaCard(card))
        error = alsa_.start("plughw:" + std::to_string(cards_[card - 1].number), sink);
    else if (card == audioFileCard() && audioStream_)
        file_.start(audioStream_.get(), sink);
    else if (card == audioFileCard())
        file_.start(&audioFile_, sink);
    else
        error = "No such sound card (" + std::to_string(card) + ").";
    if (error.empty()) {
        openCard_ = card;
        sink_ = sink;
    }
    return error;
}

void LinuxSoundDevices::closeCapture() {
    // Stops all three back ends without asking which one runs.
    std::lock_guard lock(mutex_);
    pulse_.stop();
    alsa_.stop();
    file_.stop();
    sink_ = nullptr;
    openCard_ = -1;
}

bool LinuxSoundDevices::captureFailed() {
    // The audio file has no part in this: a stream that fails goes on as silence.
    return pulse_.failed() || alsa_.failed();
}

std::string LinuxSoundDevices::captureError() {
    if (pulse_.failed())
        return pulse_.failureText();
    if (alsa_.failed())
        return "the sound card stopped recording";
    return {};
}

void LinuxSoundDevices::setRealtimeGrant(RealtimeGrant* grant) {
    std::lock_guard lock(mutex_);
    pulse_.setRealtimeGrant(grant);
    alsa_.setRealtimeGrant(grant);
}

ThreadScheduling LinuxSoundDevices::captureScheduling() {
    std::lock_guard lock(mutex_);
    if (pulse_.running())
        return pulse_.scheduling();
    if (alsa_.running())
        return alsa_.scheduling();
    if (openCard_ >= 0)
        return {ThreadScheduling::Kind::Normal, 0, "an audio file plays as the input"};
    return SoundDevices::captureScheduling();
}

void LinuxSoundDevices::setCaptureLowLatency(bool on) {
    std::lock_guard lock(mutex_);
    pulse_.setFragmentSamples(on ? kLowLatencyFragmentSamples : kBlockFragmentSamples);
}

int LinuxSoundDevices::grantedFragmentSamples() {
    std::lock_guard lock(mutex_);
    return pulse_.grantedFragmentSamples();
}

}  // namespace tarvolin
