// The sound cards of a Linux machine as the program lists them: "System default mixer" (the sound
// server's sources when one runs, else ALSA's "default"), one entry per ALSA card that can record,
// and "Audio file…" when a file was given to play as the input.
// Thread-safe: the no-signal watch switches inputs from the cycle thread while the windows use
// the list; a short lock serialises the calls.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/adapters/alsa_sound.h"
#include "platform/adapters/file_loop_capture.h"
#include "platform/adapters/pulse_sound.h"
#include "platform/audio_file.h"
#include "platform/sound_devices.h"

namespace tarvolin {

class LinuxSoundDevices final : public SoundDevices {
public:
    static constexpr const char* kDefaultMixer = "System default mixer";
    static constexpr const char* kAudioFile = "Audio file\u2026";

    // Looks at the machine once; refresh() looks again.
    LinuxSoundDevices();
    ~LinuxSoundDevices() override { closeCapture(); }

    void refresh();
    // Offers "Audio file…" as the last card, playing `samples` (22 050 Hz mono) in a loop.
    void setAudioFile(std::string displayName, std::vector<std::int16_t> samples);
    // The same for a file read as it plays (any length, the same memory).
    void setAudioFile(std::string displayName, std::unique_ptr<AudioFileStream> stream);
    int audioFileCard() const;  // -1 when none
    bool soundServer() const { return server_; }

    std::vector<std::string> cardNames() override;
    std::optional<std::vector<std::string>> recordInputs(int card) override;
    bool selectRecordInput(int card, int input) override;
    int currentRecordInput(int card) override;
    std::string openCapture(int card, CaptureSink* sink) override;
    void closeCapture() override;
    bool captureFailed() override;
    std::string captureError() override;
    void setRealtimeGrant(RealtimeGrant* grant) override;
    ThreadScheduling captureScheduling() override;
    void setCaptureLowLatency(bool on) override;
    // The fragment the sound server granted the open record stream, in samples; 0 without one.
    int grantedFragmentSamples();

private:
    bool isAlsaCard(int card) const { return card >= 1 && card <= static_cast<int>(cards_.size()); }
    std::string mixerName(int card) const;

    std::recursive_mutex mutex_;
    CaptureSink* sink_ = nullptr;
    int openCard_ = -1;
    bool server_ = false;
    std::vector<PulseSource> sources_;
    std::string chosenSource_;  // "" = the server's default source
    std::vector<AlsaCard> cards_;
    std::string audioFileName_;
    std::vector<std::int16_t> audioFile_;
    std::unique_ptr<AudioFileStream> audioStream_;  // when set, played instead of audioFile_
    bool hasAudioFile_ = false;

    PulseCapture pulse_;
    AlsaCapture alsa_;
    FileLoopCapture file_;
};

}  // namespace tarvolin
