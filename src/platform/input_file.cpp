/*
 * Opens a path, checks the type of what was opened, and reads it whole under a byte limit.
 * ReadRegularFile gets its descriptor from OpenRegularFileForReading, owns it from then on and
 * closes it before it returns a status. Failures travel as a return value plus an error line built
 * from the quoted path and a reason.
 */
#include "platform/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tarvolin {

namespace {

const char* whyNotAFile(mode_t mode) {
    if (S_ISDIR(mode))
        return "is a folder, not a file";
    if (S_ISFIFO(mode))
        return "is a pipe (FIFO), not a file";
    if (S_ISCHR(mode))
        return "is a character device, not a file";
    if (S_ISBLK(mode))
        return "is a block device, not a file";
    if (S_ISSOCK(mode))
        return "is a socket, not a file";
    return "is not a regular file";
}

std::string named(const std::string& path, const std::string& reason) {
    return "\"" + path + "\": " + reason;
}

}  // namespace

// Uses the largest unit that divides the size exactly, so nothing is rounded: 1536 is not a
// multiple of 1024 and gives "1536 bytes", while 1572864 gives "1536 KiB".
std::string DescribeSize(std::size_t bytes) {
    if (bytes >= (std::size_t{1} << 20) && bytes % (std::size_t{1} << 20) == 0)
        return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= 1024 && bytes % 1024 == 0)
        return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

int OpenRegularFileForReading(const std::string& path, std::string& error, bool* notAFile) {
    if (notAFile)
        *notAFile = false;
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        error = named(path, std::strerror(errno));
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        // The message is built before close, which may overwrite errno.
        error = named(path, std::strerror(errno));
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        error = named(path, whyNotAFile(info.st_mode));
        if (notAFile)
            *notAFile = true;
        ::close(fd);
        return -1;
    }
    // The flag was needed only for the open; if the flags cannot be read, the descriptor is
    // returned with it still set.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

FileReadStatus ReadRegularFile(const std::string& path, std::string& out, std::size_t limit,
                               std::string& error) {
    out.clear();
    error.clear();
    bool notAFile = false;
    const int fd = OpenRegularFileForReading(path, error, &notAFile);
    if (fd < 0)
        return notAFile ? FileReadStatus::NotAFile : FileReadStatus::CannotOpen;
    auto tooLarge = [&] {
        error = named(path, "larger than " + DescribeSize(limit) + ", not read");
        out.clear();
        // clear() alone keeps the capacity, which may be near the limit by now.
        out.shrink_to_fit();
        ::close(fd);
        return FileReadStatus::TooLarge;
    };
    struct stat info {};
    // This size only allows an early refusal and one allocation; if fstat fails, the loop below
    // still enforces the limit.
    if (::fstat(fd, &info) == 0) {
        if (static_cast<unsigned long long>(info.st_size) > limit)
            return tooLarge();
        out.reserve(static_cast<std::size_t>(info.st_size));
    }
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            error = named(path, std::strerror(errno));
            out.clear();
            ::close(fd);
            return FileReadStatus::ReadError;
        }
        if (got == 0)
            break;
        // Tested before appending, so `out` never exceeds the limit: with a limit of 100000, 65536
        // bytes held and 40000 more make 105536, which is refused. Exactly 100000 passes.
        if (out.size() + static_cast<std::size_t>(got) > limit)
            return tooLarge();
        out.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return FileReadStatus::Read;
}

}  // namespace tarvolin
