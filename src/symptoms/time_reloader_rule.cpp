#include "symptoms/time_reloader_rule.h"

#include "symptoms/symptom_catalogue.h"
#include "symptoms/symptom_slot.h"

namespace tarvolin {
namespace {

constexpr float kNightEnd = 21600.0f;  // 06:00
constexpr float kDay = 86400.0f;
// W5 after a Yes that came from the window thread: the next evaluation opens the project without
// asking again, and tells the operator if that fails, as if it had asked itself.
constexpr float kReloadAnsweredYes = 2.0f;
// W4 while the next project is being opened off the cycle thread.
constexpr float kReloadRequested = 2.0f;

float secondsOfDay(const LocalTime& t) {
    return static_cast<float>(t.hour * 3600 + t.minute * 60 + t.second);
}

}  // namespace

float reloaderNightSeconds(const LocalTime& time) {
    float now = secondsOfDay(time);
    if (now < kNightEnd)
        now += kDay;
    return now;
}

float reloaderTargetSeconds(float setting1, bool incremental, const LocalTime& projectOpened) {
    float target = incremental ? secondsOfDay(projectOpened) + setting1 : setting1;
    if (target < kNightEnd)
        target += kDay;
    return target;
}

float evaluateTimeReloader(SymptomSlot& slot, EvaluationContext& context) {
    slot.output() = 0.0f;
    if (context.gateFactor < 0.5f)
        return 0.0f;
    float& refused = slot.params[kW4];
    float& ask = slot.params[kW5];
    // The first cycle after start or "Reset" re-arms a reloader that was refused or failed.
    if (context.analysis != nullptr && context.analysis->cycleCount == 1)
        refused = 0.0f;

    TimeReloaderHost* host = context.reloader;
    if (context.clock != nullptr) {
        const float now = reloaderNightSeconds(context.clock->localTime());
        const bool incremental = slot.params[kW6] == 1.0f;
        const LocalTime opened = host != nullptr ? host->projectLoadTime() : LocalTime{};
        const float target = reloaderTargetSeconds(slot.setting1(), incremental, opened);
        if (now >= target) {
            slot.output() = 255.0f;
            const bool asking = ask == 1.0f;
            // An answer given later on the window thread counts as asked for the notice below.
            const bool asked = asking || ask == kReloadAnsweredYes;
            if (asking && host != nullptr) {
                // Until a posted question is answered the reloader stays refused, so the cycle
                // goes on without waiting and no project opens behind the operator's back.
                refused =
                    host->askReload(slot, context.slotNumber) == ReloadAnswer::Yes ? 0.0f : 1.0f;
            }
            if (refused == 0.0f && host != nullptr) {
                if (host->requestProject(slot, context.slotNumber, asked) ==
                    ProjectRequest::Handed) {
                    // One request per reload: the new project replaces the table, a failure
                    // refuses the entry from the window side.
                    refused = kReloadRequested;
                    ask = 0.0f;
                    slot.output() = kReloadOpenedLevel;
                    return kReloadOpenedLevel;
                }
                if (asked)
                    host->reportMissingProject(context.slotNumber);
                refused = 1.0f;
            }
        }
    }
    ask = 0.0f;
    return slot.output();
}

void applyReloadAnswer(SymptomSlot& slot, MessageAnswer answer) {
    if (slot.kind != kTimeReloader)
        return;
    if (answer == MessageAnswer::Yes) {
        slot.setFromWindow(kW4, 0.0f);
        slot.setFromWindow(kW5, kReloadAnsweredYes);
    } else {
        slot.setFromWindow(kW4, 1.0f);
    }
}

void refuseReload(SymptomSlot& slot) {
    if (slot.kind == kTimeReloader)
        slot.setFromWindow(kW4, 1.0f);
}

void DirectTimeReloaderHost::setProjectLoadTime(const LocalTime& time) {
    std::lock_guard lock(mutex_);
    loadTime_ = time;
}

LocalTime DirectTimeReloaderHost::projectLoadTime() {
    std::lock_guard lock(mutex_);
    return loadTime_;
}

ReloadAnswer DirectTimeReloaderHost::askReload(const SymptomSlot&, int) {
    const MessageAnswer answer = userMessages().show(kReloadQuestion, kReloadQuestionTitle,
                                                     MessageIcon::Question, MessageButtons::YesNo);
    return answer == MessageAnswer::Yes ? ReloadAnswer::Yes : ReloadAnswer::No;
}

void DirectTimeReloaderHost::reportMissingProject(int) {
    userMessages().inform(kReloadMissingFile, kReloadMissingFileTitle);
}

ProjectRequest DirectTimeReloaderHost::requestProject(const SymptomSlot& slot, int, bool) {
    return open_ && open_(slot.targetName) ? ProjectRequest::Handed : ProjectRequest::Failed;
}

}  // namespace tarvolin
