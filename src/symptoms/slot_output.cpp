#include "symptoms/slot_output.h"

#include <array>
#include <cmath>
#include <cstring>

namespace tarvolin {
namespace {

constexpr float kEndMark = -1.0f;

// A fade time, reading every index past the last column as the end mark: a chase read from a file
// may hold no end mark at all, and the player must then wrap instead of reading beyond times[21].
float timeAt(const ChaseData& chase, int k) {
    if (k < 0 || k >= kChaseColumns)
        return kEndMark;
    return chase.times[static_cast<std::size_t>(k)];
}

// Truncated into 0..255; NaN gives 0. Written without branches: it runs for every channel.
constexpr std::uint8_t toChannel(float x) {
    float y = x > 0.0f ? x : 0.0f;
    y = y < 255.0f ? y : 255.0f;
    return static_cast<std::uint8_t>(static_cast<int>(y));
}

// Level times factor, truncated toward zero into 0..255.
int scaledLevel(float level, float factor) {
    const float v = level * factor;
    if (!(v > 0.0f))
        return 0;
    if (v >= 255.0f)
        return 255;
    return static_cast<int>(v);
}

// Scenes are often sparse (a single-channel target has one non-zero byte), so whole blocks of
// zeros are skipped; within a block the loop is a select, which the compiler vectorises.
constexpr int kSceneBlock = 64;

bool blockIsEmpty(const std::uint8_t* p) {
    std::uint64_t any = 0;
    for (int i = 0; i < kSceneBlock; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, sizeof word);
        any |= word;
    }
    return any == 0;
}

// The channel value of every scene value at every level, plain and inverted, exactly as the
// float formula gives it: (s / 255) x v, or 255 minus that, truncated. Built before the program
// runs, so the cycle only looks values up.
using SceneScale = std::array<std::array<std::uint8_t, 256>, 256>;  // [level][scene value]

constexpr SceneScale makeSceneScale(bool inverted) {
    SceneScale table{};
    for (int v = 0; v < 256; ++v) {
        for (int s = 0; s < 256; ++s) {
            float x = static_cast<float>(s) / 255.0f * static_cast<float>(v);
            if (inverted)
                x = 255.0f - x;
            table[static_cast<std::size_t>(v)][static_cast<std::size_t>(s)] = toChannel(x);
        }
    }
    return table;
}

// Not constexpr: that is beyond some compilers' evaluation limits; they build it at load time.
const SceneScale kSceneScale = makeSceneScale(false);
const SceneScale kInvertedSceneScale = makeSceneScale(true);

void writeScene(const SymptomSlot& entry, int v, int flags, DmxUniverse& work) {
    if (v == 0 && (flags & kZeroOutputEnable) == 0)
        return;
    const bool inverted = (flags & kInvertedOutput) != 0;
    const std::array<std::uint8_t, 256>& scaled =
        (inverted ? kInvertedSceneScale : kSceneScale)[static_cast<std::size_t>(v)];
    for (int start = 0; start < kDmxChannels; start += kSceneBlock) {
        const std::uint8_t* in = entry.scene.data() + start;
        if (blockIsEmpty(in))
            continue;
        std::uint8_t* out = work.data() + start;
        for (int c = 0; c < kSceneBlock; ++c) {
            const std::uint8_t s = in[c];
            out[c] = s != 0 ? scaled[s] : out[c];
        }
    }
}

void playCrossfade(const ChaseData& chase, int v, DmxUniverse& work) {
    const float level = static_cast<float>(v);
    for (int c = 0; c < kDmxChannels; ++c) {
        const float a = chase.at(c, 1);
        const float b = chase.at(c, 2);
        const float x = std::trunc((b - a) / 255.0f * level + a);
        if (x > 0.0f)
            work[static_cast<std::size_t>(c)] = toChannel(x);
    }
}

void playBeatStepped(const ChaseData& chase, PlayState& play, int v, bool write,
                     DmxUniverse& work) {
    if (v < 120)
        play.playTrigger = 0;
    if (v > 130 && play.playTrigger == 0) {
        ++play.playStep;
        play.playTrigger = 1;
        if (timeAt(chase, play.playStep) == kEndMark)
            play.playStep = 1;
    }
    if (!write)
        return;
    const int column = play.playStep;
    for (int c = 0; c < kDmxChannels; ++c) {
        const std::uint8_t value = chase.at(c, column);
        std::uint8_t& out = work[static_cast<std::size_t>(c)];
        out = value > 0 ? value : out;
    }
}

void startNextFade(const ChaseData& chase, PlayState& play, int periodMs) {
    play.playElapsed = 0.0f;
    if (timeAt(chase, play.playStep) == kEndMark)
        play.playStep = 1;
    const int s = play.playStep;
    // After the last column the chase fades back to column 1.
    const int next = timeAt(chase, s + 1) == kEndMark ? 1 : s + 1;
    play.playDuration = timeAt(chase, next) * 1000.0f / static_cast<float>(periodMs);
    for (int c = 0; c < kDmxChannels; ++c) {
        const float diff =
            static_cast<float>(chase.at(c, next)) - static_cast<float>(chase.at(c, s));
        // A fade time of 0 is a step change: the next cycle starts the next fade anyway, and a
        // division by zero would put infinities into the channels.
        play.playDelta[static_cast<std::size_t>(c)] =
            play.playDuration != 0.0f ? diff / play.playDuration : 0.0f;
    }
    play.playStep = s + 1;
}

void playTimed(const ChaseData& chase, PlayState& play, int v, bool inverted, bool write,
               int periodMs, DmxUniverse& work) {
    if (play.playElapsed > play.playDuration)
        startNextFade(chase, play, periodMs);
    if (write) {
        const int column = play.playStep - 1;
        const float elapsed = play.playElapsed;
        for (int c = 0; c < kDmxChannels; ++c) {
            const float base = chase.at(c, column);
            const float delta = play.playDelta[static_cast<std::size_t>(c)];
            const std::uint8_t value = toChannel(base + delta * elapsed);
            std::uint8_t& out = work[static_cast<std::size_t>(c)];
            out = (base > 0.0f || delta != 0.0f) ? value : out;
        }
    }
    if (v > 0 || !inverted)
        play.playElapsed += static_cast<float>(v) / 255.0f;
    if (timeAt(chase, play.playStep - 1) == 0.0f && play.playTrigger != 0)
        play.playStep = 1;
    if (play.playStep > kChaseColumns)
        play.playStep = 1;
}

}  // namespace

