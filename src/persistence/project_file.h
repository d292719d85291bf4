// The project file (".tvl"): everything the user builds for one show in one file. Writes format
// version 18 byte for byte; reads 18, 17 (CR LF lines), the older layouts with the signatures
// 20907 / 120108 up to version 16, 300607, and the oldest layout without a signature.
//
// Choices for damaged files (the reader works on memory and never reads past the end):
// - A number that cannot be read leaves the value read before it (or the cleared one) and the
//   reader goes on; once the data has ended nothing more is read. Reading never fails after the
//   file was opened, except that an insert refuses a file that is not a current project.
// - Entry kinds 250 and above inside the file's count do not become list rows; the entries after
//   them move down so that entries 1..N and the list rows stay the same.
// - Fixture records beyond the 16th are read and dropped, so the sections after them still line up.
// - Texts are converted from Windows-1250; a line feed inside a text that is written would split
//   its line, so it is written as a space.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "persistence/tool_tips.h"
#include "platform/user_messages.h"
#include "scenes/dj_file.h"
#include "scenes/fixture_record.h"
#include "scenes/scene_data.h"
#include "symptoms/symptom_table.h"

namespace tarvolin {

inline constexpr std::int32_t kProjectSignature = 20907;
inline constexpr std::int32_t kProjectSignatureAlt = 120108;
inline constexpr std::int32_t kProjectSignature300607 = 300607;
inline constexpr std::int32_t kProjectFormatVersion = 18;
inline constexpr const char* kProjectVersionLine = "New project version 1.7";
inline constexpr const char* kLastProjectName = "last.tvl";

// What a project holds besides the symptom table; owned by the main window.
struct ProjectRecords {
    DjButtonSet djButtons;
    FixtureRecords fixtures = NewProjectFixtures();
    AxisChannelSets axis;
    // Path of the ".dj" file last loaded in the DJ Buttons window; "" when none.
    std::string djFilePath;
    ToolTipTexts toolTips;
    // The DMX input receive window; written into the file but never read back from it.
    std::int32_t receiveCount = 0;
    std::int32_t receiveFirst = 0;

    ProjectRecords() {
        for (int i = 0; i < kDjButtons; ++i)
            djButtons[static_cast<std::size_t>(i)].index = i;
    }
};

// A whole project in memory, for tools that work on files without a running program.
struct ProjectDocument {
    SymptomTableData table;
    ProjectRecords records;
};

enum class ProjectLayout {
    Current,  // 20907 / 120108, version 17 and later
    Older,    // 20907 / 120108 up to version 16
    Layout300607,
    Oldest,  // no signature: the first number is the entry count
};

// One row of the rebuilt symptom list (row r shows entry r + 1).
struct SymptomListRow {
    int entry = 0;
    std::string caption;     // "%d. %s": the number and the kind's name
    std::string targetName;  // shown in the row's scene column when not empty
};

struct ProjectMessage {
    std::string text;
    std::string title;
    MessageIcon icon = MessageIcon::Information;
};

struct ProjectReadOptions {
    bool insert = false;          // append the file's symptoms, use nothing else of it
    bool fromOpenDialog = false;  // a Time Reloader read this way asks before it reloads
};

struct ProjectReadInfo {
    bool loaded = false;         // false only for a refused insert
    bool recognised = false;     // a known signature, or an oldest-layout count that fits
    bool complete = false;       // every section its version has was read without a failed read
    bool markerMissing = false;  // complete entries followed by something else than the marker
    ProjectLayout layout = ProjectLayout::Oldest;
    std::int32_t signature = 0;
    std::int32_t version = 0;
    std::int32_t channels = kDmxChannels;
    std::int32_t entriesInFile = 0;  // N as the file gives it
    int firstEntry = 0;              // B: entries before the first one read (the insert base)
    int djButtonsRead = 0;           // D as used (0..24)
    int djWindowRows = 0;            // rows of four the DJ window takes; 0 leaves it as it is
    std::int32_t receiveCount = 0;   // the reserved numbers as read (never applied)
    std::int32_t receiveFirst = 0;
    std::vector<SymptomListRow> rows;
    std::string statisticText;             // "Priznaky: \n" and one kind name per line
    std::vector<ProjectMessage> messages;  // to show once the table is no longer locked
    // Set by LoadProject when it refused the file (and showed this text): the file is no
    // regular file, too large, not a project or damaged. Empty when the file could not be opened.
    std::string refusal;
};

// The file's bytes as this program writes them (version 18).
std::string SerializeProject(const SymptomTableData& table, const ProjectRecords& records);

// Reads `bytes` into the table and records. Not inserting: the table is cleared first
// (ClearSymptomTable, then the read-clearing) and the counter comes from the file. Inserting:
// the file's symptoms go after entry N and nothing else changes; a file without the 20907 or
// 120108 signature is refused before anything changes. Shows nothing: messages are collected.
ProjectReadInfo ParseProject(std::string_view bytes, const ProjectReadOptions& options,
                             SymptomTableData& table, ProjectRecords& records);

// Why a parsed file must not be opened as a project, "" when it may: it is not recognised as a
// project, or a read failed, except that complete entries without the marker after them are
// kept as they always were.
std::string ProjectRefusal(const ProjectReadInfo& info);

// "Tarvolin - " and the part of the path after its last folder separator.
std::string ProjectWindowTitle(const std::string& path);

// The whole read of a project file by the window thread: the file is read and parsed without the
// table's lock, the result is put in place under it (records included, so the cycle never sees a
// half-read project), then the collected messages are shown. False when the file cannot be read
// (nothing changes) or an insert is refused. `info` (when given) receives the list rebuild data.
// The caller sets ProjectPath and the window title from `info` when not inserting, records the
// load time, writes the statistic text and opens the DJ window when djWindowRows is non-zero.
// A file that is no regular file, too large, not a project or damaged is refused: nothing
// changes, its reason is shown (title "Load") and put in info->refusal.
bool LoadProject(const std::string& path, const ProjectReadOptions& options, SymptomTable& table,
                 ProjectRecords& records, ProjectReadInfo* info = nullptr);

// Writes the project through a temporary file (a failed write leaves the old file). The table is
// locked only while the bytes are built. On failure shows "Save error." (title "Save").
bool SaveProject(const std::string& path, SymptomTable& table, const ProjectRecords& records);
// The path and the reason of this thread's last failed project save ("" after a successful one);
// a failure is also written to standard error.
std::string LastProjectSaveFailure();
// The same for a project that is not shared with a running cycle; shows the same message.
bool SaveProjectDocument(const std::string& path, const ProjectDocument& project);

// The state of "New Project" for everything but the symptom table (which ClearSymptomTable
// handles): DJ buttons cleared, fixtures reset. Axis sets, tool tips and the DJ file path stay.
void ResetRecordsForNewProject(ProjectRecords& records);
// "New Project" without its question: the records above and ClearSymptomTable, under the table's
// lock. The caller empties ProjectPath and sets the title "Tarvolin - New Project".
void NewProject(SymptomTable& table, ProjectRecords& records);

}  // namespace tarvolin
