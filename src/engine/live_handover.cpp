/*
 * Passes the live scene and chase from one writing thread to one reading thread through a
 * triple-slot LatestValue. The writer keeps a master copy with version numbers, and both sides
 * copy the large data only when versions differ, while the on/off flags travel every time.
 */
#include "engine/engine_state.h"

namespace tarvolin {

void LiveHandover::publish(bool sceneOn, bool exclusive, bool chaseOn, const SceneData* scene,
                           const ChaseData* chase) {
    Inputs& in = window_.inputs;
    in.liveSceneOn = sceneOn;
    in.liveExclusive = exclusive;
    in.liveChaseOn = chaseOn;
    // The version moves only when the content differs, so publishing an equal scene again costs a
    // comparison but no copies later.
    if (sceneOn && scene && *scene != in.liveScene) {
        in.liveScene = *scene;
        ++window_.sceneVersion;
    }
    if (chaseOn && chase && !(*chase == in.liveChase)) {
        in.liveChase = *chase;
        ++window_.chaseVersion;
    }
    handOver();
}

// Scene, chase and versions stay, so switching the same scene on again needs no new version.
void LiveHandover::stopOutput() {
    window_.inputs.liveSceneOn = false;
    window_.inputs.liveChaseOn = false;
    handOver();
}

void LiveHandover::handOver() {
    // The slot keeps what was last written to it, so the arrays are copied only when they
    // changed since.
    Published& slot = published_.back();
    slot.inputs.liveSceneOn = window_.inputs.liveSceneOn;
    slot.inputs.liveExclusive = window_.inputs.liveExclusive;
    slot.inputs.liveChaseOn = window_.inputs.liveChaseOn;
    // The slots rotate, so this one may lag by several versions: holding 3 while the window is at
    // 5, it gets the scene once.
    if (slot.sceneVersion != window_.sceneVersion) {
        slot.inputs.liveScene = window_.inputs.liveScene;
        slot.sceneVersion = window_.sceneVersion;
    }
    if (slot.chaseVersion != window_.chaseVersion) {
        slot.inputs.liveChase = window_.inputs.liveChase;
        slot.chaseVersion = window_.chaseVersion;
    }
    published_.publish();
}

void LiveHandover::take(Inputs& out) {
    if (!published_.take())
        return;
    const Published& newest = published_.front();
    out.liveSceneOn = newest.inputs.liveSceneOn;
    out.liveExclusive = newest.inputs.liveExclusive;
    out.liveChaseOn = newest.inputs.liveChaseOn;
    // `out` must be the same object on each call: an unchanged version leaves its scene as copied
    // earlier.
    if (takenSceneVersion_ != newest.sceneVersion) {
        out.liveScene = newest.inputs.liveScene;
        takenSceneVersion_ = newest.sceneVersion;
    }
    if (takenChaseVersion_ != newest.chaseVersion) {
        out.liveChase = newest.inputs.liveChase;
        takenChaseVersion_ = newest.chaseVersion;
    }
}

}  // namespace tarvolin
