/*
 * Carries the scene window's live switches, scene and chase to the cycle under one mutex.
 * publish() raises a version number when a scene or chase differs from the stored one. take()
 * copies the switches each time, but the scene or chase only when its version has moved since the
 * last take.
 */
#include "engine/engine_state.h"

namespace tarvolin {

void LiveHandover::publish(bool sceneOn, bool exclusive, bool chaseOn, const SceneData* scene,
                           const ChaseData* chase) {
    std::lock_guard lock(mutex_);
    inputs_.liveSceneOn = sceneOn;
    inputs_.liveExclusive = exclusive;
    inputs_.liveChaseOn = chaseOn;
    if (sceneOn && scene && *scene != inputs_.liveScene) {
        inputs_.liveScene = *scene;
        ++sceneVersion_;
    }
    if (chaseOn && chase && !(*chase == inputs_.liveChase)) {
        inputs_.liveChase = *chase;
        ++chaseVersion_;
    }
}

void LiveHandover::stopOutput() {
    std::lock_guard lock(mutex_);
    inputs_.liveSceneOn = false;
    inputs_.liveChaseOn = false;
}

void LiveHandover::take(Inputs& out) {
    std::lock_guard lock(mutex_);
    out.liveSceneOn = inputs_.liveSceneOn;
    out.liveExclusive = inputs_.liveExclusive;
    out.liveChaseOn = inputs_.liveChaseOn;
    // Callers must pass the same `out` each time, since an unchanged scene is not copied into it
    // again.
    if (takenSceneVersion_ != sceneVersion_) {
        out.liveScene = inputs_.liveScene;
        takenSceneVersion_ = sceneVersion_;
    }
    if (takenChaseVersion_ != chaseVersion_) {
        out.liveChase = inputs_.liveChase;
        takenChaseVersion_ = chaseVersion_;
    }
}

}  // namespace tarvolin
