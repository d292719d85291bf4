// The Time Reloader's host for programs whose window side runs on its own thread: the question,
// the missing-file notice and the project switch are all posted, so the cycle never waits. The
// window side reads the next project into the table (which hands it to the cycle as a ready
// table) when it handles the posted request, through HandleReloadMessage.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "engine/message_bus.h"
#include "symptoms/time_reloader_rule.h"

namespace tarvolin {

class SymptomTable;
class UserMessages;

class MessageBusReloaderHost final : public TimeReloaderHost {
public:
    explicit MessageBusReloaderHost(MessageBus& bus) : bus_(bus) {}
    // Window side, at the end of every project read.
    void setProjectLoadTime(const LocalTime& time);

    // Cycle thread.
    LocalTime projectLoadTime() override;
    // Posts the question and returns Pending; the answer arrives through HandleReloadMessage.
    // When the message cannot be queued the answer is No, so nothing opens unasked.
    ReloadAnswer askReload(const SymptomSlot& slot, int slotNumber) override;
    void reportMissingProject(int slotNumber) override;
    // Posts the switch; Failed when it cannot be queued.
    ProjectRequest requestProject(const SymptomSlot& slot, int slotNumber, bool asked) override;

private:
    MessageBus& bus_;
    std::mutex mutex_;
    LocalTime loadTime_;
};

// Window side: the handler of ReloadNotice messages. Asks the question (title "Confirm", Yes/No) or
// shows the missing-file notice (title "Reloader") through `messages`, without holding the table
// lock, then hands the answer to the entry if it is still a Time Reloader. A switch opens the
// entry's project through `open` (the program's project read, which replaces the table); when
// that fails the entry is refused, and a confirmed reload shows the missing-file notice. Returns 1
// when the message was a reload notice.
int HandleReloadMessage(const Message& message, SymptomTable& table, UserMessages& messages,
                        const std::function<bool(const std::string&)>& open);

}  // namespace tarvolin
