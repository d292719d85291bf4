/*
 * Answers the sound device calls from a scripted card list and hands the samples a test delivers
 * to the sink of the open capture. openCapture sets the sink and closeCapture clears it under the
 * mutex that deliver holds, so no delivery is still inside the old sink once closeCapture returns.
 */
#include "platform/fakes/scripted_sound_devices.h"

namespace tarvolin {

void ScriptedSoundDevices::deliver(const std::int16_t* samples, int count) {
    std::lock_guard lock(mutex_);
    // Runs with the mutex held: a sink that opened or closed the capture from onSamples would
    // deadlock.
    if (sink_)
        sink_->onSamples(samples, count);
}

std::vector<std::string> ScriptedSoundDevices::cardNames() {
    std::vector<std::string> names;
    for (const ScriptedCard& c : cards_)
        names.push_back(c.name);
    return names;
}

std::optional<std::vector<std::string>> ScriptedSoundDevices::recordInputs(int card) {
    if (card < 0 || card >= static_cast<int>(cards_.size()))
        return std::nullopt;
    return cards_[card].inputs;
}

bool ScriptedSoundDevices::selectRecordInput(int card, int input) {
    selections_.emplace_back(card, input);
    if (card < 0 || card >= static_cast<int>(cards_.size()) || !cards_[card].inputs)
        return false;
    if (input < 0 || input >= static_cast<int>(cards_[card].inputs->size()))
        return false;
    cards_[card].currentInput = input;
    return true;
}

int ScriptedSoundDevices::currentRecordInput(int card) {
    if (card < 0 || card >= static_cast<int>(cards_.size()))
        return 0;
    return cards_[card].currentInput;
}

std::string ScriptedSoundDevices::openCapture(int card, CaptureSink* sink) {
    // Counts attempts, including those refused below; a refused one leaves the earlier sink and
    // openCard_ as they were.
    ++opens_;
    if (card < 0 || card >= static_cast<int>(cards_.size()))
        return "No such sound card.";
    if (!cards_[card].openError.empty())
        return cards_[card].openError;
    std::lock_guard lock(mutex_);
    sink_ = sink;
    openCard_ = card;
    failed_ = false;
    return "";
}

void ScriptedSoundDevices::closeCapture() {
    std::lock_guard lock(mutex_);
    sink_ = nullptr;
    openCard_ = -1;
}

}  // namespace tarvolin
