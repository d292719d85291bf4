/*
 * Edits the scene and chase data behind the scene window's list. A chase keeps its values by
 * channel, then column, beside a time per column, and the first negative time from column 1 on
 * marks its end. The insert functions share writeShifted(), which merges into the target and
 * leaves alone the channels it has no value for. The two chase inserts return the entries they
 * added, so the caller can extend its list.
 */
#include "scenes/chase_editing.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace tarvolin {

namespace {

std::size_t at(int index) {
    return static_cast<std::size_t>(index);
}

// Writes the non-zero values of one column of `source` shifted into one column of `target`; both
// are read with their own stride (1 for a scene, kChaseColumns for a chase column).
void writeShifted(const std::uint8_t* source, int sourceStride, std::uint8_t* target,
                  int targetStride, int shift, bool invert) {
    for (int i = 0; i < kDmxChannels; ++i) {
        const std::uint8_t v = source[static_cast<std::ptrdiff_t>(i) * sourceStride];
        const int to = i + shift;
        // Zero means the source does not drive this channel. With shift 3, channel index 510 would
        // land on 513 and is dropped; index 0 lands on 3, where 200 becomes 55 when inverted.
        if (v == 0 || to < 0 || to >= kDmxChannels) {
            continue;
        }
        target[static_cast<std::ptrdiff_t>(to) * targetStride] =
            static_cast<std::uint8_t>(invert ? 255 - v : v);
    }
}

void copyShiftedColumn(ChaseData& chase, int to, const ChaseData& loaded, int from, int shift,
                       bool invert) {
    // Starting at the column number and stepping by kChaseColumns visits that column's value for
    // each channel.
    writeShifted(&loaded.values[at(from)], kChaseColumns, &chase.values[at(to)], kChaseColumns,
                 shift, invert);
}

}  // namespace

bool AddChaseScene(ChaseData& chase, int entries, const SceneData& scene, float time) {
    if (entries >= kChaseMaxScenes) {
        return false;
    }
    const int n = entries + 1;
    for (int c = 0; c < kDmxChannels; ++c) {
        chase.at(c, n) = scene[at(c)];
    }
    chase.times[at(n)] = time;
    // With 19 entries the new scene takes column 20 and the end mark goes into spare column 21.
    chase.times[at(n + 1)] = -1.0f;
    chase.times[0] = 0.0f;
    return true;
}

void UpdateChaseScene(ChaseData& chase, int entry, const SceneData& scene, float time) {
    chase.times[at(entry + 1)] = time;
    for (int c = 0; c < kDmxChannels; ++c) {
        chase.at(c, entry + 1) = scene[at(c)];
    }
}

void RemoveChaseScene(ChaseData& chase, int entry) {
    // Running front to back reads each column before it is overwritten; the end mark moves forward
    // along with the times.
    for (int column = entry + 1; column < kChaseColumns - 1; ++column) {
        for (int c = 0; c < kDmxChannels; ++c) {
            chase.at(c, column) = chase.at(c, column + 1);
        }
        chase.times[at(column)] = chase.times[at(column + 1)];
    }
}

int FirstUsedChannel(const SceneData& scene) {
    const auto used = std::find_if(scene.begin(), scene.end(), [](std::uint8_t v) { return v; });
    return used == scene.end() ? 0 : static_cast<int>(used - scene.begin()) + 1;
}

int FirstUsedChannel(const ChaseData& chase) {
    for (int c = 0; c < kDmxChannels; ++c) {
        // All columns of a channel are tested before the next channel, so the result is the lowest
        // channel, not the first column's.
        for (int k = 0; k <= kChaseMaxScenes; ++k) {
            if (chase.at(c, k) != 0) {
                return c + 1;
            }
        }
    }
    return kDmxChannels;
}

void InsertShiftedScene(SceneData& target, const SceneData& source, int shift, bool invert) {
    writeShifted(source.data(), 1, target.data(), 1, shift, invert);
}

std::vector<InsertedEntry> AppendShiftedChase(ChaseData& chase, int entries,
                                              const ChaseData& loaded, int shift, bool invert) {
    std::vector<InsertedEntry> added;
    // With 3 entries, loaded scene 1 goes to column 4, and at most 17 scenes fit.
    for (int m = 1; entries + m <= kChaseMaxScenes; ++m) {
        const float time = loaded.times[at(m)];
        if (time < 0) {
            chase.times[at(entries + m)] = time;
            break;
        }
        copyShiftedColumn(chase, entries + m, loaded, m, shift, invert);
        chase.times[at(entries + m)] = time;
        added.push_back({entries + m, time});
    }
    return added;
}

std::vector<InsertedEntry> OverlayShiftedChase(ChaseData& chase, int entries,
                                               const ChaseData& loaded, int shift, bool invert) {
    std::vector<InsertedEntry> added;
    for (int k = 1; k <= kChaseMaxScenes; ++k) {
        if (k > entries) {
            const float time = loaded.times[at(k)];
            chase.times[at(k)] = time;
            // The loaded chase ended here: its end is now the working chase's.
            if (time < 0) {
                break;
            }
            copyShiftedColumn(chase, k, loaded, k, shift, invert);
            added.push_back({k, time});
        } else {
            // Within the existing entries the chase keeps its own times, and those decide the
            // stop. With 2 entries and 4 loaded scenes, columns 1 and 2 are merged and 3 and 4 are
            // added.
            copyShiftedColumn(chase, k, loaded, k, shift, invert);
            if (chase.times[at(k)] < 0) {
                break;
            }
        }
    }
    return added;
}

}  // namespace tarvolin
