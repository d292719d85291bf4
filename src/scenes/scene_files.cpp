/*
 * Turns scenes and chases into file bytes and back, and does the same for the chase block that
 * other formats embed. Saving builds the whole file in a string and hands it to WriteFileSafely;
 * loading reads the whole file first and then walks it with a FormatScanner. A chase goes through
 * decodeChase, whose first number picks one of three layouts. Text numbers and raw bytes alternate
 * in the newer layouts, so each reader must take exactly the separators its writer put there, or
 * everything after them shifts.
 */
#include "scenes/scene_files.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "persistence/safe_file_writer.h"
#include "platform/user_messages.h"

namespace tarvolin {

namespace {

// The oldest layout has no header: 21 columns of 64 channel values as text, then 21 times. The
// spare column 21 is not in it and keeps its value 0 and time -1.
constexpr int kOldestColumns = 21;
constexpr int kOldestChannels = 64;

void showInvalidVersion() {
    userMessages().error("Invalid file version.", "File error");
}

// The earlier release wrote the chase layout in text mode: every line feed, raw column bytes
// included, went to the file as CR LF. Reading it back turns each pair into one line feed.
std::string translateCrLf(std::string_view bytes) {
    // Only a CR directly before an LF is dropped, so a channel value of 13 survives: the bytes 13
    // 13 10 become 13 10.
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            continue;
        out.push_back(bytes[i]);
    }
    return out;
}

// The caller has already taken the first number while looking for a signature. In this layout it
// is channel 0 of the start column, so it is stored here and the loop begins at channel 1 for that
// column. If the numbers run out, the rest keeps the 0 and -1 set by decodeChase.
void readOldestChase(FormatScanner& scanner, int firstValue, ChaseData& chase) {
    chase.at(0, 0) = static_cast<std::uint8_t>(firstValue);
    for (int column = 0; column < kOldestColumns; ++column) {
        for (int channel = column == 0 ? 1 : 0; channel < kOldestChannels; ++channel) {
            std::int32_t value = 0;
            if (!scanner.readInt(value))
                return;
            chase.at(channel, column) = static_cast<std::uint8_t>(value);
        }
    }
    for (int k = 0; k < kOldestColumns; ++k) {
        float time = 0.0f;
        if (!scanner.readFloat(time))
            return;
        chase.times[static_cast<std::size_t>(k)] = time;
    }
}

// Reads `count` raw bytes into channels 0..count-1 of `column` (or drops them when the column
// or channel lies beyond the record). False when the data ends first.
bool readRawColumn(FormatScanner& scanner, ChaseData& chase, int column, int count) {
    for (int channel = 0; channel < count; ++channel) {
        std::uint8_t byte = 0;
        // The byte is taken even when it has no place in the record, which keeps the scanner
        // aligned with what follows the column.
        if (!scanner.readRaw(byte))
            return false;
        if (column < kChaseColumns && channel < kDmxChannels)
            chase.at(channel, column) = byte;
    }
    return true;
}

// Expects the scanner just behind the signature. False means the header or a column was cut short;
// missing times or a missing axis block still count as success.
bool readCurrentChase(FormatScanner& scanner, ChaseData& chase, AxisChannelSets* axis,
                      bool& axisFound) {
    std::int32_t version = 0, columns = 0, channels = 0;
    if (!scanner.readInt(version) || !scanner.readInt(columns) || !scanner.readInt(channels)) {
        return false;
    }
    if (columns >= kChaseColumns)
        showInvalidVersion();
    if (channels > kDmxChannels) {
        showInvalidVersion();
        channels = kDmxChannels;
    }
    if (channels < 0)
        channels = 0;
    // The raw bytes begin right after this line feed and may themselves be 32 or 10, so only the
    // separators EncodeChase writes are taken.
    scanner.consume(' ');
    scanner.consume('\n');

    for (std::int32_t k = 0; k < columns; ++k) {
        const std::size_t before = scanner.position();
        if (!readRawColumn(scanner, chase, k, channels))
            return false;
        scanner.consume('\n');
        // A column that took no byte (no channels, no line feed) leaves nothing for the rest
        // either; a huge count must not spin through them.
        if (scanner.position() == before)
            break;
    }
    // One more time than columns is stored, the last being the terminator: 3 scenes give 4 columns
    // and 5 times. The 64-bit counter keeps `k <= columns` from overflowing at the largest 32-bit
    // count.
    for (std::int64_t k = 0; k <= columns; ++k) {
        float time = 0.0f;
        if (!scanner.readFloat(time))
            break;
        if (k < kChaseColumns)
            chase.times[static_cast<std::size_t>(k)] = time;
    }
    if (version > 8) {
        std::int32_t marker = 0;
        if (scanner.readInt(marker) && marker == kChaseAxisMarker) {
            scanner.consume('\n');
            axisFound = true;
            // Without a caller's target the block is still read, into a throwaway, so that
            // axisFound has the same meaning either way.
            AxisChannelSets discarded;
            AxisChannelSets& target = axis ? *axis : discarded;
            for (DmxUniverse* set : {&target.axisX, &target.axisY}) {
                for (std::uint8_t& byte : *set) {
                    if (!scanner.readRaw(byte))
                        return true;
                }
            }
        }
    }
    return true;
}

}  // namespace

