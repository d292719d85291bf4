// The editing rules of the scene window's working scene and chase: adding, updating and removing
// chase entries, and inserting a scene or chase file shifted by a drift, appended or laid over.
// Entry k (0-based) of the chase list always shows column k + 1 and times[k + 1]; `entries` is
// the number of entries the list shows. Window thread; nothing here knows about windows.
#pragma once

#include <vector>

#include "scenes/scene_data.h"

namespace tarvolin {

// Entry `entries` + 1 takes `scene` and `time`; the chase ends after it. False, with nothing
// changed, when the chase already holds 20 scenes.
bool AddChaseScene(ChaseData& chase, int entries, const SceneData& scene, float time);

// Entry `entry` takes `scene` and `time` in place.
void UpdateChaseScene(ChaseData& chase, int entry, const SceneData& scene, float time);

// Removes entry `entry`: the columns and times behind it move one place to the front (the spare
// column 21 moves into column 20).
void RemoveChaseScene(ChaseData& chase, int entry);

// The number (1..512) of the first channel `scene` drives; 0 when it drives none.
int FirstUsedChannel(const SceneData& scene);
// The lowest channel number non-zero in any of the chase's columns 0..20; 512 when all are empty.
int FirstUsedChannel(const ChaseData& chase);

// The channel shift of an insert: the drift plus the move of the first used channel to the one
// entered.
inline int InsertShift(int drift, int enteredFirst, int firstUsed) {
    return drift + (enteredFirst - firstUsed);
}

// Every value of `source` that drives its channel goes `shift` channels on into `target`, as
// 255 - value when `invert`; values that would leave channels 1..512 are dropped, and channels
// `source` leaves at 0 keep what `target` had.
void InsertShiftedScene(SceneData& target, const SceneData& source, int shift, bool invert);

// An entry an insert added to the list: its column and fade time.
struct InsertedEntry {
    int column;
    float time;
    bool operator==(const InsertedEntry&) const = default;
};

// "Append Chase": the scenes of `loaded` follow the `entries` scenes of `chase`, shifted, until
// `loaded` ends (its end becomes the chase's) or the chase holds 20 scenes.
std::vector<InsertedEntry> AppendShiftedChase(ChaseData& chase, int entries,
                                              const ChaseData& loaded, int shift, bool invert);

// Overlay: scene k of `loaded` is written over column k, shifted, for k = 1, 2, ...; beyond the
// `entries` scenes the loaded fade times come along and the entries are added. The walk stops at
// the first column whose resulting time is negative, or after column 20.
std::vector<InsertedEntry> OverlayShiftedChase(ChaseData& chase, int entries,
                                               const ChaseData& loaded, int shift, bool invert);

}  // namespace tarvolin
