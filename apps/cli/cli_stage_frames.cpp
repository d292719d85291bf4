/*
 * Draws the stage to numbered PNG files while a show runs, in builds that define
 * TARVOLIN_STAGE_PICTURES; other builds get stubs that report the lack of Qt. OpenStageFrames
 * prepares the folder and returns the object that is then given each cycle. That object keeps
 * copies of the patch it last drew with, so a change in the shared project records is noticed at
 * the next picture.
 */
#include "cli_stage_frames.h"

#include <filesystem>
#include <system_error>

#ifdef TARVOLIN_STAGE_PICTURES
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QString>
#include <cstdio>
#include <cstdlib>

#include "persistence/settings_file.h"
#include "scenes/pictures/stage_picture.h"
#include "scenes/stage_model.h"
#endif

namespace tarvolin::cli {

#ifdef TARVOLIN_STAGE_PICTURES

namespace {

// Fonts need a Qt Gui application; the offscreen platform needs no display. A program that has
// one already (the tests' window program) keeps its own.
class PictureApplication {
public:
    PictureApplication() {
        // With an application already present app_ stays null, so destroying this object leaves
        // that one running.
        if (QCoreApplication::instance())
            return;
        // Qt requires argc and argv to stay valid as long as the application lives, hence the
        // statics.
        static int argc = 3;
        static char name[] = "tarvolin-cli";
        static char option[] = "-platform";
        static char platform[] = "offscreen";
        static char* argv[] = {name, option, platform, nullptr};
        app_ = std::make_unique<QGuiApplication>(argc, argv);
    }

private:
    std::unique_ptr<QGuiApplication> app_;
};

class StagePictureFrames final : public StageFrames {
public:
    // `records` is kept by reference and must outlive this object, and `every` must not be 0
    // because cycle() divides by it.
    StagePictureFrames(std::string folder, std::int64_t every, const ProjectRecords& records,
                       const std::string& projectPath, std::string settingsPath)
        : folder_(std::move(folder)),
          every_(every),
          records_(records),
          settingsPath_(std::move(settingsPath)),
          picture_(QGuiApplication::font()) {
        projectOpened(projectPath);
    }

    void projectOpened(const std::string& projectPath) override {
        SettingsFile settings;
        settings.load(settingsPath_);
        stage_ = ReadStageSettings(settings, projectPath);
        patch();
    }

    bool cycle(std::int64_t cycle, const DmxUniverse& frame, std::int64_t timeMs,
               std::string& error) override {
        // With every_ at 25, cycles 0, 25 and 50 are drawn; the others succeed without touching
        // the model.
        if (cycle % every_ != 0)
            return true;
        if (fixtures_ != records_.fixtures || names_ != records_.toolTips)
            patch();
        model_.update(frame, timeMs);
        const QImage image =
            picture_.render(picture_.preferredSize(), 1.0, model_, stage_.positions);
        char name[32];
        // Six digits is a minimum: cycle 50 gives /stage-000050.png, and cycles from 1000000 on
        // get longer names. The longest 64-bit number just fits the 32 bytes.
        std::snprintf(name, sizeof name, "/stage-%06lld.png", static_cast<long long>(cycle));
        const std::string path = folder_ + name;
        if (!image.save(QString::fromStdString(path), "PNG")) {
            error = "cannot write '" + path + "'";
            return false;
        }
        ++written_;
        return true;
    }
    std::int64_t written() const override { return written_; }

private:
    void patch() {
        fixtures_ = records_.fixtures;
        names_ = records_.toolTips;
        model_.setPatch(fixtures_, names_, stage_.roles);
    }

    // Declared first so that the application exists before picture_ is built from its font, and is
    // destroyed after it.
    PictureApplication app_;
    std::string folder_;
    std::int64_t every_;
    const ProjectRecords& records_;
    std::string settingsPath_;
    StagePicture picture_;
    StageSettings stage_;
    StageModel model_;
    FixtureRecords fixtures_;  // what the model was made from
    ToolTipTexts names_;
    std::int64_t written_ = 0;
};

}  // namespace

bool StageFramesAvailable() {
    return true;
}

std::unique_ptr<StageFrames> OpenStageFrames(const std::string& folder, std::int64_t every,
                                             const ProjectRecords& records,
                                             const std::string& projectPath,
                                             const std::string& settingsPath, std::string& error) {
    std::error_code failed;
    std::filesystem::create_directories(folder, failed);
    // create_directories also returns false for a folder that already exists, so its error code
    // and the directory test decide instead.
    if (failed || !std::filesystem::is_directory(folder)) {
        error = "cannot make the folder '" + folder + "'";
        return nullptr;
    }
    return std::make_unique<StagePictureFrames>(folder, every, records, projectPath, settingsPath);
}

#else

bool StageFramesAvailable() {
    return false;
}

std::unique_ptr<StageFrames> OpenStageFrames(const std::string&, std::int64_t,
                                             const ProjectRecords&, const std::string&,
                                             const std::string&, std::string& error) {
    error = "this build has no Qt to draw the stage with";
    return nullptr;
}

#endif

}  // namespace tarvolin::cli
