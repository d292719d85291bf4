/*
 * Lists the sound server's sources and records from one of them over libpulse's threaded main
 * loop. A query opens a throwaway connection, waits for its answers and closes it. A recording
 * keeps its own loop, context and stream: start() brings them up in that order, then the loop's
 * thread runs onRead(), which passes samples to the sink. Calls that change or inspect the running
 * stream take the loop lock, while the failure flag and the time of the last data are atomics, so
 * failed() needs no lock. stop() ends the loop's thread before it releases anything.
 */
#include "platform/adapters/pulse_sound.h"

#include <pulse/pulseaudio.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace tarvolin {

namespace {

constexpr int kConnectTimeoutMs = 1500;
// A record stream delivers a fragment every few milliseconds; this long without one is a stall.
constexpr std::int64_t kStallMs = 2000;

// Steady rather than wall-clock time, so that setting the system clock cannot look like a stall.
std::int64_t steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Connects a context on a running threaded loop and waits until it is ready or failed. The loop
// must be locked by the caller.
bool waitContextReady(pa_threaded_mainloop* loop, pa_context* context) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kConnectTimeoutMs);
    for (;;) {
        pa_context_state_t state = pa_context_get_state(context);
        if (state == PA_CONTEXT_READY)
            return true;
        if (!PA_CONTEXT_IS_GOOD(state))
            return false;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // The loop's thread needs the lock to carry on the handshake, so it is released during
        // each pause. Polling is what allows a deadline: pa_threaded_mainloop_wait has no timeout.
        pa_threaded_mainloop_unlock(loop);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        pa_threaded_mainloop_lock(loop);
    }
}

void contextStateChanged(pa_context*, void* userdata) {
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(userdata), 0);
}

// A short-lived connection for queries.
struct QueryConnection {
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    bool ready = false;

    // Each early return leaves `ready` false and the destructor frees whatever was made by then.
    // The loop starts only after the connect call, so the context needs no lock before that point.
    QueryConnection() {
        loop = pa_threaded_mainloop_new();
        if (!loop)
            return;
        context = pa_context_new(pa_threaded_mainloop_get_api(loop), "Tarvolin");
        if (!context)
            return;
        pa_context_set_state_callback(context, contextStateChanged, loop);
        if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return;
        if (pa_threaded_mainloop_start(loop) < 0)
            return;
        pa_threaded_mainloop_lock(loop);
        ready = waitContextReady(loop, context);
        pa_threaded_mainloop_unlock(loop);
    }
    ~QueryConnection() {
        // Stopping joins the loop's thread, so it must be called with the loop unlocked;
        // afterwards the context can be taken down without the lock. The loop goes last because
        // the context uses its API.
        if (loop)
            pa_threaded_mainloop_stop(loop);
        if (context) {
            pa_context_disconnect(context);
            pa_context_unref(context);
        }
        if (loop)
            pa_threaded_mainloop_free(loop);
    }

    // Runs an operation to completion (loop locked by the caller).
    void wait(pa_operation* op) {
        // Null means that the request could not be issued, so there is nothing to wait for.
        if (!op)
            return;
        // The wait releases the lock while it sleeps, and the callbacks signal more often than
        // once per operation, so the state is checked again after each wake-up. A cancelled
        // operation ends the loop too.
        while (pa_operation_get_state(op) == PA_OPERATION_RUNNING)
            pa_threaded_mainloop_wait(loop);
        pa_operation_unref(op);
    }
};

struct SourceQuery {
    pa_threaded_mainloop* loop;
    std::vector<PulseSource>* sources;
    std::string* defaultSource;
};

// Called once per source with `eol` 0, then once more with a non-zero `eol` for the end of the
// list or an error, which carries no entry.
void sourceInfo(pa_context*, const pa_source_info* info, int eol, void* userdata) {
    auto* q = static_cast<SourceQuery*>(userdata);
    if (eol == 0 && info) {
        q->sources->push_back({info->name ? info->name : "",
                               info->description ? info->description : "",
                               info->monitor_of_sink != PA_INVALID_INDEX});
    }
    pa_threaded_mainloop_signal(q->loop, 0);
}

