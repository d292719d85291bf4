/*
 * Applies the settings entered for one DJ button and supplies the file list, window height and
 * titles shown around it. The end of a file name decides its kind: the list is filtered by it, and
 * applying a choice uses it to load a scene or chase at once or only to record the content type.
 * Nothing is kept between calls; the button passed in carries the result.
 */
#include "scenes/dj_button_settings.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "scenes/scene_files.h"

namespace tarvolin {
namespace {

// The length test comes first because the subtraction would wrap around for a text shorter than
// the tail. Matching is case-sensitive.
bool endsWith(const std::string& text, const char* tail) {
    const std::string t(tail);
    return text.size() >= t.size() && text.compare(text.size() - t.size(), t.size(), t) == 0;
}

std::string inDirectory(const std::string& directory, const std::string& name) {
    return directory.empty() ? name : (std::filesystem::path(directory) / name).string();
}

}  // namespace

DjLoadProblem ApplyDjButtonChoice(DjButton& button, const DjButtonChoice& choice,
                                  const std::string& directory) {
    DjLoadProblem problem = DjLoadProblem::None;
    button.solo = choice.solo ? 1 : 0;
    if (!choice.fileName.empty()) {
        button.fileName = choice.fileName;
        const std::string path = inDirectory(directory, choice.fileName);
        if (endsWith(choice.fileName, ".sc")) {
            // Reading into a separate object keeps button.scene as it was when LoadScene fails.
            // The new file name stays stored either way.
            SceneData scene{};
            if (LoadScene(path, scene)) {
                button.scene = scene;
                button.content = kDjScene;
            } else {
                button.content = kDjNone;
                problem = DjLoadProblem::SceneMissing;
            }
        } else if (endsWith(choice.fileName, ".ch")) {
            auto chase = std::make_unique<ChaseData>();
            chase->makeEmpty();
            if (LoadChase(path, *chase)) {
                button.chase = *chase;
                button.content = kDjChase;
            } else {
                button.content = kDjNone;
                problem = DjLoadProblem::ChaseMissing;
            }
        } else if (endsWith(choice.fileName, "tvl")) {
            button.content = kDjProject;
        } else if (endsWith(choice.fileName, ".dj")) {
            // A button can hold a whole set: a click loads it into the 24 buttons.
            button.content = kDjButtonsFile;
        }
    }
    // An untouched default label counts as no label, so the button is named after its file. That
    // can be the file of an earlier choice, since an empty choice.fileName leaves button.fileName
    // alone.
    if (!choice.label.empty() && choice.label != kDjDefaultLabel)
        button.label = choice.label;
    else if (!button.fileName.empty())
        button.label = button.fileName;
    return problem;
}

std::vector<std::string> DjSelectableFiles(const std::string& directory) {
    std::vector<std::string> names;
    std::error_code error;
    const std::filesystem::path folder = directory.empty() ? "." : directory;
    // With an error code, a folder that cannot be opened gives the end iterator, so the list comes
    // back empty.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        std::error_code typeError;
        if (!entry.is_regular_file(typeError))
            continue;
        const std::string name = entry.path().filename().string();
        if (endsWith(name, ".sc") || endsWith(name, ".ch") || endsWith(name, ".tvl") ||
            endsWith(name, ".dj"))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

int DjWindowHeight(int templateHeight, int rows) {
    rows = std::clamp(rows, 1, 6);
    // Six rows skip the division because it rounds down: a template of 665 would give 6 * 100 + 60
    // = 660. Three rows of it give 3 * 100 + 60 = 360.
    if (rows == 6)
        return templateHeight;
    return rows * ((templateHeight - 60) / 6) + 60;
}

std::string DjWindowTitle(const DjButton* switchedOn) {
    if (!switchedOn || !switchedOn->active)
        return "DJ Buttons";
    return "DJ Buttons - " + switchedOn->label +
           (switchedOn->content == kDjChase ? " (chase)" : " (scene)");
}

std::string DjStepTitle(const DjButton& button) {
    return "DJ Buttons - " + button.label + " (" + std::to_string(button.step) + ")";
}

}  // namespace tarvolin
