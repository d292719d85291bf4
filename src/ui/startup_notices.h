// Start-up without boxes: while a StartupNoticeCollector lives, every plain information box
// (one "OK" button) becomes a notice for the main window's notice area; questions and errors still
// open their box. Missing hardware or a first start then never blocks the window.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/user_messages.h"

namespace tarvolin {

class StartupNoticeCollector final : public UserMessages {
public:
    using Notice = std::function<void(const std::string& text, const std::string& title)>;
    // Window thread, while no other thread shows messages.
    explicit StartupNoticeCollector(Notice notice);
    ~StartupNoticeCollector() override;
    StartupNoticeCollector(const StartupNoticeCollector&) = delete;
    StartupNoticeCollector& operator=(const StartupNoticeCollector&) = delete;

    MessageAnswer show(std::string_view text, std::string_view title, MessageIcon icon,
                       MessageButtons buttons) override;

private:
    Notice notice_;
    UserMessages* previous_;
};

}  // namespace tarvolin
