// The Time Reloader's host for programs whose main window runs on its own thread: the project
// switch is sent as message 0x510 (the cycle waits while the window thread replaces the table),
// while the question and the missing-file notice are posted, so the cycle never waits for a
// person. The window thread answers the posted message with HandleReloadMessage.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "engine/message_bus.h"
#include "symptoms/time_reloader_rule.h"

namespace tarvolin {

class SymptomTable;
class UserMessages;

// Posted by a reloader: wParam = the entry number (1..54), lParam = one of the two requests.
inline constexpr std::uint32_t kMsgReloadNotice = 0x511;
inline constexpr std::intptr_t kReloadNoticeQuestion = 1;
inline constexpr std::intptr_t kReloadNoticeMissingFile = 2;

class MessageBusReloaderHost final : public TimeReloaderHost {
public:
    explicit MessageBusReloaderHost(MessageBus& bus) : bus_(bus) {}
    // Window thread, at the end of every project read.
    void setProjectLoadTime(const LocalTime& time);

    // Cycle thread.
    LocalTime projectLoadTime() override;
    // Posts the question and returns Pending; the answer arrives through HandleReloadMessage.
    // When the message cannot be queued the answer is No, so nothing opens unasked.
    ReloadAnswer askReload(int slotNumber) override;
    void reportMissingProject(int slotNumber) override;
    // Sends 0x510 with the path; the handler returns 1 when the project was opened.
    bool openProject(const std::string& path) override;

private:
    MessageBus& bus_;
    std::mutex mutex_;
    LocalTime loadTime_;
};

// Window thread: the handler of kMsgReloadNotice. Asks the question (title "Confirm", Yes/No)
// or shows the missing-file notice (title "Reloader") through `messages`, without holding the
// table lock, then hands the answer to the entry if it is still a Time Reloader. Returns 1 when
// the message was a reload notice.
std::intptr_t HandleReloadMessage(const Message& message, SymptomTable& table,
                                  UserMessages& messages);

}  // namespace tarvolin
