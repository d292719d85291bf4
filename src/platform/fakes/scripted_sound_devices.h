// A sound card list for tests: cards, inputs and open results are scripted, and the test pushes
// the "recorded" samples itself, from any thread, as the capture thread would.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/sound_devices.h"

namespace tarvolin {

struct ScriptedCard {
    std::string name;
    std::optional<std::vector<std::string>> inputs;  // nullopt: no input-selection control
    int currentInput = 0;
    std::string openError;  // "" opens
};

class ScriptedSoundDevices final : public SoundDevices {
public:
    explicit ScriptedSoundDevices(std::vector<ScriptedCard> cards) : cards_(std::move(cards)) {}

    // Delivers samples to the open capture, as the capture thread does; ignored when closed.
    void deliver(const std::int16_t* samples, int count);
    void deliver(const std::vector<std::int16_t>& samples) {
        deliver(samples.data(), static_cast<int>(samples.size()));
    }
    void setFailed(bool failed) { failed_ = failed; }
    void setOpenError(int card, std::string error) { cards_.at(card).openError = std::move(error); }
    // One more card at the end of the list (an audio file offered as the input); its index.
    // Window thread, like the card list itself.
    int addCard(ScriptedCard card) {
        cards_.push_back(std::move(card));
        return static_cast<int>(cards_.size()) - 1;
    }

    // What the capture side was asked to do.
    int openCount() const { return opens_; }
    int openCard() const { return openCard_; }
    std::vector<std::pair<int, int>> selections() const { return selections_; }

    std::vector<std::string> cardNames() override;
    std::optional<std::vector<std::string>> recordInputs(int card) override;
    bool selectRecordInput(int card, int input) override;
    int currentRecordInput(int card) override;
    std::string openCapture(int card, CaptureSink* sink) override;
    void closeCapture() override;
    bool captureFailed() override { return failed_; }
    // The grant the program handed the devices, and the capture thread's scheduling they report
    // (normal until set).
    void setRealtimeGrant(RealtimeGrant* grant) override { grant_ = grant; }
    RealtimeGrant* realtimeGrant() const { return grant_; }
    void setCaptureScheduling(ThreadScheduling scheduling) { scheduling_ = std::move(scheduling); }
    ThreadScheduling captureScheduling() override { return scheduling_; }

private:
    std::vector<ScriptedCard> cards_;
    std::mutex mutex_;
    CaptureSink* sink_ = nullptr;
    int opens_ = 0;
    int openCard_ = -1;
    bool failed_ = false;
    std::vector<std::pair<int, int>> selections_;
    RealtimeGrant* grant_ = nullptr;
    ThreadScheduling scheduling_{ThreadScheduling::Kind::Normal, 0, "scripted capture"};
};

}  // namespace tarvolin
