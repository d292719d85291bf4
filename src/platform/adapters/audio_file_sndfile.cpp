// libsndfile decodes, libsoxr converts the rate; both a block at a time.
#include <sndfile.h>
#include <soxr.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "platform/audio_file.h"
#include "platform/input_file.h"

namespace tarvolin {

namespace {

// Block length shared by mono_, converted_ and the stack block in ReadAudioFile. frames_ is larger
// because it holds interleaved channels: a stereo file needs 16384 floats there.
constexpr std::size_t kBlockFrames = 8192;

std::string failure(const std::string& path, const std::string& reason) {
    return "Cannot read audio file \"" + path + "\": " + reason;
}

// Rounded to the nearest step (halves away from zero) and clipped to 16 bits. Written without a
// library call: it runs for every sample of the file.
std::int16_t toSample(float x) {
    // Scaling by 32768 puts -1.0 exactly on -32768, while +1.0 lands on 32768, one step too high,
    // and is clipped to 32767 below.
    float y = x * 32768.0f;
    y = y > -32768.0f ? y : -32768.0f;  // NaN gives -32768 through here, never a conversion of NaN
    y = y < 32767.0f ? y : 32767.0f;
    // The cast cuts toward zero, so half a step is first added on the value's own side: 2.5 gives
    // 3 and -2.5 gives -3. At the limits 32767.5 and -32768.5 are cut back to 32767 and -32768, so
    // the result fits 16 bits.
    return static_cast<std::int16_t>(static_cast<int>(y + (y >= 0.0f ? 0.5f : -0.5f)));
}

class SndfileStream final : public AudioFileStream {
public:
    // Takes over `file`, which the destructor closes. At least one channel is required, since the
    // buffers are sized from the channel count and mixToMono divides by it; OpenAudioFile checks
    // this first.
    SndfileStream(std::string path, SNDFILE* file, const SF_INFO& sf)
        : path_(std::move(path)), file_(file), channels_(sf.channels) {
        info_.sourceRate = sf.samplerate;
        info_.sourceChannels = sf.channels;
        // libsndfile reports SF_COUNT_MAX when the length is unknown. It is stored as 0, which
        // expectedSamples() then passes on as "no estimate".
        info_.sourceFrames = sf.frames > 0 && sf.frames != SF_COUNT_MAX ? sf.frames : 0;
        // Each of the three conditions rules out one step: rate conversion, mixing, and scaling
        // from another sample format. The mask removes the container type, so only the sample
        // encoding is compared.
        info_.passedThrough = sf.samplerate == kAnalysisSampleRate && sf.channels == 1 &&
                              (sf.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16;
        frames_.resize(kBlockFrames * static_cast<std::size_t>(channels_));
        mono_.resize(kBlockFrames);
        converted_.resize(kBlockFrames);
    }
    ~SndfileStream() override {
        // Null when the file already has the analysis rate or soxr_create gave nothing.
        if (resampler_)
            soxr_delete(resampler_);
        sf_close(file_);
    }
    SndfileStream(const SndfileStream&) = delete;
    SndfileStream& operator=(const SndfileStream&) = delete;

    // Must run once after construction and before the first read(). At the analysis rate
    // resampler_ stays null, and refill() takes that as the sign to skip conversion.
    bool startResampler(std::string& error) {
        if (info_.sourceRate == kAnalysisSampleRate)
            return true;
        soxr_error_t status = nullptr;
        // Floats in and out: the samples are rounded and clipped here, as for files at the
        // analysis rate, and nothing is dithered, so the same file always gives the same samples.
        const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
        // The analysis uses nothing above 10 kHz: the low-quality (16-bit) filter is plenty.
        const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_LQ, 0);
        const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
        // One channel is enough, because refill() mixes to mono before the converter sees the
        // samples.
        resampler_ =
            soxr_create(info_.sourceRate, kAnalysisSampleRate, 1, &status, &io, &quality, &runtime);
        if (status != nullptr) {
            error = failure(path_, std::string("rate conversion failed: ") + status);
            return false;
        }
        return true;
    }

