// The value texts beside the two sliders of the symptom setting window. The labels decide the
// unit: a channel, a tone with its note name, a percentage, a speed or force, or a time counted
// in cycles of the kind's time factor.
#pragma once

#include <string>

namespace tarvolin {

// Text of slider 1 at position `position` (0..255) under the label `label`.
std::string Slider1ValueText(const std::string& label, int position);

// Text of slider 2 at position `position` (0..50) under the label `label`; time-valued labels
// count `position` x `timeFactor` cycles of `cyclePeriodMs` milliseconds.
std::string Slider2ValueText(const std::string& label, int position, float timeFactor,
                             int cyclePeriodMs);

}  // namespace tarvolin
