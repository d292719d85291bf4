#include "platform/adapters/linux_sound_player.h"
#include "platform/input_file.h"

#include <alsa/asoundlib.h>
#include <pulse/error.h>
#include <pulse/simple.h>
#include <sndfile.h>

#include <pulse/sample.h>

#include <cstdint>

namespace tarvolin {

namespace {

struct Sound {
    int rate = 0;
    int channels = 0;
    std::vector<std::int16_t> samples;  // interleaved
};

bool readSound(const std::string& path, Sound& sound) {
    std::string error;
    const int fd = OpenRegularFileForReading(path, error);
    if (fd < 0)
        return false;
    SF_INFO info{};
    SNDFILE* file = sf_open_fd(fd, SFM_READ, &info, SF_TRUE);
    if (!file)
        return false;
    if (info.channels <= 0 || info.samplerate <= 0 || info.frames <= 0 ||
        info.frames > 60LL * info.samplerate) {  // a test tone, not a track
        sf_close(file);
        return false;
    }
    sound.rate = info.samplerate;
    sound.channels = info.channels;
    sound.samples.resize(static_cast<std::size_t>(info.frames) * info.channels);
    sf_count_t got = sf_readf_short(file, sound.samples.data(), info.frames);
    sf_close(file);
    sound.samples.resize(static_cast<std::size_t>(got) * info.channels);
    return got > 0;
}

// Writes in chunks of about 10 ms so a stop request is noticed quickly.
void playThroughServer(const Sound& sound, const std::atomic<bool>& stop, bool& served) {
    pa_sample_spec sampleFormat{PA_SAMPLE_S16LE, static_cast<std::uint32_t>(sound.rate),
                                static_cast<std::uint8_t>(sound.channels)};
    int error = 0;
    // A short server buffer makes the writes pace in real time, so a stop takes effect at once.
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(30000, &sampleFormat));
    attr.prebuf = attr.minreq = attr.fragsize = static_cast<std::uint32_t>(-1);
    pa_simple* out = pa_simple_new(nullptr, "Tarvolin", PA_STREAM_PLAYBACK, nullptr, "Test tone",
                                   &sampleFormat, nullptr, &attr, &error);
    served = out != nullptr;
    if (!out)
        return;
    const std::size_t chunk = static_cast<std::size_t>(sound.rate / 100) * sound.channels;
    for (std::size_t at = 0; at < sound.samples.size() && !stop.load(); at += chunk) {
        const std::size_t n = std::min(chunk, sound.samples.size() - at);
        if (pa_simple_write(out, sound.samples.data() + at, n * sizeof(std::int16_t), &error) < 0)
            break;
    }
    if (stop.load())
        pa_simple_flush(out, &error);
    else
        pa_simple_drain(out, &error);
    pa_simple_free(out);
}

void playThroughAlsa(const Sound& sound, const std::atomic<bool>& stop) {
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0)
        return;
    if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED,
                           static_cast<unsigned>(sound.channels), static_cast<unsigned>(sound.rate),
                           1, 100000) < 0) {
        snd_pcm_close(pcm);
        return;
    }
    const snd_pcm_uframes_t chunk = static_cast<snd_pcm_uframes_t>(sound.rate / 100);
    const std::size_t frames = sound.samples.size() / sound.channels;
    for (std::size_t at = 0; at < frames && !stop.load(); at += chunk) {
        const auto n = static_cast<snd_pcm_uframes_t>(std::min<std::size_t>(chunk, frames - at));
        snd_pcm_sframes_t w = snd_pcm_writei(pcm, sound.samples.data() + at * sound.channels, n);
        if (w < 0 && snd_pcm_recover(pcm, static_cast<int>(w), 1) < 0)
            break;
    }
    if (stop.load())
        snd_pcm_drop(pcm);
    else
        snd_pcm_drain(pcm);
    snd_pcm_close(pcm);
}

}  // namespace

LinuxSoundPlayer::~LinuxSoundPlayer() {
    std::lock_guard lock(mutex_);
    stop_.store(true);
    if (worker_.joinable())
        worker_.join();
}

bool LinuxSoundPlayer::play(const std::string& path) {
    Sound sound;
    if (!readSound(path, sound))
        return false;
    std::lock_guard lock(mutex_);
    stop_.store(true);
    if (worker_.joinable())
        worker_.join();
    stop_.store(false);
    playing_.store(true);
    worker_ = std::thread([this, sound = std::move(sound)] {
        bool served = false;
        playThroughServer(sound, stop_, served);
        if (!served)
            playThroughAlsa(sound, stop_);
        playing_.store(false, std::memory_order_release);
    });
    return true;
}

// Only asks the worker to stop: the cycle thread calls this and must not wait for the output.
void LinuxSoundPlayer::stopAll() {
    stop_.store(true);
}

}  // namespace tarvolin
