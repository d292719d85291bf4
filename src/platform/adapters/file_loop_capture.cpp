/*
 * Runs a thread that hands a sink 256 samples per tick of the monotonic clock, taken either from a
 * vector or from a stream and repeated from the start at the end. Both start() calls first stop
 * and join the previous thread, so one thread at most is playing. The samples, stream and sink are
 * borrowed by pointer and must outlive the playing, until stop() returns.
 */
#include "platform/adapters/file_loop_capture.h"

#include <time.h>

#include <algorithm>

namespace tarvolin {

namespace {
constexpr int kChunk = 256;

// Carries whole seconds, because clock_nanosleep() rejects a nanosecond part of 1e9 or more.
void addNanoseconds(timespec& t, long ns) {
    t.tv_nsec += ns;
    while (t.tv_nsec >= 1'000'000'000) {
        t.tv_nsec -= 1'000'000'000;
        ++t.tv_sec;
    }
}
}  // namespace

void FileLoopCapture::start(const std::vector<std::int16_t>* samples, CaptureSink* sink) {
    stop();
    stop_.store(false);
    thread_ = std::thread([this, samples, sink] {
        static const std::int16_t kSilence[kChunk] = {};
        std::size_t position = 0;
        timespec next{};
        clock_gettime(CLOCK_MONOTONIC, &next);
        // Whole-chunk deadlines on the absolute clock, so the rate stays 22 050 Hz on average.
        const long chunkNs = static_cast<long>(1e9 * kChunk / kCaptureRate);
        while (!stop_.load(std::memory_order_acquire)) {
            addNanoseconds(next, chunkNs);
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
            if (samples->empty()) {
                sink->onSamples(kSilence, kChunk);
                continue;
            }
            int left = kChunk;
            while (left > 0) {
                const int n =
                    static_cast<int>(std::min<std::size_t>(left, samples->size() - position));
                sink->onSamples(samples->data() + position, n);
                // Wraps inside a chunk as well: 100 samples go out as 100, 100 and 56, and the
                // next chunk starts at 56.
                position = (position + n) % samples->size();
                left -= n;
            }
        }
    });
}

void FileLoopCapture::start(AudioFileStream* stream, CaptureSink* sink) {
    stop();
    stop_.store(false);
    thread_ = std::thread([this, stream, sink] {
        std::int16_t chunk[kChunk];
        bool playable = true;
        timespec next{};
        clock_gettime(CLOCK_MONOTONIC, &next);
        // At 22 050 Hz this is 11 609 977 ns per chunk.
        const long chunkNs = static_cast<long>(1e9 * kChunk / kCaptureRate);
        while (!stop_.load(std::memory_order_acquire)) {
            addNanoseconds(next, chunkNs);
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
            std::size_t filled = 0;
            // At most one rewind per chunk: a file without a sample must not spin here.
            for (int pass = 0; pass < 2 && playable && filled < kChunk; ++pass) {
                filled += stream->read(chunk + filled, kChunk - filled);
                // Once false it stays false, so the thread keeps ticking but delivers silence
                // until stop().
                if (filled < kChunk)
                    playable = !stream->failed() && stream->rewind();
            }
            std::fill(chunk + filled, chunk + kChunk, std::int16_t{0});
            sink->onSamples(chunk, kChunk);
        }
    });
}

void FileLoopCapture::stop() {
    // The thread sees this at its next tick, so the join waits about one chunk.
    stop_.store(true, std::memory_order_release);
    if (thread_.joinable())
        thread_.join();
}

}  // namespace tarvolin