void serverInfo(pa_context*, const pa_server_info* info, void* userdata) {
    auto* q = static_cast<SourceQuery*>(userdata);
    if (info && info->default_source_name && q->defaultSource)
        *q->defaultSource = info->default_source_name;
    pa_threaded_mainloop_signal(q->loop, 0);
}

// The server hands a record stream on in steps of the fragment asked for, with the latency
// adjusted to it.
pa_buffer_attr recordBufferAttr(int fragmentSamples) {
    // Sizes are in bytes: 64 samples ask for 128 bytes, about 2.9 ms at 22 050 Hz. The value -1
    // leaves a field to the server, and the three set together matter only to playback.
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.fragsize = static_cast<std::uint32_t>(fragmentSamples) * sizeof(std::int16_t);
    attr.tlength = attr.prebuf = attr.minreq = static_cast<std::uint32_t>(-1);
    return attr;
}

// libpulse takes plain functions, so this and the next two pass the call on to the PulseCapture
// given as `userdata`.
void streamRead(pa_stream* stream, std::size_t bytes, void* userdata) {
    static_cast<PulseCapture*>(userdata)->onRead(stream, bytes);
}

void streamStateChanged(pa_stream* stream, void* userdata) {
    static_cast<PulseCapture*>(userdata)->onStateChanged(stream);
}

void onceOnLoopThread(pa_mainloop_api*, void* userdata) {
    static_cast<PulseCapture*>(userdata)->onLoopThread();
}

}  // namespace

bool pulseServerAvailable() {
    QueryConnection c;
    return c.ready;
}

std::vector<PulseSource> pulseSources(std::string* defaultSource) {
    std::vector<PulseSource> sources;
    QueryConnection c;
    if (!c.ready)
        return sources;
    // The callbacks write through this stack object from the loop's thread, so both operations
    // must be over before the function returns; wait() sees to that.
    SourceQuery q{c.loop, &sources, defaultSource};
    pa_threaded_mainloop_lock(c.loop);
    c.wait(pa_context_get_source_info_list(c.context, sourceInfo, &q));
    c.wait(pa_context_get_server_info(c.context, serverInfo, &q));
    pa_threaded_mainloop_unlock(c.loop);
    return sources;
}

PulseCapture::~PulseCapture() {
    stop();
}

std::string PulseCapture::start(const std::string& source, CaptureSink* sink) {
    // Ends an earlier recording first, so the fields below are reset while no client thread is
    // running.
    stop();
    sink_ = sink;
    oddByte_ = false;
    ready_ = false;
    failed_.store(false, std::memory_order_release);
    loop_ = pa_threaded_mainloop_new();
    if (!loop_)
        return "the sound server client could not be created";
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Tarvolin");
    pa_context_set_state_callback(context_, contextStateChanged, loop_);
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
        pa_threaded_mainloop_start(loop_) < 0) {
        // The error text is fetched before stop(), which releases the context it is read from.
        std::string error = pa_strerror(pa_context_errno(context_));
        stop();
        return "no sound server: " + error;
    }
    pa_threaded_mainloop_lock(loop_);
    if (!waitContextReady(loop_, context_)) {
        std::string error = pa_strerror(pa_context_errno(context_));
        // stop() joins the loop's thread, which needs this lock to finish, so keeping it here
        // would deadlock.
        pa_threaded_mainloop_unlock(loop_);
        stop();
        return "no sound server: " + error;
    }
    const pa_sample_spec sampleFormat{PA_SAMPLE_S16LE, static_cast<std::uint32_t>(kCaptureRate), 1};
    stream_ = pa_stream_new(context_, "Music input", &sampleFormat, nullptr);
    pa_stream_set_state_callback(stream_, streamStateChanged, this);
    pa_stream_set_read_callback(stream_, streamRead, this);
    const pa_buffer_attr attr = recordBufferAttr(fragmentSamples());
    // A null device name makes the server choose its default source.
    const char* device = source.empty() ? nullptr : source.c_str();
    if (pa_stream_connect_record(stream_, device, &attr, PA_STREAM_ADJUST_LATENCY) < 0) {
        std::string error = pa_strerror(pa_context_errno(context_));
        pa_threaded_mainloop_unlock(loop_);
        stop();
        return error;
    }
    // onStateChanged() signals each change. As `ready_` is still false, a failure here is reported
    // only by the returned text and does not set `failed_`.
    for (;;) {
        pa_stream_state_t state = pa_stream_get_state(stream_);
        if (state == PA_STREAM_READY)
            break;
        if (!PA_STREAM_IS_GOOD(state)) {
            std::string error = pa_strerror(pa_context_errno(context_));
            pa_threaded_mainloop_unlock(loop_);
            stop();
            return error;
        }
        pa_threaded_mainloop_wait(loop_);
    }
    // From here on onStateChanged() counts a bad state as a broken recording.
    ready_ = true;
    // Starts the stall clock now, so a server that never sends a first fragment is noticed as
    // well.
    lastDataMs_.store(steadyMs(), std::memory_order_release);
    // The client's thread is the library's own: a call queued on its loop tells its id and lets
    // it try for real time by itself; the grant is asked from here, with the loop unlocked, so
    // the recording goes on meanwhile.
    realtime_.reset();
    pa_mainloop_api_once(pa_threaded_mainloop_get_api(loop_), onceOnLoopThread, this);
    while (!realtime_.attempted())
        pa_threaded_mainloop_wait(loop_);
    pa_threaded_mainloop_unlock(loop_);
    scheduling_ = realtime_.finish(grant_);
    return "";
}

