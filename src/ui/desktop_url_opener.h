// Opens links and documents with QDesktopServices.
#pragma once

#include "platform/url_opener.h"

namespace tarvolin {

class DesktopUrlOpener final : public UrlOpener {
public:
    // Web addresses are opened as they are; anything else is taken as a local file path.
    bool open(std::string_view target) override;
};

}  // namespace tarvolin
