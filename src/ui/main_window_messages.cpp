// The engine's messages: failures and recovery, requests, saved files, the cycle display.
#include "ui/main_window.h"

#include <cstdio>
#include <type_traits>
#include <variant>

#include "audio/windows/audio_settings_dialog.h"
#include "platform/user_messages.h"
#include "scenes/scene_files.h"
#include "scenes/windows/scene_window.h"
#include "scenes/windows/stage_view.h"
#include "symptoms/windows/scene_edit_request.h"
#include "ui/graph_windows.h"
#include "ui/keyboard_keys.h"
#include "ui/main_window_internal.h"
#include "ui/message_box.h"
#include "ui/qt_message_bus.h"
#include "ui/symptom_level_bars.h"
#include "ui/symptom_list_model.h"

namespace tarvolin {

using namespace main_window;

// --- Engine messages ---------------------------------------------------------------------------

int MainWindow::handleMessage(const Message& message) {
    // The payload's type picks its branch at compile time, so each payload type gets its own copy
    // of this function with one branch left in it. The result is 0 except for a reload notice,
    // whose handler's answer is returned to the caller.
    return std::visit(
        [&](const auto& payload) -> int {
            using Payload = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<Payload, FailureReport>) {
                onFailure(payload);
            } else if constexpr (std::is_same_v<Payload, Request>) {
                onRequest(payload);
            } else if constexpr (std::is_same_v<Payload, CaptureError>) {
                log_.AppendStatisticText("OnErrorMessage: ", payload.text);
            } else if constexpr (std::is_same_v<Payload, UsbWriteStatus>) {
                log_.AppendStatistic(kUsbErrorLogText, payload.status);
            } else if constexpr (std::is_same_v<Payload, StatisticText>) {
                log_.AppendStatisticText(payload.first, payload.second);
            } else if constexpr (std::is_same_v<Payload, SavedFile>) {
                onSavedFile(payload);
            } else if constexpr (std::is_same_v<Payload, SceneEdit>) {
                onSceneEditRequest(payload.request);
            } else if constexpr (std::is_same_v<Payload, OpenGraph>) {
                openSymptomGraph(payload.row);
            } else if constexpr (std::is_same_v<Payload, CycleDone>) {
                cycleDisplay();
            } else if constexpr (std::is_same_v<Payload, DmxFrameReceived>) {
                onDmxFrame();
            } else if constexpr (std::is_same_v<Payload, RemoteCommand>) {
                onRemoteCommand(payload);
            } else if constexpr (std::is_same_v<Payload, ReloadNotice>) {
                // The reload replaces the project rather than inserting into it, and passes no
                // refusal flag: the handler learns just whether the load worked.
                return HandleReloadMessage(
                    message, table_, userMessages(),
                    [this](const std::string& path) { return loadProject(path, false, false); });
            }
            // OpenProject has no handler in this window.
            return 0;
        },
        message.payload);
}

void MainWindow::cycleDisplay() {
    // Declared at function level, like the audio inputs below, because the display inputs hold
    // pointers to them; they have to live until CycleDisplayUpdate returns.
    SceneWindowInputs scene;
    if (sceneWindow_) {
        scene = sceneWindow_->liveInputs();
    }
    DisplayInputs inputs;
    // A null pointer tells the update that there is no Scene window.
    inputs.scene = sceneWindow_ ? &scene : nullptr;
    // The Audio Setting window's gain, equaliser and latency test for the next cycles.
    AudioWindowInputs audio;
    if (audioWindow_) {
        audio = audioWindow_->inputs();
        inputs.audio = &audio;
        inputs.gain = options_.devices->analysisSettings();
        inputs.sound = options_.devices->soundPlayer();
    }
    // The update comes first, since the list's levels, the audio window, the monitors and the
    // keyboard lamps all draw from the report it returns.
    const CycleReport report = CycleDisplayUpdate(state_, inputs);
    showCycleOnAudioWindow(report);
    model_->applyMasterSwitch();
    model_->setLevels(report.slotDisplay);
    levelBars_->showLevels();
    showCycleOnMonitors(report);
    if (graphs_)
        graphs_->cycleDone();
    if (stage_)
        stage_->cycleDone();
    // The keyboard lamps last, from the frame the cycle sent.
    keys_->cycleDisplay(report.sentFrame);
}

