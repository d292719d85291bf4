// The statistics log on a disk that fails: lines that cannot be written are reported once, with
// the file and the reason, and the log recovers when the disk does.
#include "engine/statistics_log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/manual_clock.h"
#include "scenes/support/scratch_folder.h"

namespace tarvolin {
namespace {

using testing::FileSizeLimit;
using testing::readFile;
using testing::ScratchFolder;

int occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST(StatisticsLog, AFullDiskIsReportedOnceUntilTheLogIsWrittenAgain) {
    ScratchFolder folder;
    ManualClock clock;
    StatisticsLog log(folder.path(), clock);
    log.setInterval(10);
    const std::string file = folder.file(StatisticsLog::kFileName);
    std::filesystem::create_symlink("/dev/full", file);

    ::testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i)
        log.AppendStatisticText("OnErrorMessage: ", "lost");
    const std::string reported = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(occurrences(reported, "\n"), 1) << reported;
    EXPECT_NE(reported.find("\"" + file + "\": No space left on device"), std::string::npos)
        << reported;
    EXPECT_EQ(log.writeFailure(), "\"" + file + "\": No space left on device");

    std::filesystem::remove(file);
    ::testing::internal::CaptureStderr();
    log.AppendStatisticText("back: ", "again");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(log.writeFailure(), "");
    EXPECT_NE(readFile(file).find("back: again\n"), std::string::npos);
}

TEST(StatisticsLog, ALineCutByTheFileSizeLimitCounts) {
    ScratchFolder folder;
    ManualClock clock;
    StatisticsLog log(folder.path(), clock);
    log.setInterval(10);
    {
        // The report itself goes to standard error, which the limit does not hold back here.
        FileSizeLimit limit(30);
        log.AppendStatisticText("a line longer than the limit: ", "of thirty bytes");
    }
    EXPECT_NE(log.writeFailure().find("File too large"), std::string::npos) << log.writeFailure();
}

}  // namespace
}  // namespace tarvolin
