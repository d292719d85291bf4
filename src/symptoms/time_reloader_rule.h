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

// What a reloader needs from the program around the cycle. All methods are called on the cycle
// thread from inside the slot loop.
class TimeReloaderHost {
public:
    virtual ~TimeReloaderHost() = default;
    // The local time at which the current project was last opened.
    virtual LocalTime projectLoadTime() = 0;
    // Puts the reload question (kReloadQuestion, Yes/No) to the operator for entry `slotNumber`.
    // Must not wait for a person: a host that can answer at once (headless) returns Yes or No;
    // a desktop host posts the question to the window thread, returns Pending, and later hands
    // the answer to applyReloadAnswer on the window thread under the table lock.
    virtual ReloadAnswer askReload(int slotNumber) = 0;
    // Tells the operator that the project file could not be opened (kReloadMissingFile). Must
    // not wait for a person.
    virtual void reportMissingProject(int slotNumber) = 0;
    // Opens the project at `path` on the window thread (message 0x510) and waits until it is
    // loaded or has failed. The slot loop holds the table lock when this is called: the host
    // releases it for the wait, so the window thread can replace the table, and takes it back
    // before returning. True when the new project is in the table.
    virtual bool openProject(const std::string& path) = 0;
};

// One evaluation of the reload rule for `slot` (entry context.slotNumber). Returns 128 after the
// next project was opened (the slot now belongs to it), otherwise 255 once the reload time is
// reached and 0 before. Nothing runs while the gate factor is below 0.5.
float evaluateTimeReloader(SymptomSlot& slot, EvaluationContext& context);

// The operator's answer to a pending question, on the window thread under the table lock: Yes
// lets the next evaluation open the project (and report a failure), No keeps the reloader quiet.
// An entry that is no longer a reloader is left alone.
void applyReloadAnswer(SymptomSlot& slot, MessageAnswer answer);

// A host for programs without windows: questions go to userMessages() at once (the headless
// receiver logs them to standard error and answers Yes), and projects open through `open`,
// called on the cycle thread.
class DirectTimeReloaderHost final : public TimeReloaderHost {
public:
    explicit DirectTimeReloaderHost(std::function<bool(const std::string&)> open)
        : open_(std::move(open)) {}
    // Any thread; the program calls it whenever a project has been read.
    void setProjectLoadTime(const LocalTime& time);

    LocalTime projectLoadTime() override;
    ReloadAnswer askReload(int slotNumber) override;
    void reportMissingProject(int slotNumber) override;
    bool openProject(const std::string& path) override;

private:
    std::function<bool(const std::string&)> open_;
    std::mutex mutex_;
    LocalTime loadTime_;
};

}  // namespace tarvolin
