/*
 * Decodes a short sound file into memory and plays it from one dedicated thread, so that asking
 * for a prepared sound does not wait for the audio device. A new sound is swapped in under a
 * mutex, then a request counter is raised to wake the thread. The thread takes its own reference
 * to the sound, tries the sound server and turns to ALSA if no server stream could be opened.
 * Plays and stops are compared as counter generations, and both playback loops poll the same
 * predicate between chunks to learn that their request is out of date.
 */
#include "platform/adapters/linux_sound_player.h"
#include "platform/input_file.h"

#include <alsa/asoundlib.h>
#include <pulse/error.h>
#include <pulse/simple.h>
#include <sndfile.h>

#include <pulse/sample.h>

#include <cstdint>
#include <functional>

namespace tarvolin {

namespace {

using Sound = LinuxSoundPlayer::Sound;

// Asked between chunks of about 10 ms: true once the sound being played should end.
using StopRequested = std::function<bool()>;

// Returns false when the file cannot be opened or decoded, its header is out of range or no frame
// could be read. The sound may be partly filled by then, so the caller must discard it.
bool readSound(const std::string& path, Sound& sound) {
    std::string error;
    const int fd = OpenRegularFileForReading(path, error);
    if (fd < 0)
        return false;
    SF_INFO info{};
    // SF_TRUE hands the descriptor to libsndfile, so sf_close() also closes fd.
    SNDFILE* file = sf_open_fd(fd, SFM_READ, &info, SF_TRUE);
    if (!file)
        return false;
    // At 44100 Hz the limit is 2,646,000 frames, one minute. 60LL keeps the product in 64 bits.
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
    // The decoder may deliver fewer frames than the header promised; trimming keeps the
    // zero-filled rest from being played as silence.
    sound.samples.resize(static_cast<std::size_t>(got) * info.channels);
    return got > 0;
}

// Writes in chunks of about 10 ms so a stop request is noticed quickly.
void playThroughServer(const Sound& sound, const StopRequested& stop, bool& served) {
    pa_sample_spec sampleFormat{PA_SAMPLE_S16LE, static_cast<std::uint32_t>(sound.rate),
                                static_cast<std::uint8_t>(sound.channels)};
    int error = 0;
    // A short server buffer makes the writes pace in real time, so a stop takes effect at once.
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    // 30 ms in bytes: at 44100 Hz stereo this is 1323 frames of 4 bytes, 5292. The fields set to
    // -1 are left to the server.
    attr.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(30000, &sampleFormat));
    attr.prebuf = attr.minreq = attr.fragsize = static_cast<std::uint32_t>(-1);
    pa_simple* out = pa_simple_new(nullptr, "Tarvolin", PA_STREAM_PLAYBACK, nullptr, "Test tone",
                                   &sampleFormat, nullptr, &attr, &error);
    // Set as soon as the stream opens, so a write error later on does not make run() play the
    // sound a second time through ALSA.
    served = out != nullptr;
    if (!out)
        return;
    const std::size_t chunk = static_cast<std::size_t>(sound.rate / 100) * sound.channels;
    for (std::size_t at = 0; at < sound.samples.size() && !stop(); at += chunk) {
        const std::size_t n = std::min(chunk, sound.samples.size() - at);
        if (pa_simple_write(out, sound.samples.data() + at, n * sizeof(std::int16_t), &error) < 0)
            break;
    }
    // Flushing discards what the server still holds, so a stop is heard at once. Draining waits
    // for the buffered tail, which freeing the stream would otherwise cut off.
    if (stop())
        pa_simple_flush(out, &error);
    else
        pa_simple_drain(out, &error);
    pa_simple_free(out);
}

void playThroughAlsa(const Sound& sound, const StopRequested& stop) {
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0)
        return;
    // The 1 lets ALSA resample when the device lacks this rate; 100000 is the wanted latency in
    // microseconds.
    if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED,
                           static_cast<unsigned>(sound.channels), static_cast<unsigned>(sound.rate),
                           1, 100000) < 0) {
        snd_pcm_close(pcm);
        return;
    }
    const snd_pcm_uframes_t chunk = static_cast<snd_pcm_uframes_t>(sound.rate / 100);
    // ALSA counts in frames, not samples, so the position is multiplied by the channel count when
    // indexing the data.
    const std::size_t frames = sound.samples.size() / sound.channels;
    for (std::size_t at = 0; at < frames && !stop(); at += chunk) {
        const auto n = static_cast<snd_pcm_uframes_t>(std::min<std::size_t>(chunk, frames - at));
        snd_pcm_sframes_t w = snd_pcm_writei(pcm, sound.samples.data() + at * sound.channels, n);
        // After a recovered underrun or suspend the loop goes on with the next chunk; an error
        // that cannot be recovered ends playback.
        if (w < 0 && snd_pcm_recover(pcm, static_cast<int>(w), 1) < 0)
            break;
    }
    if (stop())
        snd_pcm_drop(pcm);
    else
        snd_pcm_drain(pcm);
    snd_pcm_close(pcm);
}

}  // namespace

