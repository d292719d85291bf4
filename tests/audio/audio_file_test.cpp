// Audio files become 22 050 Hz mono 16-bit: pass-through bit for bit, channel mixing, rate
// conversion, clipping, the compressed formats, and clear errors for what cannot be read.
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/fifo_guard.h"
#include "platform/adapters/file_loop_capture.h"
#include "platform/audio_file.h"

namespace tarvolin {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Gives each test a directory of its own and clears it away afterwards. rmdir() removes only an
// empty directory, so a test has to take the name of any file it creates from Path(), or the
// directory stays behind.
class AudioFileTest : public ::testing::Test {
protected:
    AudioFileTest() {
        // mkdtemp() writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/tarvolin-audio-file-XXXXXX";
        dir_ = mkdtemp(pattern);
    }
    ~AudioFileTest() override {
        for (const auto& f : files_)
            std::remove(f.c_str());
        rmdir(dir_.c_str());
    }
    std::string Path(const std::string& name) {
        files_.push_back(dir_ + "/" + name);
        return files_.back();
    }
    // Writes interleaved float frames in `format`; returns the path.
    std::string Write(const std::string& name, int format, int rate, int channels,
                      const std::vector<float>& frames) {
        const std::string path = Path(name);
        SF_INFO info{};
        info.samplerate = rate;
        info.channels = channels;
        info.format = format;
        SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
        EXPECT_NE(f, nullptr) << sf_strerror(nullptr);
        // ASSERT_NE cannot be used in a function that returns a value, so the failure is noted and
        // the caller goes on to fail at reading.
        if (!f)
            return path;
        sf_writef_float(f, frames.data(), static_cast<sf_count_t>(frames.size() / channels));
        sf_close(f);
        return path;
    }
    // Hands over 16-bit values without a detour through float, so that a test can compare exact
    // samples.
    std::string WriteShorts(const std::string& name, int rate, int channels,
                            const std::vector<short>& frames) {
        const std::string path = Path(name);
        SF_INFO info{};
        info.samplerate = rate;
        info.channels = channels;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
        EXPECT_NE(f, nullptr);
        sf_writef_short(f, frames.data(), static_cast<sf_count_t>(frames.size() / channels));
        sf_close(f);
        return path;
    }

    std::string dir_;
    std::vector<std::string> files_;
};

std::vector<float> Sine(double hz, int rate, double seconds, double amplitude) {
    std::vector<float> out(static_cast<std::size_t>(rate * seconds));
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = static_cast<float>(amplitude * std::sin(2 * kPi * hz * i / rate));
    }
    return out;
}

// Fits a sine and cosine of `hz` at 22 050 Hz to the middle of the signal (codecs and filters
// delay it); returns the fitted amplitude and the RMS of what the fit leaves over. A wrong rate
// conversion shifts the pitch, and the fitted amplitude then collapses.
struct ToneFit {
    double amplitude;
    double residual;
};

ToneFit FitTone(const std::vector<std::int16_t>& got, double hz) {
    double a = 0, b = 0;
    int n = 0;
    // About 0.18 s is left out at each end, where codecs and filters disturb the tone. One second,
    // 22050 samples, leaves 4000 to 18049; the size check keeps the unsigned subtraction from
    // wrapping on a short signal.
    const std::size_t from = 4000, to = got.size() > 8000 ? got.size() - 4000 : 0;
    for (std::size_t i = from; i < to; ++i) {
        a += got[i] * std::sin(2 * kPi * hz * i / 22050);
        b += got[i] * std::cos(2 * kPi * hz * i / 22050);
        ++n;
    }
    // Over many periods sine squared averages one half and sine times cosine averages zero, so
    // twice the mean product is the weight of each part.
    a = 2 * a / n;
    b = 2 * b / n;
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) {
        const double fit =
            a * std::sin(2 * kPi * hz * i / 22050) + b * std::cos(2 * kPi * hz * i / 22050);
        sum += (got[i] - fit) * (got[i] - fit);
    }
    // The length of (a, b) does not depend on the phase, so a delay in the decoder leaves the
    // amplitude as it is.
    return {std::hypot(a, b), std::sqrt(sum / n)};
}

TEST_F(AudioFileTest, NativeFilePassesThroughBitForBit) {
    std::vector<short> frames;
    // 7919 is odd, so the pattern would repeat only after 65536 samples, and a lost, doubled or
    // shifted sample shows. Frames 2 and 3, for example, are -16930 and -9011.
    for (int i = 0; i < 5000; ++i)
        frames.push_back(static_cast<short>((i * 7919) % 65536 - 32768));
    frames[0] = -32768;
    frames[1] = 32767;
    const std::string path = WriteShorts("native.wav", 22050, 1, frames);
    std::vector<std::int16_t> samples;
    std::string error;
    AudioFileInfo info;
    ASSERT_TRUE(ReadAudioFile(path, samples, error, &info)) << error;
    EXPECT_TRUE(info.passedThrough);
    ASSERT_EQ(samples.size(), frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i)
        ASSERT_EQ(samples[i], frames[i]) << i;
}

