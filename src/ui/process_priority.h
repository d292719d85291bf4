// The program's raised scheduling priority, and the bracket that lowers it while another program
// is launched or a file dialog is open, so that launched programs do not inherit it.
#pragma once

namespace tarvolin {

// Raises the process's priority where the system allows it; silently stays normal otherwise.
// Window thread only.
void RaiseProcessPriority();

// Lowers the raised priority for the lifetime of the object and restores it afterwards.
class LoweredPriority {
public:
    LoweredPriority();
    ~LoweredPriority();
    LoweredPriority(const LoweredPriority&) = delete;
    LoweredPriority& operator=(const LoweredPriority&) = delete;

private:
    bool restore_ = false;
};

}  // namespace tarvolin
