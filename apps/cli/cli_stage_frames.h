// "render --stage-frames DIR --every N": a picture of the stage every N cycles, drawn as the
// desktop program's Stage View draws it, from the project's patch and the roles and places kept
// for the project in the settings file. The pictures are drawn with Qt Gui on its offscreen
// platform, so no display is needed; a build without Qt cannot write them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "persistence/project_file.h"
#include "scenes/scene_data.h"

namespace tarvolin::cli {

class StageFrames {
public:
    virtual ~StageFrames() = default;
    // Cycle `cycle` sent `frame` at `timeMs`: every `every`-th cycle (from cycle 0) becomes
    // DIR/stage-NNNNNN.png. False when a picture could not be written (`error` says which).
    virtual bool cycle(std::int64_t cycle, const DmxUniverse& frame, std::int64_t timeMs,
                       std::string& error) = 0;
    // A Time Reloader switched to the project at `projectPath`: its roles and places from now.
    virtual void projectOpened(const std::string& projectPath) = 0;
    virtual std::int64_t written() const = 0;
};

// Whether this build can draw the stage.
bool StageFramesAvailable();

// Pictures of the fixtures `records` patches (followed as they change), with the roles and places
// `settingsPath` keeps for the project at `projectPath`, into `folder` (made when missing).
// Nothing, with `error`, when the folder cannot be made or the build cannot draw.
std::unique_ptr<StageFrames> OpenStageFrames(const std::string& folder, std::int64_t every,
                                             const ProjectRecords& records,
                                             const std::string& projectPath,
                                             const std::string& settingsPath, std::string& error);

}  // namespace tarvolin::cli
