/*
 * Exercises replacing a file by way of a temporary beside it, and reading a whole file back under
 * a size limit. The tests drive success, a write that runs out of room, a failed rename, an
 * abandoned writer and leftovers of killed processes. After a save they look at both the target's
 * bytes and the folder's listing, since a stray temporary shows only in the listing. The reading
 * tests check that refusals come with a message naming the path.
 */
#include "persistence/safe_file_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/fifo_guard.h"
#include "scenes/support/scratch_folder.h"

namespace tarvolin {
namespace {

using testing::FifoGuard;
using testing::FileSizeLimit;
using testing::readFile;
using testing::ScratchFolder;
using testing::writeFile;

class SafeFileWriterTest : public ::testing::Test {
protected:
    ScratchFolder folder;
    // Built from `folder`, so it must stay declared after it: members are initialised in
    // declaration order.
    std::string target = folder.file("show.tvl");
    const std::string oldContents = "the previous show\n";
    // 20003 bytes, well past the 4096-byte limit used below; the different tail makes a cut-off
    // copy unequal to the full one.
    const std::string newContents = std::string(20000, 'x') + "end";
};

TEST_F(SafeFileWriterTest, ReplacesTheTargetAndLeavesNoTemporary) {
    writeFile(target, oldContents);
    ASSERT_TRUE(WriteFileSafely(target, newContents));
    EXPECT_EQ(readFile(target), newContents);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"show.tvl"});

    // A target that does not exist yet is created, so the save may not depend on finding an old
    // file.
    ASSERT_TRUE(WriteFileSafely(folder.file("new.sc"), "1 2 "));
    EXPECT_EQ(readFile(folder.file("new.sc")), "1 2 ");
}

TEST_F(SafeFileWriterTest, AWriteThatFailsPartWayKeepsTheOldFile) {
    writeFile(target, oldContents);
    // Starts as true so that only the call's own result can make the check pass; it lives outside
    // the block because the checks run after the limit object is gone.
    bool saved = true;
    {
        FileSizeLimit diskFull(4096);  // the new contents stop after 4 KiB
        saved = WriteFileSafely(target, newContents);
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(readFile(target), oldContents);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"show.tvl"});
}

TEST_F(SafeFileWriterTest, FailuresBeforeTheRenameChangeNothing) {
    // A missing folder: the temporary cannot be created.
    EXPECT_FALSE(WriteFileSafely(folder.file("missing/show.tvl"), newContents));

    // A folder in the target's place: the rename fails after a complete write.
    std::filesystem::create_directory(folder.file("taken"));
    EXPECT_FALSE(WriteFileSafely(folder.file("taken"), newContents));
    EXPECT_TRUE(std::filesystem::is_directory(folder.file("taken")));
    // The complete temporary had already been written when the rename failed, so this listing
    // shows that it was removed.
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"taken"});
}

TEST_F(SafeFileWriterTest, AnAbandonedWriterDiscardsItsTemporary) {
    writeFile(target, oldContents);
    {
        SafeFileWriter writer(target);
        ASSERT_TRUE(writer.open());
        ASSERT_TRUE(writer.write(newContents));
        // The target and its temporary: both are in one folder, which keeps the rename within one
        // file system, where it can replace the target in a single step.
        EXPECT_EQ(folder.entries().size(), 2u);
    }
    EXPECT_EQ(readFile(target), oldContents);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"show.tvl"});
}

TEST_F(SafeFileWriterTest, KeepsThePermissionsAndTheLinkOfTheReplacedFile) {
    writeFile(target, oldContents);
    ::chmod(target.c_str(), 0640);
    std::filesystem::create_symlink(target, folder.file("link.tvl"));
    // Saves through the link. A rename onto the link's own path would turn it into a regular file
    // and leave the real target old, so the link has to be followed first.
    ASSERT_TRUE(WriteFileSafely(folder.file("link.tvl"), newContents));

    EXPECT_TRUE(std::filesystem::is_symlink(folder.file("link.tvl")));
    EXPECT_EQ(readFile(target), newContents);
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also holds.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST_F(SafeFileWriterTest, AReadOnlyTargetIsNotReplaced) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser may write every file";
    writeFile(target, oldContents);
    ::chmod(target.c_str(), 0444);
    // A rename needs write permission on the folder, not on the file it replaces, so it would
    // succeed here; the refusal has to come from looking at the target's own mode.
    EXPECT_FALSE(WriteFileSafely(target, newContents));
    EXPECT_EQ(readFile(target), oldContents);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"show.tvl"});
}