    // Gives fewer than `count` samples only at the end of the file or on a failure; failed() tells
    // the two apart. Samples left in pending_ go out first, so with calls of 256 one full block of
    // 8192 serves 32 of them before the file is read again.
    std::size_t read(std::int16_t* out, std::size_t count) override {
        std::size_t written = 0;
        while (written < count && !failed_) {
            if (pendingAt_ < pending_.size()) {
                const std::size_t n = std::min(count - written, pending_.size() - pendingAt_);
                std::transform(pending_.begin() + static_cast<std::ptrdiff_t>(pendingAt_),
                               pending_.begin() + static_cast<std::ptrdiff_t>(pendingAt_ + n),
                               out + written, toSample);
                pendingAt_ += n;
                written += n;
                continue;
            }
            // readNative() loops by itself until the request is full or the file ends, so there is
            // nothing to go round for.
            if (info_.passedThrough) {
                written += readNative(out + written, count - written);
                break;
            }
            // A true result may still leave pending_ empty, when the converter has taken input but
            // given nothing yet. The loop then simply calls again.
            if (!refill())
                break;
        }
        return written;
    }

    // Brings the stream back to its first sample. A failure recorded earlier is not cleared, so
    // read() keeps returning 0 after one.
    bool rewind() override {
        if (sf_seek(file_, 0, SEEK_SET) < 0) {
            fail(sf_strerror(file_));
            return false;
        }
        // Drops what the converter still holds of the previous pass; otherwise the old ending
        // would run into the new beginning.
        if (resampler_ && soxr_clear(resampler_) != nullptr) {
            fail("rate conversion failed");
            return false;
        }
        pending_.clear();
        pendingAt_ = 0;
        monoAt_ = monoLength_ = 0;
        // With this left true, refill() would never read from the file again.
        ended_ = false;
        flushed_ = false;
        return true;
    }

    const AudioFileInfo& info() const override { return info_; }
    bool failed() const override { return failed_; }
    const std::string& error() const override { return error_; }

private:
    void fail(const std::string& reason) {
        failed_ = true;
        error_ = failure(path_, reason);
    }

    // Copied as they are: no scaling, no conversion, bit for bit.
    std::size_t readNative(std::int16_t* out, std::size_t count) {
        std::size_t written = 0;
        while (written < count) {
            const sf_count_t got =
                sf_read_short(file_, out + written, static_cast<sf_count_t>(count - written));
            // Zero means the end or an error; sf_error() below decides which. Samples read before
            // an error are still counted and returned.
            if (got <= 0)
                break;
            written += static_cast<std::size_t>(got);
        }
        if (sf_error(file_) != SF_ERR_NO_ERROR)
            fail(sf_strerror(file_));
        return written;
    }

    // Converts the next block into `pending_`; false at the end or on a failure.
    bool refill() {
        pending_.clear();
        pendingAt_ = 0;
        // A new block is read only when the previous one is used up, since the converter may take
        // just a part of it and the rest still lies in mono_.
        if (monoAt_ >= monoLength_ && !ended_) {
            const sf_count_t got =
                sf_readf_float(file_, frames_.data(), static_cast<sf_count_t>(kBlockFrames));
            if (sf_error(file_) != SF_ERR_NO_ERROR) {
                fail(sf_strerror(file_));
                return false;
            }
            monoAt_ = 0;
            monoLength_ = got > 0 ? static_cast<std::size_t>(got) : 0;
            // The end shows only as an empty read, not as a short one. monoLength_ is then 0,
            // which is what starts the flushing below.
            ended_ = got <= 0;
            mixToMono(monoLength_);
        }
        if (!resampler_) {
            if (monoAt_ >= monoLength_)
                return false;
            // Without a converter the whole mono block becomes pending in one go, and marking it
            // as used makes the next call read the file.
            pending_.assign(mono_.begin() + static_cast<std::ptrdiff_t>(monoAt_),
                            mono_.begin() + static_cast<std::ptrdiff_t>(monoLength_));
            monoAt_ = monoLength_;
            return true;
        }
        if (ended_ && flushed_)
            return false;
        // The converter holds back a filter's length of samples until it is told the input has
        // ended (a null input), then gives them out.
        const bool flushing = monoAt_ >= monoLength_;
        std::size_t used = 0;
        std::size_t made = 0;
        const soxr_error_t status =
            soxr_process(resampler_, flushing ? nullptr : mono_.data() + monoAt_,
                         flushing ? 0 : monoLength_ - monoAt_, &used, converted_.data(),
                         converted_.size(), &made);
        if (status != nullptr) {
            fail(std::string("rate conversion failed: ") + status);
            return false;
        }
        // Whatever the converter did not take stays between monoAt_ and monoLength_ for the next
        // call.
        monoAt_ += used;
        // The held samples can need several calls to come out, so only a flushing call that yields
        // nothing ends it. That call still returns true with an empty pending_; the one after it
        // returns false.
        if (flushing && made == 0)
            flushed_ = true;
        pending_.assign(converted_.begin(), converted_.begin() + static_cast<std::ptrdiff_t>(made));
        return true;
    }

