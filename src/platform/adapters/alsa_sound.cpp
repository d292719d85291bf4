/*
 * Finds the sound cards that can record, reads and switches a card's capture source, and records
 * from a PCM on a thread of its own. The card and mixer functions keep no handle between calls:
 * they open what they need, ask and close it again. Recording does hold state: start() opens and
 * sets up the PCM and launches run(), which hands samples to the sink until stop() raises a flag,
 * joins the thread and closes the PCM. The thread and its owner talk through two atomics, the stop
 * request and the failure.
 */
#include "platform/adapters/alsa_sound.h"

#include <alsa/asoundlib.h>

#include <cerrno>
#include <cstdio>

namespace tarvolin {

namespace {

// ALSA prints its own diagnostics to standard error for every probe of a missing device; the
// program reports problems itself.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

struct QuietAlsaOnce {
    QuietAlsaOnce() { snd_lib_error_set_handler(quietAlsa); }
};

// The library keeps one error handler for the whole process. A local static is built once even
// when several threads arrive together, which matters because the card list may be asked for from
// any thread.
void ensureQuiet() {
    static QuietAlsaOnce once;
}

// The device number starts at -1 to get the first device, and ALSA sets it back to -1 after the
// last. A failed query only rules out that device, so the search goes on.
bool cardHasCapture(snd_ctl_t* ctl) {
    snd_pcm_info_t* info = nullptr;
    snd_pcm_info_alloca(&info);
    int device = -1;
    while (snd_ctl_pcm_next_device(ctl, &device) == 0 && device >= 0) {
        snd_pcm_info_set_device(info, static_cast<unsigned>(device));
        snd_pcm_info_set_subdevice(info, 0);
        snd_pcm_info_set_stream(info, SND_PCM_STREAM_CAPTURE);
        if (snd_ctl_pcm_info(ctl, info) >= 0)
            return true;
    }
    return false;
}

// The mixer's first enumerated capture control: the card's capture-source switch.
struct MixerHandle {
    snd_mixer_t* mixer = nullptr;
    snd_mixer_elem_t* source = nullptr;
    // When any step fails, source stays null, and that is the one thing callers test. A mixer that
    // opened but could not be attached or loaded is still closed by the destructor.
    explicit MixerHandle(const std::string& device) {
        ensureQuiet();
        if (snd_mixer_open(&mixer, 0) < 0) {
            mixer = nullptr;
            return;
        }
        if (snd_mixer_attach(mixer, device.c_str()) < 0 ||
            snd_mixer_selem_register(mixer, nullptr, nullptr) < 0 || snd_mixer_load(mixer) < 0)
            return;
        for (snd_mixer_elem_t* e = snd_mixer_first_elem(mixer); e; e = snd_mixer_elem_next(e)) {
            if (snd_mixer_selem_is_active(e) && snd_mixer_selem_is_enum_capture(e)) {
                // The element belongs to the mixer, so it may be used only while this handle
                // lives.
                source = e;
                return;
            }
        }
    }
    ~MixerHandle() {
        if (mixer)
            snd_mixer_close(mixer);
    }
};

// Small periods (kCapturePeriodSamples, 5.8 ms) so that a complete block, and for the low-latency
// analysis the newest samples, reach the cycle soon after they were recorded; a buffer of 16
// periods (93 ms) rides out a capture thread that is late under load. snd_pcm_set_params would
// choose periods of a quarter of the buffer instead.
int configureCapture(snd_pcm_t* pcm, snd_pcm_uframes_t& period) {
    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_hw_params_alloca(&hw);
    int err = snd_pcm_hw_params_any(pcm, hw);
    if (err < 0)
        return err;
    unsigned rate = kCaptureRate;
    int dir = 0;
    // The rate is asked for exactly, with no nearby value accepted, while resampling is allowed so
    // that a converting PCM such as "plughw:1" can deliver it from a card running at another rate.
    if ((err = snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0 ||
        (err = snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_S16_LE)) < 0 ||
        (err = snd_pcm_hw_params_set_channels(pcm, hw, 1)) < 0 ||
        (err = snd_pcm_hw_params_set_rate_resample(pcm, hw, 1)) < 0 ||
        (err = snd_pcm_hw_params_set_rate(pcm, hw, rate, 0)) < 0)
        return err;
    period = kCapturePeriodSamples;
    if ((err = snd_pcm_hw_params_set_period_size_near(pcm, hw, &period, &dir)) < 0)
        return err;
    // Counted from the period just granted, not the one asked for: 128 frames give 2048, about 93
    // ms at 22 050 Hz.
    snd_pcm_uframes_t buffer = period * 16;
    if ((err = snd_pcm_hw_params_set_buffer_size_near(pcm, hw, &buffer)) < 0)
        return err;
    if ((err = snd_pcm_hw_params(pcm, hw)) < 0)
        return err;
    snd_pcm_hw_params_get_period_size(hw, &period, &dir);
    snd_pcm_sw_params_t* sw = nullptr;
    snd_pcm_sw_params_alloca(&sw);
    // With this minimum a wait ends when a whole period is ready, not at the first few frames.
    if ((err = snd_pcm_sw_params_current(pcm, sw)) < 0 ||
        (err = snd_pcm_sw_params_set_avail_min(pcm, sw, period)) < 0 ||
        (err = snd_pcm_sw_params(pcm, sw)) < 0)
        return err;
    // Started here, so the first wait of the capture thread already has periods to wait for.
    return snd_pcm_start(pcm);
}

}  // namespace

std::vector<AlsaCard> alsaCaptureCards() {
    ensureQuiet();
    std::vector<AlsaCard> cards;
    int card = -1;
    while (snd_card_next(&card) == 0 && card >= 0) {
        char name[32];
        std::snprintf(name, sizeof name, "hw:%d", card);
        snd_ctl_t* ctl = nullptr;
        // A card that cannot be opened is left out without ending the list.
        if (snd_ctl_open(&ctl, name, 0) < 0)
            continue;
        snd_ctl_card_info_t* info = nullptr;
        snd_ctl_card_info_alloca(&info);
        if (snd_ctl_card_info(ctl, info) >= 0 && cardHasCapture(ctl))
            cards.push_back({card, snd_ctl_card_info_get_name(info)});
        snd_ctl_close(ctl);
    }
    return cards;
}

std::optional<std::vector<std::string>> alsaCaptureSources(const std::string& mixerDevice,
                                                           int* current) {
    MixerHandle handle(mixerDevice);
    if (!handle.source)
        return std::nullopt;
    const int items = snd_mixer_selem_get_enum_items(handle.source);
    if (items <= 0)
        return std::nullopt;
    std::vector<std::string> names;
    for (int i = 0; i < items; ++i) {
        char text[128] = {};
        // A name that cannot be read becomes an empty entry, because a name's position in the list
        // is the item number that alsaSelectCaptureSource() takes.
        if (snd_mixer_selem_get_enum_item_name(handle.source, static_cast<unsigned>(i),
                                               sizeof text - 1, text) < 0)
            text[0] = '\0';
        names.emplace_back(text);
    }
    if (current) {
        // The front left channel stands for the whole control; if it cannot be read, item 0 is
        // reported.
        unsigned item = 0;
        *current =
            snd_mixer_selem_get_enum_item(handle.source, SND_MIXER_SCHN_FRONT_LEFT, &item) >= 0
                ? static_cast<int>(item)
                : 0;
    }
    return names;
}

bool alsaSelectCaptureSource(const std::string& mixerDevice, int item) {
    MixerHandle handle(mixerDevice);
    if (!handle.source || item < 0)
        return false;
    if (item >= snd_mixer_selem_get_enum_items(handle.source))
        return false;
    bool ok = true;
    for (int ch = 0; ch <= SND_MIXER_SCHN_LAST; ++ch) {
        auto channel = static_cast<snd_mixer_selem_channel_id_t>(ch);
        unsigned dummy = 0;
        // The read is only a probe: channels the control does not have fail here and are skipped.
        if (snd_mixer_selem_get_enum_item(handle.source, channel, &dummy) < 0)
            continue;
        // The set call stands before "&& ok", so the remaining channels are still switched after
        // one has failed, and the result still tells of the failure.
        ok = snd_mixer_selem_set_enum_item(handle.source, channel, static_cast<unsigned>(item)) >=
                 0 &&
             ok;
    }
    return ok;
}

std::string AlsaCapture::start(const std::string& pcmName, CaptureSink* sink) {
    // Even a thread that ended by itself on an error must be joined before thread_ can be assigned
    // again. This also leaves stop_ set, hence the reset further down.
    stop();
    ensureQuiet();
    snd_pcm_t* pcm = nullptr;
    // Non-blocking, so the thread notices a stop request within its wait time.
    int err = snd_pcm_open(&pcm, pcmName.c_str(), SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK);
    if (err < 0)
        return snd_strerror(err);
    snd_pcm_uframes_t period = 0;
    err = configureCapture(pcm, period);
    if (err < 0) {
        snd_pcm_close(pcm);
        return snd_strerror(err);
    }
    periodFrames_.store(static_cast<int>(period), std::memory_order_release);
    // Everything run() reads is in place before the thread is created.
    pcm_ = pcm;
    sink_ = sink;
    stop_.store(false);
    failed_.store(false);
    realtime_.reset();
    thread_ = std::thread([this] { run(); });
    scheduling_ = realtime_.finish(grant_);
    return "";
}

void AlsaCapture::run() {
    realtime_.tryOwn(kCaptureRealtimePriority);
    auto* pcm = static_cast<snd_pcm_t*>(pcm_);
    std::int16_t buffer[256];
    while (!stop_.load(std::memory_order_acquire)) {
        // The wait bounds how long stop() can hang in its join when the device delivers nothing:
        // about 100 ms.
        const int ready = snd_pcm_wait(pcm, 100);
        if (ready == 0)
            continue;
        // A failed wait takes the same path as a failed read. The device does not block, so the
        // sink may get fewer than 256 samples at a time.
        snd_pcm_sframes_t n = ready < 0 ? ready : snd_pcm_readi(pcm, buffer, 256);
        if (n > 0) {
            sink_->onSamples(buffer, static_cast<int>(n));
            continue;
        }
        if (n == -EAGAIN)
            continue;
        if (snd_pcm_recover(pcm, static_cast<int>(n), 1) < 0) {
            failed_.store(true, std::memory_order_release);
            return;
        }
    }
}

void AlsaCapture::stop() {
    stop_.store(true, std::memory_order_release);
    if (thread_.joinable())
        thread_.join();
    // Closed only after the join, since run() uses the handle until it returns. The null check
    // lets stop() be called twice or without a start().
    if (pcm_) {
        snd_pcm_close(static_cast<snd_pcm_t*>(pcm_));
        pcm_ = nullptr;
    }
    periodFrames_.store(0, std::memory_order_release);
    scheduling_ = ThreadScheduling{};
}

}  // namespace tarvolin
