// Shared by the fuzz targets: messages the readers show go nowhere (a damaged header would
// otherwise print one line per input), and a failed property aborts so libFuzzer keeps the input.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "platform/user_messages.h"

namespace tarvolin::fuzz {

class SilentMessages final : public UserMessages {
public:
    MessageAnswer show(std::string_view, std::string_view, MessageIcon, MessageButtons) override {
        return MessageAnswer::Ok;
    }
};

inline void silenceUserMessages() {
    static SilentMessages silent;
    setUserMessages(&silent);
}

inline void require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "fuzz property failed: %s\n", what);
    std::abort();
}

}  // namespace tarvolin::fuzz
