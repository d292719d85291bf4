// What "Edit" of the symptom setting window hands to the scene editor (a SceneEdit message): which
// picture to edit and where it lives. The scene, the chase times and the target name are the edited
// table entry's own; the chase values are the setting window's copy.
#pragma once

#include <cstdint>
#include <string>

#include "scenes/scene_data.h"

namespace tarvolin {

class SymptomTable;

struct SceneEditRequest {
    static constexpr std::int32_t kScene = 1;
    static constexpr std::int32_t kChase = 2;

    std::int32_t kind = kScene;  // kChase when the slot plays its chase
    SceneData* scene = nullptr;
    decltype(ChaseData::values)* chaseValues = nullptr;
    decltype(ChaseData::times)* chaseTimes = nullptr;
    std::string* targetName = nullptr;
    // The references above point into this table's entries: read and write them only while
    // holding its lock, since the cycle reads the same entry on its own thread.
    SymptomTable* table = nullptr;
};

}  // namespace tarvolin
