// The Debug Info rows: text format with the row's extremes, "Reset", and a reader on another
// thread that must never see a half-written text.
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "audio/debug_info.h"

namespace tarvolin {
namespace {

TEST(DebugInfoRows, TextCarriesValueAndExtremesUntilReset) {
    DebugInfoRows rows;
    rows.SetDebugRow(4, "HighAvg", 12.5f);
    rows.SetDebugRow(4, "HighAvg", 3.25f);
    EXPECT_EQ(rows.rowText(4), "HighAvg: 3.250  (3.2, 12.5)");
    rows.resetExtremes();
    EXPECT_EQ(rows.rowText(4), "HighAvg: 3.250  (3.2, 12.5)");  // changes at the next value
    rows.SetDebugRow(4, "HighAvg", 7.0f);
    // The maximum starts again at 0 and the minimum at 1 000 000.
    EXPECT_EQ(rows.rowText(4), "HighAvg: 7.000  (7.0, 7.0)");
    rows.SetDebugRow(16, "outside", 1.0f);
    rows.SetDebugRow(-1, "outside", 1.0f);
    EXPECT_EQ(rows.rowText(16), "");
}

TEST(DebugInfoRows, AReaderNeverSeesAHalfReplacedText) {
    DebugInfoRows rows;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 20000; ++i) {
            rows.SetDebugRow(0, i % 2 ? "a" : "a much longer label", static_cast<float>(i % 2));
        }
        done = true;
    });
    int torn = 0;
    while (!done) {
        const std::string text = rows.rowText(0);
        if (text.empty())
            continue;
        if (text != "a: 1.000  (0.0, 1.0)" && text != "a much longer label: 0.000  (0.0, 1.0)" &&
            text != "a much longer label: 0.000  (0.0, 0.0)")
            ++torn;
    }
    writer.join();
    EXPECT_EQ(torn, 0);
}

}  // namespace
}  // namespace tarvolin