bool PulseCapture::failed() const {
    if (failed_.load(std::memory_order_acquire))
        return true;
    // A stall is worked out afresh on each call and ends when data arrives again, unlike
    // `failed_`, which stays set until the next start(). With the last data at 10 000 ms, 12 000
    // is still in time and 12 001 is a stall.
    return loop_ != nullptr && steadyMs() - lastDataMs_.load(std::memory_order_acquire) > kStallMs;
}

std::string PulseCapture::failureText() const {
    if (failed_.load(std::memory_order_acquire)) {
        const int code = failureCode_.load(std::memory_order_acquire);
        return std::string("the sound server ended the recording: ") +
               (code != 0 ? pa_strerror(code) : "stream failed");
    }
    if (failed())
        return "the sound server sends no sound";
    return {};
}

void PulseCapture::setFragmentSamples(int samples) {
    // Without a running loop the new size is just stored, and start() asks for it later. An
    // unchanged size sends no request.
    if (fragmentSamples_.exchange(samples, std::memory_order_acq_rel) == samples || !loop_)
        return;
    pa_threaded_mainloop_lock(loop_);
    if (ready_ && stream_ && pa_stream_get_state(stream_) == PA_STREAM_READY) {
        const pa_buffer_attr attr = recordBufferAttr(samples);
        // Dropping the reference does not cancel the request; the server's answer is not awaited.
        if (pa_operation* op = pa_stream_set_buffer_attr(stream_, &attr, nullptr, nullptr))
            pa_operation_unref(op);
    }
    pa_threaded_mainloop_unlock(loop_);
}

int PulseCapture::grantedFragmentSamples() const {
    if (!loop_)
        return 0;
    pa_threaded_mainloop_lock(loop_);
    int samples = 0;
    // The granted size comes back in bytes, so 236 means 118 samples.
    if (ready_ && stream_ && pa_stream_get_state(stream_) == PA_STREAM_READY)
        if (const pa_buffer_attr* attr = pa_stream_get_buffer_attr(stream_))
            samples = static_cast<int>(attr->fragsize / sizeof(std::int16_t));
    pa_threaded_mainloop_unlock(loop_);
    return samples;
}

