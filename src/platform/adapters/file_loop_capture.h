// Plays decoded sound in a loop, in real time, as if it came from a sound card: for rehearsing a
// show without music at hand and for the demo.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "platform/audio_file.h"
#include "platform/sound_devices.h"

namespace tarvolin {

class FileLoopCapture {
public:
    FileLoopCapture() = default;
    ~FileLoopCapture() { stop(); }
    FileLoopCapture(const FileLoopCapture&) = delete;
    FileLoopCapture& operator=(const FileLoopCapture&) = delete;

    // `samples` are 22 050 Hz mono; they are delivered 256 at a time on the real clock.
    void start(const std::vector<std::int16_t>* samples, CaptureSink* sink);
    // The same read from `stream` as it plays, starting again at its end, so a file of any
    // length takes the same memory. A stream that fails or holds nothing plays silence. The
    // stream is used by the playing thread only, until stop().
    void start(AudioFileStream* stream, CaptureSink* sink);
    void stop();

private:
    std::thread thread_;
    std::atomic<bool> stop_{false};
};

}  // namespace tarvolin
