#include "symptoms/time_reloader_bus_host.h"

#include "platform/user_messages.h"
#include "symptoms/symptom_table.h"

namespace tarvolin {

namespace {

bool post(MessageBus& bus, std::intptr_t what, std::intptr_t request) {
    Message message;
    message.id = kMsgReloadNotice;
    message.wParam = what;
    message.lParam = request;
    return bus.post(std::move(message));
}

// The entry of the window side's table that is the symptom `identity`; null when it has gone.
SymptomSlot* findEntry(SymptomTableData& table, std::intptr_t identity) {
    for (int n = 1; n <= table.count() && n <= kMaxSymptoms; ++n) {
        if (table.entry(n).identity == static_cast<std::uint32_t>(identity))
            return &table.entry(n);
    }
    return nullptr;
}

void showMissingFile(UserMessages& messages) {
    messages.show(kReloadMissingFile, kReloadMissingFileTitle, MessageIcon::Information,
                  MessageButtons::Ok);
}

}  // namespace

void MessageBusReloaderHost::setProjectLoadTime(const LocalTime& time) {
    std::lock_guard lock(mutex_);
    loadTime_ = time;
}

LocalTime MessageBusReloaderHost::projectLoadTime() {
    std::lock_guard lock(mutex_);
    return loadTime_;
}

ReloadAnswer MessageBusReloaderHost::askReload(const SymptomSlot& slot, int) {
    return post(bus_, slot.identity, kReloadNoticeQuestion) ? ReloadAnswer::Pending
                                                            : ReloadAnswer::No;
}

void MessageBusReloaderHost::reportMissingProject(int slotNumber) {
    post(bus_, slotNumber, kReloadNoticeMissingFile);
}

ProjectRequest MessageBusReloaderHost::requestProject(const SymptomSlot& slot, int, bool asked) {
    const bool posted =
        post(bus_, slot.identity, asked ? kReloadNoticeOpenAsked : kReloadNoticeOpen);
    return posted ? ProjectRequest::Handed : ProjectRequest::Failed;
}

std::intptr_t HandleReloadMessage(const Message& message, SymptomTable& table,
                                  UserMessages& messages,
                                  const std::function<bool(const std::string&)>& open) {
    if (message.id != kMsgReloadNotice)
        return 0;
    switch (message.lParam) {
        case kReloadNoticeMissingFile:
            showMissingFile(messages);
            return 1;
        case kReloadNoticeQuestion: {
            const MessageAnswer answer =
                messages.show(kReloadQuestion, kReloadQuestionTitle, MessageIcon::Question,
                              MessageButtons::YesNo);
            auto guard = table.lock();
            if (SymptomSlot* slot = findEntry(*guard, message.wParam))
                applyReloadAnswer(*slot, answer);
            return 1;
        }
        case kReloadNoticeOpen:
        case kReloadNoticeOpenAsked: {
            std::string path;
            {
                auto guard = table.lock();
                const SymptomSlot* slot = findEntry(*guard, message.wParam);
                if (!slot)
                    return 1;  // the operator removed the reloader meanwhile
                path = slot->targetName;
            }
            if (open && open(path))
                return 1;
            {
                auto guard = table.lock();
                if (SymptomSlot* slot = findEntry(*guard, message.wParam))
                    refuseReload(*slot);
            }
            if (message.lParam == kReloadNoticeOpenAsked)
                showMissingFile(messages);
            return 1;
        }
        default:
            return 0;
    }
}

}  // namespace tarvolin
