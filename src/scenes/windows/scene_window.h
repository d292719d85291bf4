// "Scene Setting": the live editor of one working scene (16 faders over a block of 16 channels)
// and one working chase (up to 20 scenes with fade times), their files, and the live output of
// both, which the main window hands to the cycle once per cycle.
//
// Everything here runs on the window thread. The cycle never reads this window's data: the main
// window's cycle-done handler copies what liveInputs() points to into the engine's hand-over.
#pragma once

#include <QDialog>
#include <QString>
#include <QTimer>
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "engine/message.h"
#include "engine/processing_tick.h"
#include "persistence/tool_tips.h"
#include "scenes/fixture_definition.h"
#include "scenes/fixture_record.h"
#include "scenes/scene_data.h"
#include "scenes/windows/color_picker_dialog.h"
#include "scenes/windows/track_generator.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSlider;

namespace tarvolin {

class ChannelScrollArea;
class FixturePanel;
class MessageBus;

// The dialogs the scene window opens; tests replace them with scripted answers.
class SceneWindowDialogs {
public:
    virtual ~SceneWindowDialogs() = default;
    // The open dialogs of scenes (".sc") and chases (".ch"); nothing when cancelled.
    virtual std::optional<std::string> openScene(QWidget* owner) = 0;
    virtual std::optional<std::string> openChase(QWidget* owner) = 0;
    // The drift dialog: `first` and `drift` in and out, `flags` out; false on Cancel.
    virtual bool askDrift(QWidget* owner, bool chaseForm, int& first, int& drift, int& flags) = 0;
};

// The platform's open dialogs in the working directory and SceneDriftDialog.
class QtSceneWindowDialogs final : public SceneWindowDialogs {
public:
    std::optional<std::string> openScene(QWidget* owner) override;
    std::optional<std::string> openChase(QWidget* owner) override;
    bool askDrift(QWidget* owner, bool chaseForm, int& first, int& drift, int& flags) override;
};

class SceneWindow final : public QDialog {
    Q_OBJECT
public:
    static constexpr int kFaders = 16;
    static constexpr int kBlocks = 32;

    // `bus` receives the saved-file notices (may be null); `axis` is the main window's axis sets,
    // written into and read from chase files by name (may be null); `dialogs` null: the platform's.
    SceneWindow(MessageBus* bus, AxisChannelSets* axis, SceneWindowDialogs* dialogs = nullptr,
                QWidget* parent = nullptr);
    ~SceneWindow() override;

    // The main window's "Scene Setting": shows the window with both outputs stopped.
    void showFromMain();

    // What CycleDisplayUpdate hands to the cycle.
    SceneWindowInputs liveInputs() const;

    // The fader tool tips: the channel names of channels 1..512 (index 0..511), read at every
    // block change (may be null).
    void setChannelNames(const ToolTipTexts* names);

    // The project's patch and channel names, which fixture mode drives and a fixture from the
    // library renames; enables "Patch". Both outlive the window.
    void setPatch(FixtureRecords& fixtures, ToolTipTexts& channelNames);
    // "Patch": fixture mode on or off. In fixture mode fader i drives channel i of every
    // selected fixture.
    void onPatch();
    bool fixtureMode() const { return fixtureMode_; }
    // The patch was replaced (a project was read): captions and faders follow it.
    void patchReplaced();
    FixturePanel* fixturePanel() const { return fixturePanel_; }
    QPushButton& patchButton() { return *patchButton_; }
    const DmxUniverse& fixtureValues() const { return fixtureValues_; }

    // Faders and blocks.
    void setBlock(int block);
    int block() const { return block_; }
    void onPrevBlock();
    void onNextBlock();
    void onFaderMoved(int fader);
    void onFaderTextEdited(int fader);
    // Re-reads every fader from the data (the window's own refresh request).
    void refreshFaders();

    // Scene commands.
    void onAllOn();
    void onClear();
    void onSaveScene();
    void onLoadScene();
    void onOpenSceneFile();
    void onInsertSceneFile();
    void onColorPicker();
    void onActive();

    // Chase commands.
    void onAddScene();
    void onUpdate();
    void onSetTimes();
    void onSceneOn();
    void onRemoveOne();
    void onRemoveAll();
    void onSaveChase();
    void onLoadChase();
    void onOpenChaseFile();
    void onInsertChaseFile();
    void onPlayChase();

    // Requests of other windows (the saved-file notice and the window's own refresh requests).
    // Edit request: kind 1 scene, 2 chase; `fileName` is the symptom's target file.
    void onEditRequest(int kind, const SceneData& scene, const ChaseData& chase,
                       const std::string& fileName);
    // The colour picker's request: ignored when an index is outside 0..511.
    void onColorRequest(const ColorRequest& request);
    // "Track": the track generator, created on first use and reloaded from the chase whenever
    // it is shown.
    void onTrack();
    TrackGenerator* trackGenerator() const { return trackGenerator_; }
    // The track generator wrote a track into the working chase.
    void onTrackWritten();
    // The window's own request: 1 re-reads the faders into the data, 2 refreshes the faders from
    // the data.
    void onRefreshRequest(int what);
    // A received DMX input frame: with "DMX IN" checked the receiving range takes its values.
    void onDmxFrame(const DmxUniverse& frame, int receiveFirst, int receiveCount);