TEST_F(AudioFileTest, MixesChannelsToMono) {
    // The first two pairs average 2000 and -1000; the last adds up to 65534, so the sum needs more
    // than 16 bits to give 32767.
    const std::string path =
        WriteShorts("stereo.wav", 22050, 2, {1000, 3000, -2000, 0, 32767, 32767});
    std::vector<std::int16_t> samples;
    std::string error;
    AudioFileInfo info;
    ASSERT_TRUE(ReadAudioFile(path, samples, error, &info)) << error;
    EXPECT_FALSE(info.passedThrough);
    EXPECT_EQ(info.sourceChannels, 2);
    EXPECT_EQ(samples, (std::vector<std::int16_t>{2000, -1000, 32767}));
}

TEST_F(AudioFileTest, ClipsBeyondFullScale) {
    // A float WAV keeps values beyond 1.0. Scaled by 32768, 1.5 gives 49152 and is held at 32767,
    // 0.5 gives 16384, and -1.0 just fits at -32768.
    const std::string path =
        Write("loud.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 22050, 1, {1.5f, -1.5f, 0.5f, -1.0f});
    std::vector<std::int16_t> samples;
    std::string error;
    ASSERT_TRUE(ReadAudioFile(path, samples, error)) << error;
    EXPECT_EQ(samples, (std::vector<std::int16_t>{32767, -32768, 16384, -32768}));
}

struct FormatCase {
    const char* name;
    const char* file;
    int format;
    int rate;
    // Grows with what the format loses: 60 for PCM and FLAC, 600 for Vorbis, 1500 for MP3, against
    // a tone with an amplitude of 16384.
    double maxError;  // RMS in sample units against the ideal tone
};

class CompressedAndOtherRates : public AudioFileTest,
                                public ::testing::WithParamInterface<FormatCase> {};

TEST_P(CompressedAndOtherRates, ToneKeepsItsPitchAndLength) {
    const FormatCase& c = GetParam();
    const auto tone = Sine(440.0, c.rate, 1.0, 0.5);
    const std::string path = Write(c.file, c.format, c.rate, 1, tone);
    std::vector<std::int16_t> samples;
    std::string error;
    AudioFileInfo info;
    ASSERT_TRUE(ReadAudioFile(path, samples, error, &info)) << error;
    EXPECT_EQ(info.sourceRate, c.rate);
    // One second at 22 050 Hz; MP3 frames pad the start and end.
    EXPECT_NEAR(static_cast<double>(samples.size()), 22050.0, 2500.0);
    const ToneFit fit = FitTone(samples, 440.0);
    // Allows 16384 plus or minus about 655. Were 44100 Hz data passed on unconverted, the tone
    // would come out at 220 Hz and fit close to zero.
    EXPECT_NEAR(fit.amplitude, 0.5 * 32768, 0.02 * 32768);
    EXPECT_LT(fit.residual, c.maxError);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, CompressedAndOtherRates,
    ::testing::Values(
        FormatCase{"wav_44100", "a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 60.0},
        FormatCase{"wav_48000_24bit", "b.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 48000, 60.0},
        FormatCase{"flac_44100", "c.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 60.0},
        FormatCase{"ogg_vorbis_44100", "d.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 600.0},
        FormatCase{"mp3_44100", "e.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, 1500.0}),
    [](const auto& info) { return std::string(info.param.name); });

// Read in pieces of any size (as a render reads), a file gives the samples a whole read gives,
// across the converter's blocks and its flush at the end, and again after a rewind.
TEST_F(AudioFileTest, StreamedReadsGiveTheWholeReadsSamples) {
    const auto tone = Sine(440.0, 44100, 3.0, 0.5);
    std::vector<float> stereo;
    for (float x : tone) {
        stereo.push_back(x);
        stereo.push_back(-0.5f * x);
    }
    const std::string path = Write("long.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, stereo);
    std::vector<std::int16_t> whole;
    std::string error;
    ASSERT_TRUE(ReadAudioFile(path, whole, error)) << error;
    EXPECT_NEAR(static_cast<double>(whole.size()), 3.0 * 22050, 2.0);

    std::unique_ptr<AudioFileStream> stream = OpenAudioFile(path, error);
    ASSERT_TRUE(stream) << error;
    EXPECT_NEAR(static_cast<double>(stream->expectedSamples()), 3.0 * 22050, 2.0);
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<std::int16_t> pieces;
        std::vector<std::int16_t> piece(9000);
        // Sizes run 1, 4, 13, 40, 121 and so on; the remainder is at most 8998, so no size exceeds
        // 8999 and the 9000-sample buffer holds each piece.
        for (std::size_t size = 1;; size = size * 3 % 8999 + 1) {
            const std::size_t got = stream->read(piece.data(), size);
            pieces.insert(pieces.end(), piece.begin(), piece.begin() + got);
            // Fewer samples than asked for means the end; an end that falls on a piece's edge
            // shows as 0 at the next read.
            if (got < size)
                break;
        }
        EXPECT_FALSE(stream->failed()) << stream->error();
        EXPECT_EQ(pieces, whole) << "pass " << pass;
        EXPECT_EQ(stream->read(piece.data(), 1), 0u);
        ASSERT_TRUE(stream->rewind()) << stream->error();
    }
}

// Played as the input, a file read as it plays comes round again and again, sample for sample,
// and the chunks stay whole across its end.
TEST_F(AudioFileTest, AStreamedFilePlaysInALoop) {
    // 1000 is no multiple of 256, so chunks have to cross the end: the fourth takes the last 232
    // samples and the first 24 of the next round.
    std::vector<short> frames(1000);
    for (std::size_t i = 0; i < frames.size(); ++i)
        frames[i] = static_cast<short>(i * 31 - 15000);
    const std::string path = WriteShorts("loop.wav", 22050, 1, frames);
    std::string error;
    std::unique_ptr<AudioFileStream> stream = OpenAudioFile(path, error);
    ASSERT_TRUE(stream) << error;

    // The capture delivers while the test is polling, so both sides take the mutex.
    struct Collect final : CaptureSink {
        void onSamples(const std::int16_t* samples, int count) override {
            std::lock_guard lock(mutex);
            chunks.push_back(count);
            got.insert(got.end(), samples, samples + count);
        }
        std::mutex mutex;
        std::vector<std::int16_t> got;
        std::vector<int> chunks;
    } sink;
    FileLoopCapture capture;
    capture.start(stream.get(), &sink);
    // Waits up to about 5 seconds for three rounds. The inner braces release the lock before the
    // sleep, so the sink is not held up.
    for (int i = 0; i < 500; ++i) {
        {
            std::lock_guard lock(sink.mutex);
            if (sink.got.size() >= 3000)
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // From here got and chunks are read without the lock, which relies on no delivery coming after
    // stop().
    capture.stop();
    ASSERT_GE(sink.got.size(), 3000u);
    for (std::size_t i = 0; i < sink.got.size(); ++i)
        ASSERT_EQ(sink.got[i], frames[i % frames.size()]) << i;
    for (int n : sink.chunks)
        EXPECT_EQ(n, 256);
}

TEST_F(AudioFileTest, APipeIsRefusedWithoutWaitingForItsWriter) {
    testing::FifoGuard fifo(Path("pipe.wav"));
    std::unique_ptr<AudioFileStream> stream;
    std::string error;
    // Opening a pipe for reading normally blocks until a writer opens it, so the call runs under a
    // 5-second limit.
    EXPECT_TRUE(fifo.finishesWithin(std::chrono::seconds(5),
                                    [&] { stream = OpenAudioFile(fifo.path(), error); }));
    EXPECT_FALSE(stream);
    EXPECT_EQ(error,
              "Cannot read audio file \"" + fifo.path() + "\": is a pipe (FIFO), not a file");
}

TEST_F(AudioFileTest, UnreadableFilesNameTheFileAndTheReason) {
    const std::string text = Path("notes.wav");
    std::ofstream(text) << "this is not sound\n";
    struct Case {
        std::string path;
    };
    for (const Case& c : {Case{text}, Case{dir_ + "/missing.wav"}}) {
        // Filled beforehand, so the check below proves that a failed read empties the vector.
        std::vector<std::int16_t> samples{1, 2, 3};
        std::string error;
        EXPECT_FALSE(ReadAudioFile(c.path, samples, error));
        EXPECT_TRUE(samples.empty());
        EXPECT_NE(error.find("\"" + c.path + "\""), std::string::npos) << error;
        // In the wording the pipe test expects, 27 characters surround the path before the reason
        // starts, so more than 30 means some reason is there.
        EXPECT_GT(error.size(), c.path.size() + 30) << error;  // a reason follows the name
    }
}

}  // namespace
}  // namespace tarvolin
