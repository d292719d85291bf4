/*
 * Holds the process-wide message receiver in an atomic pointer and supplies the default used while
 * it is null, which prints to standard error and answers at once without waiting for anyone.
 */
#include "platform/user_messages.h"

#include <atomic>
#include <cstdio>

namespace tarvolin {

MessageAnswer HeadlessUserMessages::show(std::string_view text, std::string_view title,
                                         MessageIcon, MessageButtons buttons) {
    // string_view data need not end in a zero byte, so the lengths are passed as precisions.
    std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(title.size()), title.data(),
                 static_cast<int>(text.size()), text.data());
    switch (buttons) {
        case MessageButtons::Ok:
            return MessageAnswer::Ok;
        case MessageButtons::OkCancel:
            // An OkCancel box has no Yes button, so a fixed Yes counts as Ok.
            return questionAnswer_ == MessageAnswer::Yes ? MessageAnswer::Ok : questionAnswer_;
        default:
            return questionAnswer_;
    }
}

namespace {
HeadlessUserMessages& headlessDefault() {
    static HeadlessUserMessages instance;
    return instance;
}
std::atomic<UserMessages*> current{nullptr};
}  // namespace

UserMessages& userMessages() {
    UserMessages* receiver = current.load(std::memory_order_acquire);
    return receiver ? *receiver : headlessDefault();
}

void setUserMessages(UserMessages* receiver) { current.store(receiver, std::memory_order_release); }

}  // namespace tarvolin
