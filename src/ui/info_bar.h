// "Info Bar": the state of the USB-DMX512 interfaces, the audio levels, the over-excitation
// indicator, BPM III's tempo and calibre, the Ableton Link session and the cycle's timings,
// refreshed from what each cycle published. It only displays; window thread only.
#pragma once

#include <QString>
#include <cstdint>
#include <string>

#include "ui/placed_dialog.h"

class QLabel;

namespace tarvolin {

class BoxedTextLines;
struct CycleReport;
struct CycleTexts;

class InfoBar final : public PlacedDialog {
    Q_OBJECT
public:
    enum Bar { kVolumeBar, kHighBar, kMidBar, kBassBar, kBeatBar, kCalibreBar, kBars };

    // `settingsPath`: the settings file keeping "WindowPos_InfoBar" ("" keeps none).
    explicit InfoBar(std::string settingsPath, QWidget* parent = nullptr);

    // The interface line from the number of interfaces opened (0: disconnected).
    void setInterfaceLine(int interfaceEnabled);
    // How the cycle's and the capture's threads are scheduled, e.g. "Cycle: real-time (priority
    // 11, RealtimeKit)", a line break and "Capture: real-time (priority 10, RealtimeKit)".
    void setSchedulingLine(const std::string& text);
    // One cycle's bars, indicator and texts: the band levels, volume average and beat clamped to
    // 255, the calibre, over-excitation at 2 or more clipped samples, the timing and BPM texts.
    void showCycle(const CycleReport& report, const CycleTexts& texts);
    // The same in two parts: the bars, the indicator and the BPM text every cycle (the text only
    // when it changed), the three timing texts a few times a second (their numbers change every
    // cycle, and reading them changes no faster than that).
    void showLevels(const CycleReport& report, const std::string& bpmText);
    void showTimingTexts(const CycleTexts& texts);

    // What a bar shows and how it fills (a LevelBar::FillStyle).
    int barValue(Bar which) const;
    std::uint8_t barStyle(Bar which) const;
    bool overExcited() const;
    QString interfaceLine() const;
    QString bpmText() const;
    QString analysisText() const;
    QString outputText() const;
    QString totalText() const;
    QString schedulingText() const;
    // "Link: N peers, 128.0" while Ableton Link is on, else "".
    QString linkText() const;

private:
    // The levels, painted as one widget (info_bar.cpp), and the timing lines.
    class Levels;

    Levels* levels_ = nullptr;
    BoxedTextLines* times_ = nullptr;
    QLabel* interface_ = nullptr;
    QLabel* scheduling_ = nullptr;
    QLabel* link_ = nullptr;
    std::string shownBpm_;   // the BPM III text shown, so an unchanged text costs nothing
    std::string shownLink_;  // the same for the Link line
};

}  // namespace tarvolin