void ApplySlotOutput(SymptomSlot& entry, float level, float factor, DmxUniverse& work,
                     int periodMs) {
    ApplySlotOutput(entry, entry.chase, level, factor, work, periodMs);
}

void ApplySlotOutput(SymptomSlot& entry, const ChaseData& chase, float level, float factor,
                     DmxUniverse& work, int periodMs) {
    const int v = scaledLevel(level, factor);
    const int flags = entry.modeFlags();
    entry.output() = static_cast<float>(v);
    PlayState& play = entry.playState;
    if (factor == 0.0f) {
        play.playTrigger = 0;
        return;
    }
    if ((flags & kChaseMode) == 0) {
        writeScene(entry, v, flags, work);
        return;
    }
    if (periodMs <= 0)
        periodMs = 20;
    // A step outside the columns (a shorter chase put into a running player) starts over.
    if (play.playStep < 1 || play.playStep > kChaseColumns)
        play.playStep = 1;
    const bool inverted = (flags & kInvertedOutput) != 0;
    const bool write = v > 0 || !inverted || (flags & kZeroOutputEnable) != 0;
    if (chase.times[1] == 0.0f && chase.times[2] == 0.0f && chase.times[3] == kEndMark) {
        if (write)
            playCrossfade(chase, v, work);
        return;
    }
    if (timeAt(chase, play.playStep) == 0.0f) {
        playBeatStepped(chase, play, v, write, work);
        return;
    }
    playTimed(chase, play, v, inverted, write, periodMs, work);
}

}  // namespace tarvolin