void AppendDecimal(std::string& out, long long value) {
    // The longest value, the most negative 64-bit number, takes 20 characters.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
    out.push_back(' ');
}

void AppendFixed(std::string& out, float value) {
    // The largest float has 39 digits before the point; with sign, point and six decimals that is
    // 47 characters. 2.5 becomes "2.500000 ".
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                      std::chars_format::fixed, 6);
    out.append(buffer, result.ptr);
    out.push_back(' ');
}

std::string EncodeScene(const DmxUniverse& scene) {
    std::string out;
    // A channel takes at most four characters, as in "255 ".
    out.reserve(kDmxChannels * 4);
    for (const std::uint8_t value : scene)
        AppendDecimal(out, value);
    return out;
}

void DecodeScene(std::string_view bytes, DmxUniverse& scene) {
    FormatScanner scanner(bytes);
    // Once one number fails, this stays false and the remaining channels get 0. Readable numbers
    // keep only their low eight bits, so 300 loads as 44.
    bool readable = true;
    for (std::uint8_t& channel : scene) {
        std::int32_t value = 0;
        readable = readable && scanner.readInt(value);
        channel = readable ? static_cast<std::uint8_t>(value) : 0;
    }
}

bool LoadScene(const std::string& path, DmxUniverse& scene) {
    std::string bytes;
    if (!ReadWholeFile(path, bytes))
        return false;
    DecodeScene(bytes, scene);
    return true;
}

bool SaveScene(const std::string& path, const DmxUniverse& scene) {
    return WriteFileSafely(path, EncodeScene(scene));
}

std::string EncodeChase(const ChaseData& chase, const AxisChannelSets* axis) {
    // sceneCount() can reach 21 when no terminator exists; the cap keeps `columns` at 21 or less,
    // so times[columns] below stays inside the array.
    const int scenes = std::min(chase.sceneCount(), kChaseMaxScenes);
    const int columns = scenes + 1;
    std::string out;
    out.reserve(static_cast<std::size_t>(columns) * (kDmxChannels + 12) + 2 * kDmxChannels + 64);
    AppendDecimal(out, kChaseSignature);
    AppendDecimal(out, kChaseFormatVersion);
    AppendDecimal(out, columns);
    AppendDecimal(out, kDmxChannels);
    out.push_back('\n');
    for (int k = 0; k < columns; ++k) {
        for (int channel = 0; channel < kDmxChannels; ++channel) {
            out.push_back(static_cast<char>(chase.at(channel, k)));
        }
        out.push_back('\n');
    }
    // The start column's time is written as 0 whatever the record holds.
    AppendFixed(out, 0.0f);
    for (int k = 1; k < columns; ++k)
        AppendFixed(out, chase.times[static_cast<std::size_t>(k)]);
    // The terminator as the record holds it, unless the record had none within its 22 places.
    const float terminator = chase.times[static_cast<std::size_t>(columns)];
    AppendFixed(out, terminator < 0.0f ? terminator : -1.0f);
    out.push_back('\n');
    if (axis) {
        // Must match kChaseAxisMarker, which the reader compares against. The line feed follows
        // the digits directly because the reader takes just that one character before the 1024 raw
        // bytes.
        out += "2938\n";
        out.append(reinterpret_cast<const char*>(axis->axisX.data()), axis->axisX.size());
        out.append(reinterpret_cast<const char*>(axis->axisY.data()), axis->axisY.size());
    }
    return out;
}

