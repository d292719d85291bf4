// The sound cards and recording inputs the program can listen to, and the capture stream that
// feeds the analysis. The engine's WaveCapture drives this interface; Linux adapters implement it
// over PulseAudio and ALSA, a scripted fake implements it for tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/thread_scheduling.h"

namespace tarvolin {

inline constexpr int kCaptureRate = 22050;
inline constexpr int kCaptureBlockSamples = 512;
// The capture's delivery period in samples (5.8 ms), where the device lets it be chosen.
inline constexpr int kCapturePeriodSamples = 128;

// Receives the captured sound as consecutive mono 16-bit samples at 22 050 Hz. Called on the
// capture thread only; must not block or allocate.
class CaptureSink {
public:
    virtual ~CaptureSink() = default;
    virtual void onSamples(const std::int16_t* samples, int count) = 0;
};

class SoundDevices {
public:
    virtual ~SoundDevices() = default;

    // Card names in index order: 0 is "System default mixer", then the cards with a capture
    // device, then possibly "Audio file…". Window thread.
    virtual std::vector<std::string> cardNames() = 0;
    // The recording inputs of a card, or nullopt when the card has no input-selection control.
    virtual std::optional<std::vector<std::string>> recordInputs(int card) = 0;
    // Makes `input` the card's only selected recording input. False when that failed.
    virtual bool selectRecordInput(int card, int input) = 0;
    // The input the card records from now (0 when unknown).
    virtual int currentRecordInput(int card) = 0;

    // Opens the card's capture stream and starts delivering samples to `sink` from a capture
    // thread. Returns "" on success, else the system's error text. Window thread.
    virtual std::string openCapture(int card, CaptureSink* sink) = 0;
    // Stops delivery; after it returns the sink is no longer called. Window thread.
    virtual void closeCapture() = 0;
    // True once the open capture stream broke (device unplugged, server gone). Any thread.
    virtual bool captureFailed() { return false; }
    // Why the open capture stream broke, in the system's words; "" when it did not. Any thread.
    virtual std::string captureError() { return {}; }
    // Asked for real time for the capture threads opened from now on when they cannot raise
    // themselves (RealtimeKit); null: nobody. Window thread.
    virtual void setRealtimeGrant(RealtimeGrant*) {}
    // Low-latency analysis wants the captured sound in small pieces; the block analysis leaves the
    // device larger ones where that spares the system (a sound server's shared period). For the
    // open capture and those opened from now. Window thread.
    virtual void setCaptureLowLatency(bool) {}
    // How the open capture's thread is scheduled, and why not in real time. Window thread.
    virtual ThreadScheduling captureScheduling() {
        return {ThreadScheduling::Kind::Normal, 0, "no sound input open"};
    }
};

// Plays short sound files (the latency test tone) asynchronously on the default output.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // Starts playing `path`; returns false when it cannot be played. Not from the cycle thread
    // (it reads the file); never blocks for the length of the sound.
    virtual bool play(const std::string& path) = 0;
    // Reads and decodes `path` for playPrepared(); false when it cannot be played. Not from the
    // cycle thread.
    virtual bool prepare(const std::string& path) = 0;
    // Plays the sound prepare() decoded last, from its start (nothing without one). Only signals
    // the player: any thread, the cycle's included; never waits, allocates or reads a file.
    virtual void playPrepared() = 0;
    // Stops everything this player is playing. Any thread; never waits.
    virtual void stopAll() = 0;
};

}  // namespace tarvolin