// A save killed half-way leaves its temporary; the next successful save of the same file clears
// those of processes that are gone, and nothing else.
TEST_F(SafeFileWriterTest, ASuccessfulSaveRemovesTheTemporariesOfKilledSaves) {
    writeFile(target, oldContents);
    // A process number that is surely gone: a child that has been reaped.
    const pid_t gone = ::fork();
    // The child leaves by _exit so that it runs none of the test program's exit handlers and does
    // not flush its copied output buffers.
    if (gone == 0)
        ::_exit(0);
    ASSERT_GT(gone, 0);
    // Until it is waited for, an ended child stays a zombie and its number still counts as an
    // existing process.
    int status = 0;
    ::waitpid(gone, &status, 0);
    const std::string dead = std::to_string(gone);
    // The parent process serves as a running process other than this one.
    const std::string alive = std::to_string(::getppid());
    // The pattern is a dot, the target's name, ".tmp-", the process number, a dash and a decimal
    // number, as in ".show.tvl.tmp-4321-17".
    const std::vector<std::string> stale = {".show.tvl.tmp-" + dead + "-0",
                                            ".show.tvl.tmp-" + dead + "-17"};
    const std::vector<std::string> kept = {
        ".show.tvl.tmp-" + alive + "-3",  // a save still running elsewhere
        ".other.tvl.tmp-" + dead + "-0",  // another file's
        ".show.tvl.tmp-" + dead + "-1x",  // not our pattern
        ".show.tvl.tmp-" + dead,          // not our pattern
        "show.tvl.tmp-" + dead + "-0",    // not our pattern
    };
    for (const auto& name : stale)
        writeFile(folder.file(name), newContents);
    for (const auto& name : kept)
        writeFile(folder.file(name), "x");

    ASSERT_TRUE(WriteFileSafely(target, newContents));
    std::vector<std::string> expected = kept;
    expected.push_back("show.tvl");
    // The vectors are compared element by element, so the expected names are put in sorted order
    // to match the listing.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folder.entries(), expected);
}

TEST_F(SafeFileWriterTest, ReadWholeFileRefusesWhatIsLargerThanItsLimit) {
    writeFile(target, newContents);
    // Filled beforehand to show that a refusal empties the buffer instead of leaving earlier
    // contents in it.
    std::string bytes = "stale";
    std::string error;
    EXPECT_FALSE(ReadWholeFile(target, bytes, error, 100));
    EXPECT_EQ(bytes, "");
    EXPECT_EQ(error, "\"" + target + "\": larger than 100 bytes, not read");
    // The limit is inclusive: 20003 bytes are read under a limit of 20003.
    ASSERT_TRUE(ReadWholeFile(target, bytes, error, newContents.size()));
    EXPECT_EQ(bytes, newContents);

    EXPECT_FALSE(ReadWholeFile(folder.file("absent"), bytes, error));
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
    EXPECT_FALSE(ReadWholeFile(folder.path(), bytes, error));
    EXPECT_NE(error.find("is a folder"), std::string::npos) << error;
}

TEST_F(SafeFileWriterTest, ReadWholeFileReadsOnlyRegularFiles) {
    // A device never ends and a pipe without a writer never answers: both are refused at once.
    FifoGuard fifo(folder.file("pipe.tvl"));
    std::string bytes, error;
    bool read = true;
    // Opening a FIFO for reading normally blocks until something opens it for writing, so the call
    // is given five seconds instead of being able to hang the test run.
    EXPECT_TRUE(fifo.finishesWithin(std::chrono::seconds(5), [&] {
        read = ReadWholeFile(fifo.path(), bytes, error);
    })) << "the read waited for a writer";
    EXPECT_FALSE(read);
    EXPECT_EQ(error, "\"" + fifo.path() + "\": is a pipe (FIFO), not a file");

    EXPECT_FALSE(ReadWholeFile("/dev/zero", bytes, error));
    EXPECT_EQ(error, "\"/dev/zero\": is a character device, not a file");
    // Capacity is checked rather than size, because a string that was filled and then cleared
    // usually keeps its large buffer.
    EXPECT_EQ(bytes.capacity() < 1024 * 1024, true) << "the device was read";
}

}  // namespace
}  // namespace tarvolin
