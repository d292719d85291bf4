// libsndfile decodes, libsamplerate converts the rate.
#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/audio_file.h"

namespace tarvolin {

namespace {

class SoundFile {
public:
    SoundFile(const std::string& path, SF_INFO& info)
        : file_(sf_open(path.c_str(), SFM_READ, &info)) {}
    ~SoundFile() {
        if (file_)
            sf_close(file_);
    }
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;
    SNDFILE* get() const { return file_; }

private:
    SNDFILE* file_;
};

std::string failure(const std::string& path, const std::string& reason) {
    return "Cannot read audio file \"" + path + "\": " + reason;
}

std::int16_t toSample(float x) {
    const float scaled = std::nearbyint(x * 32768.0f);
    return static_cast<std::int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
}

}  // namespace

bool ReadAudioFile(const std::string& path, std::vector<std::int16_t>& samples, std::string& error,
                   AudioFileInfo* infoOut) {
    samples.clear();
    error.clear();
    SF_INFO info{};
    SoundFile file(path, info);
    if (!file.get()) {
        error = failure(path, sf_strerror(nullptr));
        return false;
    }
    if (info.channels < 1 || info.samplerate < 1) {
        error = failure(path, "the file holds no sound channels");
        return false;
    }
    AudioFileInfo details;
    details.sourceRate = info.samplerate;
    details.sourceChannels = info.channels;

    const bool native = info.samplerate == kAnalysisSampleRate && info.channels == 1 &&
                        (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16;
    constexpr sf_count_t kChunkFrames = 16384;
    if (native) {
        // Copied as they are: no scaling, no conversion, bit for bit.
        std::vector<short> chunk(kChunkFrames);
        sf_count_t got;
        while ((got = sf_readf_short(file.get(), chunk.data(), kChunkFrames)) > 0) {
            samples.insert(samples.end(), chunk.begin(), chunk.begin() + got);
        }
        details.passedThrough = true;
    } else {
        std::vector<float> mono;
        if (info.frames > 0)
            mono.reserve(static_cast<std::size_t>(info.frames));
        std::vector<float> chunk(static_cast<std::size_t>(kChunkFrames * info.channels));
        sf_count_t got;
        while ((got = sf_readf_float(file.get(), chunk.data(), kChunkFrames)) > 0) {
            for (sf_count_t f = 0; f < got; ++f) {
                float sum = 0.0f;
                for (int c = 0; c < info.channels; ++c)
                    sum += chunk[f * info.channels + c];
                mono.push_back(sum / static_cast<float>(info.channels));
            }
        }
        if (sf_error(file.get()) != SF_ERR_NO_ERROR) {
            error = failure(path, sf_strerror(file.get()));
            return false;
        }
        std::vector<float> converted;
        if (info.samplerate == kAnalysisSampleRate || mono.empty()) {
            converted = std::move(mono);
        } else {
            const double ratio = static_cast<double>(kAnalysisSampleRate) / info.samplerate;
            converted.resize(static_cast<std::size_t>(std::ceil(mono.size() * ratio)) + 16);
            SRC_DATA data{};
            data.data_in = mono.data();
            data.input_frames = static_cast<long>(mono.size());
            data.data_out = converted.data();
            data.output_frames = static_cast<long>(converted.size());
            data.src_ratio = ratio;
            // The fastest band-limited converter: the analysis uses nothing above 10.7 kHz, and
            // the better ones take several seconds per minute of music.
            const int status = src_simple(&data, SRC_SINC_FASTEST, 1);
            if (status != 0) {
                error =
                    failure(path, std::string("rate conversion failed: ") + src_strerror(status));
                return false;
            }
            converted.resize(static_cast<std::size_t>(data.output_frames_gen));
        }
        samples.resize(converted.size());
        std::transform(converted.begin(), converted.end(), samples.begin(), toSample);
    }
    if (sf_error(file.get()) != SF_ERR_NO_ERROR) {
        samples.clear();
        error = failure(path, sf_strerror(file.get()));
        return false;
    }
    if (infoOut)
        *infoOut = details;
    return true;
}

}  // namespace tarvolin
