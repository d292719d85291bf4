// The Time Reloader: at a time of day (or a time after the project was opened) the running
// project opens the next one. Times before 06:00 belong to the evening before, so a club night
// past midnight keeps one time line.
//
// Slot fields: setting1 = reload time in seconds (absolute time of day, or since the project was
// opened in incremental mode); W4 = refused (1 after No or a failed load); W5 = ask (1 when the
// reload window was confirmed, 2 after a Yes that came back from the window thread; cleared by
// every evaluation that does not load); W6 = 1 for incremental; targetName = the project path.
#pragma once

#include <functional>
#include <mutex>
#include <string>

#include "platform/clock.h"
#include "platform/user_messages.h"
#include "symptoms/evaluation_context.h"

namespace tarvolin {

struct SymptomSlot;

inline constexpr const char* kReloadQuestion =
    "This project wants open next project. \nWould you like to open it?";
inline constexpr const char* kReloadQuestionTitle = "Confirm";
inline constexpr const char* kReloadMissingFile = "File don't exist! -> edit your symptom";
inline constexpr const char* kReloadMissingFileTitle = "Reloader";

// The level with which a reloader tells the cycle that the next project has just been opened
// and the slot loop must end.
inline constexpr float kReloadOpenedLevel = 128.0f;

// Seconds of the local time of day, with 86400 added before 06:00.
float reloaderNightSeconds(const LocalTime& time);
// The reload time on the same scale: setting1 itself, or in incremental mode the time of day the
// project was opened plus setting1; 86400 added when it falls before 06:00.
float reloaderTargetSeconds(float setting1, bool incremental, const LocalTime& projectOpened);

enum class ReloadAnswer { Yes, No, Pending };

// How a request for the next project went.
enum class ProjectRequest {
    Handed,  // taken over: the new project reaches the cycle with a later cycle, or the
             // operator is told it could not be opened
    Failed,  // it could not be opened (or not be handed over); nothing is pending
};

// What a reloader needs from the program around the cycle. All methods are called on the cycle
// thread from inside the slot loop and never wait for another thread.
class TimeReloaderHost {
public:
    virtual ~TimeReloaderHost() = default;
    // The local time at which the current project was last opened.
    virtual LocalTime projectLoadTime() = 0;
    // Puts the reload question (kReloadQuestion, Yes/No) to the operator for `slot` (entry
    // `slotNumber`). A host that can answer at once (headless) returns Yes or No; a desktop host
    // posts the question to the window thread, returns Pending, and the window side later hands
    // the answer to applyReloadAnswer.
    virtual ReloadAnswer askReload(const SymptomSlot& slot, int slotNumber) = 0;
    // Tells the operator that the project file could not be opened (kReloadMissingFile).
    virtual void reportMissingProject(int slotNumber) = 0;
    // Asks for the project named by `slot`'s targetName to be opened, read off the cycle thread
    // and handed to the cycle as a ready table. `asked`: the operator confirmed this reload, so a
    // failure is reported to them. A host that hands the request over returns Handed and deals
    // with a failure itself (the entry is then refused through setFromWindow).
    virtual ProjectRequest requestProject(const SymptomSlot& slot, int slotNumber, bool asked) = 0;
};

// One evaluation of the reload rule for `slot` (entry context.slotNumber). Returns 128 in the
// cycle that handed the next project over (the slot loop ends: the project is going away),
// otherwise 255 once the reload time is reached and 0 before. Nothing runs while the gate factor
// is below 0.5.
float evaluateTimeReloader(SymptomSlot& slot, EvaluationContext& context);

// The operator's answer to a pending question, on the window side under the table lock: Yes
// lets the next evaluation open the project (and report a failure), No keeps the reloader quiet.
// An entry that is no longer a reloader is left alone.
void applyReloadAnswer(SymptomSlot& slot, MessageAnswer answer);
// The window side could not open the project a reloader asked for: the reloader stays quiet until
// the next start or "Reset".
void refuseReload(SymptomSlot& slot);

// A host for the renderer, which runs the cycle on its own thread in simulated time: questions go
// to userMessages() at once (the headless receiver logs them to standard error and answers Yes),
// and projects open through `open` at once, so a rendered show switches at the same cycle every
// time. Live programs use a host that reads the project off the cycle thread.
class DirectTimeReloaderHost final : public TimeReloaderHost {
public:
    explicit DirectTimeReloaderHost(std::function<bool(const std::string&)> open)
        : open_(std::move(open)) {}
    // Any thread; the program calls it whenever a project has been read.
    void setProjectLoadTime(const LocalTime& time);

    LocalTime projectLoadTime() override;
    ReloadAnswer askReload(const SymptomSlot& slot, int slotNumber) override;
    void reportMissingProject(int slotNumber) override;
    ProjectRequest requestProject(const SymptomSlot& slot, int slotNumber, bool asked) override;

private:
    std::function<bool(const std::string&)> open_;
    std::mutex mutex_;
    LocalTime loadTime_;
};

}  // namespace tarvolin
