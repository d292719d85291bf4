// An audio file as the analysis hears it: 22 050 samples per second, mono, 16 bit. Used to
// render a show offline, to play a file as the input and to feed tests with recorded sound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tarvolin {

inline constexpr int kAnalysisSampleRate = 22050;

struct AudioFileInfo {
    int sourceRate = 0;             // samples per second in the file
    int sourceChannels = 0;         // channels in the file (mixed to one)
    bool passedThrough = false;     // already 22 050 Hz mono 16 bit: samples copied unchanged
    std::int64_t sourceFrames = 0;  // frames in the file as its header gives them (0: unknown)
};

// An audio file decoded, mixed to mono and converted to 22 050 Hz a block at a time, so a file
// of any length needs the same small memory. One thread at a time.
class AudioFileStream {
public:
    virtual ~AudioFileStream() = default;

    // Writes up to `count` samples; fewer only at the end of the file or on a failure (then
    // failed() is true and error() names the file and the reason). 0 once the file has ended.
    virtual std::size_t read(std::int16_t* out, std::size_t count) = 0;
    // Starts again from the first sample, as after opening. False (with error()) when the file
    // cannot be rewound.
    virtual bool rewind() = 0;

    virtual const AudioFileInfo& info() const = 0;
    virtual bool failed() const = 0;
    virtual const std::string& error() const = 0;
    // About how many samples the whole file gives at 22 050 Hz (0 when the file does not say).
    std::int64_t expectedSamples() const;
};

// Opens `path` (WAV, FLAC, Ogg Vorbis, MP3 and the other formats libsndfile knows). Only
// regular files: a pipe or a device is refused at once. Nothing (and `error` set to one line
// naming the file and the reason) when it cannot be read as sound. Any thread.
std::unique_ptr<AudioFileStream> OpenAudioFile(const std::string& path, std::string& error);

// Reads the whole file at `path` through OpenAudioFile: mixes its channels to mono, converts it to
// 22 050 Hz and to 16-bit samples with clipping. On failure returns false and sets `error` to one
// line naming the file and the reason; `samples` is then empty. Any thread; no shared state.
bool ReadAudioFile(const std::string& path, std::vector<std::int16_t>& samples, std::string& error,
                   AudioFileInfo* info = nullptr);

}  // namespace tarvolin