// Opens the box without waiting for an answer, so engine messages go on being handled while it is
// shown. What the answer does is decided in the finished handler. With restartWatchdog set,
// closing the box starts the watch on the cycle again.
void MainWindow::showErrorBox(const QString& text, const char* restartLogText,
                              bool restartWatchdog) {
    auto* box = new MessageBox(this);
    // The box deletes itself when closed, so nothing here may use it after that.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    errorBox_ = box;
    const bool autoRestart = config_.autoRestart != 0;
    box->prepare(text,
                 autoRestart ? MessageBox::kStyleAutoRestart : MessageBox::kStyleIconInformation);
    // Copied into a string that the handler owns, since the handler runs long after this function
    // has returned.
    const std::string logText = restartLogText;
    connect(box, &QDialog::finished, this, [this, logText, restartWatchdog](int result) {
        // The setting is read again here, so OK restarts the machine only if automatic restart is
        // still on when the box closes.
        if (result == MessageBox::kOk && config_.autoRestart != 0) {
            // Logged before the request, as a restart that succeeds may leave no time to write it.
            logStatistic(logText);
            if (!options_.restarter->restart()) {
                logStatistic("Restart request failed.");
            }
            return;
        }
        // watchdogTick stopped the timer before it reported the cycle, so without this a second
        // stop of the cycle would go unnoticed.
        if (restartWatchdog) {
            startWatchdog();
        }
    });
    box->open();
}

// Each report goes to the statistics log, whether or not it also opens or closes a box.
void MainWindow::onFailure(const FailureReport& report) {
    char line[160];
    std::snprintf(line, sizeof line,
                  "Message (1-usb, 3-thread, 2-close, 4-input, 5-cable reconnect): %d, "
                  "Specifikace: %d",
                  report.logNumber(), report.detail);
    logStatistic(line);
    switch (report.kind) {
        case FailureKind::UsbWriteError:
            // USB and cycle failures share errorBox_, so one box is shown at a time; a report that
            // comes while it is open is just logged.
            if (!errorBox_) {
                showErrorBox(QStringLiteral("USB communication error.\n Please reconect USB or "
                                            "restart system.\n"),
                             "Restart PC! - USB error", false);
            }
            break;
        case FailureKind::UsbReconnected:
            // Closes whichever error box is open, the one for a stopped cycle included.
            if (errorBox_) {
                errorBox_->cancelFromOutside();
            }
            break;
        case FailureKind::CycleStopped:
            if (!errorBox_) {
                showErrorBox(QStringLiteral("Main Thread Run Error.\n Please try reconect USB or "
                                            "restart system.\n"),
                             "Restart PC! - thread error", true);
            }
            break;
        case FailureKind::ReserveInput:
            // The input box is kept apart from errorBox_, so a lost signal can be shown beside a
            // USB or cycle error.
            if (!inputBox_) {
                auto* box = new MessageBox(this);
                box->setAttribute(Qt::WA_DeleteOnClose);
                box->setWindowModality(Qt::WindowModal);
                inputBox_ = box;
                box->prepare(QStringLiteral("No signal input. Now is used alternative input "
                                            "(mic).\nPlease check input cable!"),
                             MessageBox::kStyleOkCancel);
                // Cancel means going back to the main input. The property marks a box that the
                // program closed itself because the signal returned, when there is nothing to
                // switch back.
                connect(box, &QDialog::finished, this, [this, box](int result) {
                    if (result == MessageBox::kCancel &&
                        !box->property("closedBySignal").toBool()) {
                        options_.devices->returnToMainInput();
                    }
                });
                box->open();
            }
            break;
        case FailureKind::MainInputBack:
            if (inputBox_) {
                // Set before the box is cancelled, because the finished handler reads it.
                inputBox_->setProperty("closedBySignal", true);
                inputBox_->cancelFromOutside();
            }
            break;
        default:
            break;
    }
}

void MainWindow::watchdogTick() {
    // Reads and clears the flag in one step, so a sign of life set by another thread cannot be
    // lost between the two. A cycle that sets the flag and then stops passes the next tick and is
    // caught by the one after, so finding it can take up to two periods.
    if (state_.aliveFlag.exchange(false)) {
        // Timing extremes restart with each watchdog period.
        state_.resetTimingExtremes();
        return;
    }
    // Stopped first, so one standstill gives one report rather than a new one at each tick.
    watchdog_.stop();
    // Sent over the bus, so it reaches onFailure by the same path as the engine's own failures.
    bus_->post(Message{FailureReport{FailureKind::CycleStopped, 0}});
}

