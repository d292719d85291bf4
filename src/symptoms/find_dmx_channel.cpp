/*
 * Finds the list rows that put a nonzero value on a DMX channel: FindDmxChannel tests a row's
 * scene, or its chase through chaseDrives, and collects row numbers and message lines side by
 * side.
 */
#include "symptoms/find_dmx_channel.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace tarvolin {

namespace {

bool chaseDrives(const ChaseData& chase, int channelIndex) {
    for (int j = 1; j < kChaseColumns; ++j) {
        // A negative times[2] ends the search after columns 1 and 2, even if a later column holds
        // a value.
        if (chase.times[static_cast<std::size_t>(j - 1)] < 0.0f)
            break;
        if (chase.at(channelIndex, j) != 0)
            return true;
    }
    return false;
}

}  // namespace

int ChannelFromTypedText(std::string_view text) {
    std::string buffer(text);
    // strtol sets errno on overflow but never clears it, so an old ERANGE would turn a valid entry
    // into 0.
    errno = 0;
    const long value = std::strtol(buffer.c_str(), nullptr, 0);
    if (errno == ERANGE || value > INT_MAX || value < INT_MIN)
        return 0;
    return static_cast<int>(value);
}

std::optional<DmxChannelFinding> FindDmxChannel(const SymptomTableData& table, int channel) {
    if (channel < 1 || channel > kDmxChannels)
        return std::nullopt;
    const int index = channel - 1;
    DmxChannelFinding finding;
    for (int r = 0; r < table.count(); ++r) {
        const SymptomSlot& slot = table.row(r);
        const bool chase = (slot.modeFlags() & kChaseMode) != 0;
        const bool hit = chase ? chaseDrives(slot.chase, index)
                               : slot.scene[static_cast<std::size_t>(index)] != 0;
        if (!hit)
            continue;
        // The largest float prints as 39 digits, so sign, dot and space still fit.
        char serial[64];
        std::snprintf(serial, sizeof serial, "%.0f. ", static_cast<double>(slot.params[kSerial]));
        finding.text += serial;
        finding.text += chase ? "Chase: " : "Scene: ";
        finding.text += slot.targetName;
        finding.text.push_back('\n');
        finding.rows.push_back(r);
    }
    if (finding.rows.empty())
        finding.text = "Not found.";
    return finding;
}

}  // namespace tarvolin
