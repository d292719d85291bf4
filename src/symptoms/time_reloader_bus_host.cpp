#include "symptoms/time_reloader_bus_host.h"

#include "platform/user_messages.h"
#include "symptoms/symptom_table.h"

namespace tarvolin {

void MessageBusReloaderHost::setProjectLoadTime(const LocalTime& time) {
    std::lock_guard lock(mutex_);
    loadTime_ = time;
}

LocalTime MessageBusReloaderHost::projectLoadTime() {
    std::lock_guard lock(mutex_);
    return loadTime_;
}

ReloadAnswer MessageBusReloaderHost::askReload(int slotNumber) {
    Message message;
    message.id = kMsgReloadNotice;
    message.wParam = slotNumber;
    message.lParam = kReloadNoticeQuestion;
    return bus_.post(std::move(message)) ? ReloadAnswer::Pending : ReloadAnswer::No;
}

void MessageBusReloaderHost::reportMissingProject(int slotNumber) {
    Message message;
    message.id = kMsgReloadNotice;
    message.wParam = slotNumber;
    message.lParam = kReloadNoticeMissingFile;
    bus_.post(std::move(message));
}

bool MessageBusReloaderHost::openProject(const std::string& path) {
    Message message;
    message.id = kMsgOpenProject;
    message.text = path;
    return bus_.send(std::move(message)) != 0;
}

std::intptr_t HandleReloadMessage(const Message& message, SymptomTable& table,
                                  UserMessages& messages) {
    if (message.id != kMsgReloadNotice)
        return 0;
    if (message.lParam == kReloadNoticeMissingFile) {
        messages.show(kReloadMissingFile, kReloadMissingFileTitle, MessageIcon::Information,
                      MessageButtons::Ok);
        return 1;
    }
    if (message.lParam != kReloadNoticeQuestion)
        return 0;
    const MessageAnswer answer = messages.show(kReloadQuestion, kReloadQuestionTitle,
                                               MessageIcon::Question, MessageButtons::YesNo);
    const int entry = static_cast<int>(message.wParam);
    auto guard = table.lock();
    if (entry >= 1 && entry <= guard->count())
        applyReloadAnswer(guard->entry(entry), answer);
    return 1;
}

}  // namespace tarvolin
