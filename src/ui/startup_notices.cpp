/*
 * Takes the place of the current message receiver while it lives: messages with just an OK button,
 * errors excepted, go to the callback and are answered Ok at once, and the rest pass to the
 * receiver it replaced.
 */
#include "ui/startup_notices.h"

#include <utility>

namespace tarvolin {

StartupNoticeCollector::StartupNoticeCollector(Notice notice)
    : notice_(std::move(notice)), previous_(&userMessages()) {
    setUserMessages(this);
}

StartupNoticeCollector::~StartupNoticeCollector() {
    // Nested collectors must end in reverse order, or this could reinstall one already destroyed.
    setUserMessages(previous_);
}

MessageAnswer StartupNoticeCollector::show(std::string_view text, std::string_view title,
                                           MessageIcon icon, MessageButtons buttons) {
    if (buttons != MessageButtons::Ok || icon == MessageIcon::Error) {
        return previous_->show(text, title, icon, buttons);
    }
    notice_(std::string(text), std::string(title));
    return MessageAnswer::Ok;
}

}  // namespace tarvolin