    // Averages the channels instead of adding them, so that full-scale channels do not exceed full
    // scale: 0.5 and -0.1 give 0.2. `frames` must not exceed kBlockFrames, the size of mono_.
    void mixToMono(std::size_t frames) {
        if (channels_ == 1) {
            std::copy_n(frames_.begin(), frames, mono_.begin());
            return;
        }
        const float scale = 1.0f / static_cast<float>(channels_);
        for (std::size_t f = 0; f < frames; ++f) {
            float sum = 0.0f;
            const float* frame = frames_.data() + f * static_cast<std::size_t>(channels_);
            for (int c = 0; c < channels_; ++c)
                sum += frame[c];
            mono_[f] = sum * scale;
        }
    }

    std::string path_;
    SNDFILE* file_;
    int channels_;
    AudioFileInfo info_;
    soxr_t resampler_ = nullptr;
    std::vector<float> frames_, mono_, converted_, pending_;
    std::size_t pendingAt_ = 0;
    std::size_t monoAt_ = 0;  // the part of mono_ the converter has not taken yet
    std::size_t monoLength_ = 0;
    bool ended_ = false;
    bool flushed_ = false;
    bool failed_ = false;
    std::string error_;
};

}  // namespace

// An estimate for reserving memory or showing a length, 0 when the length is unknown. Multiplying
// before dividing keeps the fraction until the end: 100001 frames at twice the analysis rate give
// 50000.
std::int64_t AudioFileStream::expectedSamples() const {
    const AudioFileInfo& i = info();
    if (i.sourceRate <= 0)
        return 0;
    return i.sourceFrames * kAnalysisSampleRate / i.sourceRate;
}

std::unique_ptr<AudioFileStream> OpenAudioFile(const std::string& path, std::string& error) {
    error.clear();
    std::string reason;
    const int fd = OpenRegularFileForReading(path, reason);
    if (fd < 0) {
        error = "Cannot read audio file " + reason;
        return nullptr;
    }
    SF_INFO info{};
    // SF_TRUE hands the descriptor to libsndfile, so sf_close() closes it too and it is not closed
    // here.
    SNDFILE* file = sf_open_fd(fd, SFM_READ, &info, SF_TRUE);
    if (!file) {
        // There is no handle after a failed open; with null, sf_strerror() reports the error of
        // that last open.
        error = failure(path, sf_strerror(nullptr));
        return nullptr;  // sf_open_fd closed the descriptor
    }
    if (info.channels < 1 || info.samplerate < 1) {
        sf_close(file);
        error = failure(path, "the file holds no sound channels");
        return nullptr;
    }
    auto stream = std::make_unique<SndfileStream>(path, file, info);
    // startResampler() has already filled `error`, and dropping the stream closes the file.
    if (!stream->startResampler(error))
        return nullptr;
    return stream;
}

// On failure `samples` is left empty, even if part of the file was decoded, and `infoOut` is not
// written.
bool ReadAudioFile(const std::string& path, std::vector<std::int16_t>& samples, std::string& error,
                   AudioFileInfo* infoOut) {
    samples.clear();
    std::unique_ptr<AudioFileStream> stream = OpenAudioFile(path, error);
    if (!stream)
        return false;
    // Only a reservation: the 64 extra samples leave room for a slightly longer converter output,
    // and insert() still grows the vector if the estimate was low.
    if (const std::int64_t expected = stream->expectedSamples(); expected > 0)
        samples.reserve(static_cast<std::size_t>(expected) + 64);
    std::int16_t block[kBlockFrames];
    std::size_t got;
    while ((got = stream->read(block, kBlockFrames)) > 0)
        samples.insert(samples.end(), block, block + got);
    // read() returns 0 both at the end and after a failure, so the loop alone cannot tell whether
    // the file is complete.
    if (stream->failed()) {
        samples.clear();
        error = stream->error();
        return false;
    }
    if (infoOut)
        *infoOut = stream->info();
    return true;
}

}  // namespace tarvolin
