/*
 * Carries a reloader's requests from the cycle thread to the window side as posted notices, and
 * handles them there. Each notice holds the kind of request and a number, never a pointer into the
 * table. For a question or a project switch the handler looks the entry up again by that number,
 * does the slow work with the table unlocked, and then writes the outcome back under the lock.
 */
#include "symptoms/time_reloader_bus_host.h"

#include "platform/user_messages.h"
#include "symptoms/symptom_table.h"

namespace tarvolin {

namespace {

bool post(MessageBus& bus, std::uint32_t entry, ReloadRequest request) {
    return bus.post(Message{ReloadNotice{request, entry}});
}

// The entry of the window side's table that is the symptom `identity`; null when it has gone.
SymptomSlot* findEntry(SymptomTableData& table, std::uint32_t identity) {
    // Entries are numbered from 1. The search goes by identity because the table can change
    // between the post and its handling. The result is valid only while the caller holds the table
    // lock.
    for (int n = 1; n <= table.count() && n <= kMaxSymptoms; ++n) {
        if (table.entry(n).identity == identity)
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

// Pending and No both make the rule mark the slot refused. After Pending, a later Yes lifts that
// mark through applyReloadAnswer.
ReloadAnswer MessageBusReloaderHost::askReload(const SymptomSlot& slot, int) {
    return post(bus_, slot.identity, ReloadRequest::Question) ? ReloadAnswer::Pending
                                                              : ReloadAnswer::No;
}

void MessageBusReloaderHost::reportMissingProject(int slotNumber) {
    // This notice carries a slot number instead of an identity; its handler never reads the
    // number.
    post(bus_, static_cast<std::uint32_t>(slotNumber), ReloadRequest::MissingFile);
}

ProjectRequest MessageBusReloaderHost::requestProject(const SymptomSlot& slot, int, bool asked) {
    const bool posted =
        post(bus_, slot.identity, asked ? ReloadRequest::OpenAsked : ReloadRequest::Open);
    return posted ? ProjectRequest::Handed : ProjectRequest::Failed;
}

int HandleReloadMessage(const Message& message, SymptomTable& table, UserMessages& messages,
                        const std::function<bool(const std::string&)>& open) {
    const ReloadNotice* notice = message.as<ReloadNotice>();
    if (!notice)
        return 0;
    switch (notice->request) {
        case ReloadRequest::MissingFile:
            showMissingFile(messages);
            return 1;
        case ReloadRequest::Question: {
            const MessageAnswer answer =
                messages.show(kReloadQuestion, kReloadQuestionTitle, MessageIcon::Question,
                              MessageButtons::YesNo);
            // The lock is taken only once the box has closed, so the entry is looked up after the
            // wait.
            auto guard = table.lock();
            if (SymptomSlot* slot = findEntry(*guard, notice->entry))
                applyReloadAnswer(*slot, answer);
            return 1;
        }
        case ReloadRequest::Open:
        case ReloadRequest::OpenAsked: {
            std::string path;
            {
                auto guard = table.lock();
                const SymptomSlot* slot = findEntry(*guard, notice->entry);
                if (!slot)
                    return 1;  // the operator removed the reloader meanwhile
                // The path is copied because the slot pointer must not be used after the lock is
                // released, and open may replace the table.
                path = slot->targetName;
            }
            // An empty open function counts as a failed open.
            if (open && open(path))
                return 1;
            {
                // A second lookup is needed, since the entry may have gone while the project was
                // being opened.
                auto guard = table.lock();
                if (SymptomSlot* slot = findEntry(*guard, notice->entry))
                    refuseReload(*slot);
            }
            if (notice->request == ReloadRequest::OpenAsked)
                showMissingFile(messages);
            return 1;
        }
    }
    return 0;
}

}  // namespace tarvolin
