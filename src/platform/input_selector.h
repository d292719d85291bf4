// How the audio analysis reaches the recording inputs of the chosen sound card: the no-signal
// watch and the "Reserve Audio Input" command switch between the main input and the reserve
// line. The capture side implements it; every method returns false when the mixer refused.
#pragma once

namespace tarvolin {

class InputSelector {
public:
    virtual ~InputSelector() = default;
    // Selects recording-input line `line` on the mixer of the chosen sound card. Cycle thread or
    // window thread.
    virtual bool selectRecordInput(int line) = 0;
    // Selects again the sound card and recording input chosen in the audio settings.
    virtual bool selectMainInput() = 0;
    // Re-arms the capture (both inputs stayed silent). Returns false when starting failed.
    virtual bool restartRecording() = 0;
};

}  // namespace tarvolin
