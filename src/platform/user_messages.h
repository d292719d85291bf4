// How the core talks to the person at the controls. The core never opens a dialog itself: it
// calls this interface, which the desktop program implements with its own message box and the
// command-line program with standard error and fixed answers.
#pragma once

#include <string>
#include <string_view>

namespace tarvolin {

enum class MessageIcon { Information, Warning, Error, Question };
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageAnswer { Ok, Cancel, Yes, No };

class UserMessages {
public:
    virtual ~UserMessages() = default;
    // Shows `text` under `title` and returns the button chosen. Callable from the window thread;
    // the cycle never calls it (it posts a message instead).
    virtual MessageAnswer show(std::string_view text, std::string_view title, MessageIcon icon,
                               MessageButtons buttons) = 0;

    MessageAnswer inform(std::string_view text, std::string_view title) {
        return show(text, title, MessageIcon::Information, MessageButtons::Ok);
    }
    MessageAnswer error(std::string_view text, std::string_view title) {
        return show(text, title, MessageIcon::Error, MessageButtons::Ok);
    }
};

// Writes every message to standard error as "title: text" and answers questions with a fixed
// answer (Yes unless told otherwise), as the headless programs need.
class HeadlessUserMessages final : public UserMessages {
public:
    explicit HeadlessUserMessages(MessageAnswer questionAnswer = MessageAnswer::Yes)
        : questionAnswer_(questionAnswer) {}
    MessageAnswer show(std::string_view text, std::string_view title, MessageIcon icon,
                       MessageButtons buttons) override;

private:
    MessageAnswer questionAnswer_;
};

// The process-wide receiver of user messages; a HeadlessUserMessages until a program installs its
// own. Set it once at start-up (window thread) before other threads run.
UserMessages& userMessages();
void setUserMessages(UserMessages* receiver);  // nullptr restores the headless default

}  // namespace tarvolin