    // Data.
    const SceneData& scene() const { return scene_; }
    SceneData& scene() { return scene_; }
    const ChaseData& chase() const { return chase_; }
    ChaseData& chase() { return chase_; }
    bool sceneActive() const { return sceneActive_; }
    bool chasePlaying() const { return chasePlaying_; }
    int driftOrigin() const { return driftOrigin_; }

    // Controls, for the main window's keys and for tests.
    QSlider& fader(int i) { return *faders_[static_cast<std::size_t>(i)]; }
    // Fader positions run from 0 at the top (value 255) to 255 at the bottom (value 0).
    int faderPosition(int i) const;
    void setFaderPosition(int i, int position);
    QLineEdit& faderEdit(int i) { return *faderEdits_[static_cast<std::size_t>(i)]; }
    // The channel number under fader i.
    QLabel& channelNumber(int i) { return *channelNumbers_[static_cast<std::size_t>(i)]; }
    QLabel& blockLabel() { return *blockLabel_; }
    QSlider& blockSlider() { return *blockSlider_; }
    QLineEdit& sceneName() { return *sceneName_; }
    QLineEdit& chaseName() { return *chaseName_; }
    QLineEdit& fadeTime() { return *fadeTime_; }
    QListWidget& chaseList() { return *list_; }
    QLabel& scenesLabel() { return *scenesLabel_; }
    QLabel& totalLabel() { return *totalLabel_; }
    QPushButton& activeButton() { return *activeButton_; }
    QPushButton& playButton() { return *playButton_; }
    QCheckBox& soloBox() { return *solo_; }
    QCheckBox& dmxInBox() { return *dmxIn_; }
    QGroupBox& faderGroup() { return *faderGroup_; }
    ColorPickerDialog* colorPicker() const { return picker_; }
    QTimer& blinkTimer() { return blink_; }
    // One tick of the caption blinking.
    void blinkTick();

signals:
    // The window was closed (close box or Escape): the menu item loses its check mark.
    void windowHidden();
    // A fixture from the library renamed channels; other windows showing the names follow.
    void channelNamesChanged();
    // Fixture `index` was patched from the library's `mode`.
    void patchedFromLibrary(int index, const FixtureMode& mode);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    // The room the screen has for the window's inside, its frame taken off.
    QSize screenRoom() const;
    // Lets the fader columns scroll as far as the window must shrink to fit the screen.
    void fitToScreen();
    void refreshTotals();
    void rebuildList(const char* prefix);
    void leaveFixtureMode();
    void enterFixtureMode();
    // Fixture mode: the fixture values onto the selected fixtures' channels of the scene.
    void applyFixtureValues();
    void updateFaderEnabling();
    void updateFaderToolTips();
    // A fixture was selected, unselected or set.
    void fixturesChanged();
    void moveToFirstUsedBlock();
    void startBlinking();
    std::string workPath(const QString& name, const char* extension) const;
    void notifySaved(SavedFileKind kind, const std::string& fileName);
    int selectedEntry() const;
    float readFadeTime() const;

    MessageBus* bus_;
    AxisChannelSets* axis_;
    std::unique_ptr<SceneWindowDialogs> ownDialogs_;
    SceneWindowDialogs* dialogs_;
    const ToolTipTexts* channelNames_ = nullptr;
    FixtureRecords* fixtures_ = nullptr;
    FixturePanel* fixturePanel_ = nullptr;
    int currentFixture_ = -1;  // the lowest selected fixture, whose channel names the faders show

    SceneData scene_{};
    DmxUniverse fixtureValues_{};  // the faders of fixture mode
    ChaseData chase_{};
    bool sceneActive_ = false;
    bool chasePlaying_ = false;
    bool fixtureMode_ = false;
    int block_ = 0;
    int driftOrigin_ = 0;
    bool refreshing_ = false;  // fader signals caused by the window itself are not edits

    std::array<QSlider*, kFaders> faders_{};
    std::array<QLineEdit*, kFaders> faderEdits_{};
    std::array<QLabel*, kFaders> channelNumbers_{};
    QLabel* blockLabel_ = nullptr;
    QSlider* blockSlider_ = nullptr;
    QGroupBox* faderGroup_ = nullptr;
    ChannelScrollArea* channelScroll_ = nullptr;
    QLineEdit* sceneName_ = nullptr;
    QLineEdit* chaseName_ = nullptr;
    QLineEdit* fadeTime_ = nullptr;
    QListWidget* list_ = nullptr;
    QLabel* scenesLabel_ = nullptr;
    QLabel* totalLabel_ = nullptr;
    QPushButton* activeButton_ = nullptr;
    QPushButton* playButton_ = nullptr;
    QCheckBox* solo_ = nullptr;
    QCheckBox* dmxIn_ = nullptr;
    QWidget* fixtureStrip_ = nullptr;
    QPushButton* patchButton_ = nullptr;
    ColorPickerDialog* picker_ = nullptr;
    TrackGenerator* trackGenerator_ = nullptr;
    AxisChannelSets ownAxis_{};
    QTimer blink_;
};

}  // namespace tarvolin
