// Scene (".sc") and chase (".ch") files, and the pieces of their formats that the DJ button file
// and the project file share: numbers written as "%d " and "%f " (independent of the process
// locale) and a chase stored as a count C followed by C + 1 raw columns with their times.
//
// Choices for damaged files (all readers work on memory and never read past the end):
// - A scene file with fewer than 512 readable numbers loads with 0 in every channel from the first
//   unreadable one on (0 does not drive the channel), and the load succeeds.
// - A chase file without a readable first number, or whose header ends before the column count
//   and channels per column, fails like a file that ends inside a column. A negative channel count
//   reads as 0 channels; a negative column count as no columns.
// - A chase file that ends inside the times keeps -1 for the times not read; one that ends inside
//   the axis block keeps the caller's previous values for the bytes not read.
// - In a file of the earlier CR LF release the byte 26 is read as a channel value like any other
//   (the earlier release wrote it that way), not as the end of the file.
// - A chase whose 21 times after the start column are all non-negative (only a damaged file gives
//   one) is saved with its first 20 scenes and the terminating -1.
#pragma once

#include <string>
#include <string_view>

#include "persistence/format_scanner.h"
#include "scenes/scene_data.h"

namespace tarvolin {

// Signatures and markers of the chase file.
inline constexpr int kChaseSignature = 181008;
inline constexpr int kChaseSignatureCrLf = 300607;
inline constexpr int kChaseFormatVersion = 10;
inline constexpr int kChaseAxisMarker = 2938;

bool LoadScene(const std::string& path, DmxUniverse& scene);
bool SaveScene(const std::string& path, const DmxUniverse& scene);
// Sets chase.times[0] to 0 before writing, as every chase file holds.
bool SaveChase(const std::string& path, ChaseData& chase, const AxisChannelSets* axis = nullptr);
// Fails when the file cannot be opened or ends inside a column (what was read stays in `chase`).
// "Invalid file version." (title "File error") is shown for a column count of 22 or more and for
// more than 512 channels per column; reading goes on.
bool LoadChase(const std::string& path, ChaseData& chase, AxisChannelSets* axis = nullptr);

// The same formats on memory.
std::string EncodeScene(const DmxUniverse& scene);
void DecodeScene(std::string_view bytes, DmxUniverse& scene);
std::string EncodeChase(const ChaseData& chase, const AxisChannelSets* axis = nullptr);
// `axisFound` (when given) tells whether the file carried an axis block.
bool DecodeChase(std::string_view bytes, ChaseData& chase, AxisChannelSets* axis = nullptr,
                 bool* axisFound = nullptr);

// "%d " and "%f " (six decimals) of the C library in the "C" locale.
void AppendDecimal(std::string& out, long long value);
void AppendFixed(std::string& out, float value);

// The stored chase count: the smallest k in 1..21 with times[k] < 0, or 21 when there is none.
int StoredChaseCount(const ChaseData& chase);
// Appends "C " and the C + 1 columns, each 512 raw bytes followed by its time as "%f ".
void AppendStoredChase(std::string& out, const ChaseData& chase);
// Reads "C " and C + 1 columns of `channels` raw bytes, each followed by a time, into `chase`
// (channels beyond 512 and columns beyond the 22nd are read and dropped; exactly one space is
// taken after each number that precedes raw bytes). Returns false when the data ends inside it;
// what was read stays in `chase`.
bool ReadStoredChase(FormatScanner& scanner, ChaseData& chase, int channels = kDmxChannels);

}  // namespace tarvolin
