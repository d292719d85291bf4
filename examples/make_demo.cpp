// Writes the demo show into a folder: the project "demo.tvl" with its scene and chase files, and
// "demo-track.wav", eight seconds of synthesised dance music at 120 BPM that loops seamlessly.
//
// The rig: an RGB par on channels 1-3 (red, green, blue) and a moving head on channels 10-14
// (pan, tilt, dimmer, colour wheel, gobo). Every symptom of the show reacts to the track within
// its first seconds, so the whole rig is busy before the track loops: the kinds are chosen for
// what this bass-heavy track has (kicks, hi-hat noise), not for mid or high levels it lacks.
//
// usage: tarvolin-make-demo FOLDER
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "persistence/project_file.h"
#include "scenes/scene_files.h"
#include "symptoms/symptom_catalogue.h"
#include "symptoms/symptom_table.h"

namespace {

using namespace tarvolin;

constexpr int kParRed = 1, kParGreen = 2, kParBlue = 3;
constexpr int kHeadPan = 10, kHeadTilt = 11, kHeadDimmer = 12, kHeadColour = 13, kHeadGobo = 14;

void set(DmxUniverse& u, int channel, int value) {
    u[static_cast<std::size_t>(channel - 1)] = static_cast<std::uint8_t>(value);
}

SceneData scene(std::initializer_list<std::pair<int, int>> channels) {
    SceneData s{};
    for (auto [c, v] : channels)
        set(s, c, v);
    return s;
}

// A chase of `scenes`, beat-stepped (all times 0) or with fade times in seconds.
ChaseData chase(const std::vector<SceneData>& scenes, float seconds) {
    ChaseData c;
    c.makeEmpty();
    for (std::size_t k = 0; k < scenes.size(); ++k) {
        const int column = static_cast<int>(k) + 1;
        for (int ch = 0; ch < kDmxChannels; ++ch)
            c.at(ch, column) = scenes[k][ch];
        c.times[static_cast<std::size_t>(column)] = seconds;
    }
    return c;
}

struct Demo {
    ProjectDocument project;
    std::vector<std::pair<std::string, SceneData>> sceneFiles;
    std::vector<std::pair<std::string, ChaseData>> chaseFiles;
};

void addSymptom(Demo& demo, SymptomType kind, const std::string& target, const SceneData* s,
                const ChaseData* c, float setting1, float setting2) {
    SymptomTableData& table = demo.project.table;
    const int row = table.count();
    AddSymptom(table, row, kind);
    SymptomSlot& slot = table.row(row);
    slot.targetName = target;
    if (s)
        slot.scene = *s;
    if (c) {
        slot.chase = *c;
        slot.params[kModeFlags] = static_cast<float>(kChaseMode);
    }
    if (setting1 >= 0)
        slot.params[kSetting1] = setting1;
    if (setting2 >= 0)
        slot.params[kSetting2] = setting2;
}

Demo buildDemo() {
    Demo demo;
    ClearSymptomTable(demo.project.table);
    ProjectRecords& records = demo.project.records;
    records.fixtures[0].firstAddress = kParRed;
    records.fixtures[0].lastAddress = kParBlue;
    records.fixtures[0].name = "RGB Par";
    records.fixtures[1].firstAddress = kHeadPan;
    records.fixtures[1].lastAddress = kHeadGobo;
    records.fixtures[1].name = "Moving Head";
    set(records.axis.axisX, kHeadPan, 1);
    set(records.axis.axisY, kHeadTilt, 1);
    const std::pair<int, const char*> tips[] = {
        {kParRed, "Par red"},         {kParGreen, "Par green"}, {kParBlue, "Par blue"},
        {kHeadPan, "Head pan"},       {kHeadTilt, "Head tilt"}, {kHeadDimmer, "Head dimmer"},
        {kHeadColour, "Head colour"}, {kHeadGobo, "Head gobo"}};
    for (auto [channel, text] : tips)
        records.toolTips[static_cast<std::size_t>(channel - 1)] = text;

    const SceneData red = scene({{kParRed, 255}});
    const SceneData blue = scene({{kParBlue, 255}});
    const SceneData headOn = scene({{kHeadDimmer, 255}});
    const ChaseData colours =
        chase({scene({{kParRed, 255}}), scene({{kParGreen, 255}}), scene({{kParBlue, 255}}),
               scene({{kParRed, 255}, {kParBlue, 255}})},
              0.0f);
    // Short fades: the chase runs only while its beat pulse lasts, so each kick moves the head
    // on towards the next corner.
    const ChaseData moves = chase(
        {scene({{kHeadPan, 40}, {kHeadTilt, 80}}), scene({{kHeadPan, 200}, {kHeadTilt, 80}}),
         scene({{kHeadPan, 200}, {kHeadTilt, 170}}), scene({{kHeadPan, 40}, {kHeadTilt, 170}})},
        0.3f);
    // Wheel and gobo positions, one step per beat.
    const ChaseData wheel = chase({scene({{kHeadColour, 20}}), scene({{kHeadColour, 70}}),
                                   scene({{kHeadColour, 120}}), scene({{kHeadColour, 170}})},
                                  0.0f);
    const ChaseData gobos = chase(
        {scene({{kHeadGobo, 30}}), scene({{kHeadGobo, 90}}), scene({{kHeadGobo, 150}})}, 0.0f);
    demo.sceneFiles = {{"red.sc", red}, {"blue.sc", blue}, {"head-on.sc", headOn}};
    demo.chaseFiles = {
        {"colours.ch", colours}, {"moves.ch", moves}, {"wheel.ch", wheel}, {"gobos.ch", gobos}};

    addSymptom(demo, kBeatDetectionII, "colours.ch", nullptr, &colours, -1, -1);
    addSymptom(demo, kBassLevelOutput, "red.sc", &red, nullptr, 140, -1);
    // The hi-hat noise crosses zero far more often than the kick and the bass.
    addSymptom(demo, kFrequencySpeed, "blue.sc", &blue, nullptr, -1, -1);
    addSymptom(demo, kBeatDetectionIII, "moves.ch", nullptr, &moves, -1, -1);
    addSymptom(demo, kIntensityInTime, "head-on.sc", &headOn, nullptr, 150, -1);
    addSymptom(demo, kBeatDetectionIV, "wheel.ch", nullptr, &wheel, -1, -1);
    // The tempo tracker predicts beats once it has heard a few seconds of the track.
    addSymptom(demo, kBpmExperimental, "gobos.ch", nullptr, &gobos, -1, -1);
    return demo;
}

// Eight seconds at 120 BPM: a kick on every beat, a bass line, a hi-hat on the off-beats and a
// chord pad; 22 050 Hz, mono, 16 bit. Whole bars only, so the loop has no seam.
std::vector<std::int16_t> buildTrack() {
    constexpr int kRate = 22050;
    constexpr double kBeat = 0.5;
    constexpr double kPi = 3.14159265358979323846;
    const int total = kRate * 8;
    std::vector<std::int16_t> samples(static_cast<std::size_t>(total));
    const double bassNotes[] = {55.0, 55.0, 65.41, 49.0};  // A, A, C, G per bar
    std::uint32_t noise = 12345;
    for (int i = 0; i < total; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double inBeat = std::fmod(t, kBeat);
        const int bar = static_cast<int>(t / (4 * kBeat)) % 4;
        // Kick: a falling sine with a fast decay.
        const double kickFreq = 50.0 + 120.0 * std::exp(-inBeat * 30.0);
        const double kick = std::sin(2 * kPi * kickFreq * inBeat) * std::exp(-inBeat * 9.0);
        // Bass on the eighths.
        const double inEighth = std::fmod(t, kBeat / 2);
        const double bass =
            0.35 * std::sin(2 * kPi * bassNotes[bar] * t) * std::exp(-inEighth * 6.0);
        // Hi-hat: noise bursts on the off-beats.
        noise = noise * 1664525u + 1013904223u;
        const double white = static_cast<double>(noise >> 8) / 8388608.0 - 1.0;
        const double offBeat = std::fmod(t + kBeat / 2, kBeat);
        const double hat = 0.25 * white * std::exp(-offBeat * 60.0);
        // Pad: a soft chord that changes with the bass.
        const double root = bassNotes[bar] * 4;
        const double pad =
            0.08 * (std::sin(2 * kPi * root * t) + std::sin(2 * kPi * root * 1.26 * t) +
                    std::sin(2 * kPi * root * 1.5 * t));
        const double mix = 0.55 * kick + bass + hat + pad;
        samples[static_cast<std::size_t>(i)] =
            static_cast<std::int16_t>(std::lround(std::fmax(-1.0, std::fmin(1.0, mix)) * 26000));
    }
    return samples;
}

void put32(std::ofstream& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.put(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void put16(std::ofstream& out, std::uint16_t v) {
    out.put(static_cast<char>(v & 0xFF));
    out.put(static_cast<char>(v >> 8));
}

bool writeWav(const std::string& path, const std::vector<std::int16_t>& samples) {
    std::ofstream out(path, std::ios::binary);
    const std::uint32_t bytes = static_cast<std::uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    put32(out, 36 + bytes);
    out.write("WAVEfmt ", 8);
    put32(out, 16);
    put16(out, 1);
    put16(out, 1);
    put32(out, 22050);
    put32(out, 22050 * 2);
    put16(out, 2);
    put16(out, 16);
    out.write("data", 4);
    put32(out, bytes);
    for (std::int16_t s : samples)
        put16(out, static_cast<std::uint16_t>(s));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tarvolin-make-demo FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    Demo demo = buildDemo();
    bool ok = SaveProjectDocument(folder + "/demo.tvl", demo.project);
    for (const auto& [name, s] : demo.sceneFiles)
        ok = SaveScene(folder + "/" + name, s) && ok;
    for (auto& [name, c] : demo.chaseFiles)
        ok = SaveChase(folder + "/" + name, c) && ok;
    ok = writeWav(folder + "/demo-track.wav", buildTrack()) && ok;
    if (!ok) {
        std::fprintf(stderr, "tarvolin-make-demo: could not write the demo into %s\n",
                     folder.c_str());
        return 1;
    }
    return 0;
}
