// The desktop program's answer to the core's user messages: the platform's standard message box,
// owned by the main window.
#pragma once

#include <QPointer>
#include <QWidget>

#include "platform/user_messages.h"

namespace tarvolin {

class QtUserMessages final : public UserMessages {
public:
    explicit QtUserMessages(QWidget* owner = nullptr) : owner_(owner) {}
    void setOwner(QWidget* owner) { owner_ = owner; }

    // Window thread; from another thread the message goes to standard error and questions get
    // the headless answers.
    MessageAnswer show(std::string_view text, std::string_view title, MessageIcon icon,
                       MessageButtons buttons) override;

private:
    QPointer<QWidget> owner_;
    HeadlessUserMessages fallback_;
};

}  // namespace tarvolin