// thread_ is the last member declared, so the mutex and atomics used by run() are constructed
// before the thread starts.
LinuxSoundPlayer::LinuxSoundPlayer() : thread_([this] { run(); }) {}

LinuxSoundPlayer::~LinuxSoundPlayer() {
    // quit_ is set before the counter is raised: the thread sleeps until the counter changes and
    // checks quit_ right after waking.
    quit_.store(true, std::memory_order_release);
    playRequest_.fetch_add(1, std::memory_order_acq_rel);
    playRequest_.notify_one();
    thread_.join();
}

bool LinuxSoundPlayer::prepare(const std::string& path) {
    auto sound = std::make_shared<Sound>();
    // Decoding happens outside the lock, and a failure leaves the previously prepared sound in
    // place.
    if (!readSound(path, *sound))
        return false;
    std::lock_guard lock(soundMutex_);
    sound_ = std::move(sound);
    return true;
}

bool LinuxSoundPlayer::play(const std::string& path) {
    if (!prepare(path))
        return false;
    playPrepared();
    return true;
}

void LinuxSoundPlayer::playPrepared() {
    playRequest_.fetch_add(1, std::memory_order_acq_rel);
    playRequest_.notify_one();
}

void LinuxSoundPlayer::stopAll() {
    std::uint32_t current = playRequest_.load(std::memory_order_acquire);
    // Only ever raised, in case two threads stop at once.
    std::uint32_t stopped = stoppedUpTo_.load(std::memory_order_acquire);
    // The signed difference stays right when the counter wraps: current 2 and stopped 0xFFFFFFFF
    // differ by 3, so the mark moves on. A failed exchange reloads stopped and the test is made
    // again.
    while (static_cast<std::int32_t>(current - stopped) > 0 &&
           !stoppedUpTo_.compare_exchange_weak(stopped, current, std::memory_order_acq_rel)) {
    }
}

void LinuxSoundPlayer::run() {
    std::uint32_t seen = 0;
    for (;;) {
        playRequest_.wait(seen, std::memory_order_acquire);
        if (quit_.load(std::memory_order_acquire))
            return;
        // Read again after waking, so requests that piled up merge: if the counter went from 3 to
        // 6, one play is made, for request 6.
        const std::uint32_t request = playRequest_.load(std::memory_order_acquire);
        seen = request;
        if (static_cast<std::int32_t>(stoppedUpTo_.load(std::memory_order_acquire) - request) >= 0)
            continue;  // stopped before it began
        std::shared_ptr<const Sound> sound;
        {
            // Copying the pointer keeps these samples alive while prepare() installs another
            // sound.
            std::lock_guard lock(soundMutex_);
            sound = sound_;
        }
        if (!sound)
            continue;
        // A newer request starts the sound again; a stop or the end of the player ends it.
        const StopRequested stop = [&] {
            return quit_.load(std::memory_order_acquire) ||
                   playRequest_.load(std::memory_order_acquire) != request ||
                   static_cast<std::int32_t>(stoppedUpTo_.load(std::memory_order_acquire) -
                                             request) >= 0;
        };
        playing_.store(true, std::memory_order_release);
        playsBegun_.fetch_add(1, std::memory_order_acq_rel);
        bool served = false;
        playThroughServer(*sound, stop, served);
        // Asked again because a stop may have come while the server connection was being tried.
        if (!served && !stop())
            playThroughAlsa(*sound, stop);
        playing_.store(false, std::memory_order_release);
    }
}

}  // namespace tarvolin
