// An audio file as the analysis hears it: 22 050 samples per second, mono, 16 bit. Used to
// render a show offline and to feed tests with recorded sound.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarvolin {

inline constexpr int kAnalysisSampleRate = 22050;

struct AudioFileInfo {
    int sourceRate = 0;          // samples per second in the file
    int sourceChannels = 0;      // channels in the file (mixed to one)
    bool passedThrough = false;  // already 22 050 Hz mono 16 bit: samples copied unchanged
};

// Reads the whole file at `path` (WAV, FLAC, Ogg Vorbis, MP3 and the other formats libsndfile
// knows), mixes its channels to mono, converts it to 22 050 Hz and to 16-bit samples with
// clipping. On failure returns false and sets `error` to one line naming the file and the reason;
// `samples` is then empty. Any thread; no shared state.
bool ReadAudioFile(const std::string& path, std::vector<std::int16_t>& samples, std::string& error,
                   AudioFileInfo* info = nullptr);

}  // namespace tarvolin
