// The analysis CSV of `render` and `run`: one row per cycle with the analysis, BPM III and each
// symptom's output, written with locale-independent numbers so the same show gives the same
// bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "audio/analysis_state.h"

namespace tarvolin::cli {

// A buffered CSV file; every number is written by hand so the bytes never depend on the locale.
class CsvFile {
public:
    ~CsvFile() { close(); }
    bool open(const std::string& path);
    bool isOpen() const { return file_ != nullptr; }
    void text(const char* s) { std::fputs(s, file_); }
    void integer(std::int64_t v);
    // Nine significant digits: every float reads back to the same value.
    void real(double v);
    // A time in ms: whole ms as an integer, else to the microsecond.
    void milliseconds(std::int64_t ns);
    void comma() { std::fputc(',', file_); }
    void endRow() { std::fputc('\n', file_); }
    // False when anything failed to be written.
    bool close();

private:
    std::FILE* file_ = nullptr;
    bool ok_ = true;
};

struct AnalysisCsvRow {
    std::int64_t cycle = 0;
    std::int64_t tMs = 0;
    // When not negative, the time in ns, written to the microsecond where it is not whole ms
    // (render's deadlines, which leaning onto the beat moves); tMs is then not used.
    std::int64_t tNs = -1;
    const AnalysisState* analysis = nullptr;
    float gainedLevel = 0;
    float autoGain = 0;
    int bpm3Tempo = 0;
    float bpm3Quality = 0;
    const float* slots = nullptr;  // each slot's output, slotCount of them
    int slotCount = 0;
};

void WriteAnalysisHeader(CsvFile& csv, int slotCount);
void WriteAnalysisRow(CsvFile& csv, const AnalysisCsvRow& row);

}  // namespace tarvolin::cli
