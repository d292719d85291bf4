// Opening a file the program is about to read. A FIFO, a device or a socket given where a file
// belongs would block the reader forever (or feed it without end), so only regular files are
// opened, and the check is made on the opened descriptor so nothing can swap the file in between.
#pragma once

#include <cstddef>
#include <string>

namespace tarvolin {

// Opens `path` for reading without ever blocking on it. Returns the descriptor (close-on-exec,
// blocking reads) of a regular file, or -1 with `error` set to one line naming the file and the
// reason (and `notAFile`, when given, telling whether the file opened but was no regular file).
// Any thread.
int OpenRegularFileForReading(const std::string& path, std::string& error,
                              bool* notAFile = nullptr);

enum class FileReadStatus {
    Read,
    CannotOpen,  // missing, no permission, ...: what "does not exist" means to the user
    NotAFile,    // a folder, FIFO, device or socket
    TooLarge,
    ReadError,
};

// Reads a whole regular file into `out`. A file larger than `limit` bytes is refused rather
// than cut, so a damaged or foreign file never turns into a shorter valid-looking one; the
// check holds for files that grow while they are read too. On failure `out` is empty and
// `error` is set as above.
FileReadStatus ReadRegularFile(const std::string& path, std::string& out, std::size_t limit,
                               std::string& error);

// "12 MiB", "640 KiB", "100 bytes": a size as the messages above print it.
std::string DescribeSize(std::size_t bytes);

}  // namespace tarvolin