bool SaveChase(const std::string& path, ChaseData& chase, const AxisChannelSets* axis) {
    chase.times[0] = 0.0f;
    return WriteFileSafely(path, EncodeChase(chase, axis));
}

namespace {
bool decodeChase(std::string_view bytes, ChaseData& chase, AxisChannelSets* axis, bool& found) {
    // Clearing first means that whatever a short file does not supply reads as an undriven channel
    // or an ended list.
    chase.values.fill(0);
    chase.times.fill(-1.0f);
    FormatScanner scanner(bytes);
    std::int32_t signature = 0;
    if (!scanner.readInt(signature))
        return false;
    // The whole file is translated, header included, so the second scanner starts over and reads
    // the signature again just to get past it.
    if (signature == kChaseSignatureCrLf) {
        const std::string translated = translateCrLf(bytes);
        FormatScanner again(translated);
        again.readInt(signature);
        return readCurrentChase(again, chase, axis, found);
    }
    // A first number up to 511 is taken as a channel value of the oldest layout. Any larger one
    // that is not the CR LF signature is read as the current layout.
    if (signature <= 511) {
        readOldestChase(scanner, signature, chase);
        return true;
    }
    return readCurrentChase(scanner, chase, axis, found);
}
}  // namespace

bool DecodeChase(std::string_view bytes, ChaseData& chase, AxisChannelSets* axis, bool* axisFound) {
    bool found = false;
    const bool ok = decodeChase(bytes, chase, axis, found);
    // Set on failure too, so the caller never sees a stale answer.
    if (axisFound)
        *axisFound = found;
    return ok;
}

bool LoadChase(const std::string& path, ChaseData& chase, AxisChannelSets* axis) {
    std::string bytes;
    if (!ReadWholeFile(path, bytes))
        return false;
    return DecodeChase(bytes, chase, axis);
}

// This is the index of the terminator, one more than the number of scenes: 3 scenes give 4, and an
// empty chase gives 1.
int StoredChaseCount(const ChaseData& chase) {
    for (int k = 1; k < kChaseColumns; ++k) {
        if (chase.times[static_cast<std::size_t>(k)] < 0.0f)
            return k;
    }
    return kChaseColumns - 1;
}

// Unlike EncodeChase, this puts each time directly behind its column, adds no line feeds, and also
// stores the terminator's column. The count is at most 21, so column `count` exists.
void AppendStoredChase(std::string& out, const ChaseData& chase) {
    const int count = StoredChaseCount(chase);
    AppendDecimal(out, count);
    for (int k = 0; k <= count; ++k) {
        for (int channel = 0; channel < kDmxChannels; ++channel) {
            out.push_back(static_cast<char>(chase.at(channel, k)));
        }
        AppendFixed(out, chase.times[static_cast<std::size_t>(k)]);
    }
}

// Does not clear `chase` first: columns and channels the data does not cover keep their contents.
// A negative count reads no column and succeeds.
bool ReadStoredChase(FormatScanner& scanner, ChaseData& chase, int channels) {
    std::int32_t count = 0;
    if (!scanner.readInt(count))
        return false;
    scanner.consume(' ');
    if (channels < 0)
        channels = 0;
    for (std::int64_t k = 0; k <= count; ++k) {
        // Every column past the last is passed as 22, which readRawColumn drops; the narrowing to
        // int thus happens only for small k.
        if (!readRawColumn(scanner, chase, k < kChaseColumns ? static_cast<int>(k) : kChaseColumns,
                           channels)) {
            return false;
        }
        float time = 0.0f;
        if (!scanner.readFloat(time))
            return false;
        scanner.consume(' ');
        if (k < kChaseColumns)
            chase.times[static_cast<std::size_t>(k)] = time;
    }
    return true;
}

}  // namespace tarvolin