// The selector decides what the value means: a key code, a DJ button or a list row.
void MainWindow::onRequest(const Request& request) {
    const int w = request.value;
    switch (request.selector) {
        case RequestSelector::Keypad:
            if (w == RequestKey::KeypadMultiply) {
                onFixedDmx();
                return;
            }
            // Of these three keys the decimal one is passed on, with the keypad selector kept;
            // plus and minus end here without effect, so they are not taken for DJ buttons below.
            if (w == RequestKey::KeypadDecimal || w == RequestKey::KeypadAdd ||
                w == RequestKey::KeypadSubtract) {
                if (w == RequestKey::KeypadDecimal) {
                    onDjRequest(w, static_cast<int>(request.selector));
                }
                return;
            }
            // What is left of the keypad toggles a DJ button, so the selector is exchanged for the
            // toggling one.
            onDjRequest(w, static_cast<int>(RequestSelector::ToggleDjButton));
            return;
        case RequestSelector::Key:
            if (w == RequestKey::SceneSetting) {
                onSceneSetting();
                return;
            }
            if (w == RequestKey::AudioSetting) {
                onAudioSetting();
                return;
            }
            // The callback is optional; without one the key is dropped.
            if (options_.djRequest) {
                options_.djRequest(w, static_cast<int>(request.selector));
            }
            return;
        case RequestSelector::GainReferenceNow:
            // "Now": the cycle owns the analysis, so it takes the request before its next one.
            state_.gainReferenceRequested.store(true);
            return;
        case RequestSelector::DjButton:
        case RequestSelector::ToggleDjButton:
            onDjRequest(w, static_cast<int>(request.selector));
            return;
        case RequestSelector::RefreshTarget: {
            // Refresh the scene column of row w from its entry's target.
            const int row = w;
            // Rows count from 0 here. The row may be out of date by the time the message is
            // handled, and the empty row at the end has no entry to read.
            if (row < 0 || row >= model_->symptomRows()) {
                return;
            }
            std::string target;
            {
                auto guard = table_.lock();
                // The name is copied under the lock and given to the list after its release, so
                // the cycle does not wait for the drawing.
                target = guard->row(row).targetName;
            }
            model_->setTarget(row, q(target));
            return;
        }
    }
}

// Offers to bring the copies of a saved scene or chase in the symptom table up to date. The
// entries are found under the lock, but the question and the file reads run without it, so each
// entry is checked again before it is written.
void MainWindow::onSavedFile(const SavedFile& saved) {
    const std::string& name = saved.name;
    std::vector<int> entries;
    {
        auto guard = table_.lock();
        // Entries count from 1, so the last one is count() itself.
        for (int e = 1; e <= guard->count(); ++e) {
            if (guard->entry(e).targetName == name) {
                entries.push_back(e);
            }
        }
    }
    if (entries.empty()) {
        return;
    }
    // The fixed text takes 55 characters, which leaves 544 for the name; a longer one cuts off the
    // end of the question instead of running past the buffer.
    char question[600];
    std::snprintf(question, sizeof question,
                  "Scene/Chase '%s' is used in project. Update all symptoms?", name.c_str());
    if (userMessages().show(question, "Auto update symptoms", MessageIcon::Question,
                            MessageButtons::YesNo) != MessageAnswer::Yes) {
        return;
    }
    for (int e : entries) {
        // Files are read without the table's lock; only the copy into the entry holds it.
        if (saved.kind == SavedFileKind::Scene) {
            SceneData scene{};
            // A file that cannot be read leaves this entry as it was, and the loop goes on to the
            // next.
            if (!LoadScene(name, scene)) {
                userMessages().inform("Scene not found: " + name, "Scene reload");
                continue;
            }
            auto guard = table_.lock();
            // The table may have changed while the question was open. The count is tested first so
            // that entry(e) is not asked for an entry that is gone, and the name so that another
            // target's data is not overwritten.
            if (e <= guard->count() && guard->entry(e).targetName == name) {
                guard->entry(e).scene = scene;
            }
        } else if (saved.kind == SavedFileKind::Chase) {
            // Held on the heap rather than the stack, and freed at the end of each pass, early
            // continue included.
            auto chase = std::make_unique<ChaseData>();
            if (!LoadChase(name, *chase)) {
                userMessages().inform("Chase not found: " + name, "Chase reload");
                continue;
            }
            // The guard lives until the end of this pass, so the lock is free again before the
            // next entry's file is read.
            auto guard = table_.lock();
            if (e <= guard->count() && guard->entry(e).targetName == name) {
                guard->entry(e).chase = *chase;
            }
        }
    }
}

}  // namespace tarvolin
