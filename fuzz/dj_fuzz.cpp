// DJ button files: any bytes read without fault, and the buttons read save into a file that
// reads back with the same count and contents.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "scenes/dj_file.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tarvolin::fuzz::silenceUserMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvolin;
    DjButtonSet buttons;
    if (!DecodeDjFile(std::string_view(reinterpret_cast<const char*>(data), size), buttons)) {
        return 0;
    }
    const std::string saved = EncodeDjFile(buttons);
    DjButtonSet again;
    fuzz::require(DecodeDjFile(saved, again), "a saved DJ file reads again");
    const int count = DjButtonCountToSave(buttons);
    for (int i = 0; i < count; ++i) {
        const DjButton& a = buttons[static_cast<std::size_t>(i)];
        const DjButton& b = again[static_cast<std::size_t>(i)];
        fuzz::require(a.scene == b.scene && a.content == b.content && a.solo == b.solo,
                      "a saved DJ button reads back the same");
    }
    return 0;
}
