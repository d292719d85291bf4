/*
 * Writes a CSV table through a buffered C stream, one row per call. The number writers format into
 * a stack buffer and hand the finished bytes to fwrite. WriteAnalysisHeader and WriteAnalysisRow
 * must keep the same column order, since only its position ties a value to its name. A failed
 * write is not noticed by the call that made it; the stream remembers it until close() asks.
 */
#include "cli_analysis_csv.h"

namespace tarvolin::cli {

bool CsvFile::open(const std::string& path) {
    file_ = std::fopen(path.c_str(), "wb");
    if (file_)
        std::setvbuf(file_, nullptr, _IOFBF, 1 << 16);
    return file_ != nullptr;
}

void CsvFile::integer(std::int64_t v) {
    char buf[24];
    char* end = buf + sizeof buf;
    char* p = end;
    const bool negative = v < 0;
    // Negating in unsigned arithmetic keeps the most negative int64 defined, where -v would
    // overflow; its 19 digits and sign fit the buffer.
    std::uint64_t u = negative ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    do {
        *--p = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u);
    if (negative)
        *--p = '-';
    std::fwrite(p, 1, static_cast<std::size_t>(end - p), file_);
}

void CsvFile::real(double v) {
    char buf[32];
    const int n = std::snprintf(buf, sizeof buf, "%.9g", v);
    std::fwrite(buf, 1, static_cast<std::size_t>(n), file_);
}

void CsvFile::milliseconds(std::int64_t ns) {
    // 20'000'000 ns gives 20, while 1'500'000 ns gives 1.500.
    if (ns % 1'000'000 == 0) {
        integer(ns / 1'000'000);
        return;
    }
    char buf[32];
    const int n = std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(ns) / 1e6);
    std::fwrite(buf, 1, static_cast<std::size_t>(n), file_);
}

bool CsvFile::close() {
    if (!file_)
        return ok_;
    // The error flag has to be read before fclose ends the stream, and fclose can itself fail
    // while flushing the last buffered bytes, so both results count.
    ok_ = std::ferror(file_) == 0;
    ok_ = std::fclose(file_) == 0 && ok_;
    file_ = nullptr;
    return ok_;
}

void WriteAnalysisHeader(CsvFile& csv, int slotCount) {
    csv.text(
        "cycle,t_ms,bass,mid,high,volume,beat,bassAvg,midAvg,highAvg,beatAvg,volumeAvg,"
        "intensity,intensityAvg,intensityLongAvg,volumeLongAvg,gainedLevel,autoGain,"
        "bpm3Tempo,bpm3Quality");
    for (int s = 1; s <= slotCount; ++s) {
        csv.text(",slot");
        csv.integer(s);
    }
    csv.endRow();
}

void WriteAnalysisRow(CsvFile& csv, const AnalysisCsvRow& row) {
    const AnalysisState& a = *row.analysis;
    csv.integer(row.cycle);
    csv.comma();
    if (row.tNs >= 0)
        csv.milliseconds(row.tNs);
    else
        csv.integer(row.tMs);
    for (float v : {a.bass, a.mid, a.high, a.volume, a.beat, a.bassAvg, a.midAvg, a.highAvg,
                    a.beatAvg, a.volumeAvg, a.intensity, a.intensityAvg, a.intensityLongAvg,
                    a.volumeLongAvg, row.gainedLevel, row.autoGain}) {
        csv.comma();
        csv.real(v);
    }
    csv.comma();
    csv.integer(row.bpm3Tempo);
    csv.comma();
    csv.real(row.bpm3Quality);
    for (int s = 0; s < row.slotCount; ++s) {
        csv.comma();
        csv.real(row.slots[s]);
    }
    csv.endRow();
}

}  // namespace tarvolin::cli
