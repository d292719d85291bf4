// A UserMessages receiver for tests: records every message and answers with scripted answers.
#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/user_messages.h"

namespace tarvolin {

struct RecordedMessage {
    std::string text;
    std::string title;
    MessageIcon icon;
    MessageButtons buttons;
};

class RecordingUserMessages final : public UserMessages {
public:
    // Installs itself as the process-wide receiver for its lifetime.
    RecordingUserMessages() { setUserMessages(this); }
    ~RecordingUserMessages() override { setUserMessages(nullptr); }

    // Answers given to questions in order; when none is left, questions get `fallback`.
    void queueAnswer(MessageAnswer answer) {
        std::lock_guard lock(mutex_);
        answers_.push_back(answer);
    }
    void setFallback(MessageAnswer answer) { fallback_ = answer; }

    MessageAnswer show(std::string_view text, std::string_view title, MessageIcon icon,
                       MessageButtons buttons) override {
        std::lock_guard lock(mutex_);
        messages_.push_back({std::string(text), std::string(title), icon, buttons});
        if (buttons == MessageButtons::Ok)
            return MessageAnswer::Ok;
        if (answers_.empty())
            return fallback_;
        MessageAnswer a = answers_.front();
        answers_.pop_front();
        return a;
    }

    std::vector<RecordedMessage> messages() const {
        std::lock_guard lock(mutex_);
        return messages_;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        messages_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<RecordedMessage> messages_;
    std::deque<MessageAnswer> answers_;
    MessageAnswer fallback_ = MessageAnswer::Yes;
};

}  // namespace tarvolin