bool PulseCapture::moveTo(const std::string& source) {
    if (!loop_ || source.empty())
        return false;
    pa_threaded_mainloop_lock(loop_);
    bool issued = false;
    if (ready_ && stream_ && pa_stream_get_state(stream_) == PA_STREAM_READY) {
        pa_operation* op = pa_context_move_source_output_by_name(
            context_, pa_stream_get_index(stream_), source.c_str(), nullptr, nullptr);
        // True says only that the request was sent; whether the server carried out the move is not
        // reported here.
        issued = op != nullptr;
        if (op)
            pa_operation_unref(op);
    }
    pa_threaded_mainloop_unlock(loop_);
    return issued;
}

void PulseCapture::onStateChanged(pa_stream* stream) {
    if (ready_ && !PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) {
        // The code is stored before the flag, so a thread that sees `failed_` set also sees the
        // code that belongs to it.
        failureCode_.store(pa_context_errno(context_), std::memory_order_release);
        failed_.store(true, std::memory_order_release);
    }
    pa_threaded_mainloop_signal(loop_, 0);
}

void PulseCapture::onLoopThread() {
    realtime_.tryOwn(kCaptureRealtimePriority);
    // Wakes start(), which waits on the loop until the attempt has been made.
    pa_threaded_mainloop_signal(loop_, 0);
}

void PulseCapture::onRead(pa_stream* stream, std::size_t) {
    // Holes count as data here, since the server is still sending.
    lastDataMs_.store(steadyMs(), std::memory_order_release);
    const void* data = nullptr;
    std::size_t bytes = 0;
    while (pa_stream_readable_size(stream) > 0) {
        // Zero bytes means the buffer is empty, and then nothing may be dropped.
        if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0)
            return;
        // A hole in the stream is silence of that length, so the blocks stay contiguous in time.
        static const std::int16_t kSilence[256] = {};
        // Null data with a length marks a hole. One of 1 200 bytes is 600 samples, sent as 256,
        // 256 and 88.
        if (!data) {
            std::size_t samples = bytes / sizeof(std::int16_t);
            while (samples > 0) {
                const std::size_t n = samples < 256 ? samples : 256;
                sink_->onSamples(kSilence, static_cast<int>(n));
                samples -= n;
            }
        } else {
            const auto* p = static_cast<const std::uint8_t*>(data);
            std::size_t n = bytes;
            std::int16_t buffer[512];
            // A fragment may end in the middle of a sample. The byte kept from the last one is the
            // low half: 0x34 followed by 0x12 gives 0x1234.
            if (oddByte_ && n > 0) {
                buffer[0] = static_cast<std::int16_t>(oddValue_ | (p[0] << 8));
                sink_->onSamples(buffer, 1);
                ++p;
                --n;
                oddByte_ = false;
            }
            while (n >= 2) {
                // Goes out in pieces that fit the buffer: 1 301 bytes give 512 samples, then 138,
                // and the last byte waits for the next fragment.
                const std::size_t samples = std::min<std::size_t>(n / 2, 512);
                // Copied because `p` may be at an odd address after a completed sample.
                std::memcpy(buffer, p, samples * 2);
                sink_->onSamples(buffer, static_cast<int>(samples));
                p += samples * 2;
                n -= samples * 2;
            }
            if (n == 1) {
                oddByte_ = true;
                oddValue_ = p[0];
            }
        }
        // Gives the fragment back to the library, so `data` must not be used after this.
        pa_stream_drop(stream);
    }
}

// May be called at any stage of start() and more than once, as each handle is checked and cleared.
// `failed_` is left alone, so the reason for a break can still be read afterwards.
void PulseCapture::stop() {
    if (loop_)
        pa_threaded_mainloop_stop(loop_);
    if (stream_) {
        // The callbacks go first: with `ready_` still set, the state change caused by
        // disconnecting would be recorded as a failure.
        pa_stream_set_read_callback(stream_, nullptr, nullptr);
        pa_stream_set_state_callback(stream_, nullptr, nullptr);
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
        stream_ = nullptr;
    }
    if (context_) {
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        context_ = nullptr;
    }
    if (loop_) {
        pa_threaded_mainloop_free(loop_);
        loop_ = nullptr;
    }
    scheduling_ = ThreadScheduling{};
}

}  // namespace tarvolin
