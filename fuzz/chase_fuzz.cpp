// Chase files of every format: any bytes read without fault, and a chase that was read saves
// into a file that reads again.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"
#include "scenes/scene_files.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tarvolin::fuzz::silenceUserMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvolin;
    ChaseData chase;
    AxisChannelSets axis;
    bool axisFound = false;
    if (!DecodeChase(std::string_view(reinterpret_cast<const char*>(data), size), chase, &axis,
                     &axisFound)) {
        return 0;
    }
    ChaseData again;
    AxisChannelSets againAxis;
    fuzz::require(DecodeChase(EncodeChase(chase, axisFound ? &axis : nullptr), again, &againAxis),
                  "a saved chase reads again");
    if (axisFound) fuzz::require(againAxis == axis, "the axis sets read back as saved");
    return 0;
}
