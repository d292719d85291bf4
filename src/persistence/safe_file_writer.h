// Saving without ever destroying the previous file. A show file that is half written when the
// disk fills up or the power goes is worse than no save at all, so every save of the program goes
// to a temporary file in the target's folder, is flushed to the disk and only then renamed over
// the target. Until the rename the old file is untouched; a failed save removes its temporary.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarvolin {

// One save in progress. Not copyable; a writer that is destroyed before commit() discards its
// temporary file and leaves the target as it was. Any thread, one writer per save.
class SafeFileWriter {
public:
    explicit SafeFileWriter(std::string targetPath);
    ~SafeFileWriter();
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    // Creates the temporary file beside the target. False when the folder cannot take it.
    bool open();
    // Appends bytes; false (and the writer stays failed) when any byte could not be written.
    bool write(std::string_view bytes);
    // Flushes the temporary to the disk and renames it over the target. False on any failure
    // of this or an earlier step; the target then still holds its previous contents.
    bool commit();
    // Gives up: removes the temporary file, the target stays as it was.
    void discard();

    bool failed() const { return failed_; }
    const std::string& temporaryPath() const { return tempPath_; }

private:
    std::string target_;
    std::string tempPath_;
    int fd_ = -1;
    bool failed_ = false;
    bool committed_ = false;
};

// Writes `contents` as the whole new contents of `path` through a SafeFileWriter. On failure
// `error` (when given) gets the reason, such as "No space left on device".
bool WriteFileSafely(const std::string& path, std::string_view contents,
                     std::string* error = nullptr);

// Reads a whole regular file into `out`. The program's files are small: one larger than `limit`
// is refused, not cut, and so is anything but a regular file (a FIFO would block the read for
// good, a device would never end). False when the file cannot be opened or read; `error` then
// holds one line naming the file and the reason.
inline constexpr std::size_t kMaxReadFileBytes = std::size_t{16} << 20;
bool ReadWholeFile(const std::string& path, std::string& out, std::string& error,
                   std::size_t limit = kMaxReadFileBytes);
bool ReadWholeFile(const std::string& path, std::string& out,
                   std::size_t limit = kMaxReadFileBytes);

}  // namespace tarvolin
