// What the DJ Button Settings dialog does to a button, and the DJ window's rules that need no
// display: the files a button can take, the window's height for a number of rows and its title.
#pragma once

#include <string>
#include <vector>

#include "scenes/dj_button.h"

namespace tarvolin {

// The dialog's controls when OK is pressed. `fileName` is the chosen list entry, "" for none.
struct DjButtonChoice {
    std::string label;
    std::string fileName;
    bool solo = false;
};

enum class DjLoadProblem { None, SceneMissing, ChaseMissing };

// "OK": takes the choice into `button`, reading a chosen scene or chase from `directory`. A file
// that cannot be read leaves the button without content (and its old scene or chase untouched);
// the caller shows "Scene don't exist." or "Chase don't exist.".
DjLoadProblem ApplyDjButtonChoice(DjButton& button, const DjButtonChoice& choice,
                                  const std::string& directory);

// The scene, chase, project and DJ set files of `directory` a button can take, sorted by name.
std::vector<std::string> DjSelectableFiles(const std::string& directory);

// The DJ window's height for `rows` rows of four (1..6) when all six rows take `templateHeight`:
// the menu and margins keep their 60 pixels, each row its sixth of the rest.
int DjWindowHeight(int templateHeight, int rows);

// "DJ Buttons - <label> (chase)" or "(scene)" for a switched-on button, "DJ Buttons" otherwise.
std::string DjWindowTitle(const DjButton* switchedOn);
// After a step request on a chase button: "DJ Buttons - <label> (<step>)".
std::string DjStepTitle(const DjButton& button);

}  // namespace tarvolin
