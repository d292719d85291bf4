// Scene files: any bytes read without fault, and what was read saves and reads back the same.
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
    DmxUniverse scene{};
    DecodeScene(std::string_view(reinterpret_cast<const char*>(data), size), scene);
    DmxUniverse again{};
    DecodeScene(EncodeScene(scene), again);
    fuzz::require(again == scene, "a scene reads back as it was saved");
    return 0;
}
